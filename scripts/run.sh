#!/usr/bin/env bash
# Builds the card manager and starts it.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$jobs"
# The window comes next; until then this shows what the AT tool can do.
exec "$root/build/bin/orvik-at" --help "$@"
