#!/usr/bin/env bash
# Sets up, builds the plain and the sanitizer configuration, and runs the
# whole suite in both, then the fuzz targets for a bounded time. Exits
# non-zero when anything fails. CMAKE_BUILD_PARALLEL_LEVEL (default: the
# number of CPUs) is the number of build jobs and of tests run at once.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
status=0
if [ "$(id -u)" -ne 0 ]; then
    echo "test.sh: warning: not root, so the tests of what only root may do are skipped" \
        "(under CI, where CI is set, they fail instead)" >&2
fi
for config in "build:OFF" "build-sanitize:ON"; do
    dir=$top/${config%%:*}
    "$top/scripts/setup.sh" "$dir" "${config##*:}" || exit 1
    echo "== tests in ${config%%:*} =="
    (cd "$dir" && ctest --output-on-failure -j"$jobs") || status=1
done
echo "== fuzz targets =="
"$top/scripts/fuzz.sh" 60 || status=1
exit $status
