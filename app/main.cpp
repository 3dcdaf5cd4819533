/*
 * Connects the startup code to the concrete host, machine, installer and frontend by registering
 * factories and callbacks, then runs the program. The hooks are all set before run_command_line,
 * so they are in place for the command line and for the game manager after it. The game manager's
 * result becomes the exit status.
 */
#include <memory>

#include "audio/devices/midi_backend_factories.h"
#include "frontend/frontend.h"
#include "game/game_preparation.h"
#include "host/os_interface_sdl_linuxmac.h"
#include "host/sdl_seam.h"
#include "install/console_install.h"
#include "lib/safe_buffer.h"
#include "board/system.h"
#include "windows/core/windows.h"
#include "startup/command_line.h"
#include "startup/launch.h"
#include "startup/start_up.h"

namespace {

// Adapts system_t to the interface the launch code holds. The machine is a member, so a pointer
// from system() lasts only as long as this wrapper.
class launched_system_t : public launch_machine_t {
public:
    explicit launched_system_t(game_preparation_t& game) : machine(game) {}
    system_t* system() override { return &machine; }
    zul::logger_t* find_logger(const char* name) override { return machine.find_logger(name); }
    // Null for a machine without a windows object; otherwise the pointer aims inside that object
    // and dies with it.
    int32_t* windows_worker_count() override
    {
        return machine.windows ? &machine.windows->render_threads : nullptr;
    }

private:
    system_t machine;
};

} // namespace

int main(int argc, char** argv)
{
    set_host_factory([](command_line_t& command_line) -> std::unique_ptr<os_interface_t> {
        auto host = std::make_unique<os_interface_sdl_linuxmac_t>(sdl_library(), command_line.program_folder,
                                                                  command_line.user_folder, command_line.resources,
                                                                  command_line.settings);
        host->midi_backends = midi_host_backend_factories();
        return host;
    });
    // Every host the factory makes is the Linux one.
    set_http_get([](os_interface_t& host, const char* url, http_completion_t completion) {
        // The cast is unchecked: it holds only while the factory above makes exactly this type.
        static_cast<os_interface_sdl_linuxmac_t&>(host).http_request(url, zul::safe_buffer_t(),
                                                                     std::move(completion));
    });
    // Every operating environment is built: no component is missing.
    set_machine_factory({nullptr, [](game_preparation_t& game) -> std::unique_ptr<launch_machine_t> {
                             return std::make_unique<launched_system_t>(game);
                         }});
    set_install_command(run_console_install);
    std::unique_ptr<command_line_t> command_line = run_command_line(argc, argv);
    // Ownership of the command line moves into the call; the frontend gets only a reference.
    return run_game_manager(std::move(command_line), [](command_line_t& command_line) -> std::unique_ptr<frontend_interface_t> {
        return std::make_unique<frontend_t>(command_line);
    });
}
