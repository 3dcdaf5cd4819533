/*
 * Tests the base that the widgets share: textures that are locked for drawing, and elements with
 * setters, flags, hit tests and a redraw mark. A probe element counts layout passes and fills
 * itself with one colour, which makes both effects of a setter visible. Textures come either from
 * memory or from a fake renderer that can be told to fail a number of times.
 */
#include "ui/ui_element.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"

namespace {

// An element that counts its layout passes and draws one colour.
class probe_t : public ui_element_t {
public:
    // Replaces layout with a counter, so a test can tell a setter that ran the layout pass from
    // one that did not.
    probe_t() : ui_element_t(ui_kind_texture) {}
    bool refresh() override
    {
        if (!changed)
            return false;
        // The lock gives the texture the element's size before handing out pixels, and releases it
        // when it goes out of scope.
        ui_texture_t::lock_t lock(*get_texture(), uint32_t(width), uint32_t(height));
        if (!lock.pixels)
            return false;
        // Cleared once pixels are in hand. Clearing it before the lock would lose the redraw after
        // a failed lock.
        changed = false;
        // The pitch counts pixels, not bytes, and can exceed the width, so a row starts at y *
        // pitch.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                lock.pixels[size_t(y) * lock.pitch + x] = colour;
        return true;
    }
    void update() override { ++updates; }
    int updates = 0;
};

TEST(ui_texture, bitmap_texture_pads_rows_and_locks_only_with_pixels)
{
    ui_bitmap_texture_t texture;
    uint32_t pitch = 99;
    EXPECT_EQ(texture.lock(pitch, true), nullptr); // never held a pixel
    texture.unlock();

    // Rows are padded to a multiple of 16 pixels, so 17 becomes 32 and two rows take 64.
    texture.allocate(17, 2);
    EXPECT_EQ(texture.bitmap.pixels.size(), 64u);
    ASSERT_NE(texture.lock(pitch, false), nullptr);
    EXPECT_EQ(pitch, 32u);

    struct row_t {
        uint32_t width, pitch;
    } rows[] = {{0, 0}, {1, 16}, {16, 16}, {17, 32}, {33, 48}};
    for (const row_t& row : rows) {
        ui_bitmap_texture_t sized;
        sized.allocate(row.width, 3);
        EXPECT_EQ(sized.bitmap.stride, row.pitch) << row.width;
    }

    ui_bitmap_texture_t empty;
    // A height without a width holds no pixels, so there is nothing to lock, and unlocking is
    // still accepted.
    empty.set_size(0, 10);
    EXPECT_EQ(empty.lock(pitch, true), nullptr);
    empty.unlock();
}

TEST(ui_texture, scoped_lock_sizes_once_and_always_unlocks)
{
    fake_sdl_t sdl;
    fake_sdl_texture_t texture(sdl);
    {
        ui_texture_t::lock_t lock(texture, 5, 3);
        ASSERT_NE(lock.pixels, nullptr);
        EXPECT_EQ(lock.pitch, 5u); // the fake's pitch equals its width
        EXPECT_TRUE(fake_sdl_t::texture(texture.handle).locked);
    }
    EXPECT_FALSE(fake_sdl_t::texture(texture.handle).locked);
    { ui_texture_t::lock_t again(texture, 5, 3); }
    EXPECT_EQ(sdl.textures_created, 1); // same size: no reallocation
    {
        // Without a size the lock takes the texture as it stands, 5 pixels wide.
        ui_texture_t::lock_t reading(texture);
        EXPECT_FALSE(reading.sized);
        EXPECT_EQ(texture.width, 5u);
    }
    // The new width of 6 calls for another texture, and both the creation and its retry fail.
    sdl.texture_failures = 2;
    ui_texture_t::lock_t failed(texture, 6, 3);
    EXPECT_EQ(failed.pixels, nullptr);
}

TEST(ui_element, setters_store_only_changes)
{
    probe_t element;
    element.changed = false;
    // Sizes below one are raised to one before they are compared and stored, so the later call
    // with 1 and 1 changes nothing.
    element.set_size(0, -5);
    EXPECT_EQ(element.width, 1);
    EXPECT_EQ(element.height, 1);
    EXPECT_EQ(element.updates, 1);
    EXPECT_TRUE(element.changed);
    element.changed = false;
    element.set_size(1, 1);
    EXPECT_EQ(element.updates, 1);
    EXPECT_FALSE(element.changed);

    // The colour marks the element changed but runs no layout.
    element.set_colour(0xFFFFFFFF);
    // A new element is already white, so setting white is no change.
    EXPECT_FALSE(element.changed);
    element.set_colour(0xFF123456);
    EXPECT_TRUE(element.changed);
    EXPECT_EQ(element.updates, 1);
}

TEST(ui_element, interactive_flags_need_an_id_and_an_enabled_element)
{
    probe_t anonymous;
    anonymous.changed = false;
    anonymous.set_focused(true).set_hover(true).set_disabled(true);
    EXPECT_FALSE(anonymous.focused || anonymous.hover || anonymous.disabled);
    EXPECT_FALSE(anonymous.changed);
    EXPECT_EQ(anonymous.updates, 0);

    probe_t button;
    button.id = 7;
    // Disabling comes first in this chain, so focus and hover are then refused. The next element
    // takes the opposite order.
    button.set_disabled(true).set_focused(true).set_hover(true);
    EXPECT_TRUE(button.disabled);
    EXPECT_FALSE(button.focused);
    EXPECT_FALSE(button.hover);

    probe_t focused;
    focused.id = 8;
    focused.set_size(10, 10);
    focused.set_focused(true).set_disabled(true);
    EXPECT_TRUE(focused.focused); // disabling keeps the focus flag
    // The point is inside the box, so the disabled flag alone causes the miss.
    EXPECT_EQ(focused.hit_test(0, 0), -1);
}

TEST(ui_element, hit_test_edges)
{
    probe_t element;
    element.id = 3;
    element.x = 10;
    element.y = 20;
    element.set_size(30, 40);
    // The box covers x 10 to 39 and y 20 to 59. Its near edges belong to it, while 10 + 30 = 40
    // and 20 + 40 = 60 are already outside.
    struct row_t {
        int32_t x, y, answer;
    } rows[] = {{10, 20, 3}, {39, 59, 3}, {40, 20, -1}, {10, 60, -1}, {9, 20, -1}, {10, 19, -1}};
    for (const row_t& row : rows)
        EXPECT_EQ(element.hit_test(row.x, row.y), row.answer) << row.x << "," << row.y;
    element.set_visible(false);
    EXPECT_EQ(element.hit_test(10, 20), -1);
}

TEST(ui_element, refresh_keeps_changed_when_the_texture_cannot_lock)
{
    fake_sdl_t sdl;
    probe_t element;
    element.set_size(4, 2);
    element.colour = 0xFF102030;
    auto* texture = new fake_sdl_texture_t(sdl);
    // The element owns the texture from here on. The plain pointer stays valid for reading pixels
    // as long as the element keeps it.
    element.texture.reset(texture);
    sdl.texture_failures = 2; // the creation and its retry
    EXPECT_FALSE(element.refresh());
    EXPECT_TRUE(element.changed);

    EXPECT_TRUE(element.refresh());
    EXPECT_FALSE(element.changed);
    // The last pixel of the 4 by 2 box, which shows that the fill reached the far corner.
    EXPECT_EQ(texture->pixel(3, 1), 0xFF102030u);
    EXPECT_FALSE(element.refresh()); // unchanged: nothing to do
    EXPECT_EQ(element.get_texture(), texture);
}

} // namespace
