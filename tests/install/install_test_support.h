#pragma once

// What the installer's tests share: a host, user folders with a resource
// drive I: on a temporary folder (its json\ and recon\ hold what a case
// writes), and waiting for a task or a child process.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fs/filesystem_collection.h"
#include "game/game_folders.h"
#include "game/system_desc_collection.h"
#include "install/asynchronous_task.h"
#include "lib/config_file.h"
#include "lib/crc32.h"
#include "lib/logger.h"
#include "tests/fs/fake_host.h"
#include "tests/fs/fs_test_support.h"

namespace install_test {

// Every file below `folder` by its relative path, with its size and CRC-32:
// a copy left exactly as it was compares equal.
inline std::map<std::string, std::pair<size_t, uint32_t>> folder_contents(const std::filesystem::path& folder)
{
    std::map<std::string, std::pair<size_t, uint32_t>> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            const std::string bytes = fs_test::read_host_file(entry.path());
            contents[entry.path().lexically_relative(folder).string()] = {
                bytes.size(), zul::crc32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())};
        }
    return contents;
}

struct environment_t {
    environment_t()
    {
        std::filesystem::create_directories(folder / "ifs/json");
        std::filesystem::create_directories(folder / "ifs/recon");
        resources.mount("I:\\", folder / "ifs", "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    }

    // Writes one definition into I:\json and reloads the catalogue from all.
    void add_definition(const std::string& file_name, const std::string& json)
    {
        fs_test::write_host_file(folder / "ifs/json" / file_name, json);
        catalogue = system_desc_collection_t();
        catalogue.load(resources, "I:\\json\\*.json");
    }
    void add_recon_file(const std::string& name) { fs_test::write_host_file(folder / "ifs/recon" / name, "data"); }

    fs_test::temp_folder_t folder;
    fs_test::fake_host_t host;
    config_file_t settings;
    filesystem_collection_t resources;
    user_folders_t folders{folder / "user", folder / "bin", settings, resources};
    zul::logger_t log;
    system_desc_collection_t catalogue;
};

inline void wait_until_done(asynchronous_task_t& task)
{
    while (task.state == asynchronous_task_t::running)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Waits for `text` in the file `log` a child process writes, for at most
// `give_up`; true when the child ended first, its status then in `status`.
// Neither within the time fails the test: a child that has not said it
// waits may as well still be starting.
inline bool child_ended_before(pid_t child, const std::filesystem::path& log, const std::string& text, int& status,
                               std::chrono::milliseconds give_up = std::chrono::seconds(60))
{
    const auto until = std::chrono::steady_clock::now() + give_up;
    for (;;) {
        if (fs_test::read_host_file(log).find(text) != std::string::npos)
            return false;
        if (waitpid(child, &status, WNOHANG) == child)
            return true;
        if (std::chrono::steady_clock::now() > until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the child neither wrote \"" << text << "\" nor ended within " << give_up.count() << " ms";
    return false;
}

// In a child process: closes the game lock files it inherited, so that
// what the parent holds goes once the parent lets go of it, as locks of
// another process would.
inline void close_inherited_game_locks()
{
    std::vector<int> inherited;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code link_error;
        const std::string target = std::filesystem::read_symlink(entry->path(), link_error).filename().string();
        if (!link_error && target.find("~lock") != std::string::npos)
            inherited.push_back(std::stoi(entry->path().filename().string()));
    }
    for (const int descriptor : inherited)
        close(descriptor);
}

// Child processes a failed check would leave waiting for the test end with
// it; those already waited for are passed by.
struct child_reaper_t {
    ~child_reaper_t()
    {
        for (const pid_t child : children)
            if (waitpid(child, nullptr, WNOHANG) == 0) {
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
            }
    }
    std::vector<pid_t> children;
};

} // namespace install_test
