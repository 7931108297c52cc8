#!/usr/bin/env bash
# Builds what the sample installer of samples/sample needs (the wizard, the
# packing tool, the sample's rpm package and the tests' wizard driver), then
# runs it: it installs the sample's rpm package, the files of its installer
# script and, when ticked, its documentation into a throwaway root made here
# below $TMPDIR. The installer's home directory (its settings, the
# documentation's fallback destination) lies in that root as well, so nothing
# of this machine changes. Arguments go to the installer. Without an X display
# it runs on a virtual one (xvfb-run), where the wizard driver of the tests
# goes through its pages and prints what each one shows. The script ends with
# the installer's exit code and says what it means. CMAKE_BUILD_PARALLEL_LEVEL
# (default: the number of CPUs) is the number of build jobs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
"$top/scripts/setup.sh" "$build" OFF wizard paypack sample_package wizarddriver
if [ "$(id -u)" -ne 0 ]; then
    echo "run.sh: the installer installs software and runs as root only" >&2
    exit 1
fi

root=$(mktemp -d -t kivrel-root.XXXXXX)
echo "run.sh: the throwaway root is $root; remove it with: rm -rf '$root'"
rpm --root "$root" --dbpath /var/lib/rpm --initdb
package=kvsample-1.0-1.noarch.rpm
stage=$(mktemp -d -t kivrel-stage.XXXXXX)
trap 'rm -rf "$stage"' EXIT
sed "s|@ROOT@|$root|g" "$top/samples/sample/setup.xml" >"$stage/setup.xml"
cp "$build/samples/rpm/RPMS/noarch/$package" "$stage/"
installer=$build/samples/kvsample-setup
# Requirements for the payload's custom data: screenshot.sh asks for more
# than this machine has, so that the requirements page shows.
custom=()
[ -z "${SAMPLE_REQUIREMENTS:-}" ] || custom=(-c "$SAMPLE_REQUIREMENTS")
# One -f for every file of the documentation tree, as the guide packs it.
docs=() count=0
while IFS= read -r file; do
    count=$((count + 1))
    docs+=(-f "help$count,$file")
done < <(cd "$top/samples/sample" && find Help -type f | sort)
"$build/tools/paypack/paypack" -s "$stage:$top/samples/sample" -g config \
    -f setup.xml,setup.xml,config -f "$package" -f install-extras.sh "${docs[@]}" \
    -g EULA,EULA -f license.txt,license.txt,EULA "${custom[@]}" \
    "$build/applications/install/install" "$installer"
log=$build/samples/setup.log
echo "run.sh: running $installer (log: $log)"

home=$root/root
mkdir -p "$home"
# The display's cookie stays where it was.
export XAUTHORITY=${XAUTHORITY:-${HOME:-/root}/.Xauthority}

status=0
if [ -n "${DISPLAY:-}" ]; then
    HOME=$home "$installer" -plog="$log" "$@" || status=$?
else
    echo "run.sh: no X display (DISPLAY is unset): running on a virtual one, driven page by page" >&2
    HOME=$home QT_PLUGIN_PATH=$build/tests/install/plugins QT_QPA_GENERIC_PLUGINS=wizarddriver \
        WIZARDDRIVER_PICTURES=$top/plugins/setup/core/images \
        WIZARDDRIVER_CHOOSE="I accept the terms and conditions." \
        xvfb-run -a -s "-screen 0 800x600x24" "$installer" -plog="$log" "$@" || status=$?
fi

case $status in
0) outcome="the installation succeeded or had nothing to do" ;;
1) outcome="the installer refused to start without root rights" ;;
2) outcome="the installation failed" ;;
3) outcome="the installation was cancelled before it ended" ;;
4) outcome="the display went away before the installation ended" ;;
134) outcome="Qt could not open the X display" ;;
*) outcome="the installer ended abnormally" ;;
esac
echo "run.sh: the installer ended with $status: $outcome; in $root it installed:"
rpm --root "$root" --dbpath /var/lib/rpm -qa
find "$root/opt" "$home/Help" -type f 2>/dev/null | sed "s|^|  |" || true
echo "run.sh: remove the throwaway root with: rm -rf '$root'"
exit "$status"
