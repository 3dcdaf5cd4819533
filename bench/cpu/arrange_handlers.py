#!/usr/bin/env python3
"""Chooses the order of the run loops' hot handlers, cpu/handler_order.txt.

    bench/cpu/arrange_handlers.py COMMIT [--core N] [--pairs N] [--tries N]
                                  [--filter REGEX] [--keep]

The linker puts the handlers listed in cpu/handler_order.txt first in the
interpreter section, in the file's order, so that their addresses move only
when they themselves change. Which order is fast is the host's to say: a
handler of the threaded core runs up to a fifth slower or faster by where it
starts within its cache line. This script finds each run_loop form's hot
handlers (its functions in the interpreter section with at least 1 % of the
samples of `perf record -e cpu-clock`), then takes the forms one after the
other: the form's handlers not placed yet are laid after those placed, in
TRIES orders (the first as found, the others shuffled), the library
relinked with each, and the order whose form runs fastest against COMMIT's
bench_cpu (median of PAIRS interleaved pairs on one core) is kept. It writes
the file and relinks the library with it; compare_run_loop.py then checks
the whole.

Needs perf, and build/release configured (the script builds bench_cpu
there); COMMIT's build is made as compare_run_loop.py makes it.
"""

import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

from compare_run_loop import ROOT, both_builds, build_bench, build_cores, measure, parser_for

ORDER = ROOT / "cpu" / "handler_order.txt"
TREE = ROOT / "build" / "release"
LIBRARY = TREE / "cpu" / "libi386.so"
SECTION = "velmox_interpreter"
HEADER = """\
# The run loops' hot handlers, in the order the linker places them at the
# head of the interpreter section. Made by bench/cpu/arrange_handlers.py
# against {commit} on {host}.
"""


def section_range():
    out = subprocess.run(["readelf", "-SW", str(LIBRARY)], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        fields = line.replace("[ ", "[").split()
        if len(fields) > 5 and fields[1] == SECTION:
            start = int(fields[3], 16)
            return start, start + int(fields[5], 16)
    raise SystemExit(f"{LIBRARY} has no {SECTION} section")


def interpreter_symbols():
    start, end = section_range()
    out = subprocess.run(["nm", str(LIBRARY)], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and start <= int(fields[0], 16) < end:
            names.add(fields[2])
    return names


def hot_handlers(program, form, core, inside):
    with tempfile.NamedTemporaryFile(suffix=".data") as data:
        subprocess.run(["taskset", "-c", str(core), "perf", "record", "-q", "-e", "cpu-clock", "-F", "10000", "-o",
                        data.name, str(program), f"--benchmark_filter=^run_loop/{form}$",
                        "--benchmark_min_time=0.3"], check=True, capture_output=True)
        report = subprocess.run(["perf", "report", "-i", data.name, "--stdio", "--no-demangle", "--sort", "sym"],
                                check=True, capture_output=True, text=True).stdout
    hot = []
    for line in report.splitlines():
        match = re.match(r"\s*([\d.]+)%\s+\[\.\]\s+(\S+)", line)
        if match and float(match.group(1)) >= 1.0 and match.group(2) in inside:
            hot.append(match.group(2))
    return hot


def link_command():
    lines = subprocess.run(["ninja", "-C", str(TREE), "-t", "commands", "cpu/libi386.so"], check=True,
                           capture_output=True, text=True).stdout.splitlines()
    command = lines[-1].removeprefix(": && ").removesuffix(" && :")
    if str(ORDER) not in command:
        raise SystemExit(f"the library's link does not name {ORDER}")
    return command


def relink(command, order_file, order, cores):
    order_file.write_text("\n".join(order) + "\n")
    subprocess.run(command.replace(str(ORDER), str(order_file)), shell=True, cwd=TREE, check=True,
                   preexec_fn=lambda: os.sched_setaffinity(0, cores))


def paired_ratio(earlier, current, form, core, pairs):
    ratios = []
    for index in range(pairs):
        order = [earlier, current] if index % 2 == 0 else [current, earlier]
        rate = {program: measure(program, core, 0.1, form) for program in order}
        ratios.append(rate[current] / rate[earlier])
    return statistics.median(ratios)


def host_name():
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "this host"


def main():
    parser = parser_for(__doc__.splitlines()[0])
    parser.add_argument("--pairs", type=int, default=6)
    parser.add_argument("--tries", type=int, default=6)
    args = parser.parse_args()

    with both_builds(args) as (full, earlier, current, forms):
        cores = build_cores(args.core)
        inside = interpreter_symbols()
        hot = {form: hot_handlers(current, form, args.core, inside) for form in forms}
        command = link_command()
        shuffle = random.Random(1)
        placed = []
        with tempfile.TemporaryDirectory() as scratch:
            trial = Path(scratch) / "order.txt"
            for form in forms:
                new = [name for name in dict.fromkeys(hot[form]) if name not in placed]
                if not new:
                    continue
                orders = [new] + [shuffle.sample(new, len(new)) for _ in range(args.tries - 1)]
                best = None
                for order in orders:
                    relink(command, trial, placed + order, cores)
                    ratio = paired_ratio(earlier, current, form, args.core, args.pairs)
                    if best is None or ratio > best[0]:
                        best = (ratio, order)
                placed += best[1]
                print(f"{form:<18}{len(new):>3} new handlers, best {best[0]:.3f} of the earlier build's",
                      file=sys.stderr)
        ORDER.write_text(HEADER.format(commit=full[:12], host=host_name()) + "\n".join(placed) + "\n")
        build_bench(ROOT, TREE, cores)
    return 0


if __name__ == "__main__":
    sys.exit(main())
