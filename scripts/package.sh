#!/usr/bin/env bash
# Builds the Debian package: a Release build of its own in build-package/, with Debian's build flags
# (dpkg-buildflags, hardening on), then `cpack -G DEB`. The package is left in
# build-package/package/orvik-manager_<version>_<arch>.deb, and its path is the last line printed.
# Install it with: sudo apt-get install ./build-package/package/orvik-manager_*.deb
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$root/scripts/install-deps.sh"

dir="$root/build-package"
# CMake reads CFLAGS, CXXFLAGS and LDFLAGS when it first configures a build directory; it has no
# CPPFLAGS, so the preprocessor's flags (_FORTIFY_SOURCE) go with the compilers'.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
# Release, at the optimisation Debian's flags give (-O2) rather than CMake's -O3, as Debian's own
# packages are built (and GCC 12 gives false -Wrestrict warnings inside std::string at -O3).
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DORVIK_TESTS=OFF -DORVIK_BENCH=OFF -DORVIK_WERROR=ON -DORVIK_MAN=ON >/dev/null
cmake --build "$dir" -j "$jobs"

rm -f "$dir"/package/orvik-manager_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb="$(ls "$dir"/package/orvik-manager_*.deb)"
echo "package: $deb"
