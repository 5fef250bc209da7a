#!/usr/bin/env bash
# The reference survey (4,000 runs x 25,000 samples = 10^8 run-samples) four
# ways in one sitting: korvel-lab in lanes and run by run on 15 threads, and
# the same grid as NumPy and PyTorch arrays (numpy_survey.py, torch_survey.py:
# python3-numpy and python3-torch, for this comparison only). PyTorch runs
# with its default threads, and once more on one thread, since on a busy
# machine its idle threads' spinning costs more than they give.
# Usage: bench/survey/compare.sh BUILD_DIR [REPEATS]
# BUILD_DIR has a Release korvel-lab. The commands take turns, one round of
# all of them per repeat, so a change in the machine's load falls on each of
# them alike; each figure is the median of the repeats. Every time is the
# whole process (/usr/bin/time, Debian package `time`); for the Python ones
# the training alone, without the interpreter's start and the import, as
# they print it, is given too, its wall time and its CPU time a run-sample.
# numpy-loop draws every row before the clock starts (--rows-first), so its
# training figure is NumPy's loop alone, the strongest row to compare with.
set -euo pipefail
build="${1:?build folder}"
repeats="${2:-3}"
here="$(cd "$(dirname "$0")" && pwd)"
lab="$build/korvel-lab"
grid=(--start values --rates 0.05:2:40 --momenta 0:0.95:20 --seeds 5 --threads 15 --quiet --csv /dev/null)
run_samples=100000000

names=(lanes scalar numpy numpy-loop torch torch-1)
command_of() {
    case "$1" in
        lanes) echo "$lab survey ${grid[*]} --engine lanes" ;;
        scalar) echo "$lab survey ${grid[*]} --engine scalar" ;;
        numpy) echo "/usr/bin/python3 $here/numpy_survey.py" ;;
        numpy-loop) echo "/usr/bin/python3 $here/numpy_survey.py --rows-first" ;;
        torch) echo "/usr/bin/python3 $here/torch_survey.py" ;;
        torch-1) echo "env OMP_NUM_THREADS=1 /usr/bin/python3 $here/torch_survey.py" ;;
    esac
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for round in $(seq "$repeats"); do
    for name in "${names[@]}"; do
        # shellcheck disable=SC2046 # the command is words, split on purpose
        /usr/bin/time -o "$work/time" -f '%e %U %S' $(command_of "$name") >"$work/out" 2>&1
        read -r wall user system <"$work/time"
        train="$(sed -n 's/^wall \([0-9.]*\) s.*/\1/p' "$work/out")"
        train_cpu="$(sed -n 's/^wall [0-9.]* s, cpu \([0-9.]*\) s.*/\1/p' "$work/out")"
        converged="$(sed -n 's/^converged \([0-9]*\) of.*/\1/p' "$work/out")"
        echo "$wall $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') ${train:--} ${converged:--}" \
            "${train_cpu:--}" >>"$work/$name"
        echo "round $round $name: wall $wall s, cpu $user + $system s${train:+, training $train s}"
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

median() {  # column $1 of file $2
    local values
    mapfile -t values < <(awk -v c="$1" '{ print $c }' "$2" | sort -g)
    echo "${values[$(((${#values[@]} - 1) / 2))]}"
}
echo
echo "median of $repeats, $run_samples run-samples"
printf '%-10s %8s %8s %10s %14s %10s %14s %10s\n' what 'wall s' 'cpu s' 'ns/run-s' 'core-ns/run-s' 'training s' \
    'train core-ns' converged
for name in "${names[@]}"; do
    wall="$(median 1 "$work/$name")"
    cpu="$(median 2 "$work/$name")"
    train="$(median 3 "$work/$name")"
    converged="$(median 4 "$work/$name")"
    train_cpu="$(median 5 "$work/$name")"
    awk -v n="$name" -v w="$wall" -v c="$cpu" -v t="$train" -v k="$converged" -v s="$run_samples" -v tc="$train_cpu" \
        'BEGIN { tn = tc == "-" ? "-" : sprintf("%.1f", tc / s * 1e9)
                 printf "%-10s %8.2f %8.2f %10.1f %14.1f %10s %14s %10s\n", n, w, c, w / s * 1e9, c / s * 1e9, t, tn, k }'
done
