#!/usr/bin/env bash
# Takes screenshots of the real program as a user sees it: starts a virtual X server with a window
# manager and a notification area, runs `orvik-manager --simulate` against its simulated card,
# waits for the card to become ready, then clicks through the pages and opens the tray menu.
# Usage: scripts/screenshots.sh [OUTPUT-DIR]   (default build/screens)
# Needs the program built in build/, and xvfb, openbox, trayer, xdotool, x11-utils and imagemagick.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
out="${1:-$root/build/screens}"
program="${ORVIK_MANAGER:-$root/build/bin/orvik-manager}"
mkdir -p "$out"
for tool in Xvfb openbox trayer xdotool xprop xwininfo import; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (apt-get install xvfb openbox trayer xdotool x11-utils imagemagick)" >&2; exit 1; }
done

display=":$((90 + RANDOM % 100))"
scratch="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & pids+=($!)
trayer --edge bottom --align right --widthtype pixel --width 64 --height 28 --SetDockType true \
  --transparent false --tint 0x303030 >/dev/null 2>&1 & pids+=($!)
sleep 1
command -v xsetroot >/dev/null && xsetroot -solid '#3c4650'

# A fresh user: no settings, no lock left over.
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/home/.config"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$program" --simulate >"$out/program.log" 2>&1 & pids+=($!)

# The program's windows by size: the main window is 600 wide, the tray icon a small square.
find_window() {
  local w
  for w in $(xdotool search --class orvik-manager 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if eval "[ $1 ]"; then echo "$w"; return 0; fi
  done
  return 1
}
for _ in $(seq 100); do window="$(find_window '$WIDTH -eq 600')" && break; sleep 0.1; done
sleep 9  # the start-up sequence shows each step for half a second

# The window with its frame: the client area grown by the frame extents the window manager set.
shoot() {
  local info
  info="$(xwininfo -id "$window")"
  X="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")"
  Y="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")"
  WIDTH="$(sed -n 's/.*Width: *//p' <<<"$info")"
  HEIGHT="$(sed -n 's/.*Height: *//p' <<<"$info")"
  local extents left=0 right=0 top=0 bottom=0
  extents="$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')"
  [ -n "$extents" ] && IFS=, read -r left right top bottom <<<"$extents"
  import -silent -window root -crop "$((WIDTH + left + right))x$((HEIGHT + top + bottom))+$((X - left))+$((Y - top))" \
    +repage "$out/$1.png"
}
shoot main-window
import -silent -window root "$out/desktop.png"
# The window and the simulated card's panel together (the README's picture).
corner() { xwininfo -id "$1" | sed -n "s/.*Absolute upper-left $2: *//p"; }
if panel="$(find_window '$WIDTH -eq 640')"; then
  eval "$(xdotool getwindowgeometry --shell "$panel")"
  left=$(($(corner "$window" X) - 2)); top=$(($(corner "$window" Y) - 24))
  right=$(($(corner "$panel" X) + WIDTH + 2)); bottom=$(($(corner "$panel" Y) + HEIGHT + 2))
  import -silent -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$out/with-panel.png"
fi

# The seven page buttons, left to right, 52 px wide with 4 px between them, from x = 12.
pages=(internet phone send-sms receive-sms phonebook settings history)
for i in "${!pages[@]}"; do
  xdotool mousemove --window "$window" $((12 + i * 56 + 26)) 36 click 1
  xdotool mousemove --window "$window" 300 300  # off the bar, so no button looks hovered
  sleep 0.6
  shoot "page-${pages[$i]}"
done
xdotool mousemove --window "$window" $((12 + 26)) 36 click 1

# A dial-up connection through the simulated card: the Internet page while connected, the Record
# page with the running connection, the Connect setting page, and the Record page after the
# disconnect has recorded it.
nav() { xdotool mousemove --window "$window" $((12 + $1 * 56 + 26)) 36 click 1; xdotool mousemove --window "$window" 300 300; sleep 0.8; }
xdotool mousemove --window "$window" 300 324 click 1  # Connect
xdotool mousemove --window "$window" 300 420
sleep 6
shoot internet-connected
nav 6
shoot record-connected
nav 5
shoot settings-connect
nav 0
xdotool mousemove --window "$window" 300 324 click 1  # Disconnect
xdotool mousemove --window "$window" 300 420
sleep 0.3
shoot internet-disconnected
sleep 2
nav 6
shoot record-after
nav 0

# The About box (the navigation bar's ninth button), then closed again.
xdotool mousemove --window "$window" 506 36 click 1
sleep 1
import -silent -window root "$out/about.png"
xdotool key Escape
sleep 0.5

# The tray icon's menu.
tray="$(find_window '$WIDTH -lt 40')"
eval "$(xdotool getwindowgeometry --shell "$tray")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
sleep 1
import -silent -window root "$out/tray-menu.png"
xdotool key Escape
echo "screenshots: written to $out"
