#!/usr/bin/env bash
# Builds the wizard, starts it as root on a virtual X display and saves a
# picture of its window on the home page.
# Usage: scripts/screenshot.sh [output.png] [wizard arguments...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$top/docs/screenshot.png}")
shift || true
"$top/scripts/setup.sh" "$top/build" >/dev/null
mkdir -p "$(dirname "$output")"
export WIZARD=$top/build/applications/install/install OUTPUT=$output
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
    "$WIZARD" -pbrand=tqa "$@" &
    wizard=$!
    sleep 3
    # Without a window manager only the window itself is not black.
    import -window root -trim +repage "$OUTPUT"
    kill "$wizard"
    wait "$wizard" 2>/dev/null || true
' screenshot "$@"
echo "saved $output"
