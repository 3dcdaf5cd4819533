#!/usr/bin/env python3
"""Checks the layering of the source tree.

Every `#include "..."` of a .cpp, .h or .inc file outside tests/, bench/,
tools/ and scripts/ is resolved against the including folder, then the root.
Files map to folders at two levels (the top folder, audio/devices apart, and
windows/<x> for the Windows wing). A folder A has an arrow to B when a file of
A includes one of B. The script prints the folders, the arrows and every
circle (strongly connected component) with a file:line for each of its
arrows, then exits 1, naming file:line and the rule, on:
  - an include into a folder on a higher floor (see FLOORS below), or from
    or into a folder on no floor;
  - a circle outside windows/;
  - an include the floors never allow (see NEVER below);
  - an include of an upper windows folder by windows/core outside the door
    list at the head of windows/core/windows_process.h;
  - a `wm_`, `error_` or `vk_` constant of the Windows wing defined outside
    its header.

  house_check.py [ROOT]   (ROOT defaults to the repository holding this file)
"""
import os
import re
import subprocess
import sys
from collections import defaultdict

SOURCE = re.compile(r"\.(cpp|h|inc)$")
SKIPPED_TOPS = {"tests", "bench", "tools", "scripts"}
# Made in the build tree, so never found in the repository.
GENERATED = {"export_tables.inc", "programs/guest_qsort.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

# The floors, lowest first. A folder includes from the floors below its own;
# folders of one floor include each other unless NEVER says otherwise. The
# Windows wing stands on one floor, and windows/core reaches its rooms only
# through the door.
FLOORS = (
    ("lib",),
    ("cpu", "host_port"),
    ("fs",),
    ("game",),
    ("board", "audio", "startup", "ui"),
    ("audio/devices", "video", "install"),
    ("dos",),
    ("windows",),
    ("machine", "host"),
    ("frontend",),
    ("app",),
)
FLOOR = {folder: number for number, floor in enumerate(FLOORS) for folder in floor}

# NEVER: folders that may include nothing but lib/ (and themselves).
LIB_ONLY = ("host_port", "cpu")
# Folders that may include host/.
HOST_USERS = ("host", "frontend", "app")
# What board/ may include.
BOARD_ALLOWED = ("board", "lib", "cpu", "host_port", "fs", "game")
# Folders that never include windows/ or machine/.
BELOW_WINDOWS = ("video", "dos", "audio/devices")

# A constant family and the header that alone defines it.
CONSTANT_HEADERS = {
    "wm_": "windows/core/messages.h",
    "error_": "windows/core/errors.h",
    "vk_": "windows/core/virtual_keys.h",
}
# A name of a family given a number: `constexpr uint32_t wm_size = 0x05,
# wm_move = 3;` or an enumerator. The families are the Windows SDK's, so only
# the Windows wing is checked (the CPU has an `error_code` of its own).
CONSTANT_DEFINITION = re.compile(
    r"\b((?:wm|error|vk)_[a-z0-9_]+)\s*=\s*(?:0x[0-9a-fA-F]+|[0-9]+)\b")

DOOR_BEGIN = "// The door:"
DOOR_FILE = "windows/core/windows_process.h"


def folder_of(path):
    parts = path.split("/")
    if len(parts) < 2:
        return None
    if parts[0] == "windows" and len(parts) > 2:
        return "windows/" + parts[1]
    if parts[0] == "audio" and parts[1] == "devices" and len(parts) > 2:
        return "audio/devices"
    return parts[0]


def top(folder):
    return "audio/devices" if folder == "audio/devices" else folder.split("/")[0]


def list_files(root):
    try:
        output = subprocess.run(["git", "ls-files"], cwd=root, check=True,
                                capture_output=True, text=True).stdout
        files = output.split()
    except (OSError, subprocess.CalledProcessError):
        files = []
        for base, _, names in os.walk(root):
            for name in names:
                files.append(os.path.relpath(os.path.join(base, name), root))
    return sorted(f for f in files if SOURCE.search(f) and f.split("/")[0] not in SKIPPED_TOPS
                  and os.path.isfile(os.path.join(root, f)))


def resolve(root, including, name, known):
    local = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if local in known:
        return local
    if name in known:
        return name
    return None


def read_door(root):
    """The door list: every windows/ header named in the comment block that
    starts with DOOR_BEGIN at the head of DOOR_FILE."""
    door = set()
    path = os.path.join(root, DOOR_FILE)
    if not os.path.isfile(path):
        return door
    inside = False
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith(DOOR_BEGIN):
                inside = True
            elif inside and not line.startswith("//"):
                break
            if inside:
                door.update(re.findall(r"windows/[\w/]+\.(?:h|inc)\b", line))
    return door


def strongly_connected(nodes, edges):
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            result.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return result


def rule_broken(source, target, including, included, door):
    """The name of the rule an include of `included` from `including` breaks."""
    if source == target:
        return None
    if source in LIB_ONLY and target != "lib":
        return f"{source}/ includes only lib/"
    if target == "host" and source not in HOST_USERS:
        return "only host/, frontend/ and app/ include host/"
    if source == "board" and top(target) not in BOARD_ALLOWED:
        return "board/ includes only lib/, cpu/, host_port/, fs/ and game/"
    if source == "audio" and target == "board":
        return "audio/ (the mixer) does not include board/"
    if source == "ui" and target == "host":
        return "ui/ does not include host/"
    if source in BELOW_WINDOWS and (top(target) in ("windows", "machine")):
        return f"{source}/ includes neither windows/ nor machine/"
    if (source == "windows/core" and target.startswith("windows/")
            and target != "windows/core" and included not in door):
        return "windows/core includes upper windows folders only through the door"
    for folder in (top(source), top(target)):
        if folder not in FLOOR:
            return f"{folder}/ stands on no floor"
    if FLOOR[top(target)] > FLOOR[top(source)]:
        return f"{top(target)}/ stands on a floor above {top(source)}/'s"
    return None


def circle_list(nodes, arrows):
    edges = defaultdict(set)
    for (a, b) in arrows:
        edges[a].add(b)
    return [c for c in strongly_connected(nodes, edges) if len(c) > 1]


def report(title, nodes, arrows):
    """Prints one level's folders, arrows and circles; returns the arrows inside circles."""
    edges = defaultdict(set)
    for (a, b) in arrows:
        edges[a].add(b)
    print(f"{title}: {len(nodes)} folders, {len(arrows)} arrows")
    for folder in sorted(nodes):
        print(f"  {folder} -> {', '.join(sorted(edges[folder])) or '(none)'}")
    inside = 0
    for circle in circle_list(nodes, arrows):
        members = set(circle)
        circle_arrows = sorted(k for k in arrows if k[0] in members and k[1] in members)
        inside += len(circle_arrows)
        print(f"  circle of {len(circle)} folders: {', '.join(circle)}")
        for (a, b) in circle_arrows:
            places = arrows[(a, b)]
            more = f" (+{len(places) - 3})" if len(places) > 3 else ""
            print(f"    {a} -> {b}: {', '.join(places[:3])}{more}")
    print(f"{title}: {inside} of {len(arrows)} arrows inside a circle")
    return inside


def check(root):
    files = list_files(root)
    known = set(files)
    door = read_door(root)
    arrows = defaultdict(list)  # (A, B) -> [file:line]
    folders = set()
    failures = []
    includes = 0
    for path in files:
        source = folder_of(path)
        if source is None:
            continue
        folders.add(source)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if match:
                name = match.group(1)
                if os.path.basename(name) in GENERATED or name in GENERATED:
                    continue
                includes += 1
                included = resolve(root, path, name, known)
                if included is None:
                    continue
                target = folder_of(included)
                if target is None:
                    continue
                if target != source:
                    arrows[(source, target)].append(f"{path}:{number}")
                rule = rule_broken(source, target, path, included, door)
                if rule:
                    failures.append(f"{path}:{number}: includes {included}: {rule}")
            for definition in CONSTANT_DEFINITION.finditer(line) if path.startswith("windows/") else ():
                name = definition.group(1)
                family = name.split("_")[0] + "_"
                header = CONSTANT_HEADERS[family]
                if path != header:
                    failures.append(f"{path}:{number}: defines {name} outside {header}")

    wing_folders = {f for f in folders if f.startswith("windows/")}
    top_folders = {top(f) for f in folders}
    top_arrows = defaultdict(list)
    wing_arrows = defaultdict(list)
    for (a, b), places in arrows.items():
        if top(a) != top(b):
            top_arrows[(top(a), top(b))].extend(places)
        elif a in wing_folders and b in wing_folders:
            wing_arrows[(a, b)].extend(places)

    print(f"{len(top_folders)} folders, {includes} includes")
    inside = report("top level", top_folders, top_arrows)
    report("windows/", wing_folders, wing_arrows)
    for circle in circle_list(top_folders, top_arrows):
        members = set(circle)
        for (a, b) in sorted(top_arrows):
            if a in members and b in members:
                failures.append(f"{top_arrows[(a, b)][0]}: {a} -> {b}: a circle outside windows/")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    default = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    sys.exit(check(sys.argv[1] if len(sys.argv) > 1 else default))
