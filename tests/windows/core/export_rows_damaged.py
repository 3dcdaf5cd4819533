#!/usr/bin/env python3
"""Runs the export-table generator on damaged copies of its data file: one
with a row token removed, one with a misspelt row in a flag line, and
handler lines naming a missing row or one already counted. Each
must fail and name the group or row; the intact file must pass. So must a
list of bound rows naming a row that does not exist, a row without a
handler, or a COM row, which has no thunk yet, while a 16-bit row binds. A
bound-row line that names another row's body binds the row to it; a
malformed one fails.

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
    return 1 if failures else 0


def check_bound_rows(script, rows, folder):
    failures = 0
    for name, bound, named in [
        ("bound_intact.txt", "kernel32.dll MulDiv\nkernel32.dll GetStringTypeW\n", None),
        ("bound_missing.txt", "kernel32.dll MulDivide\n", "MulDivide"),
        ("bound_no_handler.txt", "kernel32.dll Beep\n", "Beep"),
        ("bound_sixteen_bit.txt", "KERNEL.EXE GETVERSION\n", None),
        ("bound_com.txt", "IDirectDraw IDD_QueryInterface\n", "IDirectDraw"),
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


if __name__ == "__main__":
    sys.exit(main())
