// Bitmaps, icons and cursors of resources.exe (see make_images.py) and of
// SYSTEM16.DLL through their user32 rows; cursors from bit planes.

#include "tests/windows/user/resources_fixture.h"

#include "windows/core/errors.h"
#include "windows/core/thread.h"
#include "windows/gdi/bitmap.h"
#include "windows/gdi/icon.h"

#include "lib/bitmap.h"
#include "lib/png_streamer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace windows_test {
namespace {

using windows::bitmap_t;
using windows::icon_t;

// The tests load bitmaps, icons and cursors through the user32 rows and then follow the returned
// handle to the bitmap_t or icon_t behind it, where they check headers, strides, colour tables,
// pixels and hotspots. The images come from the program's own resources, from the system module
// when the instance is 0, or from bit planes in guest memory. Other tests cover which objects are
// shared, which may be destroyed, and which sizes or damaged resources are refused, by a result of
// 0 or by a fatal text.
constexpr uint32_t image_bitmap = 0, image_icon = 1;
constexpr uint32_t lr_monochrome = 1, lr_loadtransparent = 0x20, lr_loadmap3dcolors = 0x1000, lr_shared = 0x8000;

class image_loaders_test : public resources_fixture_t {
protected:
    // The result tests false once the object is gone, which is how the tests below see that a
    // destroy took effect.
    live_handle_t<icon_t> icon(uint32_t handle) { return windows::lookup_as<icon_t>(*process().handles, handle); }
    live_handle_t<bitmap_t> bitmap(uint32_t handle)
    {
        return windows::lookup_as<bitmap_t>(*process().handles, handle);
    }
    // The name is an integer id passed in place of a string pointer, and the two zeros ask for no
    // particular size.
    uint32_t load(uint32_t name, uint32_t type, uint32_t flags)
    {
        return call("LoadImageA", {instance, name, type, 0, 0, flags});
    }
};

// The script's 4-bpp image: colour (x / 8 + y / 4) % 16 of 11h steps of
// grey, see-through on the top-left 8 x 8 block.
TEST_F(image_loaders_test, a_colour_icon_and_its_monochrome_twin)
{
    const live_handle_t<icon_t> colour = icon(load(1, image_icon, 0));
    ASSERT_TRUE(colour);
    ASSERT_TRUE(colour->color.object());
    const bitmap_t& dib = *colour->color.object();
    EXPECT_EQ(dib.header.biWidth, 32);
    EXPECT_EQ(dib.header.biHeight, 32);
    EXPECT_EQ(dib.header.biBitCount, 4);
    // A row of 32 pixels at 4 bits takes 16 bytes, and the mask's row at 1 bit takes 4.
    EXPECT_EQ(dib.stride, 16u);
    EXPECT_EQ(dib.colors.size(), 16u);
    const bitmap_t& mask = *colour->mask.object();
    // With a colour bitmap beside it the mask is just the AND plane, so it has the icon's own
    // height and not twice that.
    EXPECT_EQ(mask.header.biHeight, 32);
    EXPECT_EQ(mask.stride, 4u);
    EXPECT_EQ(colour->shared, 0);
    EXPECT_EQ(colour->hotspot, (wintypes::point_t{0, 0}));
    const zul::argb_bitmap_t image = colour->make_image();
    ASSERT_EQ(image.width, 32u);
    ASSERT_EQ(image.height, 32u);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            // At x = 20, y = 9 the sum is 2 + 2 = 4, which gives 0x444444. The largest sum is 3 +
            // 7 = 10, so the remainder by 16 changes nothing at this size.
            const uint32_t grey = ((x / 8 + y / 4) % 16) * 0x111111;
            // See-through pixels keep their colour and lose only the alpha: at (0, 4) the value is
            // 0x00111111, while at (8, 0) it is 0xFF111111.
            ASSERT_EQ(image.row(y)[x], x < 8 && y < 8 ? grey : 0xFF000000 | grey) << x << "," << y;
        }

    // LR_MONOCHROME takes the 1-bpp image: one mask of both halves.
    const live_handle_t<icon_t> mono = icon(load(1, image_icon, lr_monochrome));
    ASSERT_TRUE(mono);
    EXPECT_FALSE(mono->color.object());
    EXPECT_EQ(mono->mask.object()->header.biWidth, 32);
    // The AND plane and the XOR plane are stacked, 2 x 32 rows of 4 bytes, hence the 256 bytes;
    // height() still answers with the 32 rows that are seen.
    EXPECT_EQ(mono->mask.object()->header.biHeight, 64);
    EXPECT_EQ(mono->mask.object()->header.biSizeImage, 256u);
    EXPECT_EQ(mono->height(), 32u);
    const zul::argb_bitmap_t drawn = mono->make_image();
    // A set AND bit with a clear XOR bit leaves the pixel see-through. Where the AND bit is clear
    // the pixel is opaque, and the XOR bit picks white or black.
    EXPECT_EQ(drawn.row(0)[0] >> 24, 0u);
    EXPECT_EQ(drawn.row(8)[8], 0xFFFFFFFFu);
    EXPECT_EQ(drawn.row(8)[9], 0xFF000000u);
}

TEST_F(image_loaders_test, shared_loads_keep_one_object_that_destroy_refuses)
{
    // LoadIcon shares its result: the narrow form, the wide form and LoadImage with LR_SHARED all
    // have to give this one handle.
    const uint32_t first = call("LoadIconA", {instance, 1});
    ASSERT_NE(first, 0u);
    EXPECT_EQ(call("LoadIconW", {instance, 1}), first);
    EXPECT_EQ(load(1, image_icon, lr_shared), first);
    EXPECT_EQ(icon(first)->shared, 1);
    EXPECT_EQ(call("DestroyIcon", {first}), 0u);
    EXPECT_TRUE(icon(first));

    // Without LR_SHARED each load makes an object of its own, even while a shared one of the same
    // name exists, and such an object can be destroyed once.
    const uint32_t own = load(1, image_icon, 0), other = load(1, image_icon, 0);
    EXPECT_NE(own, other);
    EXPECT_NE(own, first);
    EXPECT_EQ(call("DestroyIcon", {own}), 1u);
    EXPECT_FALSE(icon(own));
    EXPECT_EQ(call("DestroyIcon", {own}), 0u);
    // Icons and cursors are the same kind of object, so DestroyCursor accepts what was loaded as
    // an icon.
    EXPECT_EQ(call("DestroyCursor", {other}), 1u);
    EXPECT_EQ(call("DestroyIcon", {instance}), 0u);

    // By name, as the wide form reads it.
    const uint32_t name = put(at(0x100), std::u16string(u"#1"));
    // The text "#1" stands for the integer id 1, so it leads to the same shared object.
    EXPECT_EQ(call("LoadIconW", {instance, name}), first);
}

TEST_F(image_loaders_test, a_cursor_keeps_its_hotspot)
{
    const uint32_t cursor = call("LoadCursorA", {instance, 2});
    const live_handle_t<icon_t> loaded = icon(cursor);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->hotspot, (wintypes::point_t{5, 7}));
    EXPECT_EQ(loaded->shared, 1);
    // A cursor without colour keeps both planes in its mask, one above the other.
    EXPECT_EQ(loaded->mask.object()->header.biHeight, 64);
    EXPECT_EQ(call("LoadCursorW", {instance, 2}), cursor);
    EXPECT_EQ(call("DestroyCursor", {cursor}), 0u);
    // Without a group of the name, the name is an image's own: the icon
    // group's second image, the 1-bpp one.
    const live_handle_t<icon_t> image = icon(load(2, image_icon, 0));
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->color.object());
    EXPECT_EQ(image->hotspot, (wintypes::point_t{0, 0}));
}

TEST_F(image_loaders_test, bitmaps_and_their_colour_table_flags)
{
    // LR_LOADMAP3DCOLORS replaces exactly three greys: 0x808080 by the shadow colour, 0xC0C0C0 by
    // the face colour and 0xDFDFDF by the light colour. The near miss 0x7F7F7F stays as it is.
    // Replaced entries carry FF in the top byte, and entries read from the resource keep 0 there,
    // so the tables tell the two apart.
    struct {
        uint32_t flags;
        std::vector<uint32_t> table;
    } const cases[] = {
        {0, {0x808080, 0xC0C0C0, 0xDFDFDF, 0x7F7F7F, 0x102030, 0xFFFFFF}},
        {lr_loadmap3dcolors, {0xFF808080, 0xFFD4D0C8, 0xFFD4D0C8, 0x7F7F7F, 0x102030, 0xFFFFFF}},
        // The first pixel's entry becomes COLOR_WINDOW.
        {lr_loadtransparent, {0x808080, 0xC0C0C0, 0xDFDFDF, 0xFFFFFFFF, 0x102030, 0xFFFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        const live_handle_t<bitmap_t> loaded = bitmap(load(3, image_bitmap, c.flags));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->header.biWidth, 4);
        EXPECT_EQ(loaded->header.biHeight, 2);
        EXPECT_EQ(loaded->header.biBitCount, 8);
        EXPECT_EQ(loaded->colors, c.table);
        ASSERT_GE(loaded->bits.size, 8u);
        // The pixel indexes are the same for all the flags, since only the table is rewritten. The
        // first byte is 3, which is why LR_LOADTRANSPARENT changes entry 3, from 0x7F7F7F to
        // 0xFFFFFFFF.
        EXPECT_EQ(std::vector<uint8_t>(loaded->bits.host, loaded->bits.host + 8),
                  (std::vector<uint8_t>{3, 0, 1, 2, 4, 5, 5, 5}));
    }
    const uint32_t made = call("LoadBitmapA", {instance, 3});
    ASSERT_TRUE(bitmap(made));
    // LoadBitmap shares nothing: a second load of the same name gives a new handle, unlike
    // LoadIcon.
    EXPECT_NE(call("LoadBitmapW", {instance, 3}), made);
    // Above 8 bpp there is no table, whatever the flags ask of it.
    for (const uint32_t flags : {0u, lr_loadtransparent | lr_loadmap3dcolors}) {
        const live_handle_t<bitmap_t> deep = bitmap(load(25, image_bitmap, flags));
        ASSERT_TRUE(deep) << flags;
        EXPECT_EQ(deep->header.biBitCount, 24);
        EXPECT_TRUE(deep->colors.empty());
        EXPECT_EQ(std::vector<uint8_t>(deep->bits.host, deep->bits.host + 8),
                  (std::vector<uint8_t>{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0}));
    }
    // A first pixel past the table changes nothing.
    const live_handle_t<bitmap_t> short_table = bitmap(load(23, image_bitmap, lr_loadtransparent));
    ASSERT_TRUE(short_table);
    EXPECT_EQ(short_table->colors, (std::vector<uint32_t>{0x111111, 0x222222}));
}

TEST_F(image_loaders_test, what_cannot_load_gives_0_or_its_fatal_text)
{
    struct {
        uint32_t module, name, type, flags;
    } const refused[] = {
        {instance, 21, image_bitmap, 0},   // pixels past the resource
        {instance, 22, image_bitmap, 0},   // stride x height past 32 bits
        {instance, 24, image_bitmap, 0},   // wider than any bitmap
        {instance, 50, image_icon, 0},     // nothing after the header
        {instance, 51, image_icon, 0},     // the mask one byte short
        {instance, 52, image_icon, 0},     // a directory past its resource
        {instance, 9, image_bitmap, 0},    // no such bitmap
        {instance, 3, 3, 0},               // no such image type
        {0x12340000, 3, image_bitmap, 0},  // no such module
    };
    for (const auto& r : refused)
        EXPECT_EQ(call("LoadImageA", {r.module, r.name, r.type, 0, 0, r.flags}), 0u) << r.name;
    // The last error still reads as the sentinel here, whereas an icon over 256 a side, further
    // down, sets error_invalid_parameter.
    EXPECT_EQ(last_error(), files_fixture_t::sentinel);
    // Some requests end the program with a message in place of a result of 0. Compression 1 is
    // BI_RLE8, and in the next call the flags 0x10 and 0x8000 add up to the 8010h of the text.
    EXPECT_EQ(fatal_of("LoadImageA", {instance, 20, image_bitmap, 0, 0, 0}, "user32.dll"),
              "FATAL ERROR: Unsupported compression type 1\n");
    EXPECT_EQ(fatal_of("LoadImageW", {instance, 3, image_bitmap, 0, 0, 0x10 | lr_shared}, "user32.dll"),
              "FATAL ERROR: Unsupported LoadImage flags: 8010h\n");
}

// Instance 0 is SYSTEM16.DLL, whose stock cursors LoadCursor finds first.
TEST_F(image_loaders_test, instance_0_is_the_system_module)
{
    // The system module and its stock cursors are built explicitly here, before the first call
    // with instance 0.
    process().build_system16();
    process().create_stock_cursors();
    const live_handle_t<icon_t> stop = icon(call("LoadIconA", {0, 103}));
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->color.object()->header.biBitCount, 4);
    const uint32_t arrow = call("LoadCursorA", {0, 32512});
    // The stock cursors are kept by their IDC number: 32512 is IDC_ARROW and 32649 is IDC_HAND.
    EXPECT_EQ(arrow, process().cursors.at(32512).handle());
    EXPECT_EQ(call("LoadCursorW", {0, 32512}), arrow);
    EXPECT_EQ(call("DestroyCursor", {arrow}), 0u);
    EXPECT_EQ(call("LoadCursorA", {0, 32649}), process().cursors.at(32649).handle());
    // IDC_SIZE is no stock cursor, nor a resource of the module.
    EXPECT_EQ(call("LoadCursorA", {0, 32640}), 0u);
    // The stock cursors answer for instance 0 only; with the program's instance the number is
    // looked up among its own resources, which have no such cursor.
    EXPECT_EQ(call("LoadCursorA", {instance, 32512}), 0u);
}

// The system's icons as LoadIcon gives them, in colour and in black and
// white, over grey for review; every one has opaque and see-through pixels.
TEST_F(image_loaders_test, system_icon_sheet_for_review)
{
    process().build_system16();
    process().create_stock_cursors();
    const uint32_t groups[] = {101, 102, 103, 104, 200};
    // The sheet has five columns of 40 pixels, one for each group, and two rows of 40, colour
    // above black and white. That leaves a margin of 4 around a 32 x 32 icon.
    zul::argb_bitmap_t sheet(5 * 40, 80);
    for (uint32_t y = 0; y < sheet.height; ++y)
        for (uint32_t x = 0; x < sheet.width; ++x)
            sheet.row(y)[x] = 0xFF808080;
    for (uint32_t i = 0; i < 5; ++i)
        for (uint32_t flags : {0u, lr_monochrome}) {
            SCOPED_TRACE(groups[i]);
            const live_handle_t<icon_t> loaded = icon(call("LoadImageA", {0, groups[i], image_icon, 0, 0, flags}));
            if (groups[i] == 200 && flags) {
                EXPECT_FALSE(loaded);  // the page has no black-and-white image
                continue;
            }
            ASSERT_TRUE(loaded);
            const zul::argb_bitmap_t image = loaded->make_image();
            uint32_t opaque = 0;
            for (uint32_t y = 0; y < image.height; ++y)
                for (uint32_t x = 0; x < image.width; ++x) {
                    const uint32_t pixel = image.row(y)[x];
                    // A see-through pixel is skipped, so the sheet's grey shows through it.
                    if (pixel >> 24 == 0)
                        continue;
                    ++opaque;
                    // For the third group in black and white, pixel (0, 0) goes to x = 4 + 40 * 2
                    // = 84, y = 4 + 40 = 44.
                    sheet.row(4 + y + (flags ? 40 : 0))[4 + 40 * i + x] = pixel;
                }
            EXPECT_GT(opaque, 0u);
            EXPECT_LT(opaque, image.width * image.height);
        }
    // The sheet is written beside the test binary, whatever the working directory is.
    const std::filesystem::path path =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "system_icons.png";
    zul::png_streamer_t png(path.c_str(), sheet);
    EXPECT_TRUE(std::filesystem::exists(path));
}

// Each plane holds rows of whole bytes; the mask keeps the AND plane above
// the XOR plane, a row each in its own aligned row.
TEST_F(image_loaders_test, cursors_from_bit_planes)
{
    const uint32_t and_plane = at(0x100), xor_plane = at(0x200);
    // The top bit tells the planes apart: AND bytes run from 0x00 to 0x7F, XOR bytes from 0x80 to
    // 0xFF. A 32 x 32 plane is 32 rows of 4 bytes, so 128 bytes.
    for (uint32_t i = 0; i < 128; ++i) {
        host(and_plane)[i] = uint8_t(i);
        host(xor_plane)[i] = uint8_t(0x80 | i);
    }
    const live_handle_t<icon_t> wide = icon(call("CreateCursor", {0, 3, 4, 32, 32, and_plane, xor_plane}));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->hotspot, (wintypes::point_t{3, 4}));
    EXPECT_EQ(wide->shared, 0);
    const bitmap_t& mask = *wide->mask.object();
    // A negative height means that the rows run from the top down, so the AND plane can be
    // compared as one block at the start and the XOR plane 128 bytes later.
    EXPECT_EQ(mask.header.biHeight, -64);
    EXPECT_EQ(std::memcmp(mask.bits.host, host(and_plane), 128), 0);
    EXPECT_EQ(std::memcmp(mask.bits.host + 128, host(xor_plane), 128), 0);

    const live_handle_t<icon_t> narrow = icon(call("CreateCursor", {0, 0, 0, 16, 2, and_plane, xor_plane}));
    ASSERT_TRUE(narrow);
    const bitmap_t& rows = *narrow->mask.object();
    // Here the row sizes differ: a plane's row of 16 pixels has 2 bytes, the mask's row has 4.
    // Copying the planes as one block would put the second row's bytes 2 and 3 into the first
    // row's padding.
    ASSERT_EQ(rows.stride, 4u);
    const uint8_t expected[4][2] = {{0, 1}, {2, 3}, {0x80, 0x81}, {0x82, 0x83}};
    for (uint32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(rows.bits.host[rows.row_offset(y)], expected[y][0]) << y;
        EXPECT_EQ(rows.bits.host[rows.row_offset(y) + 1], expected[y][1]) << y;
    }
    EXPECT_EQ(call("DestroyCursor", {narrow.handle()}), 1u);
}

// Sides up to 256 only, from bit planes and from resources alike.
TEST_F(image_loaders_test, icons_and_cursors_over_256_a_side_are_refused)
{
    const struct {
        uint32_t width, height;
        bool made;
    } planes[] = {
        {256, 256, true}, {257, 1, false}, {1, 257, false}, {1u << 28, 1, false}, {1, 0x80000000, false},
    };
    for (const auto& k : planes) {
        SCOPED_TRACE(testing::Message() << k.width << "x" << k.height);
        // The sentinel is put back before each call, so that an error left by a refused size
        // cannot pass for one set by the next.
        caller->last_error = files_fixture_t::sentinel;
        // One address serves as both planes, because only the size matters here; 256 x 256 needs
        // 0x2000 readable bytes from it.
        const uint32_t made = call("CreateCursor", {0, 0, 0, k.width, k.height, at(0x100), at(0x100)});
        EXPECT_EQ(made != 0, k.made);
        EXPECT_EQ(last_error(), k.made ? files_fixture_t::sentinel : windows::error_invalid_parameter);
        if (made)
            EXPECT_EQ(icon(made)->width(), 256u);
    }
    const struct {
        uint32_t name;
        bool made;
    } resources[] = {{53, false}, {54, false}, {55, true}};
    for (const auto& k : resources) {
        SCOPED_TRACE(k.name);
        caller->last_error = files_fixture_t::sentinel;
        const uint32_t made = load(k.name, image_icon, 0);
        EXPECT_EQ(made != 0, k.made);
        EXPECT_EQ(last_error(), k.made ? files_fixture_t::sentinel : windows::error_invalid_parameter);
    }
}

} // namespace
} // namespace windows_test
