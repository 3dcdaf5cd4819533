#!/usr/bin/env python3
"""Checks that every test of a build tree has a time limit.

ctest ends a test that passes its TIMEOUT, and every program the test
started with it; a test with none would hold the run, and CI with it, for
as long as anything it started hangs. The tree's tests are read from
ctest's own listing.

    every_test_timed_test.py <ctest> <build tree>
"""

import json
import subprocess
import sys


def main():
    ctest, tree = sys.argv[1:3]
    listing = subprocess.run([ctest, "--test-dir", tree, "--show-only=json-v1"], check=True, capture_output=True,
                             text=True, timeout=60).stdout
    tests = json.loads(listing)["tests"]
    untimed = []
    for test in tests:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        if not properties.get("TIMEOUT", 0) > 0:
            untimed.append(test["name"])
    for name in untimed:
        print(f"{name} has no TIMEOUT: a hang in it, or in a program it starts, would never end")
    print(f"{len(tests)} tests, {len(untimed)} without a time limit")
    return 1 if untimed or not tests else 0


if __name__ == "__main__":
    sys.exit(main())
