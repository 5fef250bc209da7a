#!/usr/bin/python3
# The reference survey grid trained as NumPy arrays, every run at once, as a
# yardstick for the survey's speed. It is for that comparison only: NumPy is
# not one of the project's build or test packages. On Debian:
#     apt-get install -y python3-numpy
#
# 4,000 runs (40 learning rates 0.05 ... 2 x 20 momenta 0 ... 0.95 x 5 seeds),
# each from the start values, 25,000 samples. The network, the order of the
# stores and the momentum rule are korvel's (engine/Network.cpp, Training.cpp);
# the arithmetic is plain float32, every operation rounded on its own, where
# korvel carries extended precision between two stores. The row of each sample
# is drawn for each run on its own from NumPy's generator, not korvel's: the
# runs follow other rows than korvel's, where every run of one seed draws the
# same rows, so the share that converged is near korvel's but not the same.
# --korvel-rows takes korvel's rows instead (std::mt19937 seeded with the
# run's seed, the top 15 bits of each draw mod 4; NumPy's legacy seeding is
# the same generator), as a check that the network and the update rule are
# korvel's: the runs that converge are then the ones korvel's map shows.
#
#     bench/survey/numpy_survey.py [--samples N] [--korvel-rows] [--rows-first]
#
# --rows-first draws every run's rows before the clock starts, so that the
# figure is NumPy's training loop alone, the strongest one to compare with.
#
# Prints the wall and CPU time of the training alone (not Python's start or
# the import), ns per run-sample, and the share of runs that converged: the
# error sum of every report of 101 samples below 1 from some report on.
import argparse
import time

import numpy as np

F = np.float32
RATES, MOMENTA, SEEDS = (0.05, 2.0, 40), (0.0, 0.95, 20), 5
SAMPLES_PER_REPORT = 101
CONVERGED_BELOW = F(1.0)
# Korvel's start values, in NetworkState's order.
START = dict(W1=0.6038, W2=0.312, W3=0.21423, W4=0.852, W5=0.333, W6=0.9872, B3=0.23, B4=0.9832, B5=0.132)
# The XOR rows: Input1, Input2, ExpectedOutput.
ROWS = np.array([[0, 0, 0], [1, 0, 1], [0, 1, 1], [1, 1, 0]], dtype=F)
CHUNK = 500  # samples whose rows are drawn at once


def axis(start, stop, count):
    # As korvel's grid: each value in double, rounded to single once.
    step = (stop - start) / (count - 1)
    return np.array([start + i * step for i in range(count)], dtype=np.float64).astype(F)


def sigmoid(x):
    # Korvel's cut-offs: above 80 the value is 1, which float32 gives anyway;
    # below -80, and for a not-a-number, it is 0.
    with np.errstate(over="ignore", invalid="ignore"):
        s = F(1) / (F(1) + np.exp(-x))
    return np.where(x >= F(-80), s, F(0))


def row_draws(runs, samples, korvel_rows):
    # Returns draw(first, n): the rows of samples first ... first + n - 1 of
    # every run, n x runs.
    if not korvel_rows:
        rng = np.random.default_rng(1)
        return lambda first, n: rng.integers(0, 4, size=(n, runs))
    seeds = [np.random.RandomState(seed)._bit_generator.random_raw(samples) for seed in range(1, SEEDS + 1)]
    rows = (np.array(seeds, dtype=np.uint64) >> np.uint64(17)) % np.uint64(4)
    seed_of_run = np.tile(np.arange(SEEDS), runs // SEEDS)
    return lambda first, n: rows[:, first : first + n][seed_of_run].T


def train(samples, korvel_rows=False, rows_first=False):
    rates, momenta = axis(*RATES), axis(*MOMENTA)
    # Rate slowest, then momentum, then seed, as the survey's CSV rows.
    lr = np.repeat(rates, len(momenta) * SEEDS)
    mom = np.tile(np.repeat(momenta, SEEDS), len(rates))
    runs = lr.size
    draw = row_draws(runs, samples, korvel_rows)
    w = {name: np.full(runs, value, dtype=F) for name, value in START.items()}
    od = {name: np.zeros(runs, dtype=F) for name in START}
    error_sum = np.zeros(runs, dtype=F)
    below = np.zeros(runs, dtype=bool)
    finite = np.ones(runs, dtype=bool)

    def change(name, delta):
        # The weight takes the momentum share of its last change, the new
        # change and its own value, in that order; the change is kept bare.
        w[name] = od[name] * mom + delta + w[name]
        od[name] = delta

    if rows_first:
        # Every row of every run drawn before the clock starts, as small
        # integers (samples x runs bytes), so that the clock times the
        # training loop alone.
        drawn = draw(0, samples).astype(np.int8)
        draw = lambda first, n: drawn[first : first + n]  # noqa: E731
    start_wall, start_cpu = time.perf_counter(), time.process_time()
    with np.errstate(over="ignore", invalid="ignore"):
        for first in range(0, samples, CHUNK):
            picked = ROWS[draw(first, min(CHUNK, samples - first))]
            for k, row in enumerate(picked, start=first):
                i1, i2, expected = row[:, 0], row[:, 1], row[:, 2]
                # forward pass (the bias input is 1)
                o3 = sigmoid(i1 * w["W1"] + i2 * w["W2"] + w["B3"])
                o4 = sigmoid(i1 * w["W3"] + i2 * w["W4"] + w["B4"])
                o5 = sigmoid(o3 * w["W5"] + o4 * w["W6"] + w["B5"])
                difference = expected - o5
                error_sum += difference * difference
                # output node error term and its links
                out_error = o5 * (F(1) - o5) * difference
                g = lr * out_error
                change("W5", g * o3)
                change("W6", g * o4)
                change("B5", g)
                # hidden error terms, through Weight5 and Weight6 as just changed
                error_top = o3 * (F(1) - o3) * out_error * w["W5"]
                g = lr * error_top
                change("W1", g * i1)
                change("W2", g * i2)
                change("B3", g)
                error_bot = o4 * (F(1) - o4) * out_error * w["W6"]
                g = lr * error_bot
                change("W3", g * i1)
                change("W4", g * i2)
                change("B4", g)
                if (k + 1) % SAMPLES_PER_REPORT == 0:
                    below = error_sum < CONVERGED_BELOW
                    # Korvel stops a run whose store overflows; here such a
                    # run goes on in infinities and is counted as stopped.
                    for value in w.values():
                        finite &= np.isfinite(value)
                    error_sum[:] = 0
    wall, cpu = time.perf_counter() - start_wall, time.process_time() - start_cpu
    return wall, cpu, below & finite, ~finite


def main():
    parser = argparse.ArgumentParser(description="The reference survey grid as NumPy arrays.")
    parser.add_argument("--samples", type=int, default=25000, help="samples a run (default 25000)")
    parser.add_argument("--korvel-rows", action="store_true", help="korvel's row sequence for each seed")
    parser.add_argument("--rows-first", action="store_true", help="draw every row before the clock starts")
    arguments = parser.parse_args()
    samples = arguments.samples
    wall, cpu, converged, stopped = train(samples, arguments.korvel_rows, arguments.rows_first)
    runs, converged, stopped = converged.size, int(np.count_nonzero(converged)), int(np.count_nonzero(stopped))
    run_samples = runs * samples
    rows = "korvel" if arguments.korvel_rows else "numpy"
    print(f"numpy {np.__version__}: {runs} runs x {samples} samples, {rows}'s rows")
    print(f"wall {wall:.3f} s, cpu {cpu:.3f} s")
    print(f"{wall / run_samples * 1e9:.2f} ns per run-sample, {cpu / run_samples * 1e9:.2f} CPU ns per run-sample")
    print(f"converged {converged} of {runs} ({100 * converged / runs:.1f}%), {stopped} left the finite range")


if __name__ == "__main__":
    main()
