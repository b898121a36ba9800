#!/usr/bin/env bash
# Remakes the application icon's PNG sizes from desktop/icons/ravendole.svg (the PNGs are
# committed, so building does not need this). Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
svg="$here/desktop/icons/ravendole.svg"
for size in 16 22 24 32 48 64 128 256; do
    out="$here/desktop/icons/${size}x${size}/ravendole.png"
    mkdir -p "$(dirname "$out")"
    rsvg-convert -w "$size" -h "$size" "$svg" -o "$out"
done
