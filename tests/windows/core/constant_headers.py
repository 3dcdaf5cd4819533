#!/usr/bin/env python3
"""Checks the constant headers of the Windows wing against the Windows SDK
headers of the guest compiler: every `constexpr uint32_t name = value;` of
each header becomes `_Static_assert((unsigned int)(NAME) == value, ...)`,
NAME being the name in upper case, compiled with -fsyntax-only against
<windows.h> and <commctrl.h>. A name the SDK does not know fails as surely
as a wrong value, unless its line ends in the comment `// not in the SDK`:
those are listed and skipped. A copy of the assertions with one value off
by one must then fail, so a mistyped value cannot pass unseen.

    constant_headers.py <i686-w64-mingw32-gcc> <scratch folder> <header>...
"""

import os
import re
import subprocess
import sys

DEFINITION = re.compile(r"^constexpr uint32_t ([a-z][a-z0-9_]*) = (0x[0-9A-F]+|[0-9]+);(\s*// not in the SDK)?$")
PROLOGUE = """\
#define _WIN32_WINNT 0x0600
#define _WIN32_IE 0x0600
#include <windows.h>
#include <commctrl.h>
"""


def read_constants(path):
    """The (name, value, private) triples of a header; a constexpr line the
    pattern does not take is an error, so that no definition goes unchecked."""
    constants = []
    with open(path, encoding="utf-8") as header:
        for number, line in enumerate(header, 1):
            line = line.rstrip("\n")
            if "constexpr" not in line:
                continue
            match = DEFINITION.match(line)
            if not match:
                sys.exit(f"{path}:{number}: not a `constexpr uint32_t name = value;` line: {line}")
            constants.append((match.group(1), int(match.group(2), 0), match.group(3) is not None))
    return constants


def assertion(name, value):
    upper = name.upper()
    return f'_Static_assert((unsigned int)({upper}) == 0x{value:X}u, "{upper} is not 0x{value:X}");\n'


def compile_file(compiler, path):
    return subprocess.run([compiler, "-fsyntax-only", "-std=c11", path], capture_output=True, text=True)


def main():
    compiler, folder, headers = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(folder, exist_ok=True)
    checked = []
    for header in headers:
        constants = read_constants(header)
        if not constants:
            sys.exit(f"{header}: no constants")
        for name, value, private in constants:
            if private:
                print(f"skipped, not in the SDK: {name} ({os.path.basename(header)})")
            else:
                checked.append((name, value))
    seen = set()
    for name, _ in checked:
        if name in seen:
            sys.exit(f"{name} is defined twice")
        seen.add(name)

    source = os.path.join(folder, "constants.c")
    with open(source, "w", encoding="utf-8") as out:
        out.write(PROLOGUE + "".join(assertion(name, value) for name, value in checked))
    result = compile_file(compiler, source)
    if result.returncode != 0:
        sys.stderr.write(result.stderr)
        sys.exit(f"the headers disagree with the SDK ({source})")

    # One mistyped value must be caught.
    name, value = checked[len(checked) // 2]
    mistyped = os.path.join(folder, "mistyped.c")
    with open(mistyped, "w", encoding="utf-8") as out:
        out.write(PROLOGUE + assertion(name, value + 1))
    result = compile_file(compiler, mistyped)
    if result.returncode == 0 or name.upper() not in result.stderr:
        sys.exit(f"a wrong value of {name.upper()} passed ({mistyped})")
    print(f"{len(checked)} constants agree with the SDK")


if __name__ == "__main__":
    main()
