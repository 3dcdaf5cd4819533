#pragma once

// The built program run in a folder as a user runs it: no display, dummy
// video and sound, UTC and the C locale, HOME inside the folder; standard
// output, standard error and the exit code come back.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/fs/fs_test_support.h"

namespace program_runner {

namespace stdfs = std::filesystem;

// Tests sit two folders below the build tree's root.
inline stdfs::path built_program()
{
    return stdfs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "app/velmox";
}

struct outcome_t {
    std::string out;
    std::string err;
    int code = -1;
};

// bin/velmox links to the built program; home/ is the user's home.
inline void link_built_program(const stdfs::path& root)
{
    stdfs::create_directories(root / "bin");
    stdfs::create_symlink(built_program(), root / "bin/velmox");
    stdfs::create_directories(root / "home");
}

// `command` is the shell's words after the environment: more variables,
// the program, its arguments and its input.
inline outcome_t run_in_folder(const stdfs::path& root, const std::string& command)
{
    const std::string line = "cd '" + root.string() +
                             "' && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME TZ=UTC LC_ALL=C HOME='" +
                             (root / "home").string() + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + command +
                             " >out.txt 2>err.txt";
    const int status = std::system(line.c_str());
    return {fs_test::read_host_file(root / "out.txt"), fs_test::read_host_file(root / "err.txt"),
            WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// What a run printed, less the machine's note that a loaded host let its
// timers fall behind (sanitizer builds on a busy machine print it at any
// point of a guest's run).
inline std::string printed(const outcome_t& outcome)
{
    std::string text = outcome.out + outcome.err;
    const std::string note = "Timers got behind; adjusting all into the future\n";
    for (size_t at; (at = text.find(note)) != std::string::npos;)
        text.erase(at, note.size());
    return text;
}

} // namespace program_runner
