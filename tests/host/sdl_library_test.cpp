/*
 * Runs the host on the real SDL library, with its renderer, event queue and audio thread taking
 * part. The constructor chooses the SDL drivers through the environment before SDL_Init, and a
 * test then stores its host both in host and in stand_in_host. Hooks play the machine:
 * stand_in_pull supplies samples, and stand_in_execute draws frames with render_frames until the
 * run stops. Results come from the raw audio file, from pixels read back from the renderer and
 * from titles and menus seen during the run.
 */
#include "host_fixture.h"

#include "lib/bitmap.h"
#include "lib/png_streamer.h"

#include <cstdlib>
#include <fstream>

namespace {

// The host on the linked SDL: headless under the dummy video driver with the
// software renderer and the disk audio driver (ctest sets them), or on a
// real display when the environment names one.
class sdl_library_test : public host_fixture_t {
protected:
    sdl_library_test()
    {
        // Without a display the product's accelerated renderer request fails;
        // only then does the software renderer stand in.
        if (!std::getenv("SDL_VIDEODRIVER")) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_RENDER_DRIVER", "software", 1);
        }
        // The 0 keeps an audio driver that the environment already names, while the file name
        // below is overwritten, because the audio test reads back audio_file. SDL looks at both
        // when audio starts, so they are set before SDL_Init.
        setenv("SDL_AUDIODRIVER", "disk", 0);
        audio_file = folder / "audio.raw";
        setenv("SDL_DISKAUDIOFILE", audio_file.c_str(), 1);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0)
            ADD_FAILURE() << SDL_GetError();
    }
    ~sdl_library_test() override
    {
        // The host's window, renderer and audio device belong to this SDL session, so the host
        // goes before SDL_Quit. Leaving it to the base class would be too late, as its destructor
        // runs after this body.
        host.reset();
        SDL_Quit();
    }
    os_interface_sdl_base_t& make_real_host()
    {
        host = std::make_unique<os_interface_sdl_base_t>(sdl_library(), folder, folder, filesystems, settings);
        // render_frames reaches the host through this pointer, so it is set together with host.
        stand_in_host = host.get();
        return *host;
    }
    std::filesystem::path audio_file;
};

// The machine's run: a 320 x 200 frame of the given pixels per tick until
// the run is stopped, through the pause wait when the host pauses.
void render_frames(system_t& m, uint8_t (*pixel)(uint32_t x, uint32_t y, uint32_t frame))
{
    os_interface_t& h = *stand_in_host;
    m.running = 1;
    for (uint32_t frame = 0; m.state.load() == 0; ++frame) {
        {
            // Pixels and frame_ready change under one lock, so the host can't take a half-drawn
            // frame. The inner scope releases the lock before wake(), so the host is not woken
            // just to wait for it.
            std::lock_guard hold(m.video->frame.lock);
            for (uint32_t y = 0; y < 200; ++y)
                for (uint32_t x = 0; x < 320; ++x)
                    m.video->frame.pixels[(y + 8) * m.video->frame.pitch + x + 8] = pixel(x, y, frame);
            m.video->frame.frame_ready = true;
        }
        h.wake();
        // exchange reads and clears the request in one step, so it is acted on once. A request of
        // 4 leads to a sleep with no practical deadline; otherwise the loop is paced at 60 frames
        // per second.
        if (m.idle_request.exchange(0) == 4)
            h.sleep_until(~uint64_t{0});
        else
            h.sleep_until(h.now() + h.ticks_per_second() / 60);
    }
    m.running = 0;
}

// A sawtooth over 4096 samples: n = 0 gives -1.0, n = 2048 gives 0.0 and n = 4095 gives 2047/2048.
// A float holds multiples of 1/2048 exactly, so the file can be compared for equality. The first
// sample is not 0, so leading silence can be told from it.
float sample_value(uint32_t n) { return static_cast<float>(static_cast<int>(n % 4096) - 2048) / 2048.0f; }

TEST_F(sdl_library_test, audio_plays_the_pulled_samples_then_holds_the_last_frame)
{
    if (std::string(SDL_GetCurrentAudioDriver()) != "disk")
        GTEST_SKIP() << "needs the disk audio driver";
    // Counts floats, not frames. The audio callback advances it while the test reads it, hence the
    // atomic.
    std::atomic<uint32_t> pulled{0};
    stand_in_pull = [&pulled](float* output, uint32_t frames) {
        uint32_t first = pulled.load();
        for (uint32_t i = 0; i < frames * 2; ++i)
            output[i] = sample_value(first + i);
        pulled = first + frames * 2;
    };
    os_interface_sdl_base_t& h = make_real_host();
    testing::internal::CaptureStderr();
    h.start_system(&machine);
    // The grant equals the request: no "Output ... we got" lines.
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("we got"), std::string::npos);
    EXPECT_EQ(h.audio_spec.freq, 44100);
    EXPECT_EQ(h.audio_spec.format, AUDIO_F32LSB);
    EXPECT_EQ(h.audio_spec.samples, 1024);
    // Waits for three buffers of 1024 stereo frames, 2048 floats each.
    while (pulled.load() < 3 * 2048)
        SDL_Delay(5);
    h.paused = true;
    SDL_Delay(40);  // a callback that was already pulling finishes
    const uint32_t total = pulled.load();
    SDL_Delay(80);  // a few held buffers
    h.stop_system(false);
    // The count has stood still through the 80 ms and the stop, so a paused host asks for no
    // samples.
    EXPECT_EQ(pulled.load(), total);

    std::ifstream file(audio_file, std::ios::binary);
    std::vector<float> samples;
    float value;
    while (file.read(reinterpret_cast<char*>(&value), sizeof value))
        samples.push_back(value);
    // Some SDL versions write one buffer of silence first.
    const size_t start = !samples.empty() && samples[0] == 0.0f ? 2048 : 0;
    // More than one further buffer must follow the pulled samples, or the check of the held frame
    // would have too little to look at.
    ASSERT_GT(samples.size(), start + total + 2048u);
    for (size_t i = 0; i < start; ++i)
        ASSERT_EQ(samples[i], 0.0f) << i;
    for (uint32_t i = 0; i < total; ++i)
        ASSERT_EQ(samples[start + i], sample_value(i)) << i;
    // Frames are pairs, so total is even: total - 2 is the last left sample and total - 1 the last
    // right one.
    for (size_t i = start + total; i < samples.size(); i += 2) {
        ASSERT_EQ(samples[i], sample_value(total - 2)) << i;
        ASSERT_EQ(samples[i + 1], sample_value(total - 1)) << i;
    }
}

TEST_F(sdl_library_test, a_paused_picture_is_blended_with_black_at_c0)
{
    os_interface_sdl_base_t& h = make_real_host();
    video.frame.set_format(320, 200, 8);
    video.frame.palette[0] = 0xFFFFFFFF;
    h.system = &machine;
    h.create_window();
    auto centre_pixel = [&] {
        h.present_game(false);
        int w = 0, hgt = 0;
        // The size is asked in output pixels, the unit SDL_RenderReadPixels works in, which can
        // differ from the window's size on a scaled display.
        SDL_GetRendererOutputSize(h.renderer, &w, &hgt);
        SDL_Rect one{w / 2, hgt / 2, 1, 1};
        uint32_t pixel = 0;
        EXPECT_EQ(SDL_RenderReadPixels(h.renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4), 0) << SDL_GetError();
        return pixel;
    };
    // The mask drops the alpha byte, which is not part of the check.
    EXPECT_EQ(centre_pixel() & 0xFFFFFF, 0xFFFFFFu);
    h.paused = true;
    uint32_t dimmed = centre_pixel() & 0xFF;
    // Black at 0xC0, or 192, leaves 255 - 192 = 63 of the white. The tolerance of 1 allows for the
    // renderer's rounding.
    EXPECT_NEAR(static_cast<int>(dimmed), 255 * (255 - 0xC0) / 255, 1);
}

// The smoke run: a window opens, the game renders, pauses, resumes and ends.
TEST_F(sdl_library_test, a_game_runs_pauses_and_closes)
{
    // Steers the run by counting frame updates: pause at 5, resume at 15, exit at 25. Counting
    // instead of timing keeps the order the same on a slow computer.
    struct hooked_t : os_interface_sdl_base_t {
        using os_interface_sdl_base_t::os_interface_sdl_base_t;
        void frame_update() override
        {
            os_interface_sdl_base_t::frame_update();
            ++ticks;
            if (ticks == 5) {
                user_paused = true;
                update_pause();
            } else if (ticks == 15) {
                user_paused = false;
                update_pause();
            } else if (ticks == 25) {
                exit_game(false);
            }
        }
        int ticks = 0;
    };
    host = std::make_unique<hooked_t>(sdl_library(), folder, folder, filesystems, settings);
    stand_in_host = host.get();
    config.definition.name = "Smoke Test";
    video.frame.set_format(320, 200, 8);
    // A grey ramp: index 0x80 becomes 0x808080.
    for (uint32_t i = 0; i < 256; ++i)
        video.frame.palette[i] = i * 0x010101u;
    stand_in_execute = [](system_t& m, const char*) {
        // The sum is cut to 8 bits, so it wraps at 256 and gives diagonal bands that move by one
        // shade per frame.
        render_frames(m, [](uint32_t x, uint32_t y, uint32_t frame) { return static_cast<uint8_t>(x + y + frame); });
    };
    ASSERT_TRUE(host->start_system(&machine));
    run_result_t result = host->run("SMOKE.EXE");
    host->stop_system(true);
    EXPECT_EQ(result.error, "");
    EXPECT_FALSE(result.restart);
    // At least 25, because further updates may follow the request to exit.
    EXPECT_EQ(static_cast<hooked_t&>(*host).ticks >= 25, true);
    // The title is read after stop_system(true), so the window has to outlive that call.
    EXPECT_STREQ(SDL_GetWindowTitle(host->window), "VELMOX - Smoke Test");
}

// The in-game menu in a real window: F12 opens it over the dimmed picture,
// Up and Return reach the exit, and the confirmation's 'x' ends the run. The
// window's picture is left as in_game_menu.png beside the test program.
TEST_F(sdl_library_test, the_in_game_menu_opens_over_the_dimmed_picture_and_exits)
{
    // h keeps the derived type at hand for on_tick and ticks, while host owns the object from the
    // next line on.
    auto& h = *new hooked_host_t(sdl_library(), folder, folder, filesystems, settings);
    host.reset(&h);
    stand_in_host = &h;
    video.frame.set_format(320, 200, 8);
    video.frame.palette[1] = 0xFFFFFFFF;
    stand_in_execute = [](system_t& m, const char*) {
        render_frames(m, [](uint32_t, uint32_t, uint32_t) { return uint8_t{1}; });
    };
    // Pushes the press and the release together. SDL copies a pushed event, so the local one may
    // go out of scope.
    auto push_key = [](SDL_Scancode scancode, SDL_Keycode code) {
        for (uint32_t type : {uint32_t(SDL_KEYDOWN), uint32_t(SDL_KEYUP)}) {
            SDL_Event event{};
            event.type = type;
            event.key.keysym.scancode = scancode;
            event.key.keysym.sym = code;
            SDL_PushEvent(&event);
        }
    };
    // Takes a point on the 1280 by 960 canvas and scales it to output pixels: with a canvas 640
    // pixels wide, x = 8 lies 8 * 640 / 1280 = 4 pixels from its left edge.
    auto read_pixel = [&](int canvas_x, int canvas_y) {
        const SDL_Rect canvas = h.window_to_pixels(h.canvas_rect());
        SDL_Rect one{canvas.x + canvas_x * canvas.w / 1280, canvas.y + canvas_y * canvas.h / 960, 1, 1};
        uint32_t pixel = 0;
        EXPECT_EQ(SDL_RenderReadPixels(h.renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4), 0) << SDL_GetError();
        return pixel;
    };
    const std::filesystem::path shot_path = std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                                            "in_game_menu.png";
    // Removes an earlier picture, so that the check for the file at the end can't be met by a
    // leftover.
    std::filesystem::remove(shot_path);
    std::vector<std::string> seen;
    // The script of the run. The gaps between the steps leave a few updates for a pushed key to
    // take effect before its result is looked at. What is seen goes into a list that is compared
    // after the run.
    h.on_tick = [&](int tick) {
        if (tick == 20) {
            // Past the first quarter second, whose keys count as held.
            push_key(SDL_SCANCODE_F12, SDLK_F12);
        } else if (tick == 25) {
            // If the menu is not on top, nothing is recorded and the comparison of seen fails
            // later. The exit at tick 400 then bounds the run.
            if (h.menu_stack.empty() || h.menu_stack.back().menu != &h.main_menu)
                return;
            seen.push_back(h.main_menu.items[0]->label.text);
            seen.push_back(std::to_string(h.ui.focused_id()));
            // Draws once more right before the reads, because the contents of the render target
            // are not dependable after an earlier present.
            h.present_game(true);
            ui_menu_t& menu = h.main_menu;
            const ui_menu_item_t& title = *menu.items[0];
            EXPECT_EQ(read_pixel(menu.x + title.x + 8, menu.y + title.y + (title.height - 6) / 2), 0xFF4040FFu);
            // Canvas point 8, 8 is in the corner, outside the menu, and shows the white picture
            // dimmed to about 63.
            EXPECT_NEAR(static_cast<int>(read_pixel(8, 8) & 0xFF), 255 * (255 - 0xC0) / 255, 2);
            int w = 0, hgt = 0;
            SDL_GetRendererOutputSize(h.renderer, &w, &hgt);
            zul::argb_bitmap_t shot(static_cast<uint32_t>(w), static_cast<uint32_t>(hgt));
            // stride counts pixels while SDL wants the pitch in bytes, hence the factor 4.
            EXPECT_EQ(SDL_RenderReadPixels(h.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot.pixels.data(),
                                           static_cast<int>(shot.stride * 4)),
                      0);
            zul::png_streamer_t(shot_path.c_str(), shot);
            push_key(SDL_SCANCODE_UP, SDLK_UP);
        } else if (tick == 28) {
            seen.push_back(std::to_string(h.ui.focused_id()));
            push_key(SDL_SCANCODE_RETURN, SDLK_RETURN);
        } else if (tick == 32) {
            if (!h.dialog_stack.empty())
                seen.push_back(h.dialog_stack.back().box->title.text);
            push_key(SDL_SCANCODE_X, SDLK_x);
        } else if (tick == 400) {
            h.exit_game(false);  // the menu never came: end the test
        }
    };
    ASSERT_TRUE(h.start_system(&machine));
    run_result_t result = h.run("MENU.EXE");
    h.stop_system(true);
    EXPECT_EQ(result.error, "");
    // Reaching 400 would mean that the forced exit ended the run and not the 'x' in the
    // confirmation.
    EXPECT_LT(h.ticks, 400);
    EXPECT_EQ(seen, (std::vector<std::string>{"IN-GAME MENU", "4205", "4210", "EXIT GAME?"}));
    EXPECT_TRUE(std::filesystem::exists(shot_path));
}

}
