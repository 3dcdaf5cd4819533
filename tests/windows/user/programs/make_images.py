"""Writes the image resources of resources.exe into a folder, with the
resource script that takes them in after resources.rc:

    make_images.py FOLDER RESOURCES_RC

icon.ico (group 1): a 4-bpp and a 1-bpp 32 x 32 image. The 4-bpp colour
index is (x // 8 + y // 4) % 16 and its AND mask is set on the top-left
8 x 8 block; the 1-bpp image is white where (x + y) is even, with the same
mask.
cursor.cur (group 2): a 1-bpp 32 x 32 cursor, hotspot (5, 7).
grey.bmp (bitmap 3): 8 bpp, 4 x 2, six colours, the first pixel index 3.
Raw image resources, damaged or unusual, are listed in DAMAGED."""
import os
import struct
import sys

SIZE = 32


def header(width, height, bits, size_image=0, colours_used=0, compression=0):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, size_image, 0, 0, colours_used, 0)


def rows(pixel, width, height, bits):
    """Bottom row first, each padded to 4 bytes."""
    stride = (width * bits + 31) // 32 * 4
    out = b""
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            row[x * bits // 8] |= pixel(x, y) << (8 - bits - x * bits % 8)
        out += bytes(row)
    return out


def masked(x, y):
    return 1 if x < 8 and y < 8 else 0


def icon_image(bits):
    if bits == 4:
        table = [(i * 0x111111) & 0xFFFFFF for i in range(16)]
        colour = rows(lambda x, y: (x // 8 + y // 4) % 16, SIZE, SIZE, 4)
    else:
        table = [0x000000, 0xFFFFFF]
        colour = rows(lambda x, y: (x + y + 1) % 2, SIZE, SIZE, 1)
    mask = rows(masked, SIZE, SIZE, 1)
    return (header(SIZE, 2 * SIZE, bits, len(colour) + len(mask)) + b"".join(struct.pack("<I", c) for c in table)
            + colour + mask)


def icon_file(kind, images):
    """images: (bits, bytes, the two u16 fields: planes and bit count for
    an icon, the hotspot for a cursor)."""
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    for bits, data, fields in images:
        out += struct.pack("<BBBBHHII", SIZE, SIZE, 0 if bits > 4 else 1 << bits, 0, *fields, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data, _ in images)


def bitmap_file(info_and_pixels):
    return struct.pack("<HIHHI", 0x4D42, 14 + len(info_and_pixels), 0, 0, 14 + 40 + 4 * 6) + info_and_pixels


GREY_TABLE = [0x808080, 0xC0C0C0, 0xDFDFDF, 0x7F7F7F, 0x102030, 0xFFFFFF]
GREY = (header(4, 2, 8, 8, 6) + b"".join(struct.pack("<I", c) for c in GREY_TABLE)
        + bytes([3, 0, 1, 2, 4, 5, 5, 5]))

# (resource type, id, bytes, why)
DAMAGED = [
    (2, 20, header(4, 2, 8, 8, 0, 1) + bytes(4 * 256 + 8), "RLE8: fatal"),
    (2, 21, header(32, 32, 8) + bytes(4 * 256 + 100), "pixels past the resource"),
    # 32-bit arithmetic makes the stride 4 and the rows fit.
    (2, 22, header(0x40000001, 1, 32) + bytes(4), "stride x height past 32 bits"),
    (2, 24, header(0x7FFFFFFF, 1, 1, 4) + bytes(8 + 4), "wider than any bitmap, its size small"),
    (2, 23, header(2, 1, 8, 4, 2) + struct.pack("<II", 0x111111, 0x222222) + bytes([200, 1, 0, 0]),
     "first pixel past the colour table"),
    (2, 25, header(2, 2, 24) + bytes(range(0x11, 0x17)) + bytes(2) + bytes(range(0x21, 0x27)) + bytes(2),
     "24 bpp: no colour table"),
    (3, 50, header(SIZE, 2 * SIZE, 4), "icon with nothing after its header"),
    (3, 51, icon_image(4)[:-1], "icon whose mask is one byte short"),
    (14, 52, struct.pack("<HHH", 0, 1, 3) + bytes(14), "group of three entries holding one"),
    (3, 53, header(257, 2, 1) + bytes(8 + 2 * 36), "icon 257 wide"),
    (3, 54, header(1, 2 * 257, 1) + bytes(8 + 2 * 257 * 4), "icon 257 high"),
    (3, 55, header(256, 2 * 256, 1) + bytes(8 + 2 * 256 * 32), "icon 256 square"),
]


def write_if_changed(path, data):
    """A file that already holds the bytes keeps its time, so that the
    programs built from it are not built again at every configure."""
    try:
        with open(path, "rb") as held:
            if held.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as out:
        out.write(data)


def main():
    folder, resources_rc = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    files = {
        "icon.ico": icon_file(1, [(4, icon_image(4), (1, 4)), (1, icon_image(1), (1, 1))]),
        "cursor.cur": icon_file(2, [(1, icon_image(1), (5, 7))]),
        "grey.bmp": bitmap_file(GREY),
    }
    script = ['#include "%s"' % resources_rc, '1 ICON "%s/icon.ico"' % folder, '2 CURSOR "%s/cursor.cur"' % folder,
              '3 BITMAP "%s/grey.bmp"' % folder]
    for kind, number, data, why in DAMAGED:
        name = "raw_%d_%d.bin" % (kind, number)
        files[name] = data
        script.append('/* %s */\n%d %d "%s/%s"' % (why, number, kind, folder, name))
    files["images.rc"] = ("\n".join(script) + "\n").encode()
    for name, data in files.items():
        write_if_changed(os.path.join(folder, name), data)


main()
