#!/usr/bin/env python3
"""Compares the run core's loops with the same tree built from an earlier commit.

    bench/cpu/compare_run_loop.py COMMIT [--core N] [--rounds N] [--min-time S]
                                  [--filter REGEX] [--keep]

Builds bench_cpu of COMMIT in a scratch worktree (build/compare/<hash>, kept
with --keep for the next run), builds this tree's bench_cpu in build/release,
then runs each run_loop form of the two programs one process after the other
on one core, ROUNDS times, alternating which goes first. The machine's speed
drifts over seconds (other work, the host's clock) by far more than the
differences looked for; two runs of a form a moment apart see the same
machine, and the drift falls on both builds alike.
Prints each form's median instructions per second for both builds, their
ratio and the spread of the ratio over the rounds, then register_d against
register_e in each build. Exits 1 when a register form falls below 0.95 of
the earlier build's, any other form below 0.90, or register_d below 0.95 of
register_e: the real-mode register loop is the one DOS games run, and a loss
there hides in a median over all forms.

The builds use the cores the script may run on less the benchmark core, so
run it as `taskset -c 0-11,13 bench/cpu/compare_run_loop.py 12056a8e --core
13` on a machine where others build on 0-11.
"""

import argparse
import contextlib
import json
import os
import statistics
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
COUNTER = "instructions/s"


def build_cores(bench_core):
    cores = os.sched_getaffinity(0) - {bench_core}
    return cores or os.sched_getaffinity(0)


def run(command, cwd, cores):
    # The builds' progress goes to standard error, the table alone to standard output.
    subprocess.run(command, cwd=cwd, check=True, stdout=sys.stderr,
                   preexec_fn=lambda: os.sched_setaffinity(0, cores))


def configured(tree):
    return (tree / "build.ninja").exists()


def build_bench(source, tree, cores):
    if not configured(tree):
        run(["cmake", "-S", str(source), "-B", str(tree), "-G", "Ninja", "-DCMAKE_C_COMPILER=clang",
             "-DCMAKE_CXX_COMPILER=clang++", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], source, cores)
    run(["cmake", "--build", str(tree), "--target", "bench_cpu"], source, cores)
    return tree / "bench" / "cpu" / "bench_cpu"


def earlier_source(commit, keep_root):
    full = subprocess.run(["git", "rev-parse", "--verify", commit + "^{commit}"], cwd=ROOT, check=True,
                          capture_output=True, text=True).stdout.strip()
    source = keep_root / full[:12]
    if not source.exists():
        keep_root.mkdir(parents=True, exist_ok=True)
        subprocess.run(["git", "worktree", "add", "--detach", str(source), full], cwd=ROOT, check=True,
                       stdout=sys.stderr)
    return full, source


def parser_for(description):
    """The arguments both comparisons take: the earlier commit, the core, the forms and --keep."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("commit")
    parser.add_argument("--core", type=int, default=13)
    parser.add_argument("--filter", default="^run_loop/")
    parser.add_argument("--keep", action="store_true", help="keep the earlier commit's worktree and build")
    return parser


@contextlib.contextmanager
def both_builds(args):
    """Builds bench_cpu of args.commit in a scratch worktree and of this tree
    (build/release), and yields the commit's full hash, the two programs and
    the forms both have; the worktree goes afterwards unless --keep."""
    cores = build_cores(args.core)
    keep_root = ROOT / "build" / "compare"
    full, source = earlier_source(args.commit, keep_root)
    try:
        earlier = build_bench(source, source / "build" / "release", cores)
        current = build_bench(ROOT, ROOT / "build" / "release", cores)
        earlier_forms = forms_of(earlier, args.filter)
        yield full, earlier, current, [form for form in forms_of(current, args.filter) if form in earlier_forms]
    finally:
        if not args.keep:
            subprocess.run(["git", "worktree", "remove", "--force", str(source)], cwd=ROOT, check=False)
            try:
                keep_root.rmdir()
            except OSError:  # another kept commit's worktree is still there
                pass


def forms_of(program, pattern):
    out = subprocess.run([str(program), "--benchmark_list_tests", "--benchmark_filter=" + pattern], check=True,
                         capture_output=True, text=True).stdout
    return [line.removeprefix("run_loop/") for line in out.split()]


def measure(program, core, min_time, form):
    """One process's rate of one form, in M instructions per second."""
    out = subprocess.run([str(program), f"--benchmark_filter=^run_loop/{form}$", "--benchmark_format=json",
                          "--benchmark_min_time=" + str(min_time)], check=True, capture_output=True, text=True,
                         preexec_fn=lambda: os.sched_setaffinity(0, {core})).stdout
    return json.loads(out)["benchmarks"][0][COUNTER] / 1e6


def floor_of(form):
    return 0.95 if form.startswith("register_") else 0.90


def main():
    parser = parser_for(__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--min-time", type=float, default=0.3)
    args = parser.parse_args()

    with both_builds(args) as (full, earlier, current, forms):
        samples = {"earlier": {form: [] for form in forms}, "current": {form: [] for form in forms}}
        for round_ in range(args.rounds):
            for index, form in enumerate(forms):
                order = ["earlier", "current"] if (round_ + index) % 2 == 0 else ["current", "earlier"]
                for which in order:
                    program = earlier if which == "earlier" else current
                    samples[which][form].append(measure(program, args.core, args.min_time, form))
            print(f"round {round_ + 1}/{args.rounds} done", file=sys.stderr)

    median = {which: {form: statistics.median(rates) for form, rates in runs.items()}
              for which, runs in samples.items()}
    print(f"run_loop, M instructions/s, medians of {args.rounds} on core {args.core}; earlier = {full[:12]}")
    print(f"{'form':<18}{'earlier':>9}{'current':>9}{'ratio':>7}  ratio range")
    failures = []
    for form in forms:
        ratio = median["current"][form] / median["earlier"][form]
        per_round = [c / e for c, e in zip(samples["current"][form], samples["earlier"][form])]
        low = ratio < floor_of(form)
        if low:
            failures.append(f"{form} at {ratio:.3f} of the earlier build's")
        print(f"{form:<18}{median['earlier'][form]:>9.0f}{median['current'][form]:>9.0f}{ratio:>7.3f}"
              f"  {min(per_round):.3f}-{max(per_round):.3f}{'  BELOW' if low else ''}")
    if "register_d" in forms and "register_e" in forms:
        for which in ("earlier", "current"):
            d_over_e = median[which]["register_d"] / median[which]["register_e"]
            print(f"register_d / register_e, {which}: {d_over_e:.3f}")
        d_over_e = median["current"]["register_d"] / median["current"]["register_e"]
        if d_over_e < 0.95:
            failures.append(f"register_d at {d_over_e:.3f} of register_e")
    for failure in failures:
        print("slower:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
