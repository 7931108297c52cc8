#!/usr/bin/env bash
# Runs the sample installer (scripts/run.sh) on a virtual X display and saves
# a picture of its window on the install list page after the run.
# Usage: scripts/screenshot.sh [output.png] [installer arguments...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$top/docs/install-list.png}")
shift || true
mkdir -p "$(dirname "$output")"
rm -f "$output"
# The wizard driver saves the window once the page has settled.
env -u DISPLAY WIZARDDRIVER_SHOT="$output" "$top/scripts/run.sh" -pbrand=tqa "$@" >/dev/null
[ -f "$output" ] || { echo "screenshot.sh: no picture was taken" >&2; exit 1; }
echo "saved $output"
