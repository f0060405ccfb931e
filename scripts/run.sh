#!/usr/bin/env bash
# Builds the card manager and starts it: on the card when one is attached (or named with --port or
# ORVIK_PORT), else on the simulated card with its control panel.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$jobs" --target orvik-manager orvik-at orvik-cardsim

program="$root/build/bin/orvik-manager"
args=("$@")
if [ ${#args[@]} -eq 0 ]; then
  if port="$("$program" --find-card 2>/dev/null)"; then
    echo "run: using the card on $port"
  else
    echo "run: no card attached; starting with the simulated card"
    args=(--simulate)
  fi
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display here; running on a virtual X server (nothing will be visible)" >&2
  exec xvfb-run -a "$program" "${args[@]}"
fi
exec "$program" "${args[@]}"
