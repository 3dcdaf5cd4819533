/*
 * Takes the process from its arguments to its exit code. `run_command_line` executes the command
 * and either ends the process or returns the command line, which `run_game_manager` then takes
 * over to run the frontend. Both phases turn exceptions into messages and exit code 1. The host,
 * the HTTP requests and the installer come in through setters, which have to be called before the
 * functions that use them; until then those functions throw.
 */
#include "startup/start_up.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "host_port/os_interface.h"
#include "startup/command_line.h"

namespace {

host_factory_t host_factory;
http_get_t http_getter;
install_command_t install_command;
// Set before `SDL_Init` is called, so it records the attempt and not its success.
bool sdl_attempted = false;

// Some messages bring their own line end, such as "Path %s must be a directory.\n"; without the
// trim, the caller's "\n" would leave a blank line.
std::string trim_end(const char* text)
{
    std::string value(text);
    while (!value.empty() && std::strchr(" \r\n\t", value.back()))
        value.pop_back();
    return value;
}

// Ends the process once the host's requests still in flight (the version
// check's, an error report) are cancelled and their threads joined, which
// std::exit would leave behind. The host itself stays: tearing its window
// and renderer down after a game that ran out of memory can fault in the
// system's graphics driver.
[[noreturn]] void end_process(command_line_t* command_line, int code)
{
    // The command line is null when its constructor threw, and the host is null until `init_host`
    // has created it.
    if (command_line && command_line->host)
        command_line->host->finish_requests();
    std::fflush(nullptr);
    // std::exit destroys no local objects, so the command line held by the caller, and the host in
    // it, are not torn down.
    std::exit(code);
}

} // namespace

void set_host_factory(host_factory_t factory) { host_factory = std::move(factory); }

void set_http_get(http_get_t get) { http_getter = std::move(get); }

void set_install_command(install_command_t command) { install_command = std::move(command); }

void run_install_command(command_line_t& command_line)
{
    if (command_line.input_paths.empty())
        throw command_line_t::error_t("No directories or image files specified for install");
    command_line.check_input_paths();
    if (!install_command)
        throw command_line_t::error_t("The installer is not part of this program.");
    // The command returns true on success, so the flag is its inverse; `run_command_line` turns a
    // set flag into exit code 1.
    command_line.command_failed = !install_command(command_line);
}

void http_get(os_interface_t& host, const char* url, http_completion_t completion)
{
    if (!http_getter)
        throw command_line_t::error_t("No HTTP requests are available.");
    http_getter(host, url, std::move(completion));
}

void init_host(command_line_t& command_line)
{
    if (command_line.host)
        return;
    if (!sdl_attempted) {
        sdl_attempted = true;
        if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS) < 0)
            throw command_line_t::error_t("Error initializing SDL: %s\n", SDL_GetError());
    }
    // Comes before the factory call, so that the factory receives a command line whose settings
    // are already loaded.
    if (command_line.resources.drive_mask() == 0)
        load_user_config(command_line);
    if (!host_factory)
        throw command_line_t::error_t("No host interface is available.");
    command_line.host = host_factory(command_line);
}

std::unique_ptr<command_line_t> run_command_line(int argc, const char* const* argv)
{
    // Declared outside the try block so that the handlers can still reach the host.
    std::unique_ptr<command_line_t> command_line;
    try {
        command_line = std::make_unique<command_line_t>(argc, argv);
        if (command_line->execute())
            end_process(command_line.get(), command_line->command_failed ? 1 : 0);
        return command_line;
    } catch (const command_line_t::error_t& e) {
        std::fprintf(stderr, "%s\n", trim_end(e.what()).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error: %s\n", trim_end(e.what()).c_str());
    } catch (...) {
        if (command_line && command_line->host)
            command_line->host->report_unexpected_exception();
        std::fprintf(stderr, "Unhandled exception\n");
    }
    // Only the handlers lead here: the try block either returns or ends the process itself.
    end_process(command_line.get(), 1);
}

int run_game_manager(std::unique_ptr<command_line_t> command_line, const frontend_factory_t& frontend)
{
    int exit_code = 0;
    try {
        init_host(*command_line);
        // Local to the try block, so the manager is gone before a handler shows its message box
        // and before `SDL_Quit`.
        std::unique_ptr<frontend_interface_t> manager = frontend(*command_line);
        exit_code = manager->run();
    } catch (const std::exception& e) {
        std::string text = trim_end(e.what());
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Unexpected Error", text.c_str(), nullptr);
        std::fprintf(stderr, "Error: %s\n", text.c_str());
        exit_code = 1;
    } catch (...) {
        if (command_line->host)
            command_line->host->report_unexpected_exception();
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Unexpected Exception", "An unexpected exception was thrown",
                                 nullptr);
        std::fprintf(stderr, "Unhandled exception\n");
        exit_code = 1;
    }
    SDL_Quit();
    command_line.reset();
    return exit_code;
}
