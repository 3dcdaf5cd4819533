#!/usr/bin/env python3
"""Writes audio/midi_opl_bank.cpp, the General MIDI bank of the OPL back end,
from the GENMIDI lump of a Freedoom WAD (Debian package "freedoom").

    tools/midi_opl_bank.py /usr/share/games/doom/freedoom2.wad > audio/midi_opl_bank.cpp

Each patch is 11 bytes: modulator 20h 40h 60h 80h E0h, carrier 20h 40h 60h
80h E0h, then C0h (with the two stereo bits 30h set, as the table has always
carried them). Only the first voice of each GENMIDI instrument is used.
"""
import struct
import sys

# Rows that the bank has always had; they replace the converted ones.
FIXED = {
    0: "01 8F F2 F4 00 01 06 F2 F7 00 38",
    40: "31 15 DD 13 01 21 00 56 26 00 38",
    119: "0E 00 1F 00 00 C0 00 1F FF 03 3E",
    163: "10 44 F8 77 02 11 00 F3 06 00 38",
    210: "0E 40 76 4F 00 00 08 77 18 02 3E",
}

NOTICE = """\
// Converted from the GENMIDI lump of Freedoom by tools/midi_opl_bank.py;
// regenerate rather than edit.
//
// Copyright (c) 2001-2003 Contributors to the Freedoom project.
// All rights reserved.
//
// Redistribution and use in source and binary forms, with or without
// modification, are permitted provided that the following conditions
// are met:
//
//   * Redistributions of source code must retain the above copyright
//     notice, this list of conditions and the following disclaimer.
//   * Redistributions in binary form must reproduce the above copyright
//     notice, this list of conditions and the following disclaimer
//     in the documentation and/or other materials provided with the
//     distribution.
//   * Neither the name of the freedoom project nor the names of its
//     contributors may be used to endorse or promote products derived
//     from this software without specific prior written permission.
//
// THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS
// "AS IS" AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT
// LIMITED TO, THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS
// FOR A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL THE
// COPYRIGHT OWNER OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT,
// INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING,
// BUT NOT LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES;
// LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER
// CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT
// LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN
// ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE
// POSSIBILITY OF SUCH DAMAGE.
"""


def lump(wad, wanted):
    kind, count, directory = struct.unpack_from("<4sii", wad, 0)
    if kind not in (b"IWAD", b"PWAD"):
        sys.exit("not a WAD file")
    for i in range(count):
        offset, size, name = struct.unpack_from("<ii8s", wad, directory + 16 * i)
        if name.rstrip(b"\0") == wanted:
            return wad[offset:offset + size]
    sys.exit("no %s lump" % wanted.decode())


def patch(record):
    # flags u16, fine tune u8, fixed note u8, then the first voice:
    # modulator char attack sustain wave scale level, feedback,
    # carrier char attack sustain wave scale level.
    m = record[4:10]
    feedback = record[10]
    c = record[11:17]
    def op(o):
        return [o[0], (o[4] & 0xC0) | (o[5] & 0x3F), o[1], o[2], o[3]]
    return op(m) + op(c) + [(feedback & 0x0F) | 0x30]


def main():
    data = lump(open(sys.argv[1], "rb").read(), b"GENMIDI")
    if data[:8] != b"#OPL_II#":
        sys.exit("GENMIDI header missing")
    records = [data[8 + 36 * i: 8 + 36 * (i + 1)] for i in range(175)]
    bank = [[0] * 11 for _ in range(256)]
    for program in range(128):
        bank[program] = patch(records[program])
    for key in range(35, 77):
        bank[128 + key] = patch(records[128 + key - 35])
    for entry, text in FIXED.items():
        bank[entry] = [int(b, 16) for b in text.split()]
    bank[128 + 69] = bank[210]

    out = [NOTICE, '#include "audio/midi_backend_opl.h"', "",
           "const uint8_t midi_opl_backend_t::gm_bank[256][11] = {"]
    for entry, row in enumerate(bank):
        out.append("    {%s},  // %d" % (", ".join("0x%02X" % b for b in row), entry))
    out.append("};")
    print("\n".join(out))


main()
