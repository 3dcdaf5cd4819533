#!/usr/bin/env python3
"""Checks that no function of the program or of the libraries it loads from
the build tree lowers the stack pointer by more than a page in one step.

A call's host stack has one guard page below it: a frame larger than that
page, lowered in one step, would pass over the guard and write wherever it
lands. The compiler's stack-clash protection lowers such a frame a page at
a time, touching each page (`sub $0x1000,%rsp` and a store), or in a loop
that counts in another register; what is left after the last page is less
than a page. So any immediate of more than a page taken from RSP in one
instruction is a frame that skips the guard, and the check names it.

The libraries are the program's NEEDED entries resolved through its
RUNPATH, and theirs in turn; those outside the build tree (the system's)
are left out. The code is disassembled in pieces, several at once. Exits 77
(skipped) where the program is not built.

    stack_probes_test.py <objdump> <nm> <build tree> <program>
"""

import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

PAGE = 0x1000
# The instructions that lower RSP by an immediate: a subtraction, an
# addition of a negative number, a load of an address below it.
LOWERING = re.compile(r"\t(?:sub\s+\$0x([0-9a-f]+),%rsp"
                      r"|add\s+\$0x(f{8}[0-9a-f]{8}),%rsp"
                      r"|lea\s+-0x([0-9a-f]+)\(%rsp\),%rsp)$")
# The pieces a large file is disassembled in, and how many at once: the
# interpreter's library alone is over 30 MB of code.
PIECE_BYTES = 4 << 20
WORKERS = 8
# ctest's code for a skipped test.
SKIPPED = 77
FUNCTION = re.compile(r"^[0-9a-f]+ <(.*)>:$")


def dynamic_entries(objdump, path, tag):
    output = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    return [line.split()[1] for line in output.splitlines() if line.split()[:1] == [tag]]


def loaded_files(objdump, tree, program):
    """The program and each library of the build tree that it loads."""
    tree = os.path.realpath(tree)
    found = [os.path.realpath(program)]
    for path in found:
        origin = os.path.dirname(path)
        folders = [folder.replace("$ORIGIN", origin)
                   for entry in dynamic_entries(objdump, path, "RUNPATH") + dynamic_entries(objdump, path, "RPATH")
                   for folder in entry.split(":")]
        for name in dynamic_entries(objdump, path, "NEEDED"):
            for folder in folders:
                candidate = os.path.realpath(os.path.join(folder, name))
                if os.path.exists(candidate):
                    if candidate.startswith(tree + os.sep) and candidate not in found:
                        found.append(candidate)
                    break
    return found


def code_pieces(objdump, nm, path):
    """[start, stop) address ranges that together cover the file's code,
    each of about PIECE_BYTES, cut where a function begins."""
    sections = subprocess.run([objdump, "-h", "-w", path], check=True, capture_output=True, text=True).stdout
    ranges = []
    for line in sections.splitlines():
        fields = line.split()
        if len(fields) > 6 and fields[0].isdigit() and "CODE" in line:
            start, size = int(fields[3], 16), int(fields[2], 16)
            ranges.append((start, start + size))
    if not ranges:
        return []
    low, high = min(r[0] for r in ranges), max(r[1] for r in ranges)
    if high - low <= PIECE_BYTES:
        return [(low, high)]
    symbols = subprocess.run([nm, "-n", "--defined-only", path], check=True, capture_output=True, text=True).stdout
    starts = sorted({int(fields[0], 16) for fields in map(str.split, symbols.splitlines())
                     if len(fields) >= 3 and fields[1] in "tTwW" and low < int(fields[0], 16) < high})
    cuts = [low]
    for start in starts:
        if start - cuts[-1] >= PIECE_BYTES:
            cuts.append(start)
    cuts.append(high)
    return list(zip(cuts, cuts[1:]))


def large_steps(objdump, path, start, stop):
    """The count of frames lowered by an immediate in [start, stop) of the
    file, and (function, bytes) for each step of more than a page. Only the
    lines that name a function or end in RSP come through grep."""
    frames = 0
    steps = []
    function = "?"
    disassemble = subprocess.Popen([objdump, "-d", "--no-show-raw-insn", f"--start-address={start:#x}",
                                    f"--stop-address={stop:#x}", path], stdout=subprocess.PIPE)
    lines = subprocess.Popen(["grep", "-E", ">:$|%rsp$"], stdin=disassemble.stdout, stdout=subprocess.PIPE,
                             text=True)
    disassemble.stdout.close()
    for line in lines.stdout:
        line = line.rstrip("\n")
        if line.endswith(">:"):
            header = FUNCTION.match(line)
            if header:
                function = header.group(1)
            continue
        lowering = LOWERING.search(line)
        if not lowering:
            continue
        frames += 1
        sub, add, lea = lowering.groups()
        size = int(sub, 16) if sub else (1 << 64) - int(add, 16) if add else int(lea, 16)
        if size > PAGE:
            steps.append((function, size))
    if disassemble.wait() != 0 or lines.wait() > 1:
        raise RuntimeError(f"{objdump} -d {path} failed")
    return frames, steps


def demangled(names):
    """The names as C++ reads them, where c++filt is there to tell."""
    if not names or not shutil.which("c++filt"):
        return names
    result = subprocess.run(["c++filt"], input="\n".join(names) + "\n", capture_output=True, text=True)
    lines = result.stdout.splitlines()
    return lines if result.returncode == 0 and len(lines) == len(names) else names


def main():
    objdump, nm, tree, program = sys.argv[1:5]
    if not os.path.exists(program):
        print(f"{program} is not built in this tree (a tree of the CPU's tests alone)")
        return SKIPPED
    files = loaded_files(objdump, tree, program)
    # The program and at least the libraries it is made of.
    if len(files) < 2:
        print(f"{program} loads no library of {tree}: the check found nothing to check", file=sys.stderr)
        return 1
    pieces = [(path, start, stop) for path in files for start, stop in code_pieces(objdump, nm, path)]
    if not pieces:
        print(f"{objdump} showed no code section: not GNU objdump", file=sys.stderr)
        return 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(len(pieces), WORKERS)) as pool:
        results = list(pool.map(lambda piece: (piece[0], *large_steps(objdump, *piece)), pieces))
    # Every program has frames: none seen is a disassembly this does not read.
    if not sum(frames for _, frames, _ in results):
        print(f"{objdump} showed no frame lowered at all: not GNU objdump's AT&T syntax", file=sys.stderr)
        return 1
    found = [(path, function, size) for path, _, steps in results for function, size in steps]
    names = demangled([function for _, function, _ in found])
    for (path, _, size), name in zip(found, names):
        print(f"{os.path.relpath(path, tree)}: {name} lowers the stack pointer by {size} bytes at once")
    print(f"{len(files)} files checked in {len(pieces)} pieces, {len(found)} frames of more than a page lowered in "
          "one step")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
