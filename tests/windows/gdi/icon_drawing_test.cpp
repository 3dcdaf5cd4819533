// The icon combiners of slots 12 and 13 per depth, through draw_icon and
// the slots themselves: masks, colours, scaling, clipping and alpha.

#include "tests/windows/gdi/surface_fixture.h"

#include <algorithm>

#include "windows/gdi/icon.h"
#include "windows/gdi/pixel_depth.h"

namespace windows_test {
namespace {

using windows::icon_t;

class icon_drawing_test : public surface_fixture_t {
protected:
    icon_drawing_test() { add_stock_objects(); }

    // A size-made bitmap whose pixel (x, y) is value(x, y).
    template <int D, class Value>
    live_handle_t<bitmap_t> pattern(uint32_t width, uint32_t height, Value value)
    {
        live_handle_t<bitmap_t> made = bitmap_t::create(table, width, height, D, guest_block_t(), false);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                windows::depth_t<D>::store(made->bits.host + made->row_offset(y), x, value(x, y));
        return made;
    }
    // A mask-only 32 x 32 icon by quadrant: AND 1 on the right half, XOR 1
    // on the lower half.
    live_handle_t<icon_t> quadrant_icon()
    {
        return table.create<icon_t>(live_handle_t<bitmap_t>(), pattern<1>(32, 64, [](uint32_t x, uint32_t y) {
                                        return y < 32 ? uint32_t(x >= 16) : uint32_t(y >= 48);
                                    }),
                                    false, point_t{});
    }
    // A colour icon, all opaque, its pixels 0xRRGGBB.
    template <class Value>
    live_handle_t<icon_t> colour_icon(uint32_t size, Value value)
    {
        return table.create<icon_t>(pattern<32>(size, size, value), pattern<1>(size, size, [](uint32_t, uint32_t) {
                                        return 0u;
                                    }),
                                    false, point_t{});
    }
    // An icon whose image at size x size is the given one.
    live_handle_t<icon_t> image_icon(uint32_t size, uint32_t pixel)
    {
        live_handle_t<icon_t> icon = colour_icon(size, [](uint32_t, uint32_t) { return 0u; });
        zul::argb_bitmap_t image(size, size);
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x)
                image.row(y)[x] = pixel;
        icon->put_image(std::move(image));
        return icon;
    }
    template <int D>
    dc_t& surface(int32_t width, int32_t height, uint32_t fill_value, std::vector<uint32_t> colors = {})
    {
        target = make_bitmap(width, -height, D, std::move(colors));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                windows::depth_t<D>::store(row(y), uint32_t(x), fill_value);
        return draw_on(target);
    }
    uint8_t* row(int32_t y) const { return target->bits.host + target->row_offset(uint32_t(y)); }
    template <int D>
    uint32_t at(int32_t x, int32_t y) const
    {
        return windows::depth_t<D>::load(row(y), uint32_t(x));
    }
    static std::vector<uint32_t> grey_table()
    {
        std::vector<uint32_t> table(256);
        for (uint32_t i = 0; i < 256; ++i)
            table[i] = 0xFF000000 | i * 0x010101;
        return table;
    }

    live_handle_t<bitmap_t> target;
};

TEST_F(icon_drawing_test, mask_icons_replace_leave_and_invert)
{
    dc_t& dc = surface<32>(32, 32, 0x12345678);
    dc.draw_icon({0, 0, 32, 32}, quadrant_icon());
    EXPECT_EQ(at<32>(2, 2), 0x00000000u);   // AND 0, XOR 0
    EXPECT_EQ(at<32>(2, 30), 0x00FFFFFFu); // AND 0, XOR 1
    EXPECT_EQ(at<32>(20, 2), 0x12345678u);  // AND 1, XOR 0
    EXPECT_EQ(at<32>(20, 30), 0x12CBA987u); // AND 1, XOR 1
    EXPECT_EQ(target->changed, 1);

    // Indexes: black and white are the nearest entries, the XOR of white
    // turns i into 255 - i whatever the table holds.
    dc_t& indexed = surface<8>(32, 32, 0x21, grey_table());
    indexed.draw_icon({0, 0, 32, 32}, quadrant_icon());
    EXPECT_EQ(at<8>(2, 2), 0u);
    EXPECT_EQ(at<8>(2, 30), 255u);
    EXPECT_EQ(at<8>(20, 2), 0x21u);
    EXPECT_EQ(at<8>(20, 30), 255u - 0x21);

    dc_t& mono = surface<1>(32, 32, 1, {0xFF000000, 0xFFFFFFFF});
    mono.draw_icon({0, 0, 32, 32}, quadrant_icon());
    EXPECT_EQ(at<1>(2, 2), 0u);
    EXPECT_EQ(at<1>(2, 30), 1u);
    EXPECT_EQ(at<1>(20, 2), 1u);
    EXPECT_EQ(at<1>(20, 30), 0u);
}

TEST_F(icon_drawing_test, an_opaque_red_pixel_at_every_depth)
{
    const auto red = [](uint32_t, uint32_t) { return 0xFF0000u; };
    dc_t& d32 = surface<32>(4, 4, 0xFFFFFFFF);
    d32.draw_icon({0, 0, 4, 4}, colour_icon(4, red));
    EXPECT_EQ(at<32>(1, 1), 0x00FF0000u);
    dc_t& d24 = surface<24>(4, 4, 0x123456);
    d24.draw_icon({0, 0, 4, 4}, colour_icon(4, red));
    EXPECT_EQ(row(1)[3], 0x00);
    EXPECT_EQ(row(1)[4], 0x00);
    EXPECT_EQ(row(1)[5], 0xFF);
    dc_t& d16 = surface<16>(4, 4, 0x1234);
    d16.draw_icon({0, 0, 4, 4}, colour_icon(4, red));
    EXPECT_EQ(at<16>(1, 1), 0xF800u);
    dc_t& d8 = surface<8>(4, 4, 7, {0xFF000000, 0xFF00FF00, 0xFFF00000, 0xFFFFFFFF});
    d8.draw_icon({0, 0, 4, 4}, colour_icon(4, red));
    EXPECT_EQ(at<8>(1, 1), 2u);
}

TEST_F(icon_drawing_test, sixteen_bit_values)
{
    dc_t& dc = surface<16>(4, 4, 0x0000);
    dc.draw_icon({0, 0, 4, 4}, colour_icon(4, [](uint32_t, uint32_t) { return 0xFFFFFFu; }));
    EXPECT_EQ(at<16>(0, 0), 0xFFFFu);
    // A see-through white pixel XORs the packed white.
    dc_t& see_through = surface<16>(4, 4, 0x1234);
    (see_through.*see_through.ops->draw_icon_xor)(image_icon(4, 0x00FFFFFF), {0, 0, 4, 4}, {0, 0, 4, 4});
    EXPECT_EQ(at<16>(2, 2), 0x1234u ^ 0xFFFF);
    // White at alpha 80h over black: every channel 7Fh, packed.
    dc_t& blended = surface<16>(4, 4, 0x0000);
    (blended.*blended.ops->draw_icon_alpha)(image_icon(4, 0x80FFFFFF), {0, 0, 4, 4}, {0, 0, 4, 4});
    EXPECT_EQ(at<16>(2, 2), 0x7BEFu);
}

TEST_F(icon_drawing_test, alpha_at_80h_is_opaque_for_the_xor_rule)
{
    dc_t& dc = surface<32>(4, 4, 0x12345678);
    (dc.*dc.ops->draw_icon_xor)(image_icon(4, 0x80010203), {0, 0, 4, 4}, {0, 0, 4, 4});
    EXPECT_EQ(at<32>(0, 0), 0x00010203u);
    dc_t& under = surface<32>(4, 4, 0x12345678);
    (under.*under.ops->draw_icon_xor)(image_icon(4, 0x7F010203), {0, 0, 4, 4}, {0, 0, 4, 4});
    EXPECT_EQ(at<32>(0, 0), 0x12345678u ^ 0x010203);
    // Slot 13: 80h of FFh over 00h is 7Fh; alpha 0 leaves; 32-bit results
    // have a top byte of 0.
    dc_t& indexed = surface<8>(4, 4, 0, grey_table());
    (indexed.*indexed.ops->draw_icon_alpha)(image_icon(4, 0x800000FF), {0, 0, 4, 4}, {0, 0, 4, 4});
    EXPECT_EQ(at<8>(1, 1), 0x7Fu);
    dc_t& blended = surface<32>(4, 4, 0xFFFFFFFF);
    (blended.*blended.ops->draw_icon_alpha)(image_icon(4, 0x80000000), {0, 0, 4, 4}, {0, 0, 4, 4});
    EXPECT_EQ(at<32>(1, 1), 0x007F7F7Fu);
    dc_t& clear = surface<32>(4, 4, 0xFFFFFFFF);
    (clear.*clear.ops->draw_icon_alpha)(image_icon(4, 0x00123456), {0, 0, 4, 4}, {0, 0, 4, 4});
    EXPECT_EQ(at<32>(1, 1), 0xFFFFFFFFu);
}

TEST_F(icon_drawing_test, scaled_clipped_and_empty_destinations)
{
    const auto distinct = [](uint32_t x, uint32_t y) { return 0x010000 * x + 0x000100 * y + 0x40; };
    const live_handle_t<icon_t> icon = colour_icon(16, distinct);
    dc_t& dc = surface<32>(40, 40, 0xAAAAAAAA);
    dc.clip.object()->set_rect({10, 0, 40, 40});
    dc.origin = {2, 3};
    dc.draw_icon({-2, -3, 30, 29}, icon);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(at<32>(x, y), x < 10 ? 0xAAAAAAAAu : distinct(uint32_t(x) / 2, uint32_t(y) / 2)) << x << "," << y;
    EXPECT_EQ(at<32>(32, 0), 0xAAAAAAAAu);

    // An inverted destination draws nothing and asks for no image.
    const size_t images = icon->renderings().size();
    dc_t& inverted = surface<32>(8, 8, 0);
    target->changed = 0;
    inverted.draw_icon({8, 8, 0, 0}, icon);
    EXPECT_EQ(icon->renderings().size(), images);
    EXPECT_EQ(target->changed, 1);
    EXPECT_EQ(at<32>(4, 4), 0u);
}

// Renderings are told apart by the whole size: 33 x 65568 is not the
// native 32 x 32, whatever bits the two sides share.
TEST_F(icon_drawing_test, every_size_has_its_own_rendering)
{
    const live_handle_t<icon_t> icon = colour_icon(32, [](uint32_t, uint32_t) { return 0x123456u; });
    const zul::argb_bitmap_t& native = icon->get_image(32, 32);
    const zul::argb_bitmap_t& tall = icon->get_image(33, 65568);
    EXPECT_NE(&tall, &native);
    EXPECT_EQ(tall.width, 33u);
    EXPECT_EQ(tall.height, 65568u);
    EXPECT_EQ(tall.row(65567)[32], 0xFF123456u);
}

// The renderings of all icons share a budget: one icon asked for 3,072
// sizes stays within it, and so drops another icon's rendering too; a
// rendering dropped is made again pixel for pixel, and an icon that ends
// gives its renderings' bytes back.
TEST_F(icon_drawing_test, renderings_share_a_bounded_budget)
{
    const uint64_t before = icon_t::rendering_bytes();
    const auto distinct = [](uint32_t x, uint32_t y) { return 0x010000 * x + 0x000100 * y + 0x40; };
    {
        const live_handle_t<icon_t> other = colour_icon(16, distinct);
        const live_handle_t<icon_t> icon = colour_icon(32, distinct);
        const zul::argb_bitmap_t other_first = other->get_image(200, 200);
        const zul::argb_bitmap_t first = icon->get_image(160, 160);
        uint64_t most = 0;
        for (uint32_t cx = 160; cx < 256; ++cx)
            for (uint32_t cy = 160; cy < 256; cy += 3) {
                icon->get_image(cx, cy);
                most = std::max(most, icon_t::rendering_bytes() - before);
            }
        EXPECT_LE(most, icon_t::rendering_budget);
        EXPECT_GT(most, icon_t::rendering_budget - 256 * 256 * 4);
        EXPECT_EQ(icon->renderings().count(icon_t::image_key(160, 160)), 0u);
        EXPECT_TRUE(other->renderings().empty());
        EXPECT_EQ(icon->get_image(160, 160).pixels, first.pixels);
        EXPECT_EQ(other->get_image(200, 200).pixels, other_first.pixels);
        other->release(other.handle());
        icon->release(icon.handle());
    }
    EXPECT_EQ(icon_t::rendering_bytes(), before);
}

// A destination larger than the cache keeps is scaled for the pixels that
// show only: the bitmap gets what the whole rendering would have given,
// and the cache holds nothing above 256 x 256.
TEST_F(icon_drawing_test, large_destinations_scale_only_what_shows)
{
    const auto distinct = [](uint32_t x, uint32_t y) { return 0x010000 * x + 0x000100 * y + 0x40; };
    const live_handle_t<icon_t> icon = colour_icon(256, distinct);
    const struct {
        rect_t dst;
        bool whole_reference;
    } cases[] = {
        {{-10, -7, 290, 33}, true},
        {{-500, -300, 500, 700}, true},
        {{-9000, -11000, 11000, 9000}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.dst.left);
        const uint32_t width = uint32_t(k.dst.right - k.dst.left), height = uint32_t(k.dst.bottom - k.dst.top);
        dc_t& dc = surface<32>(64, 48, 0xAAAAAAAA);
        dc.draw_icon(k.dst, icon);
        for (const auto& [key, rendering] : icon->renderings())
            EXPECT_LE(uint64_t(rendering.image.width) * rendering.image.height, 256u * 256) << key;
        const zul::argb_bitmap_t& native = icon->get_image(256, 256);
        zul::argb_bitmap_t reference(k.whole_reference ? width : 0, k.whole_reference ? height : 0);
        windows::scale_image(native, reference);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const uint32_t ix = uint32_t(x - k.dst.left), iy = uint32_t(y - k.dst.top);
                if (ix >= width || iy >= height) {
                    ASSERT_EQ(at<32>(x, y), 0xAAAAAAAAu) << x << "," << y;
                    continue;
                }
                uint32_t expected;
                if (k.whole_reference) {
                    expected = reference.row(iy)[ix];
                } else {
                    // Pixel by pixel, each its own piece.
                    zul::argb_bitmap_t one(1, 1);
                    windows::scale_image_piece(native, width, height, ix, iy, one);
                    expected = one.row(0)[0];
                }
                // Every pixel here is opaque or clear.
                const uint32_t drawn = expected >> 31 ? expected & 0xFFFFFF : 0xAAAAAAAA ^ (expected & 0xFFFFFF);
                ASSERT_EQ(at<32>(x, y), drawn) << x << "," << y;
            }
    }
}

TEST_F(icon_drawing_test, a_colour_bitmap_of_3_bits_draws_nothing)
{
    const live_handle_t<icon_t> icon = table.create<icon_t>(
        bitmap_t::create(table, 8, 8, 3, guest_block_t(), false),
        pattern<1>(8, 8, [](uint32_t, uint32_t) { return 0u; }), false, point_t{});
    dc_t& dc = surface<32>(8, 8, 0x12345678);
    dc.draw_icon({0, 0, 8, 8}, icon);
    EXPECT_EQ(at<32>(3, 3), 0x12345678u);
    // Without a mask nothing is drawn at all.
    dc.draw_icon({0, 0, 8, 8},
                 table.create<icon_t>(pattern<32>(8, 8, [](uint32_t, uint32_t) { return 0u; }),
                                      live_handle_t<bitmap_t>(), false, point_t{}));
    EXPECT_EQ(at<32>(3, 3), 0x12345678u);
}

} // namespace
} // namespace windows_test
