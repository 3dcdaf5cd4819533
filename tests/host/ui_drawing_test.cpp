/*
 * Builds a small element tree by hand, lets the SDL host present it through the fake SDL, and
 * compares the fills, copies and textures that the fake recorded. Elements are placed in 1280 ×
 * 960 canvas units, while the recorded rectangles are in window pixels, so each expectation is a
 * scaled value. The recordings pile up across calls, so a test that depends on order or on a
 * single round clears them first.
 */
#include "host_fixture.h"

#include "ui/ui_bitmap_element.h"
#include "ui/ui_fill_element.h"
#include "host/ui_texture_sdl.h"

#include <algorithm>

namespace {

// SDL_Rect is a plain C struct without an equality operator, so the fields are compared one by
// one.
bool same(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// A 640 × 480 window shows the 1280 × 960 canvas at half size: a fill, a
// hidden fill, and a panel holding a bitmap.
class ui_drawing_test : public host_fixture_t {
protected:
    ui_drawing_test()
    {
        fill.x = 100, fill.y = 200, fill.width = 300, fill.height = 40;
        hidden.visible = false;
        hidden.width = hidden.height = 100;
        panel.x = 200, panel.y = 100;
        picture.x = 40, picture.y = 20, picture.width = 80, picture.height = 60;
        // Four different pixel values, so that a check of the last one tells an uploaded picture
        // from a blank texture.
        image.pixels = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
        // The tree holds plain pointers to fixture members, so these elements must outlive every
        // redraw that uses them.
        panel.children.push_back(&picture);
    }
    os_interface_sdl_base_t& windowed_host()
    {
        os_interface_sdl_base_t& h = make_host();
        h.window = sdl.create_window("ui", {0, 0, 640, 480}, 0);
        h.renderer = sdl.create_renderer(h.window, 0);
        h.ui.children = {&fill, &hidden, &panel};
        return h;
    }
    bool filled(const SDL_Rect& r)
    {
        // Looks through all recorded fills, so other fills and their order do not matter; exact
        // counts are checked separately.
        return std::any_of(sdl.fills.begin(), sdl.fills.end(), [&](const SDL_Rect& f) { return same(f, r); });
    }

    ui_fill_element_t fill{0x80102030};
    ui_fill_element_t hidden{0xFFFFFFFF};
    ui_compositor_t panel{400, 200};
    zul::argb_bitmap_t image{2, 2, 2};
    ui_bitmap_element_t picture{&image};
    // The fill's canvas rectangle (100, 200, 300 × 40) halved, since 1280 / 640 and 960 / 480 are
    // both 2.
    static constexpr SDL_Rect fill_at{50, 100, 150, 20};
};

TEST_F(ui_drawing_test, the_ui_alone_maps_every_visible_element_into_the_window)
{
    os_interface_sdl_base_t& h = windowed_host();
    h.redraw(false);

    EXPECT_EQ(sdl.presents, 1);
    EXPECT_EQ(sdl.clear_color.a, 255);
    ASSERT_EQ(sdl.fills.size(), 1u);  // the hidden fill is left out
    EXPECT_TRUE(filled(fill_at));
    EXPECT_EQ(sdl.fill_color.r, 0x10);
    EXPECT_EQ(sdl.fill_color.g, 0x20);
    EXPECT_EQ(sdl.fill_color.b, 0x30);
    EXPECT_EQ(sdl.fill_color.a, 0x80);

    // The panel lands at (100, 50, 200 × 100), the picture inside it.
    ASSERT_EQ(sdl.copies.size(), 2u);
    EXPECT_TRUE(same(sdl.copies[0], {0, 0, 2, 2}));
    // Child positions add up before scaling: x is (200 + 40) / 2 = 120 and y is (100 + 20) / 2 =
    // 60, with 80 × 60 halved to 40 × 30. The copy checked before it has the bitmap's own size of
    // 2 × 2.
    EXPECT_TRUE(same(sdl.copies[1], {120, 60, 40, 30}));
    auto* holder = dynamic_cast<ui_texture_sdl_t*>(picture.texture.get());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(fake_sdl_t::texture(holder->texture).pixels[3], 0xFF000004u);

    // The holder stays, and an unchanged picture is not drawn again.
    fake_sdl_t::texture(holder->texture).pixels[3] = 0;
    h.redraw(false);
    EXPECT_EQ(picture.texture.get(), holder);
    EXPECT_EQ(sdl.textures_created, 1);
    EXPECT_EQ(fake_sdl_t::texture(holder->texture).pixels[3], 0u);
}

TEST_F(ui_drawing_test, over_a_game_the_ui_is_drawn_only_while_something_of_it_shows)
{
    os_interface_sdl_base_t& h = windowed_host();
    video.frame.set_format(320, 200, 8);
    h.system = &machine;
    h.redraw(false);
    EXPECT_FALSE(filled(fill_at));

    // The flag is set directly, without show_status, so visibility alone decides whether the UI
    // layer is drawn over the game.
    h.status_lines[0].visible = true;
    h.redraw(false);
    EXPECT_TRUE(filled(fill_at));
}

TEST_F(ui_drawing_test, the_canvas_keeps_its_aspect_in_every_window)
{
    struct case_t {
        SDL_Rect window;
        SDL_Rect fill;  // where the fill at (100, 200, 300 x 40) lands
    };
    // The smaller of the two window ratios sets the scale. For 1280 × 720 it is 0.75, leaving a
    // 160 pixel band on the left, so x is 160 + 75 = 235. For 800 × 1000 it is 0.625, leaving 200
    // pixels above, so y is 200 + 125 = 325; the fractions in 62.5 and 187.5 are cut off.
    const case_t cases[] = {
        {{0, 0, 640, 480}, {50, 100, 150, 20}},
        {{0, 0, 1280, 720}, {235, 150, 225, 30}},  // 960 x 720 in the middle
        {{0, 0, 800, 1000}, {62, 325, 187, 25}},   // 800 x 600, bands above and below
    };
    for (const case_t& c : cases) {
        make_host();
        os_interface_sdl_base_t& h = *host;
        h.window = sdl.create_window("ui", c.window, 0);
        h.renderer = sdl.create_renderer(h.window, 0);
        h.ui.children = {&fill};
        // Without this, a fill recorded for the previous window could satisfy the check.
        sdl.fills.clear();
        h.present_ui_only();
        EXPECT_TRUE(filled(c.fill)) << c.window.w << "x" << c.window.h;
        h.ui.children.clear();
    }
}

TEST_F(ui_drawing_test, a_menu_over_a_game_is_drawn_after_the_dimming_with_one_texture_per_element)
{
    os_interface_sdl_base_t& h = make_host();
    video.frame.set_format(320, 200, 8);
    h.system = &machine;
    h.create_window();
    h.build_main_menu();
    h.push_menu(h.main_menu, 4205);
    // Emptied after the menu is built, so that index 0 below is the first thing present_game
    // itself draws.
    sdl.fills.clear();
    sdl.fill_colors.clear();
    sdl.copy_textures.clear();
    h.present_game(false);
    ASSERT_GE(sdl.fill_colors.size(), 2u);
    EXPECT_EQ(sdl.fills[0].w, -1);  // the whole output
    EXPECT_EQ(sdl.fill_colors[0].a, 0xC0);
    // The title band follows, in its own colour.
    bool band = false;
    for (const SDL_Color& c : sdl.fill_colors)
        band = band || (c.r == 0x40 && c.g == 0x40 && c.b == 0xFF && c.a == 0xFF);
    EXPECT_TRUE(band);
    // The game's texture first, then each text once.
    ASSERT_GE(sdl.copy_textures.size(), 2u);
    EXPECT_EQ(sdl.copy_textures[0], h.frame_texture);
    std::vector<SDL_Texture*> texts(sdl.copy_textures.begin() + 1, sdl.copy_textures.end());
    // Sorting puts equal pointers side by side, so finding no adjacent pair proves that no texture
    // was copied twice. Two elements sharing one texture would show up here.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end());
}

}  // namespace
