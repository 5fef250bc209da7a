#!/usr/bin/env bash
# What becomes of a flat run if one trains on: at the trainer's rate 0.1 and
# momentum 0.3, from random start weights (seeds 1 ... SEEDS, as Randomize
# Weights draws them), which runs are flat after one training, and how many
# of those have converged after 1, 4 and 20 more. A run of K trainings is
# the survey's --trainings K, judged over all of them, so one that converges
# in its second training and stays converged counts at "1 more".
# Usage: bench/survey/flat_runs.sh BUILD_DIR [SEEDS]
set -euo pipefail
build="${1:?build folder}"
seeds="${2:-400}"
lab="$build/korvel-lab"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for trainings in 1 2 5 21; do
    "$lab" survey --rates 0.1:0.1:1 --momenta 0.3:0.3:1 --seeds "$seeds" --trainings "$trainings" \
        --quiet --csv "$scratch/$trainings.csv"
done
# Column 3 is the seed, column 7 the outcome.
awk -F, -v seeds="$seeds" '
    FNR == 1 { file++ }
    FNR > 1 && file == 1 && $7 == "flat" { flat[$3] = 1; n++ }
    FNR > 1 && file > 1 && ($3 in flat) && $7 == "converged" { converged[file]++ }
    END {
        printf "%d of %d runs flat after one training\n", n, seeds
        split("1 4 20", more, " ")
        for (i = 2; i <= 4; i++) {
            printf "converged within %2d more: %3d (%.0f %%)\n", more[i - 1], converged[i], 100 * converged[i] / n
        }
        printf "still not converged after 20 more: %d (%.0f %%)\n", n - converged[4], 100 * (n - converged[4]) / n
    }' "$scratch/1.csv" "$scratch/2.csv" "$scratch/5.csv" "$scratch/21.csv"
