#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them side by side for a
# bounded time each, seeded with the test fixtures. Exits non-zero when a
# target finds a fault.
# Usage: scripts/fuzz.sh [seconds-per-target]
# A minute each (the default, and what the test command gives) finds only
# the quick faults; give more to fuzz longer, e.g. 1500 for 25 minutes.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=$top/build-fuzz
targets=(fuzz_xmlreader fuzz_reader)
declare -A seeds=([fuzz_xmlreader]="tests/foundation/data/*.xml" [fuzz_reader]="tests/payload/data/*.payload")
declare -A dictionary=([fuzz_xmlreader]=xml.dict [fuzz_reader]=payload.dict)
declare -A longest=([fuzz_xmlreader]=4096 [fuzz_reader]=16384)

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DULK_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${targets[@]}" >/dev/null || exit 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Whatever a target leaves in the temporary directory goes with the rest.
export TMPDIR=$work

run_target() { # target
    local target=$1 corpus=$work/$1
    mkdir -p "$corpus"
    # shellcheck disable=SC2086 # the seed pattern is meant to expand
    cp "$top"/${seeds[$target]} "$corpus"/
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len="${longest[$target]}" \
        -dict="$top/tests/fuzz/${dictionary[$target]}" -artifact_prefix="$build/$target-" \
        "$corpus" >"$build/$target.log" 2>&1
}

declare -A pids
for target in "${targets[@]}"; do
    run_target "$target" &
    pids[$target]=$!
done

passed=0
failed=0
for target in "${targets[@]}"; do
    log=$build/$target.log
    if wait "${pids[$target]}"; then
        passed=$((passed + 1))
        echo "$target: $(grep -E '^Done [0-9]+ runs' "$log")"
    else
        failed=$((failed + 1))
        echo "$target: FAILED, see $log"
        tail -n 40 "$log"
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
