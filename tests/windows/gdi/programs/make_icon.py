"""Writes the 32 x 32, 4-bpp icon of shapes.exe: colour index
(x / 8 + y / 8) % 4 + 1 (red, green, blue, white), see-through (AND 1) on
the top-left 8 x 8 block, whose colour is black."""
import struct
import sys

size = 32
table = [0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF] + [0] * 11


def index(x, y):
    return 0 if x < 8 and y < 8 else (x // 8 + y // 8) % 4 + 1


# Rows bottom-up, as a DIB stores them.
colour = b"".join(
    bytes((index(x, y) << 4) | index(x + 1, y) for x in range(0, size, 2)) for y in reversed(range(size)))
mask = b"".join(
    bytes(0xFF if y < 8 and x < 8 else 0 for x in range(0, size, 8)) for y in reversed(range(size)))
header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 4, 0, len(colour) + len(mask), 0, 0, 16, 0)
image = header + b"".join(struct.pack("<I", c) for c in table) + colour + mask
directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 22)
# A file that already holds the bytes keeps its time, so that the program
# built from it is not built again at every configure.
try:
    with open(sys.argv[1], "rb") as held:
        unchanged = held.read() == directory + image
except OSError:
    unchanged = False
if not unchanged:
    with open(sys.argv[1], "wb") as out:
        out.write(directory + image)
