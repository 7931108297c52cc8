#!/usr/bin/env bash
# Runs the sample installer (scripts/run.sh) on a virtual X display and saves
# a picture of each page the README shows, named after the page, into a
# folder (default docs/). A second run tells the setup manager that a restart
# is needed, so that the reboot page shows too.
# Usage: scripts/screenshot.sh [folder] [installer arguments...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$top/docs}")
shift || true
arguments=("$@")
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT

# More space than any volume has keeps the requirements page up.
echo '<requirements><storage><install><peak>1000000000000000000</peak></install></storage></requirements>' \
    >"$shots/requirements.xml"

# One run: the wizard driver saves every page once it has settled.
take() {
    local folder=$shots/$1
    shift
    mkdir -p "$folder"
    env -u DISPLAY WIZARDDRIVER_SHOTS="$folder" SAMPLE_REQUIREMENTS="$shots/requirements.xml" \
        "$@" "$top/scripts/run.sh" -pbrand=tqa "${arguments[@]}" >/dev/null
}
take plain WIZARDDRIVER_TICK="Sample documentation"
take restart WIZARDDRIVER_REBOOT=1

mkdir -p "$output"
missing=()
for picture in plain/StpRequirementsPage plain/StpAgreementPage plain/StpComponentPage \
    plain/StpGetDestinationPage plain/StpListPage restart/StpRebootPage; do
    if [ -f "$shots/$picture.png" ]; then
        cp "$shots/$picture.png" "$output/"
        echo "saved $output/${picture#*/}.png"
    else
        missing+=("${picture#*/}")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "screenshot.sh: the sample showed no ${missing[*]}" >&2
    exit 1
fi
