#!/usr/bin/env bash
# Times this project's unpack against `tar -x` and a plain copy of the same
# bytes (`dd bs=1M`), and its packing tool against `tar -c`, on two trees:
#   (a) 10,000 small files (0-8 KiB) in 100 groups
#   (b) four 256 MiB files
# Every comparison runs as alternating pairs after one warm-up of each
# side, so that the load of a shared machine falls on both alike. It prints
# the median wall times, the median of the pairs' ratios with their range,
# the median ratio of processor time (steadier on a loaded machine), and
# each side's peak memory; the unpack's beside that of a one-file payload.
# Opening a large payload is timed against opening a small one.
# Usage: bench/unpack.sh [build-dir] [work-dir] [pairs] [small|large|both]
# The work directory (default /dev/shm, a tmpfs, where there is one) needs
# about 4.5 GiB free. A benchmark, not part of the test suite.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
base=${2:-}
[ -n "$base" ] || { [ -w /dev/shm ] && base=/dev/shm || base=${TMPDIR:-/tmp}; }
pairs=${3:-7}
trees=${4:-both}
work=$(mktemp -d "$base/unpackbench.XXXXXX")
trap 'rm -rf "$work"' EXIT

paypack=$build/tools/paypack/paypack
payunpack=$build/bench/payunpack
stub=$build/applications/install/install
for tool in "$paypack" "$payunpack" "$stub" /usr/bin/time /usr/bin/xargs; do
    [ -x "$tool" ] || { echo "missing $tool: build the project first" >&2; exit 1; }
done

# The processor seconds of this shell's finished children, from `times`
# (run in this shell, not in a subshell of its own).
children_cpu() {
    times >"$work/times"
    awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); sum += t[1] * 60 + t[2] }
        printf "%.3f", sum }' "$work/times"
}

# measure PREPARE COMMAND...: prints the wall seconds, the processor
# seconds and the peak KiB of one run.
measure() {
    local prepare=$1
    shift
    "$prepare"
    local cpu_before cpu_after start end
    children_cpu >"$work/cpu"
    start=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null
    end=$EPOCHREALTIME
    cpu_before=$(cat "$work/cpu")
    children_cpu >"$work/cpu"
    cpu_after=$(cat "$work/cpu")
    echo "$start $end $cpu_before $cpu_after $(cat "$work/peak")" |
        awk '{ printf "%.6f %.3f %d\n", $2 - $1, $4 - $3, $5 }'
}

# compare LABEL PREPARE-A A PREPARE-B B: A and B name arrays holding the
# commands; prints "LABEL: A's median, B's median, ratio A/B".
compare() {
    local label=$1 prepare_a=$2 prepare_b=$4
    local -n command_a=$3 command_b=$5
    measure "$prepare_a" "${command_a[@]}" >/dev/null
    measure "$prepare_b" "${command_b[@]}" >/dev/null
    local i
    : >"$work/pairs"
    for ((i = 0; i < pairs; i++)); do
        echo "$(measure "$prepare_a" "${command_a[@]}") $(measure "$prepare_b" "${command_b[@]}")" \
            >>"$work/pairs"
    done
    awk -v label="$label" -v a="${shown[$3]}" -v b="${shown[$5]}" '
        function median(values, n,    i, j, t) {
            for (i = 2; i <= n; i++)
                for (j = i; j > 1 && values[j - 1] > values[j]; j--) {
                    t = values[j]; values[j] = values[j - 1]; values[j - 1] = t
                }
            return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
        }
        { n++; ta[n] = $1; ca[n] = $2; pa[n] = $3; tb[n] = $4; cb[n] = $5; pb[n] = $6
          r[n] = $1 / $4; c[n] = $5 > 0 ? $2 / $5 : 0
          lo = n == 1 || r[n] < lo ? r[n] : lo; hi = n == 1 || r[n] > hi ? r[n] : hi }
        END {
            printf "  %-24s %-8s %6.3f s  %-8s %6.3f s  ratio %5.2f (%.2f-%.2f)  cpu ratio %5.2f  peak %5.1f / %5.1f MiB\n",
                label, a, median(ta, n), b, median(tb, n), median(r, n), lo, hi, median(c, n),
                median(pa, n) / 1024, median(pb, n) / 1024
        }' "$work/pairs"
}

fresh_dest() { rm -rf "$work/dest" && mkdir "$work/dest"; }
no_tar() { rm -f "$work/tree.tar"; }
no_archive() { rm -f "$work/tree.bin"; }
nothing() { :; }

tar_x=(tar -xf "$work/tree.tar" -C "$work/dest")
pay_x=("$payunpack" "$work/tree.bin" "$work/dest")
dd_copy=(dd if="$work/tree.bin" of="$work/dest/copy" bs=1M status=none)
tar_c=(tar -cf "$work/tree.tar" -C "$work/src" .)
pay_c=() # set per tree: paypack run in the source tree
args_c=() # set per tree: the same arguments handed to a program that does nothing
# The longest command line xargs may build here; -x makes it fail rather
# than split the arguments over two runs.
most=$(xargs --show-limits </dev/null 2>&1 | awk -F': ' '/actually use/ { print $2 }')
one_x=("$payunpack" "$work/one.bin" "$work/dest")
open_big=("$payunpack" "$work/tree.bin")
open_small=("$payunpack" "$work/one.bin")
declare -A shown=([tar_x]="tar -x" [pay_x]=unpack [dd_copy]=dd [tar_c]="tar -c" [pay_c]=paypack
    [args_c]=true [one_x]="one file" [open_big]=open [open_small]=open)

run_tree() { # label paypack-arguments...
    local label=$1
    shift
    # paypack gets its arguments the way a packaging script hands a long
    # list over, through xargs from a file in one exec, so that copying a
    # shell array of 20,000 words is not counted as packing. The second
    # line shows what that hand-over alone costs.
    printf '%s\0' "$@" "$stub" "$work/tree.bin" >"$work/arguments"
    pay_c=(xargs -0 -x -s "$most" -a "$work/arguments" "$paypack")
    args_c=(xargs -0 -x -s "$most" -a "$work/arguments" true)
    echo "$label"
    # paypack reads its groups' directories relative to where it runs.
    cd "$work/src"
    compare "pack" no_archive pay_c no_tar tar_c
    compare "pack's arguments alone" nothing args_c no_tar tar_c
    cd "$top"
    compare "unpack against tar -x" fresh_dest pay_x fresh_dest tar_x
}

# Each tree carries a description where the installer reads it first, as
# a real one does, so that paypack packs it without its warning.
describe() { # directory: prints the arguments that pack its description
    echo '<setup/>' >"$1/setup.xml"
    printf '%s\n' -g config -f setup.xml,setup.xml,config
}

# The program's own memory and time to open: a payload of one file, the
# description.
mkdir -p "$work/one"
mapfile -t described < <(describe "$work/one")
env -C "$work/one" "$paypack" "${described[@]}" "$stub" "$work/one.bin"
echo "machine: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg), work in $base, $pairs pairs"

small_files() {
    mkdir -p "$work/src"
    local args
    mapfile -t args < <(describe "$work/src")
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
    run_tree "(a) 10,000 small files in 100 groups" "${args[@]}"
    compare "memory: one file against" fresh_dest one_x fresh_dest pay_x
}

large_files() {
    mkdir -p "$work/src"
    local args
    mapfile -t args < <(describe "$work/src")
    for i in 1 2 3 4; do
        head -c $((256 * 1024 * 1024)) /dev/urandom >"$work/src/large$i"
        args+=(-f "large$i")
    done
    run_tree "(b) four 256 MiB files" "${args[@]}"
    compare "unpack against dd" fresh_dest pay_x fresh_dest dd_copy
    compare "open 1 GiB against 1 file" nothing open_big nothing open_small
    compare "memory: one file against" fresh_dest one_x fresh_dest pay_x
}

clean_tree() { rm -rf "$work/src" "$work/dest" "$work/tree.tar" "$work/tree.bin"; }

case $trees in
small) small_files ;;
large) large_files ;;
*)
    small_files
    clean_tree
    large_files
    ;;
esac
