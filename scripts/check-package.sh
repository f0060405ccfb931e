#!/usr/bin/env bash
# Checks the Debian package made from a build directory (default: build/, the build of
# scripts/test.sh): builds it with cpack, checks that every file it must hold is there, runs lintian
# (no errors and no warnings but those overridden with a reason in packaging/lintian-overrides), the
# desktop entry and AppStream validators, the udev rule's check, the manual pages through man, and
# the programs as installed from it into a scratch root.
# Usage: scripts/check-package.sh [BUILD-DIR]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
build="$(cd "${1:-$root/build}" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "check-package: FAILED: $*" >&2; failures=$((failures + 1)); }
ok() { echo "check-package: ok: $*"; }

echo "== package"
cmake --build "$build" -j "$jobs" --target orvik-manager orvik-at orvik-cardsim orvik_man orvik_changelog >/dev/null
rm -f "$build"/package/orvik-manager_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/package/orvik-manager_*.deb)"
version="$(dpkg-deb -f "$deb" Version)"
echo "$deb"
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$scratch/contents"
cat "$scratch/contents"

echo "== contents"
required=(
  /usr/bin/orvik-manager /usr/bin/orvik-at /usr/bin/orvik-cardsim
  /usr/share/applications/orvik-manager.desktop
  /usr/share/icons/hicolor/scalable/apps/orvik-manager.svg
  /usr/share/icons/hicolor/48x48/apps/orvik-manager.png
  /usr/share/icons/hicolor/256x256/apps/orvik-manager.png
  /usr/share/metainfo/com.example.orvik.manager.metainfo.xml
  /usr/share/orvik-manager/Sound/Phone/ringing.wav
  /usr/share/orvik-manager/Sound/Phone/Serenade.wav
  /usr/share/orvik-manager/Sound/Sms/Alarm.wav
  /lib/udev/rules.d/70-orvik-manager.rules
  /etc/ppp/peers/orvik-manager
  /usr/share/man/man1/orvik-manager.1.gz /usr/share/man/man1/orvik-at.1.gz
  /usr/share/man/man1/orvik-cardsim.1.gz
  /usr/share/doc/orvik-manager/README.md /usr/share/doc/orvik-manager/copyright
  /usr/share/doc/orvik-manager/changelog.gz
  /usr/share/lintian/overrides/orvik-manager
)
for path in "${required[@]}"; do
  grep -qxF "$path" "$scratch/contents" || fail "the package lacks $path"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qxF /etc/ppp/peers/orvik-manager ||
  fail "/etc/ppp/peers/orvik-manager is not a conffile"
for field in Depends Recommends; do echo "$field: $(dpkg-deb -f "$deb" "$field")"; done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "Depends does not name the Qt libraries"
[ "$(dpkg-deb -f "$deb" Recommends)" = ppp ] || fail "the package does not recommend ppp"
ok "${#required[@]} files at their paths"

root_dir="$scratch/root"
dpkg -x "$deb" "$root_dir"
# The PNG icons are the sizes their folders say: the width and height in the IHDR chunk.
for size in 48 256; do
  read -r w h < <(od -An -tu1 -j16 -N8 "$root_dir/usr/share/icons/hicolor/${size}x${size}/apps/orvik-manager.png" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w $h" = "$size $size" ] || fail "the ${size}x${size} icon is ${w}x${h}"
done
# The changelog's latest entry is this version.
changelog_version="$(zcat "$root_dir/usr/share/doc/orvik-manager/changelog.gz" | sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p')"
[ "$changelog_version" = "$version" ] ||
  fail "packaging/changelog's latest entry is $changelog_version, the package $version"

echo "== lintian"
lintian_out="$scratch/lintian"
if lintian --fail-on error,warning "$deb" >"$lintian_out" 2>&1; then
  cat "$lintian_out"
  ok "lintian: no errors, no warnings"
else
  cat "$lintian_out"
  fail "lintian"
fi

echo "== desktop entry and AppStream metainfo"
desktop-file-validate "$root_dir/usr/share/applications/orvik-manager.desktop" && ok "desktop-file-validate" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net "$root_dir/usr/share/metainfo/com.example.orvik.manager.metainfo.xml" &&
  ok "appstreamcli validate" || fail "appstreamcli validate"

echo "== udev rule"
rule="$root_dir/lib/udev/rules.d/70-orvik-manager.rules"
if command -v udevadm >/dev/null && udevadm verify --help >/dev/null 2>&1; then
  udevadm verify --resolve-names=never "$rule" && ok "udevadm verify" || fail "udevadm verify"
else
  echo "check-package: this udevadm cannot verify a rule; its matching is tested under umockdev"
  cmp -s "$rule" "$root/resources/udev/70-orvik-manager.rules" || fail "the packaged rule is not the tested one"
  if [ -x "$build/bin/test_discovery" ] && command -v umockdev-wrapper >/dev/null; then
    umockdev-wrapper "$build/bin/test_discovery" --gtest_filter='*UdevRule*' --gtest_brief=1 &&
      ok "the rule's matching under umockdev" || fail "the rule's matching under umockdev"
  else
    fail "neither udevadm verify nor the umockdev test (test_discovery) is here to check the rule"
  fi
fi

echo "== manual pages"
before=$failures
for page in "$root_dir"/usr/share/man/man1/*.1.gz; do
  warnings="$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)" || fail "man -l $(basename "$page")"
  if [ -n "$warnings" ]; then
    fail "man warns about $(basename "$page"):"
    echo "$warnings" >&2
  fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES; do
    MANWIDTH=80 man -l "$page" 2>/dev/null | grep -qx "$section" || fail "$(basename "$page") has no $section"
  done
done
[ "$failures" -eq "$before" ] && ok "the manual pages render without warnings, with every section"

echo "== the programs, installed into a scratch root"
for program in orvik-manager orvik-at orvik-cardsim; do
  bin="$root_dir/usr/bin/$program"
  out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --help 2>&1)" || fail "$program --help exits $?"
  grep -q '^Usage: ' <<<"$out" || fail "$program --help prints no usage"
  [ "$("$bin" --version)" = "$program $version" ] || fail "$program --version is not \"$program $version\""
done
"$root_dir/usr/bin/orvik-manager" --help | sed -n 1p
"$root_dir/usr/bin/orvik-at" --help | sed -n 1p
ok "orvik-manager, orvik-at and orvik-cardsim answer --help and --version from the package"

if [ "$failures" -ne 0 ]; then
  echo "check-package: $failures checks failed" >&2
  exit 1
fi
echo "check-package: all checks passed"
