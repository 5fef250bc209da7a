#!/usr/bin/env bash
# A class set as a teacher prints one: 30 Cycle sheets in the textbook's
# notation with their key, timed as whole processes (the median of the runs,
# by farm-bench where it is installed, else by /usr/bin/time, Debian package
# time), and the two files' sizes. The targets: under 1 MB a file and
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
# time_runs N COMMAND...: N runs, then the median wall time and the median
# peak memory, as farm-bench prints them.
time_runs() {
    local n="$1" i
    shift
    if command -v farm-bench >/dev/null; then
        farm-bench -n "$n" --timeout 600 -- "$@"
        return
    fi
    [ -x /usr/bin/time ] || { echo "needs farm-bench or /usr/bin/time (Debian package time)" >&2; exit 2; }
    for ((i = 0; i < n; i++)); do
        /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null
        cat "$work/time"
    done | sort -n | awk '{ wall[NR] = $1; peak[NR] = $2 }
        END { m = int((NR + 1) / 2); printf "wall %s s (median of %d)\npeak memory %.1f MiB\n", wall[m], NR, peak[m] / 1024 }'
}
echo "30 Cycle sheets and their key:"
# shellcheck disable=SC2046 # the command is words, split on purpose
time_runs "$runs" $(set_of 30)
for file in sheets key; do
    bytes=$(stat -c %s "$work/$file.pdf")
    verdict=$([ "$bytes" -lt 1000000 ] && echo "under 1 MB" || echo "OVER 1 MB")
    echo "$file.pdf: $bytes bytes, $verdict"
done
echo "1 and 500 sheets, for the peak memory:"
# shellcheck disable=SC2046
time_runs 3 $(set_of 1) | grep -E "wall|peak"
# shellcheck disable=SC2046
time_runs 3 $(set_of 500) | grep -E "wall|peak"
