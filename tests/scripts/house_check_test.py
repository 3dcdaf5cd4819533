#!/usr/bin/env python3
"""The layering check over small fixture trees, one broken rule a row."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "house_check.py")

# A tree every rule accepts: a board chip, a device above it, the machine
# wiring both, the console reaching the toolkit on its own floor, and the
# Windows core reaching a room through the door.
CLEAN = {
    "lib/string.h": "#pragma once\n",
    "board/pit.cpp": '#include "board/pit.h"\n#include "lib/string.h"\n',
    "board/pit.h": "#pragma once\n",
    "audio/devices/speaker.cpp": '#include "board/pit.h"\n',
    "audio/devices/speaker.h": "#pragma once\n",
    "machine/wiring.cpp": '#include "audio/devices/speaker.h"\n#include "board/pit.h"\n',
    "startup/console.cpp": '#include "ui/menu.h"\n',
    "ui/menu.h": "#pragma once\n",
    "windows/core/messages.h": "constexpr uint32_t wm_paint = 0x0F;\n",
    "windows/core/windows_process.h": '#pragma once\n\n// The door:\n//   windows/user/window.h: why\n\n'
                                      '#include "windows/user/window.h"\n',
    "windows/user/window.h": '#include "windows/core/windows_process.h"\n',
}


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr


class house_check(unittest.TestCase):
    def test_a_clean_tree_passes(self):
        code, out, err = run_check(CLEAN)
        self.assertEqual(code, 0, err)
        self.assertIn("0 of", out)
        self.assertIn("circle of 2 folders: windows/core, windows/user", out)

    def test_each_broken_rule_fails_naming_the_place(self):
        rows = [
            ("board includes a device", {"board/pit.cpp": '#include "audio/devices/speaker.h"\n'},
             "board/pit.cpp:1", "board/ includes only"),
            ("two folders include each other", {"lib/string.h": '#include "board/pit.h"\n'},
             "lib/string.h:1", "a circle outside windows/"),
            ("core includes a room outside the door",
             {"windows/core/thread.cpp": '#include "windows/user/menu.h"\n', "windows/user/menu.h": "#pragma once\n"},
             "windows/core/thread.cpp:1", "only through the door"),
            ("a second wm_paint", {"windows/user/paint.cpp": "constexpr uint32_t wm_size = 5, wm_paint = 0x0F;\n"},
             "windows/user/paint.cpp:1", "defines wm_paint outside windows/core/messages.h"),
            ("a device includes the machine", {"audio/devices/speaker.cpp": '#include "machine/wiring.h"\n',
                                               "machine/wiring.h": "#pragma once\n"},
             "audio/devices/speaker.cpp:1", "neither windows/ nor machine/"),
            ("the mixer includes a video card", {"audio/mixer.cpp": '#include "lib/string.h"\n#include "video/vga.h"\n',
                                                 "video/vga.h": "#pragma once\n"},
             "audio/mixer.cpp:2", "video/ stands on a floor above audio/'s"),
            ("the installer includes the DOS kernel", {"install/copy.cpp": '#include "dos/kernel.h"\n',
                                                        "dos/kernel.h": "#pragma once\n"},
             "install/copy.cpp:1", "dos/ stands on a floor above install/'s"),
            ("a folder on no floor", {"net/socket.cpp": '#include "lib/string.h"\n'},
             "net/socket.cpp:1", "net/ stands on no floor"),
        ]
        for name, change, place, rule in rows:
            with self.subTest(name):
                code, _, err = run_check({**CLEAN, **change})
                self.assertEqual(code, 1, err)
                self.assertIn(place, err)
                self.assertIn(rule, err)


if __name__ == "__main__":
    unittest.main()
