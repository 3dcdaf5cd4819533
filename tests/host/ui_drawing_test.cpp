#include "host_fixture.h"

#include "frontend/ui/ui_bitmap_element.h"
#include "frontend/ui/ui_fill_element.h"
#include "host/ui_texture_sdl.h"

#include <algorithm>

namespace {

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
        image.pixels = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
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
        return std::any_of(sdl.fills.begin(), sdl.fills.end(), [&](const SDL_Rect& f) { return same(f, r); });
    }

    ui_fill_element_t fill{0x80102030};
    ui_fill_element_t hidden{0xFFFFFFFF};
    ui_compositor_t panel{400, 200};
    zul::argb_bitmap_t image{2, 2, 2};
    ui_bitmap_element_t picture{&image};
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

    h.status_lines[0].visible = true;
    h.redraw(false);
    EXPECT_TRUE(filled(fill_at));
}

}  // namespace
