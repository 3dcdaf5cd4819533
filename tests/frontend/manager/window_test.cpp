// The game manager in a real window: started as `velmox` starts it, it
// lists an installed game, draws it, and ends with code 0 on "Exit VELMOX".
// It needs a display; scripts/test runs it under Xvfb.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "frontend/frontend.h"
#include "host/os_interface_sdl_base.h"
#include "host/sdl_seam.h"
#include "lib/png_streamer.h"
#include "startup/command_line.h"
#include "startup/start_up.h"
#include "tests/frontend/manager/fixture.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// The display's software GL driver draws on threads of its own, whose
// waits ThreadSanitizer cannot follow in a library not built with it.
extern "C" const char* __tsan_default_suppressions() { return "race:swrast_dri.so\n"; }
#endif
#endif

namespace {

namespace stdfs = std::filesystem;

// Watches the manager from its own ticks: once the game list with the
// game's icon is up under the manager's title, it saves the picture, then
// pictures of the details tabs and of a scan's progress for a look, and
// clicks "Exit VELMOX" where the window shows it.
// What the probe saw; it outlives the game manager, which `main`'s phase destroys.
struct seen_t {
    int ticks = 0;
    bool clicked = false;
    bool saved = false;
    bool timed_out = false;
    bool progress_shown = false;
    uint32_t state = 0;
    std::string title;
};

class probe_t : public frontend_t {
public:
    probe_t(command_line_t& command_line, stdfs::path folder, seen_t& seen)
        : frontend_t(command_line), folder(std::move(folder)), seen(seen)
    {
    }

    void tick() override
    {
        frontend_t::tick();
        seen.state = state;
        if (++seen.ticks > 600) {  // ten seconds
            seen.timed_out = true;
            script.released = true;
            host->exit_game(false);
            return;
        }
        if (seen.clicked || state != state_games || game_icons.empty() || game_icons[0]->id != 1013)
            return;
        seen.title = SDL_GetWindowTitle(host->window);
        if (seen.title != manager_title)
            return;
        seen.saved = save_picture("manager_window.png");
        handle_command(cmd_configure_launch);
        save_picture("manager_details.png");
        handle_command(cmd_manage_tab);
        save_picture("manager_manage.png");
        handle_command(cmd_configure_tab);
        save_picture("manager_configure.png");
        scanner = std::make_unique<filesystem_scanner_t>(*host, folders, log);
        script.detail = "C:\\QUEST\\QUEST.EXE";
        script.start(*scanner);
        set_screen(state_scanning);
        seen.progress_shown = wait_for_script_values();
        save_picture("manager_progress.png");
        script.released = true;
        scanner->result.wait();
        scanner.reset();
        set_screen(state_games);
        const SDL_Rect canvas = host->canvas_rect();
        const int x = canvas.x + (exit_button.x + exit_button.width / 2) * canvas.w / 1280;
        const int y = canvas.y + (exit_button.y + exit_button.height / 2) * canvas.h / 960;
        for (uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event click{};
            click.type = type;
            click.button.button = SDL_BUTTON_LEFT;
            click.button.x = x;
            click.button.y = y;
            click.button.windowID = SDL_GetWindowID(host->window);
            SDL_PushEvent(&click);
        }
        seen.clicked = true;
    }

    // The body posts its values on its own thread, before the screen first
    // shows them or after: true once the screen shows them all, false after
    // thirty seconds without.
    bool wait_for_script_values()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            update_progress();
            if (shown_title == script.title && shown_detail == script.detail && shown_progress == script.progress)
                return true;
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    bool save_picture(const char* name)
    {
        host->redraw(true);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(host->renderer, &w, &h);
        zul::argb_bitmap_t image{uint32_t(w), uint32_t(h)};
        if (SDL_RenderReadPixels(host->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, image.pixels.data(),
                                 int(image.stride * 4)) == 0) {
            zul::png_streamer_t png((folder / name).c_str(), image);
            return true;
        }
        return false;
    }

    stdfs::path folder;
    seen_t& seen;
    frontend_test::task_script_t script;
};

TEST(manager_window, lists_the_installed_game_and_exits_on_its_button)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display";
    fs_test::temp_folder_t folder;
    const stdfs::path user = folder / "user";
    sample_games::write_files(user / "install/samplequest/floppy", "samplequest",
                              {"QUEST.EXE", "SETUP.EXE", "QUEST.DAT", "MUSIC.DAT", "README.TXT"});

    set_host_factory([](command_line_t& command_line) -> std::unique_ptr<os_interface_t> {
        return std::make_unique<os_interface_sdl_base_t>(sdl_library(), command_line.program_folder,
                                                         command_line.user_folder, command_line.resources,
                                                         command_line.settings);
    });
    const std::string program = VELMOX_PROGRAM;
    const std::string user_text = user.string();
    const char* argv[] = {program.c_str(), "-userpath", user_text.c_str()};
    auto command_line = std::make_unique<command_line_t>(3, argv);
    seen_t seen;
    const stdfs::path pictures = VELMOX_PICTURE_FOLDER;
    const int code = run_game_manager(std::move(command_line), [&](command_line_t& line) {
        return std::unique_ptr<frontend_interface_t>(std::make_unique<probe_t>(line, pictures, seen));
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(seen.timed_out) << "state " << seen.state << ", title " << seen.title;
    EXPECT_TRUE(seen.clicked);
    EXPECT_TRUE(seen.saved);
    EXPECT_TRUE(seen.progress_shown) << "the progress screen never showed the task's title, detail and progress";
    EXPECT_TRUE(stdfs::exists(pictures / "manager_window.png"));
}

} // namespace
