#!/usr/bin/env bash
# Draws the setup plugin's pictures with ImageMagick. The PNG files are kept
# in the repository; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")"

icon() { convert -size 32x32 xc:none "$@" -define png:color-type=6 "PNG32:$out"; }

# The disc under every status picture.
disc=(-fill '#d8dde6' -stroke '#7a8699' -strokewidth 1 -draw 'circle 16,22 16,31')

out=setup.png icon \
    -fill '#c9ccd1' -stroke '#5b6068' -draw 'roundrectangle 1,4 21,20 2,2' \
    -fill '#2f6db5' -stroke none -draw 'rectangle 4,7 18,17' \
    -fill '#8fb8e8' -draw 'polygon 5,8 12,8 5,14' \
    -fill '#9a9ea5' -stroke '#5b6068' -draw 'rectangle 8,21 14,24' -draw 'rectangle 4,25 18,27' \
    -fill '#c9ccd1' -draw 'roundrectangle 22,6 30,29 1,1' \
    -fill '#5b6068' -stroke none -draw 'rectangle 24,9 28,10' -draw 'rectangle 24,12 28,13' \
    -fill '#3fbf4a' -draw 'circle 26,25 26,26'

closedbox=(-stroke '#6b4320' -strokewidth 1
    -fill '#c98d4f' -draw 'polygon 3,9 16,4 29,9 16,14'
    -fill '#b07538' -draw 'polygon 3,9 16,14 16,28 3,23'
    -fill '#94602b' -draw 'polygon 16,14 29,9 29,23 16,28'
    -stroke '#e8d2a8' -strokewidth 2 -draw 'line 9,6 22,11')

out=setup_box.png icon "${closedbox[@]}"

out=setup_uninstalled.png icon "${disc[@]}" \
    -stroke '#6b4320' -strokewidth 1 \
    -fill '#c98d4f' -draw 'polygon 6,8 16,4 26,8 16,12' \
    -fill '#b07538' -draw 'polygon 6,8 16,12 16,23 6,19' \
    -fill '#94602b' -draw 'polygon 16,12 26,8 26,19 16,23' \
    -stroke '#e8d2a8' -strokewidth 2 -draw 'line 11,6 21,10'

out=setup_installing.png icon "${disc[@]}" \
    -stroke '#6b4320' -strokewidth 1 \
    -fill '#5a3a1c' -draw 'polygon 6,10 16,6 26,10 16,14' \
    -fill '#d9a46b' -draw 'polygon 6,10 1,4 11,1 16,6' -draw 'polygon 26,10 31,4 21,1 16,6' \
    -fill '#b07538' -draw 'polygon 6,10 16,14 16,24 6,20' \
    -fill '#94602b' -draw 'polygon 16,14 26,10 26,20 16,24'

out=setup_ok.png icon "${disc[@]}" \
    -fill none -stroke '#1e7a26' -strokewidth 6 -draw 'polyline 5,15 13,23 28,5' \
    -stroke '#3fcf4a' -strokewidth 3 -draw 'polyline 5,15 13,23 28,5'

out=setup_fail.png icon "${disc[@]}" \
    -fill none -stroke '#8a0f0f' -strokewidth 6 -draw 'line 7,5 25,23' -draw 'line 25,5 7,23' \
    -stroke '#e53030' -strokewidth 3 -draw 'line 7,5 25,23' -draw 'line 25,5 7,23'

out=setup_pending.png icon "${disc[@]}" \
    -fill none -stroke '#c62020' -strokewidth 4 -draw 'arc 6,3 26,23 330,230' \
    -fill '#c62020' -stroke none -draw 'polygon 7,0 17,4 8,10'

convert -size 162x312 gradient:'#c0282d'-'#5e0d10' \
    -fill '#ffffff20' -draw 'circle 140,40 140,120' -draw 'circle 20,290 20,350' \
    -font DejaVu-Sans-Bold -pointsize 34 -fill white \
    -gravity southwest -annotate 270x270+48+20 'Setup' \
    -font DejaVu-Sans -pointsize 15 -fill '#f3c9cb' \
    -annotate 270x270+80+22 'Kivrel Wizard' \
    -alpha off -define png:color-type=2 PNG24:sidebar.png
