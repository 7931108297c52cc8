#!/usr/bin/env bash
# The setup plugin's folders build on each other in one direction: a file
# includes headers only from its own folder and the folders before it.
# Usage: includedirection.sh PLUGIN-DIRECTORY
set -euo pipefail
cd "$1"
order=(core rpmcheck pages handlers)
status=0
for ((i = 0; i < ${#order[@]}; i++)); do
    for ((j = i + 1; j < ${#order[@]}; j++)); do
        for header in "${order[j]}"/*.h; do
            name=$(basename "$header")
            if hits=$(grep -l "#include \"$name\"" "${order[i]}"/*.h "${order[i]}"/*.cpp); then
                echo "${order[i]} includes ${order[j]}/$name from: $hits" >&2
                status=1
            fi
        done
    done
done
exit $status
