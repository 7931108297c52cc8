#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time, seeded
# with the test fixtures. Exits non-zero when a target finds a fault.
# Usage: scripts/fuzz.sh [seconds-per-target]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=$top/build-fuzz
targets=(fuzz_xmlreader)

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DULK_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null || exit 1

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$top"/tests/foundation/data/*.xml "$corpus"/

passed=0
failed=0
for target in "${targets[@]}"; do
    log=$build/$target.log
    if "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len=4096 \
        -dict="$top/tests/fuzz/xml.dict" -artifact_prefix="$build/$target-" \
        "$corpus" >"$log" 2>&1; then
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
