#pragma once

// A game manager on the fake SDL: a command line with a user folder, a
// resource drive I: holding the sample definitions and small generated UI
// images, and a host whose machine calls and reports are scripted.
// Include from one file per program: it brings the machine stand-ins.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "host/os_interface_sdl_base.h"
#include "lib/png_streamer.h"
#include "startup/command_line.h"
#include "tests/game/sample_game_files.h"
#include "tests/fs/fs_test_support.h"
#include "tests/host/fake_sdl.h"
#include "tests/host/stand_ins.h"

namespace frontend_test {

namespace stdfs = std::filesystem;
inline void write_png(const stdfs::path& path, uint32_t width, uint32_t height, uint32_t colour)
{
    zul::argb_bitmap_t image(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.row(y)[x] = colour;
    zul::png_streamer_t png(path.c_str(), image, zul::png_alpha_t::kept);
}

// The UI images the game manager and the toolkit load, tiny.
inline void write_ui_images(const stdfs::path& folder)
{
    stdfs::create_directories(folder);
    for (const char* name : {"hilight.png", "background.png", "velmox_icon.png", "new_badge.png", "velmox_logo.png"})
        write_png(folder / name, 8, 8, 0xFF4040FF);
    for (int level = 0; level <= 10; ++level)
        write_png(folder / ("volume" + std::to_string(level) + ".png"), 4, 4, 0xFFFFFFFF);
}

// The machine calls and reports of a launch, as the tests script them.
class scripted_host_t : public os_interface_sdl_base_t {
public:
    using os_interface_sdl_base_t::os_interface_sdl_base_t;

    bool start_system(system_t*) override
    {
        calls.push_back("start");
        return start_result;
    }
    run_result_t run(const char* launch_text) override
    {
        calls.push_back(std::string("run ") + launch_text);
        ++runs;
        return run_script ? run_script(runs) : run_result_t{};
    }
    void stop_system(bool hide) override { calls.push_back(hide ? "stop hide" : "stop"); }
    void show_status(int line, uint64_t duration, const zul::bitmap_t<uint32_t>* image, const char* text) override
    {
        // The host's own "Exiting…" of every loop's end is not the game's.
        if (text && std::string_view(text) != "Exiting\u2026")
            calls.push_back("status " + std::to_string(line) + " " + text);
        os_interface_sdl_base_t::show_status(line, duration, image, text);
    }
    bool sends_reports() override { return sends; }
    void report_error(const char* text, std::function<void(bool)>) override { reports.push_back(text); }
    void set_report_variant(const char* key) override { report_variants.push_back(key ? key : "(none)"); }
    void open_folder(const std::filesystem::path& path) override { opened.push_back(path); }

    bool start_result = true;
    size_t runs = 0;
    std::function<run_result_t(size_t)> run_script;
    bool sends = false;
    std::vector<std::string> calls;
    std::vector<std::string> reports;
    std::vector<std::string> report_variants;
    std::vector<std::filesystem::path> opened;
};

// The command line of a program file in `program_folder`, with its user folder.
inline std::unique_ptr<command_line_t> make_command_line(const stdfs::path& program_folder, const stdfs::path& user)
{
    const std::string program = (program_folder / "velmox").string();
    const std::string user_text = user.string();
    const char* argv[] = {program.c_str(), "-userpath", user_text.c_str()};
    return std::make_unique<command_line_t>(3, argv);
}

struct environment_t {
    environment_t()
    {
        // The resources lie beside the program file, where the command line
        // finds them and loads the catalogue itself, whatever the current folder.
        stdfs::create_directories(t / "bin");
        stdfs::copy(stdfs::path(VELMOX_SOURCE_DIR) / "ifs", t / "bin/ifs", stdfs::copy_options::recursive);
        write_ui_images(t / "bin/ifs/png");
        stdfs::create_directories(t / "home");
        setenv("HOME", (t / "home").c_str(), 1);
        command_line = make_command_line(t / "bin", t / "user");
        // This version has offered its re-verification already.
        command_line->settings.set_string("global", "reverifyversion", frontend_t::program_version);
        auto made = std::make_unique<scripted_host_t>(sdl, t / "bin", t / "user", command_line->resources,
                                                     command_line->settings, "");
        host = made.get();
        command_line->host = std::move(made);
        host->create_window();
        for (const sample_games::file_t& file : sample_games::files())
            samples[file.name + "@" + file.configid] = file.bytes;
    }
    ~environment_t()
    {
        host->ui_client = nullptr;
        manager.reset();
        command_line.reset();
    }

    frontend_t& make_manager()
    {
        // The host lets go of an older manager's screen before it goes.
        host->ui_client = nullptr;
        host->ui.children.clear();
        manager.reset();
        manager = std::make_unique<frontend_t>(*command_line);
        host->ui_client = manager.get();
        return *manager;
    }

    // The catalogue read again from the definitions matching `pattern`.
    void load_catalogue(const std::string& pattern)
    {
        command_line->catalogue = system_desc_collection_t();
        command_line->catalogue.load(command_line->resources, dospath_t(("json\\" + pattern + ".json").c_str()));
    }
    // As after -filter with `configid`: the catalogue holds that game alone.
    void filter_catalogue(const std::string& configid)
    {
        command_line->filter = configid.c_str();
        load_catalogue(configid);
    }

    // The sample files of `configid` named, in `to`.
    void put(const std::string& configid, const std::vector<std::string>& names, const stdfs::path& to)
    {
        stdfs::create_directories(to);
        for (const std::string& name : names) {
            const std::vector<uint8_t>& bytes = samples.at(name + "@" + configid);
            fs_test::write_host_file(to / name, std::string(bytes.begin(), bytes.end()));
        }
    }
    // An installed floppy copy, and the files of the floppies themselves.
    void put_floppy(const stdfs::path& to)
    {
        put("samplequest", {"QUEST.EXE", "SETUP.EXE", "QUEST.DAT", "MUSIC.DAT", "README.TXT"}, to);
    }
    void put_floppy_disks(const stdfs::path& to)
    {
        put("samplequest", {"QUEST.EXE", "SETUP.EXE", "QUEST.DA1", "QUEST.DA2", "MUSIC.DAT"}, to);
    }
    stdfs::path install_root() const { return t / "user/install"; }

    fs_test::temp_folder_t t;
    fake_sdl_t sdl;
    std::unique_ptr<command_line_t> command_line;
    scripted_host_t* host = nullptr;
    std::map<std::string, std::vector<uint8_t>> samples;
    std::unique_ptr<frontend_t> manager;
};

} // namespace frontend_test
