// Blt and BltFast: fills, stretches, keyed copies and the rectangle checks
// that keep the loops inside their surfaces.

#include "tests/windows/directx/ddraw_fixture.h"

#include <cstring>
#include <vector>

namespace windows_test {
namespace {

// Sends Blt and BltFast through the guest vtable and checks return codes, pixels and error
// reports. A test makes its surfaces, writes rectangles and an effects block into the guest
// buffer, passes their addresses to call_method, then reads the surface's host memory. Calls share
// a few fixed buffer offsets, so arguments must be written again before a call that needs other
// values. A null rectangle means the whole surface.
constexpr uint32_t ddblt_colorfill = 0x400, ddblt_keysrc = 0x8000, ddblt_rop = 0x20000, ddblt_wait = 0x1000000,
                   ddblt_ddfx = 0x800;

struct blits_test : ddraw_fixture_t {
    static constexpr uint32_t rect_at = 0x100, source_rect_at = 0x110, fx_at = 0x200;

    uint32_t put_rect(uint32_t offset, int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        for (const int32_t value : {left, top, right, bottom}) {
            put32(at(offset), uint32_t(value));
            offset += 4;
        }
        // The loop leaves offset 16 bytes further on, so step back to the first dword: from 0x100
        // it ends at 0x110, and the address of 0x100 is returned.
        return at(offset - 16);
    }
    uint32_t fill_fx(uint32_t color)
    {
        put32(at(fx_at + 80), color);
        return at(fx_at);
    }
    // A 16-bit surface whose pixel (x, y) is y << 8 | x, and a guarded
    // snapshot of the memory around and inside it.
    uint32_t numbered(uint32_t width, uint32_t height)
    {
        const uint32_t made = off_screen(width, height, 16);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                pixel<uint16_t>(made, x, y) = uint16_t(y << 8 | x);
        return made;
    }
    // A further interface of the surface: IDirectDrawSurface7, whose slot 7
    // is BltFast.
    uint32_t as7(uint32_t iface)
    {
        return process().new_com_interface(0, "IDirectDrawSurface7", process().com_object_handle(iface), 7);
    }
    // The surface's block with 64 bytes on either side (the process heap's).
    std::vector<uint8_t> snapshot(uint32_t iface)
    {
        const dd_surface_t* s = surface(iface);
        // Reading past both ends lets a comparison catch a stray write up to 64 bytes outside the
        // pixels as well as one inside.
        return std::vector<uint8_t>(s->pixels.host - 64, s->pixels.host + s->pixels.size + 64);
    }
};

TEST_F(blits_test, color_fills_take_the_low_bits_of_the_depth)
{
    // The colour 0x1234F800 has a different tail at each depth: its low 8 bits are 0x00, its low
    // 16 are 0xF800, and 32 bits keep it whole.
    const struct {
        uint32_t bits, expected;
    } cases[] = {{8, 0x00}, {16, 0xF800}, {32, 0x1234F800}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.bits);
        const uint32_t s = off_screen(8, 4, k.bits, 0x11);
        // Cleared by hand so that the check after the loops proves the fill set it.
        surface(s)->texels_dirty = 0;
        EXPECT_EQ(call_method(s, slot::blt, {put_rect(rect_at, 1, 1, 3, 2), 0, 0, ddblt_colorfill, fill_fx(0x1234F800)}),
                  windows::dd_ok);
        const uint32_t bytes = k.bits / 8;
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 8; ++x) {
                uint32_t value = 0;
                std::memcpy(&value, surface(s)->row(y) + x * bytes, bytes);
                const bool inside = y == 1 && x >= 1 && x < 3;
                // The surface starts as bytes of 0x11, so an untouched 16-bit pixel is 0x11111111
                // >> 16, or 0x1111.
                EXPECT_EQ(value, inside ? k.expected : 0x11111111u >> (32 - k.bits)) << x << "," << y;
            }
        EXPECT_EQ(surface(s)->texels_dirty, 1);
    }
    // 24 bits: nothing written, DD_OK.
    const uint32_t deep = off_screen(4, 4, 24, 0x11);
    const std::vector<uint8_t> before = snapshot(deep);
    EXPECT_EQ(call_method(deep, slot::blt, {0, 0, 0, ddblt_colorfill | ddblt_wait, fill_fx(0xFFFFFF)}), windows::dd_ok);
    EXPECT_EQ(snapshot(deep), before);
}

TEST_F(blits_test, stretches_sample_the_nearest_pixel_by_truncation)
{
    const uint32_t small = numbered(4, 2);
    const uint32_t large = off_screen(8, 4, 16);
    // Twice the size in each direction: target pixel (5, 3) truncates to source pixel (2, 1) and
    // reads 0x0102.
    EXPECT_EQ(call_method(large, slot::blt, {0, small, 0, 0, 0}), windows::dd_ok);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(pixel<uint16_t>(large, x, y), uint16_t((y / 2) << 8 | x / 2)) << x << "," << y;
    // Halving takes every second pixel from the first; ROP SRCCOPY is a copy.
    const uint32_t source = numbered(8, 4);
    put32(at(fx_at + 8), 0xCC0020);
    // The former source is now the target, so its old numbers must be replaced: (3, 1) goes from
    // 0x0103 to 0x0206, the number of source pixel (6, 2).
    EXPECT_EQ(call_method(small, slot::blt, {0, source, 0, ddblt_rop, at(fx_at)}), windows::dd_ok);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(pixel<uint16_t>(small, x, y), uint16_t((2 * y) << 8 | 2 * x));
    // 1:1 of a part, at 8 and 32 bits too.
    for (const uint32_t bits : {8u, 32u}) {
        const uint32_t from = off_screen(4, 4, bits, 0x5A);
        const uint32_t to = off_screen(4, 4, bits, 0);
        EXPECT_EQ(call_method(to, slot::blt, {put_rect(rect_at, 1, 1, 3, 3), from, put_rect(source_rect_at, 0, 0, 2, 2),
                                              0, 0}),
                  windows::dd_ok);
        EXPECT_EQ(surface(to)->row(1)[bits / 8], 0x5A);
        EXPECT_EQ(surface(to)->row(0)[0], 0);
    }
}

TEST_F(blits_test, source_keys_skip_equal_pixels_and_no_key_copies_all)
{
    const uint32_t source = off_screen(4, 1, 16);
    const uint16_t row[] = {0, 0x1234, 0, 0xFFFF};
    std::memcpy(surface(source)->pixels.host, row, sizeof row);
    // A key is compared whole: cut to the 16 bits of a pixel, 0x10000 would become 0 and skip the
    // two zero pixels.
    const struct {
        const char* name;
        bool set;
        uint32_t key;
        uint16_t expected[4];
    } cases[] = {
        {"key 0", true, 0, {0x7777, 0x1234, 0x7777, 0xFFFF}},
        {"key 10000h matches no pixel", true, 0x10000, {0, 0x1234, 0, 0xFFFF}},
        {"no source-blit key", false, 0, {0, 0x1234, 0, 0xFFFF}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        put32(at(0x300), k.key);
        put32(at(0x304), k.key);
        // The cases share one source, so the last one passes a null key to remove what the earlier
        // ones set; its keyed blit then copies the zeros too.
        call_method(source, slot::set_color_key, {8, k.set ? at(0x300) : 0});
        const uint32_t destination = off_screen(4, 1, 16, 0x77);
        EXPECT_EQ(call_method(destination, slot::blt, {0, source, 0, ddblt_keysrc, 0}), windows::dd_ok);
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(pixel<uint16_t>(destination, x, 0), k.expected[x]) << x;
    }
    // The ends 0 and 5 differ and so make a range, which is reported as an error.
    put32(at(0x300), 0);
    put32(at(0x304), 5);
    call_method(source, slot::set_color_key, {8, at(0x300)});
    call_method(source, slot::blt, {0, source, 0, ddblt_keysrc, 0});
    EXPECT_EQ(report, "IDirectDrawSurface::Blt with colorkey range");
}

TEST_F(blits_test, rectangles_reaching_outside_write_nothing)
{
    const uint32_t destination = numbered(16, 8);
    const uint32_t source = numbered(16, 8);
    const std::vector<uint8_t> before = snapshot(destination);
    // The surfaces are 16 by 8, so right 17 and bottom 9 are one too far. An empty or inverted
    // destination returns DD_OK even at 9000, so it is settled before the bounds matter, while an
    // empty or inverted source is an error.
    const struct {
        const char* name;
        int32_t d[4];
        int32_t s[4];
        uint32_t flags, result;
    } cases[] = {
        {"fill past the right", {8, 0, 17, 4}, {}, ddblt_colorfill, windows::dderr_invalidrect},
        {"fill above the top", {0, -1, 4, 4}, {}, ddblt_colorfill, windows::dderr_invalidrect},
        {"copy past the bottom", {0, 4, 4, 9}, {0, 0, 4, 4}, 0, windows::dderr_invalidrect},
        {"source left of 0", {0, 0, 4, 4}, {-4, 0, 0, 4}, 0, windows::dderr_invalidrect},
        {"source past the right", {0, 0, 4, 4}, {14, 0, 18, 4}, 0, windows::dderr_invalidrect},
        {"empty source", {0, 0, 4, 4}, {2, 2, 2, 4}, 0, windows::dderr_invalidrect},
        {"inverted source", {0, 0, 4, 4}, {4, 4, 0, 0}, 0, windows::dderr_invalidrect},
        {"empty destination", {4, 4, 4, 8}, {0, 0, 4, 4}, 0, windows::dd_ok},
        {"inverted destination far out", {9000, 9000, -9000, -9000}, {0, 0, 4, 4}, 0, windows::dd_ok},
        {"inverted fill", {8, 8, 0, 0}, {}, ddblt_colorfill, windows::dd_ok},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const uint32_t d = put_rect(rect_at, k.d[0], k.d[1], k.d[2], k.d[3]);
        const uint32_t s = put_rect(source_rect_at, k.s[0], k.s[1], k.s[2], k.s[3]);
        const bool fill = k.flags & ddblt_colorfill;
        // The fill colour 0xFFFF is not among the numbered pixels, whose highest is 0x070F, so a
        // single filled pixel would show in the snapshot.
        EXPECT_EQ(call_method(destination, slot::blt, {d, fill ? 0 : source, fill ? 0 : s, k.flags, fill_fx(0xFFFF)}),
                  k.result);
        EXPECT_EQ(snapshot(destination), before);
    }
}

TEST_F(blits_test, a_copy_needs_a_source_of_its_depth)
{
    const uint32_t destination = off_screen(4, 4, 16);
    EXPECT_EQ(call_method(destination, slot::blt, {0, 0, 0, 0, 0}), windows::dderr_invalidobject);
    EXPECT_EQ(call_method(destination, slot::blt, {0, off_screen(4, 4, 32), 0, 0, 0}), windows::e_invalidarg);
    EXPECT_EQ(call_method(as7(destination), slot::blt_fast, {0, 0, off_screen(4, 4, 8), 0, 0}), windows::e_invalidarg);
    call_method(destination, slot::blt, {0, 0, 0, ddblt_ddfx, 0});
    EXPECT_EQ(report, "IDirectDrawSurface::Blt unsupported flags: 00000800");
    put32(at(fx_at + 8), 0x00EE0086);
    // With the surface as its own source the depths agree, so the raster operation at byte 8 of
    // DDBLTFX is what gets reported.
    call_method(destination, slot::blt, {0, destination, 0, ddblt_rop, at(fx_at)});
    EXPECT_EQ(report, "IDirectDrawSurface::Blt used with ROP = EE0086h");
    call_method(as7(destination), slot::blt_fast, {0, 0, destination, 0, 1});
    EXPECT_EQ(report, "BltFast called with colorkey");
}

TEST_F(blits_test, blt_fast_clips_to_both_surfaces)
{
    const uint32_t source = numbered(64, 64);
    const uint32_t wide = off_screen(640, 64, 16, 0);
    // Only 40 of the 64 columns fit from x 600, so the last target column, 639, shows source
    // column 39.
    EXPECT_EQ(call_method(as7(wide), slot::blt_fast, {600, 0, source, 0, 0}), windows::dd_ok);
    EXPECT_EQ(pixel<uint16_t>(wide, 639, 63), uint16_t(63 << 8 | 39));
    EXPECT_EQ(pixel<uint16_t>(wide, 599, 0), 0);

    const uint32_t destination = off_screen(32, 32, 16, 0);
    EXPECT_EQ(call_method(as7(destination), slot::blt_fast, {2, 3, source, put_rect(rect_at, 16, 16, 32, 32), 0}),
              windows::dd_ok);
    // The smallest number in the source rectangle is 0x1010, so a copied pixel is never 0 and
    // counting the non-zero ones gives the copied area.
    uint32_t copied = 0;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            if (const uint16_t value = pixel<uint16_t>(destination, x, y); value != 0) {
                ++copied;
                EXPECT_EQ(value, uint16_t((y - 3 + 16) << 8 | (x - 2 + 16)));
            }
    EXPECT_EQ(copied, 16u * 16);

    // Positions past the surface, also where dwX + width wraps in 32 bits.
    const std::vector<uint8_t> before = snapshot(destination);
    // 0xFFFFFFF0 plus the width 64 wraps to 0x30, so a check of the sum alone would take the
    // position for one near the edge. 32 is the first column or row outside.
    for (const auto& [x, y] : {std::pair{0xFFFFFFF0u, 0u}, {0u, 0xFFFFFFF0u}, {32u, 0u}, {0u, 32u}}) {
        EXPECT_EQ(call_method(as7(destination), slot::blt_fast, {x, y, source, 0, 0}), windows::dd_ok);
        EXPECT_EQ(snapshot(destination), before) << x << "," << y;
    }
}

TEST_F(blits_test, overlapping_blt_fast_moves_rows_as_a_copy_made_first)
{
    // The moves go down and right, up and left, and sideways within one row. In the first, copying
    // from the top row down would overwrite row 2 before it is read for row 4.
    const struct {
        int32_t rect[4];
        uint32_t x, y;
    } cases[] = {{{0, 0, 12, 6}, 2, 2}, {{2, 2, 14, 8}, 0, 0}, {{0, 3, 10, 4}, 3, 3}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.y);
        const uint32_t s = numbered(16, 8);
        const uint32_t copy = numbered(16, 8);
        EXPECT_EQ(call_method(as7(s), slot::blt_fast, {k.x, k.y, s, put_rect(rect_at, k.rect[0], k.rect[1], k.rect[2], k.rect[3]), 0}),
                  windows::dd_ok);
        // The reference copy reads a separate surface with the same numbers, so nothing it reads
        // has been overwritten.
        EXPECT_EQ(call_method(as7(copy), slot::blt_fast, {k.x, k.y, numbered(16, 8),
                                                     put_rect(rect_at, k.rect[0], k.rect[1], k.rect[2], k.rect[3]), 0}),
                  windows::dd_ok);
        EXPECT_EQ(std::memcmp(surface(s)->pixels.host, surface(copy)->pixels.host, 16 * 8 * 2), 0);
    }
}

} // namespace
} // namespace windows_test
