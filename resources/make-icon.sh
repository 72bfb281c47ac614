#!/usr/bin/env bash
# Draws brimwell.png, the program icon: a drawing sheet with two text lines and a swap arrow.
# Needs ImageMagick. Run from this folder.
set -euo pipefail
convert -size 64x64 xc:none \
    -fill '#2b579a' -draw 'roundrectangle 2,2 61,61 10,10' \
    -fill white -draw 'polygon 14,10 40,10 50,20 50,54 14,54' \
    -fill '#c8d6ec' -draw 'polygon 40,10 40,20 50,20' \
    -fill '#2b579a' -draw 'rectangle 19,25 43,28' \
    -fill '#e07020' -draw 'rectangle 19,33 37,36' \
    -stroke '#e07020' -strokewidth 3 -fill none -draw 'path "M 22,47 L 40,47"' \
    -stroke none -fill '#e07020' -draw 'polygon 38,42 45,47 38,52' \
    -depth 8 -define png:exclude-chunk=date,time brimwell.png
