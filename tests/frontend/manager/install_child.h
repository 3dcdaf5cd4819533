#pragma once

// The manager's tests run `-install` beside the manager, in a forked child,
// as another VELMOX process would.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "host_port/os_interface.h"
#include "install/console_install.h"
#include "startup/command_line.h"
#include "tests/fs/fs_test_support.h"

namespace frontend_test {

// In the forked child: `-install <tree>/<source>` of the program at
// <tree>/bin/velmox with the user folder <tree>/user, through `host`,
// answering `answers`, its errors unbuffered into `errors` so that the
// parent reads each line as it is written. The child ends 0 where the
// install succeeded, else 1.
[[noreturn]] inline void install_in_this_child(const fs_test::temp_folder_t& tree, const std::string& source,
                                               const std::filesystem::path& errors,
                                               std::unique_ptr<os_interface_t> host,
                                               std::string answers = "y\n")
{
    std::FILE* in = fmemopen(answers.data(), answers.size(), "r");
    std::FILE* err = std::fopen(errors.c_str(), "w");
    setvbuf(err, nullptr, _IONBF, 0);
    const std::string program = (tree / "bin/velmox").string(), user = (tree / "user").string();
    const std::string from = (tree / source).string();
    const char* argv[] = {program.c_str(), "-userpath", user.c_str(), "-install", from.c_str()};
    command_line_t line(5, argv);
    load_user_config(line);
    line.host = std::move(host);
    _exit(console_install_t(line, in, std::tmpfile(), err).execute() ? 0 : 1);
}

} // namespace frontend_test
