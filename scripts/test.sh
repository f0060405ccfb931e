#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the normal build with warnings as errors, the
# Debian package made from it and checked (scripts/check-package.sh), then everything again with
# clang under AddressSanitizer and UndefinedBehaviorSanitizer, with the fuzz targets run for a
# short, bounded time.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$root/scripts/install-deps.sh"

echo "== build"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_WERROR=ON >/dev/null
cmake --build "$root/build" -j "$jobs"
echo "== tests"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

echo "== package"
"$root/scripts/check-package.sh" "$root/build"

echo "== sanitizers and fuzzing"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-san" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVIK_SANITIZE=address,undefined -DORVIK_FUZZ=ON -DORVIK_BENCH=OFF \
  -DORVIK_WERROR=ON >/dev/null
cmake --build "$root/build-san" -j "$jobs"
ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
  ctest --test-dir "$root/build-san" --output-on-failure -j "$jobs"
