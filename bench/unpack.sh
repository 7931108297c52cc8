#!/usr/bin/env bash
# Times this project's unpack against `tar -x` on the same trees:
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

seconds() { # command... ; prints the wall time of the best of three runs
    local best=""
    for _ in 1 2 3; do
        local dest=$work/dest
        rm -rf "$dest" && mkdir "$dest"
        sync
        local start end
        start=$(date +%s.%N)
        "$@" "$dest"
        end=$(date +%s.%N)
        best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
    done
    rm -rf "$work/dest"
    echo "$best"
}

tar_unpack() { tar -xf "$work/tree.tar" -C "$1"; }
pay_unpack() { "$payunpack" "$work/tree.bin" "$1"; }

compare() { # label
    local tar_time pay_time
    tar_time=$(seconds tar_unpack)
    pay_time=$(seconds pay_unpack)
    printf '%-28s tar -x %8.3f s   unpack %8.3f s   tar/unpack %5.2f\n' \
        "$1" "$tar_time" "$pay_time" "$(awk -v a="$tar_time" -v b="$pay_time" 'BEGIN { print a / b }')"
    rm -f "$work/tree.tar" "$work/tree.bin"
    rm -rf "$work/src"
}

pack() { # builds tree.tar and tree.bin from $work/src and the argument list
    tar -cf "$work/tree.tar" -C "$work/src" .
    (cd "$work/src" && "$paypack" "$@" "$stub" "$work/tree.bin")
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
    pack "${args[@]}"
    compare "(a) 10,000 small files"
}

large_files() {
    mkdir -p "$work/src"
    local args=()
    for i in 1 2 3 4; do
        head -c $((256 * 1024 * 1024)) /dev/urandom > "$work/src/large$i"
        args+=(-f "large$i")
    done
    pack "${args[@]}"
    compare "(b) four 256 MiB files"
}

small_files
large_files
