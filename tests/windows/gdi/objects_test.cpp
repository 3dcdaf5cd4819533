// Bitmaps, icons and device contexts as objects: layouts and refusals, icon
// renderings, DC state, the memory-DC copy, SaveDC levels, and who keeps
// which object alive.

#include "tests/windows/gdi/surface_fixture.h"
#include "lib/exception.h"
#include "windows/gdi/bitmap_access.h"
#include "windows/gdi/icon.h"
#include "windows/gdi/pixel_depth.h"

#include <string>

namespace windows_test {
namespace {

using windows::icon_t;

// Makes bitmaps, icons and DCs straight in a handle table, without going through the API, and
// checks their public fields. Two things keep an object in the table: an open count, which close()
// gives back, and holders such as a live_handle_t or a DC's selection. The lifetime tests below
// remove one after the other and look the handle up after each step.
class objects_test : public surface_fixture_t {
protected:
    void SetUp() override
    {
        // reset() is expected to select stock objects 0, 7 and 15 and the desktop bitmap, so all
        // of these are in place before a test makes a DC.
        add_stock_objects();
        table.set_desktop_bitmap(bitmap_t::create(table, 64, 48, 32, guest_block_t(), false));
    }
    // Passes an empty guest block, and the bitmap still ends up with stride * height bytes of its
    // own. With bottom_up false the header's height is negative: sized(8, 8, 8) has biHeight -8.
    live_handle_t<bitmap_t> sized(uint32_t width, uint32_t height, uint32_t bits, bool bottom_up = false)
    {
        return bitmap_t::create(table, width, height, bits, guest_block_t(), bottom_up);
    }
    bool alive(uint32_t handle) const { return table.lookup(handle) != nullptr; }
};

// An object that notes its destruction.
template <class T>
struct recorded_t : T {
    // The record is kept by reference and written in the destructor, so the vector must outlive
    // the object and not just the handle to it.
    template <class... Arguments>
    recorded_t(handle_table_t& owner, std::vector<std::string>& record, std::string label, Arguments&&... arguments)
        : T(owner, std::forward<Arguments>(arguments)...), log(record), name(std::move(label))
    {
    }
    // Runs before T's own destructor, so the label is logged before T lets go of anything it
    // holds.
    ~recorded_t() override { log.push_back(name); }
    std::vector<std::string>& log;
    std::string name;
};

// Rows are padded to 4 bytes: 100 pixels of 1 bit need 13 bytes and get 16, 100 of 4 bits need 50
// and get 52. The 5-bit row is the odd one: 45 bits would fit in 8 bytes, but the stride is 12,
// which is what 9 pixels of a whole byte take. The header keeps the depth asked for, 5.
TEST_F(objects_test, bitmap_layouts)
{
    struct row_t {
        uint32_t width, bits, stride;
    } rows[] = {{16, 15, 32}, {100, 24, 300}, {100, 1, 16}, {100, 4, 52}, {3, 3, 4}, {9, 5, 12}};
    for (const row_t& row : rows) {
        const live_handle_t<bitmap_t> bitmap = sized(row.width, 2, row.bits, true);
        EXPECT_EQ(bitmap->stride, row.stride) << row.width << "x" << row.bits;
        EXPECT_EQ(bitmap->header.biBitCount, row.bits);
        EXPECT_EQ(bitmap->header.biHeight, 2);
        EXPECT_EQ(bitmap->header.biSizeImage, 2 * row.stride);
        EXPECT_EQ(bitmap->bits.size, 2 * row.stride);
    }
    EXPECT_EQ(sized(8, 8, 1)->colors, (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF}));
    // An 8-bit bitmap gets all 256 entries at once. Entry 1 is plain 0, without the 0xFF top byte
    // that the 1-bit table's black has.
    const live_handle_t<bitmap_t> indexed = sized(8, 8, 8);
    ASSERT_EQ(indexed->colors.size(), 256u);
    EXPECT_EQ(indexed->colors[1], 0u);
    EXPECT_EQ(indexed->colors[255], 0xFFFFFFFFu);
    EXPECT_TRUE(sized(8, 8, 16)->colors.empty());
    EXPECT_EQ(indexed->header.biHeight, -8);
    EXPECT_EQ(indexed->describe(0xC10), "C10h[Bitmap:8x8x8]");
}

TEST_F(objects_test, bitmaps_that_cannot_be_drawn_or_held_are_refused)
{
    EXPECT_THROW(sized(8, 8, 0), zul::string_exception_t);
    EXPECT_THROW(sized(8, 8, 33), zul::string_exception_t);
    // 65536 * 4 bytes a row times 65536 rows is 2^34, which is 0 in 32 bits, so a size worked out
    // in 32 bits would look small enough to accept.
    EXPECT_THROW(sized(65536, 65536, 32), zul::string_exception_t);
    // One row of 2^30 one-bit pixels is 2^27 bytes, so this one is refused although its size fits
    // in 32 bits.
    EXPECT_THROW(sized(0x40000000, 1, 1), zul::string_exception_t);
    bitmap_info_header_t header;
    header.biWidth = 65536;
    // A negative height marks a top-down bitmap. The size has to be taken from its magnitude,
    // which gives the same 2^34 bytes as above.
    header.biHeight = -65536;
    header.biBitCount = 32;
    EXPECT_THROW(bitmap_t::create_dib(table, header, {}, guest_block_t()), zul::string_exception_t);
    // Nothing of them is left in the table.
    EXPECT_EQ(table.find_next(bitmap_t::handle_type, 0, true), table.desktop_bitmap.handle());
}

// A 1-bpp bitmap of the bytes, top row first.
live_handle_t<bitmap_t> mono(handle_table_t& table, uint32_t width, uint32_t height, const std::vector<uint8_t>& rows)
{
    live_handle_t<bitmap_t> bitmap = bitmap_t::create(table, width, height, 1, guest_block_t(), false);
    // The bytes given for a row may be fewer than the stride: a 4x8 mask passes 1 byte a row into
    // rows of 4. The height must not be 0, and a row of input must not be longer than the stride.
    const uint32_t per_row = uint32_t(rows.size()) / height;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(bitmap->bits.host + bitmap->row_offset(y), rows.data() + y * per_row, per_row);
    return bitmap;
}

TEST_F(objects_test, blank_cursors)
{
    // A mask without a colour bitmap is twice the icon's height: 32 AND rows of 4 bytes, then 32
    // XOR rows. AND ones with XOR zeros leave the screen as it is, which makes the cursor blank.
    std::vector<uint8_t> mask(32 * 4 * 2, 0);
    std::fill(mask.begin(), mask.begin() + 32 * 4, 0xFF);
    const live_handle_t<icon_t> invisible =
        table.create<icon_t>(live_handle_t<bitmap_t>(), mono(table, 32, 64, mask), true, point_t{10, 10});
    EXPECT_EQ(invisible->blank, 1);
    // Byte 5 of the XOR half is the second byte of row 1, and 0x10 is its fourth bit from the
    // left, so pixel (11, 1) now inverts the screen. One such pixel is enough to make the cursor
    // not blank.
    mask[32 * 4 + 5] = 0x10;
    EXPECT_EQ(table.create<icon_t>(live_handle_t<bitmap_t>(), mono(table, 32, 64, mask), true, point_t{})->blank, 0);
    // Here the AND half is zero too, and the icon still counts as blank and renders as transparent
    // 0, not as opaque black. The size asked for below is 1100 / 4 = 275 times the icon's own.
    const live_handle_t<icon_t> tiny =
        table.create<icon_t>(live_handle_t<bitmap_t>(), mono(table, 4, 8, std::vector<uint8_t>(8, 0)), false, point_t{});
    EXPECT_EQ(tiny->blank, 1);
    EXPECT_EQ(tiny->describe(0xC20), "C20h[Icon:4x4]");
    // Enlarging more than 256 times keeps a divisor of 1.
    EXPECT_EQ(tiny->get_image(1100, 1100).row(1099)[0], 0u);
}

TEST_F(objects_test, icon_images_are_cached_and_averaged)
{
    // A white opaque 32x32 mask-only icon, and one with a checkerboard XOR.
    std::vector<uint8_t> mask(4 * 64, 0);
    // Sets the XOR half and leaves the AND half at 0, so all 32x32 pixels are opaque white.
    std::fill(mask.begin() + 4 * 32, mask.end(), 0xFF);
    const live_handle_t<icon_t> white =
        table.create<icon_t>(live_handle_t<bitmap_t>(), mono(table, 32, 64, mask), false, point_t{});
    const zul::argb_bitmap_t& native = white->get_image(32, 32);
    // The same address for the same size shows that the second call returns the stored image and
    // doesn't render again.
    EXPECT_EQ(&white->get_image(32, 32), &native);
    const zul::argb_bitmap_t& half = white->get_image(16, 16);
    EXPECT_EQ(half.width, 16u);
    EXPECT_EQ(half.row(7)[9], 0xFFFFFFFFu);
    EXPECT_TRUE(white->get_image(0, 5).pixels.empty());

    // The first icon's bitmap has its own copy of the bytes, so the vector can be reused. 0xAA
    // sets every other column, and halving averages (255 + 255 + 0 + 0) / 4 = 127.5, cut to 0x7F.
    std::fill(mask.begin() + 4 * 32, mask.end(), 0xAA);
    const live_handle_t<icon_t> striped =
        table.create<icon_t>(live_handle_t<bitmap_t>(), mono(table, 32, 64, mask), false, point_t{});
    // Each 2x2 block holds two white and two black opaque pixels.
    EXPECT_EQ(striped->get_image(16, 16).row(3)[3], 0xFF7F7F7Fu);
}

TEST_F(objects_test, icon_colours_by_depth)
{
    // 2x2 colour pixels over a 4x2 opaque mask: the colour bitmap is smaller
    // than the mask, and its missing pixels are black.
    const live_handle_t<bitmap_t> mask = mono(table, 4, 2, {0x00, 0x00});
    const live_handle_t<bitmap_t> high = sized(2, 2, 16);
    // Red, green, blue and white with 5, 6 and 5 bits. Two pixels are 4 bytes, a full row without
    // padding.
    const uint16_t pixels[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    for (uint32_t y = 0; y < 2; ++y)
        std::memcpy(high->bits.host + high->row_offset(y), pixels + 2 * y, 4);
    // With a colour bitmap the mask isn't split in halves: the icon is the mask's full 4x2.
    const live_handle_t<icon_t> icon = table.create<icon_t>(high, mask, false, point_t{});
    const zul::argb_bitmap_t& image = icon->get_image(4, 2);
    EXPECT_EQ(image.row(0)[0], 0xFFFF0000u);
    EXPECT_EQ(image.row(0)[1], 0xFF00FF00u);
    EXPECT_EQ(image.row(1)[0], 0xFF0000FFu);
    EXPECT_EQ(image.row(1)[1], 0xFFFFFFFFu);
    EXPECT_EQ(image.row(0)[3], 0xFF000000u);
    EXPECT_EQ(icon->blank, 0);

    // A 1-bpp colour bitmap goes through its table, an index past a short
    // table reads as black.
    const live_handle_t<bitmap_t> colour = mono(table, 8, 1, {0x40});
    // One entry is left. Of the pixel byte 0x40 only pixel 1 has index 1, which is now past the
    // end.
    colour->colors = {0xFF112233};
    // Mask 0x80 makes pixel 0 transparent. It keeps its table colour with alpha 0, so 0x00112233
    // is expected rather than 0, while pixel 1 is opaque and black.
    const live_handle_t<icon_t> indexed = table.create<icon_t>(colour, mono(table, 8, 1, {0x80}), false, point_t{});
    const zul::argb_bitmap_t& indexed_image = indexed->get_image(8, 1);
    EXPECT_EQ(indexed_image.row(0)[0], 0x00112233u);
    EXPECT_EQ(indexed_image.row(0)[1], 0xFF000000u);
}

TEST_F(objects_test, reset_restores_the_defaults_after_a_dirty_dc)
{
    const live_handle_t<dc_t> dc = table.create<dc_t>(0x1234u, false);
    EXPECT_EQ(dc->bitmap.handle(), table.desktop_bitmap.handle());
    // The row of depth_ops follows the selected bitmap's depth. These tests find row 0 for 1 bit,
    // 3 for 8, 5 for 24 and 6 for 32.
    EXPECT_EQ(dc->ops, &dc_t::depth_ops[6]);
    dc->set_brush(table.create<brush_t>(0u, 0xFFFF0000u, 0u));
    dc->set_pen(table.create<pen_t>(0u, 3, 0x00FF00u));
    dc->text_color = 0xFF123456;
    dc->bk_mode = 1;
    dc->origin = {5, 6};
    dc->clip.object()->set_rect({0, 0, 10, 10});
    dc->reset();
    EXPECT_EQ(dc->brush.handle(), table.stock_object(0).handle());
    EXPECT_EQ(dc->pen.handle(), table.stock_object(7).handle());
    EXPECT_EQ(dc->palette.handle(), table.stock_object(15).handle());
    EXPECT_EQ(dc->text_color, 0xFF000000u);
    EXPECT_EQ(dc->bk_color, 0xFFFFFFFFu);
    EXPECT_EQ(dc->bk_mode, 2u);
    EXPECT_EQ(dc->stretch_mode, 1u);
    EXPECT_EQ(dc->origin, point_t{});
    // reset() leaves the clip with no bands at all, not with the bounds of the desktop bitmap.
    EXPECT_TRUE(dc->clip.object()->bands.empty());
    EXPECT_EQ(dc->bitmap.handle(), table.desktop_bitmap.handle());
}

TEST_F(objects_test, a_memory_dc_copies_its_source)
{
    const live_handle_t<dc_t> source = table.create<dc_t>(0x1234u, false);
    source->text_color = 0xFFFF0000;
    source->origin = {3, 3};
    source->clip.object()->set_rect({0, 0, 64, 48});
    const live_handle_t<brush_t> brush = table.create<brush_t>(0u, 0xFF00FF00u, 0u);
    source->set_brush(brush);
    // The copy takes over the window, colours and brush but not what belongs to a surface: the
    // origin goes back to zero, and bitmap, clip and row are those of a new 1x1 bitmap of 1 bit.
    live_handle_t<dc_t> copy = dc_t::dc_t_memory(*source.object());
    EXPECT_EQ(copy->memory, 1);
    EXPECT_EQ(copy->window, 0x1234u);
    EXPECT_EQ(copy->text_color, 0xFFFF0000u);
    EXPECT_EQ(copy->brush.handle(), brush.handle());
    EXPECT_EQ(copy->origin, point_t{});
    EXPECT_EQ(copy->ops, &dc_t::depth_ops[0]);
    const bitmap_t& surface = *copy->bitmap.object();
    EXPECT_EQ(surface.header.biWidth, 1);
    EXPECT_EQ(surface.header.biHeight, -1);
    EXPECT_EQ(surface.header.biBitCount, 1);
    // A one-rectangle region reads top 0, bottom 1, then a 1, left 0, right 1 and the end mark.
    EXPECT_EQ(copy->clip.object()->bands, (std::vector<int32_t>{0, 1, 1, 0, 1, windows::rgn_t::band_end}));
    // Its own surface: closing the DC frees it.
    const uint32_t surface_handle = copy->bitmap.handle();
    // The number is read first because the holder is emptied next. That reset() is the handle's,
    // with a dot, and not the DC's own reset(); without it the test would keep the DC alive past
    // close().
    const uint32_t handle = copy.handle();
    copy.reset();
    table.close(handle);
    EXPECT_FALSE(alive(surface_handle));
}

TEST_F(objects_test, selecting_a_bitmap_switches_row_and_clip_of_a_memory_dc_only)
{
    dc_t& dc = draw_on(sized(640, 480, 24));
    EXPECT_EQ(dc.ops, &dc_t::depth_ops[5]);
    EXPECT_EQ(dc.clip.object()->bands, (std::vector<int32_t>{0, 480, 1, 0, 640, windows::rgn_t::band_end}));
    // A bitmap of width 0 can be made and selected. Its clip has to be empty, not a span from 0 to
    // 0.
    dc.select_bitmap(sized(0, 4, 8));
    EXPECT_TRUE(dc.clip.object()->bands.empty());
    EXPECT_EQ(dc.ops, &dc_t::depth_ops[3]);

    const live_handle_t<dc_t> window_dc = table.create<dc_t>(0u, true);
    const live_handle_t<bitmap_t> other = sized(8, 8, 8);
    // A DC that isn't a memory DC refuses by answering the bitmap it keeps, so the caller gets a
    // valid handle although nothing changed.
    EXPECT_EQ(window_dc->select_bitmap(other).handle(), table.desktop_bitmap.handle());
    EXPECT_EQ(window_dc->bitmap.handle(), table.desktop_bitmap.handle());
    EXPECT_EQ(window_dc->ops, &dc_t::depth_ops[6]);
}

TEST_F(objects_test, save_and_restore_levels)
{
    dc_t& dc = draw_on(sized(8, 8, 32));
    for (uint32_t k = 1; k <= 3; ++k) {
        dc.text_color = k;
        // save() answers the new depth of the stack, so levels count from 1.
        EXPECT_EQ(dc.save(), k);
    }
    dc.text_color = 9;
    // With three levels saved, 0, 4 and -4 name none of them. A refused restore must leave both
    // the stack and the current state alone.
    for (const int32_t level : {0, 4, -4})
        EXPECT_FALSE(dc.restore(level)) << level;
    EXPECT_EQ(dc.saved.size(), 3u);
    EXPECT_EQ(dc.text_color, 9u);
    // A negative level counts back from the newest: -1 is level 3, whose colour was 3.
    EXPECT_TRUE(dc.restore(-1));
    EXPECT_EQ(dc.text_color, 3u);
    EXPECT_EQ(dc.saved.size(), 2u);
    // Going to level 1 also drops level 2 above it, so the stack ends empty.
    EXPECT_TRUE(dc.restore(1));
    EXPECT_EQ(dc.text_color, 1u);
    EXPECT_TRUE(dc.saved.empty());

    // The surface comes back with its row and a clip of all of it.
    const live_handle_t<bitmap_t> first = dc.bitmap.holder();
    dc.save();
    dc.select_bitmap(sized(4, 4, 1));
    dc.clip.object()->clear();
    // This second level holds the 1-bit bitmap and the emptied clip. Restoring level 1 must pass
    // over it and bring back the 8x8 surface.
    EXPECT_EQ(dc.save(), 2u);
    EXPECT_TRUE(dc.restore(1));
    EXPECT_EQ(dc.bitmap.handle(), first.handle());
    EXPECT_EQ(dc.ops, &dc_t::depth_ops[6]);
    EXPECT_EQ(dc.clip.object()->extent, (rect_t{0, 0, 8, 8}));
}

TEST_F(objects_test, a_deleted_brush_lives_while_selected_and_stock_objects_always)
{
    dc_t& dc = draw_on(sized(4, 4, 32));
    // The temporary holder is gone after this statement. The brush stays in the table because
    // creating it also opened it.
    const uint32_t brush = table.create<brush_t>(0u, 0xFF00FF00u, 0u).handle();
    dc.set_brush(live_handle_t<brush_t>(brush, static_cast<brush_t*>(table.lookup(brush))));
    // Gives back the one open count, as deleting the brush would. From here the DC's selection
    // alone keeps it.
    EXPECT_EQ(table.close_category(brush, windows::handle_base_t::gdi), 1u);
    ASSERT_TRUE(alive(brush));
    dc.fill_rect({0, 0, 4, 4}, dc.brush.holder());
    EXPECT_EQ(windows::depth_t<32>::load(dc.bitmap.object()->bits.host, 3), 0xFF00FF00u);
    // Selecting nothing drops the last holder, and the brush goes at once.
    dc.set_brush({});
    EXPECT_FALSE(alive(brush));

    const uint32_t white = table.stock_object(0).handle();
    // Closing a stock object reports success however often it is done, and the object stays.
    EXPECT_EQ(table.close_category(white, windows::handle_base_t::gdi), 1u);
    EXPECT_EQ(table.close_category(white, windows::handle_base_t::gdi), 1u);
    EXPECT_TRUE(alive(white));
}

TEST_F(objects_test, a_dc_lets_go_in_reverse_order)
{
    // Declared outside the block because the objects write to it when the DC dies, after the block
    // has ended.
    std::vector<std::string> log;
    {
        dc_t& dc = draw_on(sized(4, 4, 32));
        const auto palette = table.create<recorded_t<palette_t>>(log, "palette", std::vector<uint32_t>{});
        const auto brush = table.create<recorded_t<brush_t>>(log, "brush", 0u, 0u, 0u);
        const auto pen = table.create<recorded_t<pen_t>>(log, "pen", 0u, 1, 0u);
        const auto surface = table.create<recorded_t<bitmap_t>>(log, "bitmap", 2u, 2u, 32u, guest_block_t(), false);
        dc.set_palette(palette);
        dc.set_brush(brush);
        dc.set_pen(pen);
        dc.select_bitmap(surface);
        // A saved state holds without keeping open.
        dc.save();
        // Takes away the open counts. The local holders go at the end of the block, after which
        // the DC and its saved state are all that hold the four objects.
        for (const uint32_t handle : {palette.handle(), brush.handle(), pen.handle(), surface.handle()})
            table.close(handle);
    }
    EXPECT_TRUE(log.empty());
    // This is the fixture's holder again; the reference of the same name ended with the block. As
    // above, the holder has to be emptied before close() can destroy the DC.
    const uint32_t handle = dc.handle();
    dc = {};
    table.close(handle);
    EXPECT_EQ(log, (std::vector<std::string>{"bitmap", "pen", "brush", "palette"}));
}

} // namespace
} // namespace windows_test
