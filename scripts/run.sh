#!/usr/bin/env bash
# Sets up, builds and starts the wizard. Arguments go to the wizard. The
# wizard installs software, so it must run as root. Without an X display it
# runs on a virtual one (xvfb-run), where nobody sees it: scripts/screenshot.sh
# takes a picture of it instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" "$top/build"
wizard=$top/build/applications/install/install
if [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no X display (DISPLAY is unset): running on a virtual one; end it with Ctrl+C" >&2
    exec xvfb-run -a "$wizard" "$@"
fi
exec "$wizard" "$@"
