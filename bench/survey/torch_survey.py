#!/usr/bin/python3
# The reference survey grid trained as PyTorch tensors on the CPU, every run
# at once, with PyTorch's default number of threads, as a yardstick for the
# survey's speed. It is for that comparison only: PyTorch (and NumPy, which it
# brings) is not one of the project's build or test packages. On Debian:
#     apt-get install -y python3-torch
#
# 4,000 runs (40 learning rates 0.05 ... 2 x 20 momenta 0 ... 0.95 x 5 seeds),
# each from the start values, 25,000 samples. The network, the order of the
# stores and the momentum rule are korvel's (engine/Network.cpp, Training.cpp);
# the arithmetic is plain float32, every operation rounded on its own, where
# korvel carries extended precision between two stores. The row of each sample
# is drawn for each run on its own from PyTorch's generator, not korvel's: the
# runs follow other rows than korvel's, where every run of one seed draws the
# same rows, so the share that converged is near korvel's but not the same.
# --korvel-rows takes korvel's rows instead (std::mt19937 seeded with the
# run's seed, the top 15 bits of each draw mod 4; NumPy's legacy seeding is
# the same generator), as a check that the network and the update rule are
# korvel's: the runs that converge are then the ones korvel's map shows.
#
#     bench/survey/torch_survey.py [--samples N] [--korvel-rows]
#
# Prints the wall and CPU time of the training alone (not Python's start or
# the import), ns per run-sample, and the share of runs that converged: the
# error sum of every report of 101 samples below 1 from some report on.
import argparse
import time

import torch

F = torch.float32
RATES, MOMENTA, SEEDS = (0.05, 2.0, 40), (0.0, 0.95, 20), 5
SAMPLES_PER_REPORT = 101
CONVERGED_BELOW = 1.0
# Korvel's start values, in NetworkState's order.
START = dict(W1=0.6038, W2=0.312, W3=0.21423, W4=0.852, W5=0.333, W6=0.9872, B3=0.23, B4=0.9832, B5=0.132)
# The XOR rows, a column each: Input1, Input2, ExpectedOutput.
INPUT1 = torch.tensor([0, 1, 0, 1], dtype=F)
INPUT2 = torch.tensor([0, 0, 1, 1], dtype=F)
EXPECTED = torch.tensor([0, 1, 1, 0], dtype=F)
CHUNK = 500  # samples whose rows are drawn at once


def axis(start, stop, count):
    # As korvel's grid: each value in double, rounded to single once.
    step = (stop - start) / (count - 1)
    return torch.tensor([start + i * step for i in range(count)], dtype=torch.float64).to(F)


def sigmoid(x):
    # Korvel's cut-offs: above 80 the value is 1, which float32 gives anyway;
    # below -80, and for a not-a-number, it is 0.
    s = 1.0 / (1.0 + torch.exp(-x))
    return torch.where(x >= -80.0, s, 0.0)


def row_draws(runs, samples, korvel_rows):
    # Returns draw(first, n): the rows of samples first ... first + n - 1 of
    # every run, n x runs.
    if not korvel_rows:
        generator = torch.Generator().manual_seed(1)
        return lambda first, n: torch.randint(0, 4, (n, runs), generator=generator)
    import numpy as np  # for korvel's generator only

    seeds = [np.random.RandomState(seed)._bit_generator.random_raw(samples) for seed in range(1, SEEDS + 1)]
    rows = torch.from_numpy(((np.array(seeds, dtype=np.uint64) >> np.uint64(17)) % np.uint64(4)).astype(np.int64))
    seed_of_run = torch.arange(SEEDS).repeat(runs // SEEDS)
    return lambda first, n: rows[:, first : first + n][seed_of_run].T.contiguous()


@torch.inference_mode()
def train(samples, korvel_rows=False):
    rates, momenta = axis(*RATES), axis(*MOMENTA)
    # Rate slowest, then momentum, then seed, as the survey's CSV rows.
    lr = rates.repeat_interleave(len(momenta) * SEEDS)
    mom = momenta.repeat_interleave(SEEDS).repeat(len(rates))
    runs = lr.numel()
    draw = row_draws(runs, samples, korvel_rows)
    w = {name: torch.full((runs,), value, dtype=F) for name, value in START.items()}
    od = {name: torch.zeros(runs, dtype=F) for name in START}
    error_sum = torch.zeros(runs, dtype=F)
    below = torch.zeros(runs, dtype=torch.bool)
    finite = torch.ones(runs, dtype=torch.bool)

    def change(name, delta):
        # The weight takes the momentum share of its last change, the new
        # change and its own value, in that order; the change is kept bare.
        w[name] = od[name] * mom + delta + w[name]
        od[name] = delta

    start_wall, start_cpu = time.perf_counter(), time.process_time()
    for first in range(0, samples, CHUNK):
        picked = draw(first, min(CHUNK, samples - first))
        chunk = zip(INPUT1[picked], INPUT2[picked], EXPECTED[picked])
        for k, (i1, i2, expected) in enumerate(chunk, start=first):
            # forward pass (the bias input is 1)
            o3 = sigmoid(i1 * w["W1"] + i2 * w["W2"] + w["B3"])
            o4 = sigmoid(i1 * w["W3"] + i2 * w["W4"] + w["B4"])
            o5 = sigmoid(o3 * w["W5"] + o4 * w["W6"] + w["B5"])
            difference = expected - o5
            error_sum += difference * difference
            # output node error term and its links
            out_error = o5 * (1.0 - o5) * difference
            g = lr * out_error
            change("W5", g * o3)
            change("W6", g * o4)
            change("B5", g)
            # hidden error terms, through Weight5 and Weight6 as just changed
            error_top = o3 * (1.0 - o3) * out_error * w["W5"]
            g = lr * error_top
            change("W1", g * i1)
            change("W2", g * i2)
            change("B3", g)
            error_bot = o4 * (1.0 - o4) * out_error * w["W6"]
            g = lr * error_bot
            change("W3", g * i1)
            change("W4", g * i2)
            change("B4", g)
            if (k + 1) % SAMPLES_PER_REPORT == 0:
                below = error_sum < CONVERGED_BELOW
                # Korvel stops a run whose store overflows; here such a run
                # goes on in infinities and is counted as stopped.
                for value in w.values():
                    finite &= torch.isfinite(value)
                error_sum.zero_()
    wall, cpu = time.perf_counter() - start_wall, time.process_time() - start_cpu
    return wall, cpu, below & finite, ~finite


def main():
    parser = argparse.ArgumentParser(description="The reference survey grid as PyTorch tensors.")
    parser.add_argument("--samples", type=int, default=25000, help="samples a run (default 25000)")
    parser.add_argument("--korvel-rows", action="store_true", help="korvel's row sequence for each seed")
    arguments = parser.parse_args()
    samples = arguments.samples
    wall, cpu, converged, stopped = train(samples, arguments.korvel_rows)
    runs, converged, stopped = converged.numel(), int(converged.sum()), int(stopped.sum())
    run_samples = runs * samples
    rows = "korvel" if arguments.korvel_rows else "torch"
    print(f"torch {torch.__version__}, {torch.get_num_threads()} threads: {runs} runs x {samples} samples, {rows}'s rows")
    print(f"wall {wall:.3f} s, cpu {cpu:.3f} s")
    print(f"{wall / run_samples * 1e9:.2f} ns per run-sample, {cpu / run_samples * 1e9:.2f} CPU ns per run-sample")
    print(f"converged {converged} of {runs} ({100 * converged / runs:.1f}%), {stopped} left the finite range")


if __name__ == "__main__":
    main()
