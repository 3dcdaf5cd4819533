// CreateBitmap, CreateCompatibleBitmap, CreateDIBSection, the raw bits, the
// colour tables and GetObject as a program calls them.

#include "tests/windows/gdi/gdi_fixture.h"

#include "windows/gdi/font.h"

namespace windows_test {
namespace {

// Calls the bitmap functions and GetObject by name through gdi(), then checks both the host-side
// object behind the returned handle and what was written to the program's memory. The tests share
// one buffer area reached through at(): info() puts a header at a chosen offset, dib() uses 0x100
// for it and 0x80 for the returned pixel pointer, and GetObject records go to 0x200. A later call
// to info() or dib() overwrites the earlier header, so a test that patches a header has to do so
// after info() and before the call that reads it.
class bitmap_bodies_test : public gdi_fixture_t {
protected:
    // A BITMAPINFOHEADER at `offset` of the buffers, then `colors` RGBQUADs.
    uint32_t info(uint32_t offset, int32_t width, int32_t height, uint16_t bits, uint32_t used = 0,
                  const std::vector<uint32_t>& colors = {})
    {
        windows::bitmap_info_header_t header;
        header.biWidth = width;
        header.biHeight = height;
        header.biBitCount = bits;
        header.biClrUsed = used;
        std::memcpy(host(at(offset)), &header, sizeof(header));
        for (size_t i = 0; i < colors.size(); ++i)
            put32(at(offset + 40 + 4 * uint32_t(i)), colors[i]);
        return at(offset);
    }
    // Passes usage 0, no DC and no section, so the pixels are the call's own allocation and their
    // address comes back at 0x80.
    uint32_t dib(int32_t width, int32_t height, uint16_t bits, uint32_t used = 0,
                 const std::vector<uint32_t>& colors = {})
    {
        return gdi("CreateDIBSection", {0, info(0x100, width, height, bits, used, colors), 0, at(0x80), 0, 0});
    }
    // The words GetObject wrote at 0x200.
    std::vector<uint32_t> object_words(uint32_t count)
    {
        std::vector<uint32_t> words(count);
        std::memcpy(words.data(), host(at(0x200)), 4 * count);
        return words;
    }
};

// A height of -10 is kept with its sign in the header. Ten 8-bit pixels take 10 bytes, rounded up
// to a stride of 12, so the loop over 120 bytes covers all ten rows.
TEST_F(bitmap_bodies_test, dib_section_pixels_live_in_the_process)
{
    const uint32_t made = dib(10, -10, 8);
    ASSERT_NE(made, 0u);
    const bitmap_t& bitmap = *object<bitmap_t>(made);
    EXPECT_EQ(bitmap.stride, 12u);
    EXPECT_EQ(bitmap.colors.size(), 256u);
    EXPECT_EQ(bitmap.header.biHeight, -10);
    ASSERT_NE(bitmap.bits.guest_address, 0u);
    EXPECT_EQ(get32(at(0x80)), bitmap.bits.guest_address);
    for (uint32_t k = 0; k < 120; ++k)
        ASSERT_EQ(bitmap.bits.host[k], 0) << k;
    EXPECT_EQ(gdi("GetObjectA", {made, 24, at(0x200)}), 24u);
    EXPECT_EQ(get32(at(0x200 + 20)), bitmap.bits.guest_address);
    EXPECT_EQ(get32(at(0x200 + 12)), 12u);
    // Planes and bits per pixel are two 16-bit fields read as one word, planes in the low half.
    EXPECT_EQ(get32(at(0x200 + 16)), 1u | 8u << 16);
}

TEST_F(bitmap_bodies_test, dib_section_colour_counts)
{
    // Reserved bytes stay; a count at 24 bpp is kept, one above what the
    // pixels index is cut.
    EXPECT_EQ(object<bitmap_t>(dib(4, 4, 24, 4))->colors.size(), 4u);
    EXPECT_EQ(object<bitmap_t>(dib(4, 4, 4, 3, {0x12345678, 1, 2}))->colors,
              (std::vector<uint32_t>{0x12345678, 1, 2}));
    // 4-bit pixels can index 16 entries, so the count is cut to 16; at 16 bpp the cut is at 256,
    // and at 32 bpp a count of 0 gives no table.
    EXPECT_EQ(object<bitmap_t>(dib(4, 4, 4, 0xFFFFFFFF))->colors.size(), 16u);
    EXPECT_EQ(object<bitmap_t>(dib(4, 4, 16, 0xFFFFFFFF))->colors.size(), 256u);
    EXPECT_EQ(object<bitmap_t>(dib(4, 4, 32))->colors.size(), 0u);
}

TEST_F(bitmap_bodies_test, refused_sizes_make_nothing)
{
    // The slot count is taken first so that a refusal which leaves a handle behind shows up at the
    // end; the allowance of two is for the DC and bitmap of memory_dc.
    const size_t before = handles().slots.size();
    struct {
        int32_t width, height;
        uint16_t bits;
    } dibs[] = {{0, 4, 8}, {-4, 4, 8}, {4, 0, 8}, {4, INT32_MIN, 8}, {4, 4, 0}, {4, 4, 33}, {65536, 65536, 32}};
    for (const auto& row : dibs)
        EXPECT_EQ(dib(row.width, row.height, row.bits), 0u) << row.width << "x" << row.height << "x" << row.bits;
    EXPECT_EQ(gdi("CreateBitmap", {uint32_t(-1), 4, 1, 8, 0}), 0u);
    EXPECT_EQ(gdi("CreateBitmap", {4, uint32_t(-4), 1, 8, 0}), 0u);
    EXPECT_EQ(gdi("CreateBitmap", {4, 4, 0, 8, 0}), 0u);
    // Two planes of 32 bits make 64 bits per pixel, above the limit of 32.
    EXPECT_EQ(gdi("CreateBitmap", {4, 4, 2, 32, 0}), 0u);
    // 0x10000 * 0x10001 is 0x100010000, which does not fit in 32 bits, so the refusal must not
    // rest on a wrapped product.
    EXPECT_EQ(gdi("CreateBitmap", {4, 4, 0x10000, 0x10001, 0}), 0u);
    EXPECT_EQ(gdi("CreateBitmap", {0x10000, 0x10000, 1, 32, 0}), 0u);
    const uint32_t dc = memory_dc(4, 4, 32);
    EXPECT_EQ(gdi("CreateCompatibleBitmap", {dc, 0x7FFFFFFF, 0x7FFFFFFF}), 0u);
    EXPECT_LE(handles().slots.size(), before + 2);
}

TEST_F(bitmap_bodies_test, dib_section_checks_end_the_run)
{
    // The section argument is wrong here too, and the report names the usage, which shows that
    // usage is checked first.
    EXPECT_EQ(gdi("CreateDIBSection", {0, info(0x100, 4, 4, 8), 1, 0, 5, 0}), 0u);
    EXPECT_EQ(report, "CreateDIBSection: Unexpected usage");
    gdi("CreateDIBSection", {0, info(0x100, 4, 4, 8), 0, 0, 5, 0});
    EXPECT_EQ(report, "CreateDIBSection: Unexpected hection");
    // info() writes a good header and returns its address, then put32 spoils its first field,
    // biSize. The call below passes at(0x100) directly because another info() would restore the
    // header.
    put32(info(0x100, 4, 4, 8), 12);
    gdi("CreateDIBSection", {0, at(0x100), 0, 0, 0, 0});
    EXPECT_EQ(report, "CreateDIBSection: Unexpected info.biSize");
    // Offset 16 is biCompression; info() has first put back the biSize spoiled above.
    put32(info(0x100, 4, 4, 8) + 16, 3);
    gdi("CreateDIBSection", {0, at(0x100), 0, 0, 0, 0});
    EXPECT_EQ(report, "CreateDIBSection: Unexpected info.biCompression");
}

TEST_F(bitmap_bodies_test, create_bitmap_rows_are_two_byte_aligned_and_bottom_up)
{
    // 32 one-bit pixels fill 4 bytes, so there are two rows, 11 to 44 and 55 to 88. GetBitmapBits
    // gives the second row first, since the rows are stored bottom up, and a request for 100 bytes
    // stops at the 8 there are.
    const uint8_t rows[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    std::memcpy(host(at(0x100)), rows, sizeof(rows));
    const uint32_t made = gdi("CreateBitmap", {32, 2, 1, 1, at(0x100)});
    EXPECT_EQ(gdi("GetBitmapBits", {made, 8, at(0x200)}), 8u);
    EXPECT_EQ(bytes(at(0x200), 8), std::string("\x55\x66\x77\x88\x11\x22\x33\x44", 8));
    EXPECT_EQ(gdi("GetBitmapBits", {made, 100, at(0x200)}), 8u);
    // 8 pixels a row: 2 guest bytes a row, the rest of the 4 stays 0.
    std::memcpy(host(at(0x100)), "\xAB\xCD\xEF\x12", 4);
    const bitmap_t& narrow = *object<bitmap_t>(gdi("CreateBitmap", {8, 2, 1, 1, at(0x100)}));
    // The input rows are AB CD and EF 12. The last one is stored first, and two zero bytes pad it
    // to the 4-byte stride.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(narrow.bits.host), 8),
              std::string("\xEF\x12\0\0\xAB\xCD\0\0", 8));
    // SetBitmapBits writes the memory as stored and leaves `changed`.
    bitmap_t& target = *object<bitmap_t>(made);
    // Cleared first, so that a zero after SetBitmapBits proves the call did not set it. The first
    // stored byte becomes AB, the first byte given, with no row flip.
    target.changed = 0;
    EXPECT_EQ(gdi("SetBitmapBits", {made, 3, at(0x100)}), 3u);
    EXPECT_EQ(target.bits.host[0], 0xAB);
    EXPECT_EQ(target.changed, 0);
    EXPECT_EQ(gdi("GetBitmapBits", {0x1234, 8, at(0x200)}), 0u);
}

TEST_F(bitmap_bodies_test, compatible_bitmaps_and_their_colour_tables)
{
    const uint32_t dc = memory_dc(4, 4, 8);
    const uint32_t tiny = gdi("CreateCompatibleBitmap", {dc, 0, 5});
    EXPECT_EQ(gdi("GetObjectW", {tiny, 24, at(0x200)}), 24u);
    // A zero width gives a 1 by 1 monochrome bitmap whatever the height and the DC's depth. The
    // last word is 0 because the pixels have no address in the program.
    EXPECT_EQ(object_words(6), (std::vector<uint32_t>{0, 1, 1, 4, 1u | 1u << 16, 0}));
    const uint32_t wide = gdi("CreateCompatibleBitmap", {dc, 7, 3});
    const bitmap_t& made = *object<bitmap_t>(wide);
    EXPECT_EQ(made.header.biBitCount, 8);
    EXPECT_EQ(made.header.biHeight, 3);
    gdi("SelectObject", {dc, gdi("CreateBitmap", {1, 1, 1, 8, 0})});
    // 300 entries are asked for from index 0 and the table's 256 are returned; starting at 256,
    // just past the end, returns 0.
    EXPECT_EQ(gdi("GetDIBColorTable", {dc, 0, 300, at(0x400)}), 256u);
    EXPECT_EQ(get32(at(0x400)), 0xFF000000u);
    EXPECT_EQ(get32(at(0x400 + 4)), 0u);
    EXPECT_EQ(get32(at(0x400 + 4 * 255)), 0xFFFFFFFFu);
    EXPECT_EQ(gdi("GetDIBColorTable", {dc, 256, 1, at(0x400)}), 0u);
    put32(at(0x300), 0x80112233);
    // Five entries from index 255 leave room for one, so one is read and stored, with its top byte
    // 0x80 intact. The two-entry monochrome table below is cut the same way from index 1.
    EXPECT_EQ(gdi("SetDIBColorTable", {dc, 255, 5, at(0x300)}), 1u);
    EXPECT_EQ(object<dc_t>(dc)->bitmap.object()->colors[255], 0x80112233u);
    const uint32_t mono = memory_dc(4, 4, 1);
    EXPECT_EQ(gdi("SetDIBColorTable", {mono, 1, 5, at(0x300)}), 1u);
    // A window DC draws on the screen, whose table is not the program's.
    const uint32_t window = handles().create<dc_t>(0u, false).handle();
    EXPECT_EQ(gdi("SetDIBColorTable", {window, 0, 1, at(0x300)}), 0u);
    EXPECT_EQ(gdi("GetDIBColorTable", {0x1234, 0, 1, at(0x300)}), 0u);
}

TEST_F(bitmap_bodies_test, get_object_sizes_and_records)
{
    const uint32_t bitmap = gdi("CreateBitmap", {3, 2, 1, 24, 0});
    EXPECT_EQ(gdi("GetObjectA", {bitmap, 0, 0}), 24u);
    // The marker shows that a buffer one byte short is refused before anything is written.
    put32(at(0x200), 0x5A5A5A5A);
    EXPECT_EQ(gdi("GetObjectA", {bitmap, 23, at(0x200)}), 0u);
    EXPECT_EQ(get32(at(0x200)), 0x5A5A5A5Au);
    EXPECT_EQ(gdi("GetObjectA", {bitmap, 100, at(0x200)}), 24u);
    // Three 24-bit pixels take 9 bytes, rounded up to a stride of 12.
    EXPECT_EQ(object_words(6), (std::vector<uint32_t>{0, 3, 2, 12, 1u | 24u << 16, 0}));
    const uint32_t brush = gdi("CreateSolidBrush", {0x00123456});
    EXPECT_EQ(gdi("GetObjectW", {brush, 12, at(0x200)}), 12u);
    // The brush reports its colour with the top byte set to 0xFF, while the pen below reports the
    // colour as given and its width in both words of the size.
    EXPECT_EQ(object_words(3), (std::vector<uint32_t>{0, 0xFF123456, 0}));
    const uint32_t pen = gdi("CreatePen", {0, 3, 0x00123456});
    EXPECT_EQ(gdi("GetObjectA", {pen, 16, at(0x200)}), 16u);
    EXPECT_EQ(object_words(4), (std::vector<uint32_t>{0, 3, 3, 0x00123456}));
    // The record is 2 bytes long, so the word is cleared first; otherwise the old upper half would
    // be read along with the count.
    put32(at(0x200), 0);
    EXPECT_EQ(gdi("GetObjectA", {gdi("GetStockObject", {15}), 2, at(0x200)}), 2u);
    EXPECT_EQ(get32(at(0x200)), 256u);
    EXPECT_EQ(gdi("GetObjectA", {0x1234, 24, at(0x200)}), 0u);
}

TEST_F(bitmap_bodies_test, get_object_of_a_font_widens_its_face_name)
{
    put(at(0x300), "Arial");
    const uint32_t font = gdi("CreateFontA", {16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, at(0x300)});
    ASSERT_NE(font, 0u);
    // A reference into the live font, so the edit of the face name below changes what the next
    // GetObject calls read.
    windows::logfont_t& held = object<windows::font_t>(font)->logfont;
    EXPECT_EQ(gdi("GetObjectA", {font, 0, 0}), 60u);
    EXPECT_EQ(gdi("GetObjectA", {font, 60, at(0x200)}), 60u);
    EXPECT_EQ(std::memcmp(host(at(0x200)), &held, 60), 0);
    // Byte 0x80 is the euro sign, U+20AC, in code page 1252, so the widening has to convert
    // characters and not just zero-extend bytes.
    std::memcpy(held.lfFaceName, "\x80rial\0\0", 7);
    // The wide record is 28 bytes of fields and 32 two-byte characters, 92 in total against 60 for
    // the narrow one, so 91 is one byte short.
    EXPECT_EQ(gdi("GetObjectW", {font, 91, at(0x200)}), 0u);
    EXPECT_EQ(gdi("GetObjectW", {font, 92, at(0x200)}), 92u);
    EXPECT_EQ(std::memcmp(host(at(0x200)), &held, 28), 0);
    const std::vector<uint16_t> face = get16s(at(0x200 + 28), 32);
    EXPECT_EQ(face[0], 0x20AC);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(face.data()) + 1, 4), u"rial");
    // Five characters are used, and the other 27 of the 32 must be zero, not leftovers in the
    // buffer.
    EXPECT_EQ(std::vector<uint16_t>(face.begin() + 5, face.end()), std::vector<uint16_t>(27, 0));
}

} // namespace
} // namespace windows_test
