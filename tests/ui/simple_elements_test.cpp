/*
 * Checks the elements that draw without text of their own: plain fill, gradient, bitmap, progress
 * bar and the root canvas. The tests share one pattern: set fields, call refresh(), then read the
 * composed pixels, with refresh() telling whether something was redrawn. Fields assigned directly
 * do not announce themselves, so tests that alter one after a refresh either set `changed` or go
 * through a setter that does. The progress bar needs update() as well, which turns its value into
 * the geometry of its child parts.
 */
#include <gtest/gtest.h>

#include "ui/ui_bitmap_element.h"
#include "ui/ui_fill_element.h"
#include "ui/ui_gradient_element.h"
#include "ui/ui_progress.h"
#include "ui/user_interface.h"
#include "tests/ui/ui_test_support.h"

namespace {

TEST(ui_fill_element, reports_a_change_once_without_a_texture)
{
    // The first refresh consumes the initial change, so the second has nothing to report. No
    // texture exists even after the change was reported.
    ui_fill_element_t fill(0x80FF0000);
    EXPECT_EQ(fill.kind, ui_kind_fill);
    EXPECT_TRUE(fill.refresh());
    EXPECT_FALSE(fill.refresh());
    EXPECT_EQ(fill.texture, nullptr);
}

TEST(ui_gradient_element, pixel_table)
{
    ui_gradient_element_t gradient(0xFF000040, 0xFF101060, 0);
    // The element is far larger than 256 and not square, yet its texture stays 256 by 256.
    gradient.set_size(1152, 300);
    ASSERT_TRUE(gradient.refresh());
    EXPECT_EQ(pixels_of(gradient).width, 256u);
    EXPECT_EQ(pixels_of(gradient).height, 256u);
    struct row_t {
        // The fade is slow near the centre. (64,64) is halfway to the corner, but blue has only
        // gone from 0x40 to 0x43 of the way to 0x60; a linear fade would give 0x50. The middle of
        // the left edge is one step short of the outer colour in each channel.
        uint32_t x, y, colour;
    } rows[] = {{128, 128, 0xFF000040}, {127, 127, 0xFF000040}, {64, 64, 0xFF010143},
                {0, 128, 0xFF0F0F5F},   {0, 0, 0xFF101060},     {255, 255, 0xFF101060}};
    for (const row_t& row : rows)
        EXPECT_EQ(pixel_at(gradient, row.x, row.y), row.colour) << row.x << "," << row.y;

    gradient.open_edges = ui_gradient_element_t::open_top;
    gradient.changed = true;
    gradient.refresh();
    EXPECT_EQ(pixel_at(gradient, 128, 0), 0xFF000040u);
    EXPECT_EQ(pixel_at(gradient, 128, 255), 0xFF0F0F5Fu); // the bottom still fades

    // All four low bits are set, so no side fades. Steps of 5 run from 0 to 255 exactly, which
    // puts the outermost rows and columns in the sample.
    gradient.open_edges = 15;
    gradient.changed = true;
    gradient.refresh();
    for (uint32_t y = 0; y < 256; y += 5)
        for (uint32_t x = 0; x < 256; x += 5)
            ASSERT_EQ(pixel_at(gradient, x, y), 0xFF000040u) << x << "," << y;
}

TEST(ui_bitmap_element, texture_keeps_the_image_size_and_hover_beats_focus)
{
    zul::argb_bitmap_t normal = solid_image(40, 30, 0xFF0000FF);
    zul::argb_bitmap_t hovered = solid_image(40, 30, 0xFFFFFF00);
    zul::argb_bitmap_t focused = solid_image(40, 30, 0xFF00FF00);
    ui_bitmap_element_t element(&normal);
    EXPECT_EQ(element.width, 40);
    EXPECT_EQ(element.height, 30);
    // The box size must not leak into the texture, which keeps the 40 by 30 of the image.
    element.set_size(80, 60);
    ASSERT_TRUE(element.refresh());
    EXPECT_EQ(pixels_of(element).width, 40u);
    EXPECT_EQ(pixels_of(element).height, 30u);

    element.id = 1;
    element.set_hover(true);
    element.refresh();
    EXPECT_EQ(pixel_at(element, 39, 29), 0xFF0000FFu); // no hover bitmap: the normal one

    element.hover_bitmap = &hovered;
    element.focus_bitmap = &focused;
    // The two bitmap pointers above are plain fields; it is this setter that makes the next
    // refresh redraw. Hover and focus are now both on, and the yellow hover image must win until
    // hover ends.
    element.set_focused(true);
    element.refresh();
    EXPECT_EQ(pixel_at(element, 0, 0), 0xFFFFFF00u);
    element.set_hover(false);
    element.refresh();
    EXPECT_EQ(pixel_at(element, 0, 0), 0xFF00FF00u);

    element.bitmap = &hovered; // without `changed`, the old picture stays
    element.focus_bitmap = nullptr;
    EXPECT_FALSE(element.refresh());
}

TEST(ui_bitmap_element, decodes_png_bytes_and_refuses_bad_ones)
{
    std::vector<uint8_t> bytes = png_bytes(solid_image(3, 2, 0x80123456));
    // The decoded image belongs to the element, and `bitmap` points at that owned copy. The
    // half-transparent colour must come back with its alpha and channels unaltered.
    ui_bitmap_element_t element{zul::safe_buffer_t(bytes.data(), bytes.size())};
    EXPECT_EQ(element.width, 3);
    EXPECT_EQ(element.bitmap, element.owned_bitmap.get());
    ASSERT_TRUE(element.refresh());
    EXPECT_EQ(pixel_at(element, 2, 1), 0x80123456u);

    // A PNG starts with 8 signature bytes, then the header chunk's length, type and width, 4 bytes
    // each: 20 bytes end before the height.
    bytes.resize(20);
    EXPECT_ANY_THROW(ui_bitmap_element_t(zul::safe_buffer_t(bytes.data(), bytes.size())));
    EXPECT_THROW(ui_bitmap_element_t(std::string("/no/such/picture.png")), zul::file_error_t);

    ui_bitmap_element_t nothing; // without a bitmap: nothing drawn, still changed
    EXPECT_EQ(nothing.width, 1);
    EXPECT_FALSE(nothing.refresh());
    EXPECT_TRUE(nothing.changed);
}

TEST(ui_progress, geometry)
{
    struct span_t {
        int32_t x, width;
    };
    struct row_t {
        int32_t width;
        float value;
        // Positive values: at 404 wide and 0.5 the marker starts at 0.5 * 400 = 200, the bar ends
        // with the marker at 204 and the track starts at 202. At 1.0 the track is kept at width 1.
        // Negative values pulse: a block of 40, a tenth of the width, slides over a full track. At
        // -0.01 it would span -15 to 25, so it is clipped at 2 and 23 remain. A marker x of -1
        // means not checked.
        span_t bar, track, marker;
    } rows[] = {
        {404, 0.5f, {2, 202}, {202, 200}, {200, 4}},
        {404, 0.0f, {2, 2}, {2, 400}, {0, 4}},
        {404, 1.0f, {2, 402}, {402, 1}, {400, 4}},
        {400, -0.5f, {180, 40}, {2, 396}, {-1, 0}},
        {400, -0.01f, {2, 23}, {2, 396}, {-1, 0}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.value);
        ui_progress_t progress;
        progress.set_size(row.width, 40);
        progress.value = row.value;
        progress.update();
        EXPECT_EQ(progress.bar.x, row.bar.x);
        EXPECT_EQ(progress.bar.width, row.bar.width);
        EXPECT_EQ(progress.track.x, row.track.x);
        EXPECT_EQ(progress.track.width, row.track.width);
        if (row.marker.x >= 0) {
            EXPECT_EQ(progress.marker.x, row.marker.x);
            EXPECT_EQ(progress.marker.width, row.marker.width);
        }
        EXPECT_EQ(progress.bottom.y, 36);
        EXPECT_EQ(progress.right.x, row.width - 4);
        EXPECT_EQ(progress.children.size(), 7u);
    }
}

TEST(ui_progress, pulse_keeps_the_marker_and_tiny_bars_keep_every_part)
{
    ui_progress_t progress;
    progress.set_size(404, 40);
    progress.value = 0.5f;
    progress.update();
    progress.value = -0.25f;
    progress.update();
    EXPECT_EQ(progress.marker.x, 200);

    // A box of 3 is smaller than the 4-pixel frame, where subtracting the edges would give
    // negative widths.
    progress.set_size(3, 3);
    for (ui_element_t* part : progress.children)
        EXPECT_GE(part->width, 1);

    // Composed: the frame covers the edges, the inside is bar then track.
    ui_progress_t half;
    half.set_size(404, 20);
    half.value = 0.5f;
    half.update();
    ASSERT_TRUE(half.refresh());
    EXPECT_EQ(pixel_at(half, 0, 10), 0xFF4040FFu);
    EXPECT_EQ(pixel_at(half, 100, 10), 0xFF3030BFu);
    EXPECT_EQ(pixel_at(half, 202, 10), 0xFF4040FFu); // the marker
    EXPECT_EQ(pixel_at(half, 300, 10), 0xFF000040u);
    keep_picture_on_failure(half, "progress");
}

TEST(user_interface, an_empty_transparent_canvas)
{
    // With no children, a hover lookup finds no id and answers -1, while refresh() still yields a
    // fully transparent picture.
    user_interface_t root;
    EXPECT_EQ(root.width, 1280);
    EXPECT_EQ(root.height, 960);
    EXPECT_TRUE(root.children.empty());
    EXPECT_EQ(root.update_hover(10, 10), -1);
    ASSERT_TRUE(root.refresh());
    EXPECT_EQ(pixel_at(root, 640, 480), 0u);
}

} // namespace
