#!/usr/bin/env python3
"""Runs the export-table generator on damaged copies of its data file: one
with a row token removed, one with a misspelt row in a flag line, and
handler lines naming a missing row or one already counted. Each
must fail and name the group or row; the intact file must pass. So must a
list of bound rows naming a row that does not exist, a row without a
handler, while a 16-bit row binds. A bound-row line that names another
row's body binds the row to it; a malformed one fails. A
"com" line binds every handler row of the name to one thunk; a name that
no handler row bears, or whose rows differ in their counts, fails.

    export_rows_damaged.py <export_tables.py> <export_rows.txt> <scratch folder>
"""

import os
import subprocess
import sys


def run(script, rows, folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as copy:
        copy.write(text)
    result = subprocess.run([sys.executable, script, path, path + ".inc"], capture_output=True, text=True)
    return result.returncode, result.stderr


def main():
    script, rows, folder = sys.argv[1:4]
    os.makedirs(folder, exist_ok=True)
    with open(rows, encoding="utf-8") as source:
        text = source.read()
    cases = [
        ("intact.txt", text, None),
        ("missing_token.txt", text.replace(" ReadFile/5* ", " ", 1), "kernel32.dll"),
        ("misspelt_flag.txt", text.replace("GetLastError InterlockedDecrement", "GetLastEror InterlockedDecrement", 1),
         "GetLastEror"),
        ("bad_token.txt", text.replace(" Beep ", " Be-ep ", 1), "Be-ep"),
        # The handler line after the flags: a row that is not there, or one
        # that already has a handler.
        ("missing_handler_row.txt", text.replace("MapViewOfFile/5 ", "MapViewOfFiles/5 ", 1), "MapViewOfFiles"),
        ("counted_handler_row.txt", text.replace("MapViewOfFile/5 ", "MapViewOfFile/5 ReadFile/5 ", 1), "ReadFile"),
    ]
    failures = 0
    for name, damaged, named in cases:
        if named is not None and damaged == text:
            print("%s: the damage was not applied" % name)
            failures += 1
            continue
        code, errors = run(script, rows, folder, name, damaged)
        if named is None and code != 0:
            print("%s: the intact file failed: %s" % (name, errors))
            failures += 1
        elif named is not None and (code == 0 or named not in errors):
            print("%s: expected a failure naming %s, got %d: %s" % (name, named, code, errors))
            failures += 1
    failures += check_bound_rows(script, rows, folder)
    failures += check_named_bodies(script, rows, folder)
    failures += check_com_rows(script, rows, folder, text)
    return 1 if failures else 0


def check_bound_rows(script, rows, folder):
    failures = 0
    for name, bound, named in [
        ("bound_intact.txt", "kernel32.dll MulDiv\nkernel32.dll GetStringTypeW\n", None),
        ("bound_missing.txt", "kernel32.dll MulDivide\n", "MulDivide"),
        ("bound_no_handler.txt", "kernel32.dll Beep\n", "Beep"),
        ("bound_sixteen_bit.txt", "KERNEL.EXE GETVERSION\n", None),
        ("bound_com.txt", "com IDD_GetCaps\ncom IDD4_GetAvailableVidMem = IDD2_GetAvailableVidMem\n", None),
        ("bound_com_no_handler.txt", "com IDD_AddRef\n", "IDD_AddRef"),
        ("bound_com_unknown.txt", "com IDD_Frobnicate\n", "IDD_Frobnicate"),
    ]:
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as listed:
            listed.write(bound)
        result = subprocess.run([sys.executable, script, rows, path + ".inc", "--bound", path],
                                capture_output=True, text=True)
        if named is None and result.returncode != 0:
            print("%s: the intact list failed: %s" % (name, result.stderr))
            failures += 1
        elif named is not None and (result.returncode == 0 or named not in result.stderr):
            print("%s: expected a failure naming %s, got %d: %s" % (name, named, result.returncode, result.stderr))
            failures += 1
    return failures


def check_named_bodies(script, rows, folder):
    failures = 0
    for line, named in [("msvcrt.dll atol = atoi", None), ("msvcrt.dll atol =", "group row = body"),
                        ("msvcrt.dll atol = atoi strlen", "group row = body"), ("msvcrt.dll atol = a-b", "a-b")]:
        bound = os.path.join(folder, "bound.txt")
        with open(bound, "w", encoding="utf-8") as listed:
            listed.write(line + "\n")
        output = os.path.join(folder, "bound.inc")
        result = subprocess.run([sys.executable, script, rows, output, "--bound", bound], capture_output=True, text=True)
        if named is None:
            with open(output, encoding="utf-8") as made:
                bound_atol = '{"atol", 1, 0, 0x0, 0, &windows_process_t::call32<1, &windows_process_t::atoi>}' in made.read()
            if result.returncode != 0 or not bound_atol:
                print("%s: atol not bound to atoi: %s" % (line, result.stderr))
                failures += 1
        elif result.returncode == 0 or named not in result.stderr:
            print("%s: expected a failure naming %s, got %d: %s" % (line, named, result.returncode, result.stderr))
            failures += 1
    return failures


def check_com_rows(script, rows, folder, text):
    """One name, one thunk: the four IDD_GetCaps rows get the same handler,
    the IDirectDraw4 row of IDD4_GetAvailableVidMem the body named for it
    while the IDirectDraw7 row, which has no handler, stays unbound, and
    rows of one name that differ in their counts cannot share a body."""
    failures = 0
    bound = os.path.join(folder, "com_bound.txt")
    with open(bound, "w", encoding="utf-8") as listed:
        listed.write("com IDD_GetCaps\ncom IDD4_GetAvailableVidMem = IDD2_GetAvailableVidMem\n")
    output = os.path.join(folder, "com_bound.inc")
    result = subprocess.run([sys.executable, script, rows, output, "--bound", bound], capture_output=True, text=True)
    made = open(output, encoding="utf-8").read() if result.returncode == 0 else ""
    caps = '{"IDD_GetCaps", 3, 0, 0x0, 0, &windows_process_t::call32<3, &windows_process_t::IDD_GetCaps>}'
    memory = ('{"IDD4_GetAvailableVidMem", 4, 0, 0x0, 0, '
              '&windows_process_t::call32<4, &windows_process_t::IDD2_GetAvailableVidMem>}')
    unbound = '{"IDD4_GetAvailableVidMem", 0, 0, 0x0, 0, nullptr}'
    if made.count(caps) != 4 or made.count(memory) != 1 or made.count(unbound) != 1:
        print("com rows not bound by name: %s" % result.stderr)
        failures += 1

    damaged = text.replace("IDD_GetCaps/3* IDD_GetDisplayMode IDD_GetFourCCCodes",
                           "IDD_GetCaps/2* IDD_GetDisplayMode IDD_GetFourCCCodes", 1)
    if damaged == text:
        print("com_counts.txt: the damage was not applied")
        return failures + 1
    path = os.path.join(folder, "com_counts.txt")
    with open(path, "w", encoding="utf-8") as copy:
        copy.write(damaged)
    result = subprocess.run([sys.executable, script, path, path + ".inc", "--bound", bound],
                            capture_output=True, text=True)
    if result.returncode == 0 or "IDD_GetCaps" not in result.stderr:
        print("com_counts.txt: expected a failure naming IDD_GetCaps, got %d: %s" % (result.returncode, result.stderr))
        failures += 1
    return failures


if __name__ == "__main__":
    sys.exit(main())
