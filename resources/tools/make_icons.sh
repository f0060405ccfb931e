#!/usr/bin/env bash
# Renders the application icon (resources/orvik-manager.svg) as the PNG sizes the hicolor icon theme
# wants beside the scalable one. The output is committed, so building needs no SVG renderer; run this
# after editing the icon (needs rsvg-convert, from librsvg2-bin) and commit the SVG with its PNGs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
for size in 48 256; do
  mkdir -p "$here/icons/${size}x${size}"
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "$here/icons/${size}x${size}/orvik-manager.png" "$here/orvik-manager.svg"
done
