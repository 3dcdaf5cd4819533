/*
 * Checks how the host turns the game's palette frame into the picture in the window: scale factor,
 * scale mode, texture contents, placement and dimming. fill_bands paints a known pattern into the
 * shared video frame, bound_host joins a host to a window of a given size, and the tests then call
 * one step of the presentation and inspect the fake's textures and records. Loops over several
 * cases destroy the host after each one, so no texture or mode carries over to the next.
 */
#include "host_fixture.h"

namespace {

class frame_presentation_test : public host_fixture_t {
protected:
    // Bands of five rows: every row of a band holds the same colours, so any
    // correct 6:5 stretch reproduces them exactly.
    void fill_bands(uint16_t width, uint16_t height)
    {
        video.frame.set_format(width, height, 8);
        // No channel overflows into the next: 15 * 0x0F0B07 is 0xE1A569. The fifteen colours
        // therefore all differ.
        for (uint32_t i = 1; i < 16; ++i)
            video.frame.palette[i] = 0xFF000000u | (i * 0x0F0B07u);
        // The visible picture starts 8 rows down and 8 pixels in, so pixel (0, 0) is at 8 * pitch
        // + 8. Row 7, column 3 is in band 1 and gets palette entry 1 + 4 = 5.
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                video.frame.pixels[(y + 8) * video.frame.pitch + x + 8] = static_cast<uint8_t>(1 + (y / 5 + x) % 15);
    }
    // Must use the same formula as fill_bands. Entry 0 is never used, so a pixel that was left at
    // zero in the frame shows up as a wrong colour.
    uint32_t band_colour(uint32_t band, uint32_t column) { return video.frame.palette[1 + (band + column) % 15]; }

    // Sets only what presentation needs, without start_system, so the window has exactly the size
    // the test asks for. The renderer comes from the window and must follow it.
    os_interface_sdl_base_t& bound_host(int window_width, int window_height)
    {
        os_interface_sdl_base_t& h = make_host();
        h.system = &machine;
        h.window = sdl.create_window("game", {0, 0, window_width, window_height}, 0);
        h.renderer = sdl.create_renderer(h.window, 0);
        return h;
    }
};

TEST_F(frame_presentation_test, every_factor_and_stretch_copies_each_source_pixel)
{
    struct row_t {
        uint16_t width, height;
        bool fix_aspect;
        int window_width, window_height;
        uint32_t factor;
        // The bytes C3 97 are the UTF-8 multiplication sign. The A stands in a literal of its own
        // because it is a hex digit and would otherwise become part of the escape before it.
        const char* mode;
    } rows[] = {
        {640, 400, true, 640, 480, 1, "1\xC3\x97" "A"},
        {320, 200, true, 640, 480, 2, "2\xC3\x97" "A"},
        {320, 200, true, 960, 720, 3, "3\xC3\x97" "A"},
        {320, 200, true, 1280, 960, 4, "4\xC3\x97" "A"},
        {320, 200, false, 640, 400, 2, "1\xC3\x97"},
        {320, 200, false, 1280, 800, 4, "1\xC3\x97"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.mode + std::string(" at ") + std::to_string(row.factor));
        fill_bands(row.width, row.height);
        os_interface_sdl_base_t& h = bound_host(row.window_width, row.window_height);
        h.fix_aspect = row.fix_aspect;
        // The stretched height counts: 200 rows become 240, so 960 x 720 gives 960 / 320 = 3 and
        // 720 / 240 = 3. Without the stretch 1280 x 800 gives 800 / 200 = 4.
        EXPECT_EQ(h.current_scale_factor(), row.factor);
        SDL_Rect source = h.update_frame_texture(false);
        EXPECT_EQ(h.scale_mode_name, row.mode);
        ASSERT_NE(h.frame_texture, nullptr);
        const fake_sdl_t::texture_t& t = fake_sdl_t::texture(h.frame_texture);
        const bool stretch = row.fix_aspect;
        // Without the stretch the texture keeps the frame's own size whatever the factor, 320 x
        // 200 plus the margin, and the enlargement is left to the renderer.
        const uint32_t s = stretch ? row.factor : 1;
        // A margin of four pixels surrounds the picture on each side, hence the 8 added to width
        // and height below.
        EXPECT_EQ(source.x, 4);
        EXPECT_EQ(source.y, 4);
        EXPECT_EQ(source.w, static_cast<int>(row.width * s));
        EXPECT_EQ(source.h, static_cast<int>(stretch ? row.height * s * 6 / 5 : row.height));
        EXPECT_EQ(t.width, source.w + 8);
        EXPECT_EQ(t.height, source.h + 8);
        int wrong = 0, margin_touched = 0;
        for (int y = 0; y < t.height; ++y) {
            for (int x = 0; x < t.width; ++x) {
                uint32_t pixel = t.pixels[static_cast<size_t>(y) * t.width + x];
                int px = x - 4, py = y - 4;
                bool inside = px >= 0 && py >= 0 && px < source.w && py < source.h;
                if (inside) {
                    // Five source rows become 6 * s texture rows: at s = 2 a band is 12 rows high,
                    // so row 13 belongs to band 1.
                    uint32_t band = stretch ? py / (6 * s) : py / 5;
                    wrong += pixel != band_colour(band, px / s);
                } else if (!(stretch && py == source.h && px >= 0 && px < source.w)) {
                    margin_touched += pixel != fake_sdl_t::sentinel;  // only the spare row may change
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(margin_touched, 0);
        // The next round builds a new host; h and its texture must not be used after this.
        host.reset();
    }
}

TEST_F(frame_presentation_test, mode_follows_factor_smoothing_and_ratio)
{
    struct row_t {
        uint16_t width, height;
        bool smoothing;
        int window_width, window_height;
        const char* mode;
        int texture_width, texture_height;
    } rows[] = {
        {320, 200, false, 960, 720, "3\xC3\x97" "A", 968, 728},
        {320, 200, true, 960, 720, "epx3A", 968, 728},
        {640, 480, true, 1280, 960, "epx2", 1288, 968},   // 4:3 is never stretched
        {320, 200, true, 1600, 1200, "epx4", 1288, 808},  // factor 5: no stretch
    };
    // Each texture is the picture plus 8: at factor 3 it is 320 * 3 + 8 = 968 by 240 * 3 + 8 =
    // 728. The last window would fit factor 5, but the texture holds four times the frame, 1288 x
    // 808.
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.mode);
        fill_bands(row.width, row.height);
        os_interface_sdl_base_t& h = bound_host(row.window_width, row.window_height);
        h.smoothing = row.smoothing;
        h.update_frame_texture(false);
        EXPECT_EQ(h.scale_mode_name, row.mode);
        ASSERT_NE(h.frame_texture, nullptr);
        EXPECT_EQ(fake_sdl_t::texture(h.frame_texture).width, row.texture_width);
        EXPECT_EQ(fake_sdl_t::texture(h.frame_texture).height, row.texture_height);
        EXPECT_EQ(fake_sdl_t::texture(h.frame_texture).blend, SDL_BLENDMODE_NONE);
        host.reset();
    }
}

TEST_F(frame_presentation_test, reuse_converts_nothing_and_a_failed_texture_is_retried_once)
{
    fill_bands(320, 200);
    os_interface_sdl_base_t& h = bound_host(640, 480);
    h.present_game(false);
    // The first picture element of the texture, after the frame's first pixel
    // changed: a reuse keeps the old colour, a new conversion shows the new.
    const auto first_element = [&h] {
        const fake_sdl_t::texture_t& t = fake_sdl_t::texture(h.frame_texture);
        return t.pixels[4 * static_cast<size_t>(t.width) + 4];
    };
    const uint32_t before = first_element();
    // The first visible pixel changes from entry 1 to entry 7 without a new present, so the
    // texture is now out of date.
    video.frame.pixels[8 * video.frame.pitch + 8] = 7;
    // With true the last texture is shown again, so the changed pixel must not reach it however
    // often this is called.
    h.present_game(true);
    h.present_game(true);
    EXPECT_EQ(first_element(), before);
    EXPECT_EQ(sdl.hints["SDL_RENDER_SCALE_QUALITY"], "linear");
    h.present_game(false);
    EXPECT_EQ(first_element(), video.frame.palette[7]);
    EXPECT_NE(video.frame.palette[7], before);

    sdl.destroy_texture(h.frame_texture);
    // The texture is gone from the fake, so the host must not keep the pointer; null makes the
    // next present create a new one.
    h.frame_texture = nullptr;
    // The first creation fails and the second, within the same present, succeeds.
    sdl.texture_failures = 1;
    h.present_game(false);
    EXPECT_NE(h.frame_texture, nullptr);
    h.frame_texture = nullptr;
    // Both attempts of one present fail, so it has to get through without a texture.
    sdl.texture_failures = 2;
    h.present_game(false);
    EXPECT_EQ(h.frame_texture, nullptr);
    h.present_game(false);  // the next present tries again
    EXPECT_NE(h.frame_texture, nullptr);
}

TEST_F(frame_presentation_test, game_image_fits_or_scales_by_integers_and_may_overflow)
{
    fill_bands(320, 200);
    os_interface_sdl_base_t& h = bound_host(700, 500);
    SDL_Rect r = h.game_image_rect();  // factor 2: 640 x 480, centred
    // The rest is split evenly: (700 - 640) / 2 = 30 and (500 - 480) / 2 = 10.
    EXPECT_EQ(r.x, 30);
    EXPECT_EQ(r.y, 10);
    EXPECT_EQ(r.w, 640);
    EXPECT_EQ(r.h, 480);
    h.integral_scaling = false;
    r = h.game_image_rect();  // fit: the full height at 4:3
    EXPECT_EQ(r.h, 500);
    // 500 * 4 / 3 is rounded down to 666, which leaves (700 - 666) / 2 = 17 on the left.
    EXPECT_EQ(r.w, 666);
    EXPECT_EQ(r.x, 17);
    h.integral_scaling = true;
    fake_sdl_t::window(h.window).rect = {0, 0, 500, 300};  // smaller than the minimum factor
    r = h.game_image_rect();
    EXPECT_EQ(r.w, 640);
    // The image keeps 640 x 480 and stays centred, so the offsets turn negative: (500 - 640) / 2 =
    // -70 and (300 - 480) / 2 = -90.
    EXPECT_EQ(r.x, -70);
    EXPECT_EQ(r.y, -90);
    // A frame of 0 x 0 has no ratio to compute from, yet the rectangle must still have a width.
    video.frame.set_format(0, 0, 8);
    EXPECT_GT(h.game_image_rect().w, 0);
}

TEST_F(frame_presentation_test, a_paused_picture_is_dimmed_at_c0)
{
    fill_bands(320, 200);
    os_interface_sdl_base_t& h = bound_host(640, 480);
    h.present_game(false);
    EXPECT_TRUE(sdl.fills.empty());
    h.paused = true;
    h.present_game(false);
    ASSERT_EQ(sdl.fills.size(), 1u);
    // Black at alpha 192 of 255 leaves about a quarter of the picture's brightness. The single
    // fill in the list shows that it is applied once.
    EXPECT_EQ(sdl.fill_color.a, 0xC0);
    EXPECT_EQ(sdl.fill_color.r, 0);
}

}
