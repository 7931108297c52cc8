#!/bin/sh
# The sample's own installer program: puts a notes file below the root it is
# given, and nowhere else.
set -eu
root=${1:-}
if [ -z "$root" ] || [ "$root" = / ]; then
    echo "install-extras.sh: give the root to install into" >&2
    exit 2
fi
mkdir -p "$root/opt/kvsample/extras"
echo "Installed by the sample's installer script, run from $(pwd)." >"$root/opt/kvsample/extras/NOTES"
