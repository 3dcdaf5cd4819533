#pragma once

// Program entry: the command-line phase, the host side and the game-manager
// phase, with the error reporting of each.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class command_line_t;
class os_interface_t;

// The game manager as `main` drives it.
class frontend_interface_t {
public:
    virtual ~frontend_interface_t() = default;
    // Until the user quits; returns the exit code of a normal end.
    virtual int run() = 0;
};

using host_factory_t = std::function<std::unique_ptr<os_interface_t>(command_line_t&)>;
using frontend_factory_t = std::function<std::unique_ptr<frontend_interface_t>(command_line_t&)>;

// `main` installs the real host; tests install fakes.
void set_host_factory(host_factory_t factory);

// The console install, which lives in the installer library that links
// this one; `main` installs it. False when it reported an error.
using install_command_t = std::function<bool(command_line_t&)>;
void set_install_command(install_command_t command);
void run_install_command(command_line_t& command_line);

// A GET of `url` on the host's request threads, which the host waits for
// before it goes; the completion runs on such a thread with the status (0
// when nothing answered) and the body.
using http_completion_t = std::function<void(uint32_t status, std::vector<uint8_t> body)>;
using http_get_t = std::function<void(os_interface_t& host, const char* url, http_completion_t completion)>;

// `main` installs the host's own requests; tests install canned ones.
void set_http_get(http_get_t get);
void http_get(os_interface_t& host, const char* url, http_completion_t completion);

// Initialises SDL once per process, loads the configuration when I: is
// still empty and creates the host interface; nothing once it exists.
void init_host(command_line_t& command_line);

// Returns only when the game manager is to start; console commands, direct
// launches and errors of this phase end the process here.
std::unique_ptr<command_line_t> run_command_line(int argc, const char* const* argv);

// The game-manager phase and teardown; the exit code.
int run_game_manager(std::unique_ptr<command_line_t> command_line, const frontend_factory_t& frontend);

