#pragma once

// The built program run in a folder as a user runs it: no display, dummy
// video and sound, UTC and the C locale, HOME inside the folder; standard
// output, standard error and the exit code come back.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

// The program started in the folder as `run_in_folder` runs it, but with
// no shell between, so that the process is the program's own: standard
// input from `input`, standard output and error into out.txt and err.txt.
inline pid_t start_in_folder(const stdfs::path& root, const std::vector<std::string>& arguments, int input)
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (chdir(root.c_str()) != 0)
        _exit(127);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME"})
        unsetenv(name);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("TZ", "UTC", 1);
    setenv("LC_ALL", "C", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dup2(input, 0);
    dup2(open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    std::vector<char*> words{const_cast<char*>("bin/velmox")};
    for (const std::string& argument : arguments)
        words.push_back(const_cast<char*>(argument.c_str()));
    words.push_back(nullptr);
    execv("bin/velmox", words.data());
    _exit(127);
}

// Waits until `ready` holds or the process ends, at most `limit`; false
// when it did not come.
template <typename ready_t>
bool wait_for_sign(pid_t child, ready_t&& ready, std::chrono::seconds limit)
{
    const auto ended = [child] {
        siginfo_t info{};
        return waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
    };
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!ready() && !ended() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ready();
}

// The process's wait status once it has ended; past `limit` it is killed
// and the result is -1.
inline int wait_for_end(pid_t child, std::chrono::seconds limit)
{
    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= give_up) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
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
