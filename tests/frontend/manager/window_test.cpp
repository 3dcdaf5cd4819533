// The game manager in a real window: started as `velmox` starts it, it
// lists an installed game, draws it, and ends with code 0 on "Exit VELMOX".
// It needs a display; scripts/test runs it under Xvfb.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "app/command_line.h"
#include "app/start_up.h"
#include "frontend/frontend.h"
#include "host/os_interface_sdl_base.h"
#include "host/sdl_seam.h"
#include "lib/png_streamer.h"
#include "tests/frontend/manager/fixture.h"

namespace {

namespace stdfs = std::filesystem;

// Watches the manager from its own ticks: once the game list with the
// game's icon is up under the manager's title, it saves the picture, then
// pictures of the details tabs and of a scan's progress for a look, and
// clicks "Exit VELMOX" where the window shows it.
class probe_t : public frontend_t {
public:
    probe_t(command_line_t& command_line, stdfs::path folder) : frontend_t(command_line), folder(std::move(folder)) {}

    void tick() override
    {
        frontend_t::tick();
        if (++ticks > 600) {  // ten seconds
            timed_out = true;
            if (scan)
                scan->released = true;
            host->exit_game(false);
            return;
        }
        if (clicked || state != state_games || game_icons.empty() || game_icons[0]->id != 1013)
            return;
        title = SDL_GetWindowTitle(host->window);
        if (title != manager_title)
            return;
        saved = save_picture("manager_window.png");
        handle_command(cmd_configure_launch);
        save_picture("manager_details.png");
        handle_command(cmd_manage_tab);
        save_picture("manager_manage.png");
        handle_command(cmd_configure_tab);
        save_picture("manager_configure.png");
        auto scripted = std::make_unique<frontend_test::scripted_scanner_t>(*host, folders, log);
        scan = scripted.get();
        scan->detail_text = "C:\\QUEST\\QUEST.EXE";
        scanner = std::move(scripted);
        scan->start();
        set_screen(state_scanning);
        while (!update_progress())
            std::this_thread::yield();
        save_picture("manager_progress.png");
        scan->released = true;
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
        clicked = true;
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
    frontend_test::scripted_scanner_t* scan = nullptr;
    int ticks = 0;
    bool clicked = false;
    bool saved = false;
    bool timed_out = false;
    std::string title;
};

TEST(manager_window, lists_the_installed_game_and_exits_on_its_button)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display";
    fs_test::temp_folder_t folder;
    const stdfs::path user = folder / "user";
    for (const sample_games::file_t& file : sample_games::files())
        if (file.configid == "samplequest" &&
            (file.name == "QUEST.EXE" || file.name == "SETUP.EXE" || file.name == "QUEST.DAT" ||
             file.name == "MUSIC.DAT" || file.name == "README.TXT"))
            fs_test::write_host_file(user / "install/samplequest/floppy" / file.name,
                                     std::string(file.bytes.begin(), file.bytes.end()));

    set_host_factory([](command_line_t& command_line) -> std::unique_ptr<os_interface_t> {
        return std::make_unique<os_interface_sdl_base_t>(sdl_library(), command_line.program_folder,
                                                         command_line.user_folder, command_line.resources,
                                                         command_line.settings);
    });
    const std::string program = VELMOX_PROGRAM;
    const std::string user_text = user.string();
    const char* argv[] = {program.c_str(), "-userpath", user_text.c_str()};
    auto command_line = std::make_unique<command_line_t>(3, argv);
    probe_t* probe = nullptr;
    const stdfs::path pictures = VELMOX_PICTURE_FOLDER;
    const int code = run_game_manager(std::move(command_line), [&](command_line_t& line) {
        auto made = std::make_unique<probe_t>(line, pictures);
        probe = made.get();
        return std::unique_ptr<frontend_interface_t>(std::move(made));
    });
    EXPECT_EQ(code, 0);
    ASSERT_NE(probe, nullptr);
    EXPECT_FALSE(probe->timed_out) << "state " << probe->state << ", title " << probe->title;
    EXPECT_TRUE(probe->clicked);
    EXPECT_TRUE(probe->saved);
    EXPECT_TRUE(stdfs::exists(pictures / "manager_window.png"));
}

} // namespace
