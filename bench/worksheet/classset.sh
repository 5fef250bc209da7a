#!/usr/bin/env bash
# A class set as a teacher prints one: 30 Cycle sheets in the textbook's
# notation with their key, timed as whole processes with farm-bench (median
# of the runs), and the two files' sizes. The targets: under 1 MB a file and
# under 2 s for both files together. A 500-sheet set's peak memory beside a
# single sheet's shows that the memory does not grow with --count.
# Usage: bench/worksheet/classset.sh BUILD_DIR [RUNS]
set -euo pipefail
build="${1:?build folder}"
runs="${2:-5}"
lab="$build/korvel-lab"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
set_of() {
    echo "$lab worksheet --random-start 1 --count $1 --notation textbook --format pdf" \
        "--output $work/sheets.pdf --answers $work/key.pdf"
}
echo "30 Cycle sheets and their key:"
# shellcheck disable=SC2046 # the command is words, split on purpose
farm-bench -n "$runs" -- $(set_of 30)
for file in sheets key; do
    bytes=$(stat -c %s "$work/$file.pdf")
    verdict=$([ "$bytes" -lt 1000000 ] && echo "under 1 MB" || echo "OVER 1 MB")
    echo "$file.pdf: $bytes bytes, $verdict"
done
echo "1 and 500 sheets, for the peak memory:"
# shellcheck disable=SC2046
farm-bench -n 3 -- $(set_of 1) | grep -E "wall|peak"
# shellcheck disable=SC2046
farm-bench -n 3 --timeout 600 -- $(set_of 500) | grep -E "wall|peak"
