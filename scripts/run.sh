#!/usr/bin/env bash
# Sets up, builds and starts the wizard. Arguments go to the wizard.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" "$top/build"
exec "$top/build/applications/install/install" "$@"
