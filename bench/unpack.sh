#!/usr/bin/env bash
# Times this project's packing tool against `tar -c` and its unpack against
# `tar -x` on the same trees:
#   (a) 10,000 small files (0-8 KiB) in 100 groups
#   (b) four 256 MiB files
# Usage: bench/unpack.sh [build-dir] [work-dir]
# Needs about 4 GiB free in the work directory. Not part of the test suite.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=$(mktemp -d "${2:-${TMPDIR:-/tmp}}/unpackbench.XXXXXX")
trap 'rm -rf "$work"' EXIT

paypack=$build/tools/paypack/paypack
payunpack=$build/bench/payunpack
stub=$build/applications/install/install
for tool in "$paypack" "$payunpack" "$stub"; do
    [ -x "$tool" ] || { echo "missing $tool: build the project first" >&2; exit 1; }
done

best_of_three() { # prepare command... ; prints the best wall time of three runs
    local prepare=$1 best=""
    shift
    for _ in 1 2 3; do
        "$prepare"
        sync
        local start end
        start=$(date +%s.%N)
        "$@"
        end=$(date +%s.%N)
        best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
    done
    echo "$best"
}

fresh_dest() { rm -rf "$work/dest" && mkdir "$work/dest"; }
tar_unpack() { tar -xf "$work/tree.tar" -C "$work/dest"; }
pay_unpack() { "$payunpack" "$work/tree.bin" "$work/dest"; }
tar_pack() { tar -cf "$work/tree.tar" -C "$work/src" .; }
pay_pack() { (cd "$work/src" && "$paypack" "$@" "$stub" "$work/tree.bin"); }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }

compare() { # label paypack-arguments...
    local label=$1
    shift
    local tar_time pay_time
    tar_time=$(best_of_three : tar_pack)
    pay_time=$(best_of_three : pay_pack "$@")
    printf '%-28s tar -c %8.3f s   paypack %8.3f s   tar/paypack %5.2f\n' \
        "$label" "$tar_time" "$pay_time" "$(ratio "$tar_time" "$pay_time")"
    tar_time=$(best_of_three fresh_dest tar_unpack)
    pay_time=$(best_of_three fresh_dest pay_unpack)
    printf '%-28s tar -x %8.3f s   unpack  %8.3f s   tar/unpack  %5.2f\n' \
        "$label" "$tar_time" "$pay_time" "$(ratio "$tar_time" "$pay_time")"
    rm -f "$work/tree.tar" "$work/tree.bin"
    rm -rf "$work/src" "$work/dest"
}

small_files() {
    mkdir -p "$work/src"
    local args=()
    # One process writes the files: a fork per file would dominate the set-up.
    perl -e '
        my $root = shift;
        srand(1);
        for my $g (0 .. 99) {
            my $dir = sprintf("%s/g%02d", $root, $g);
            mkdir $dir or die "$dir: $!";
            for my $f (0 .. 99) {
                open(my $out, ">", sprintf("%s/f%02d", $dir, $f)) or die $!;
                print $out join("", map { chr(int(rand(256))) } 1 .. int(rand(8193)));
                close($out) or die $!;
            }
        }' "$work/src"
    for g in $(seq -w 0 99); do
        args+=(-g "g$g,g$g")
        for f in $(seq -w 0 99); do
            args+=(-f "g${g}f$f,f$f,g$g")
        done
    done
    compare "(a) 10,000 small files" "${args[@]}"
}

large_files() {
    mkdir -p "$work/src"
    local args=()
    for i in 1 2 3 4; do
        head -c $((256 * 1024 * 1024)) /dev/urandom > "$work/src/large$i"
        args+=(-f "large$i")
    done
    compare "(b) four 256 MiB files" "${args[@]}"
}

small_files
large_files
