#pragma once

#include "cpu/i386.h"
#include "cpu/interface.h"
#include "lib/dospath.h"
#include "lib/string.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace windows {

// A stand-in for the Windows environment, until the real one lands: it
// records its calls and reports success, but creates no process, so a launch
// into a Windows machine stops with an error naming the environment
// (`stand_in_for`).
class windows_t {
public:
    using environment_t = std::map<zul::string_t<char>, zul::string_t<char>>;

    windows_t() = default;
    explicit windows_t(i386::i386_interface_t& machine_interface, i386::i386_t& processor)
        : machine(&machine_interface), cpu(&processor)
    {
    }

    // Passes the host window's close request to the game's main window; true
    // when the game takes it that way.
    bool close_main_window();

    // Non-zero when the process was created.
    uint32_t create_process(const dospath_t& program, const zul::string_t<char16_t>& arguments,
                            const dospath_t& directory, const environment_t& environment, uint32_t flags)
    {
        std::string call = "create_process " + std::string(program.text()) + "|" + std::to_string(arguments.size()) +
                           "|" + std::string(directory.text()) + "|" + std::to_string(environment.size()) + "|" +
                           std::to_string(flags);
        calls.push_back(call);
        return create_result;
    }
    // Hook operands from 0100h: FF00h-FFFFh to the interrupt hooks, the rest
    // to the process's dispatcher; an operand it does not know is fatal.
    void handle_custom_op(uint16_t operation)
    {
        calls.push_back("custom_op " + std::to_string(operation));
        if (operations_unknown)
            machine->fatal_error("Unexpected custom op 0x%04x\n", operation);
    }
    // Every interrupt return ends the slice on a Windows machine.
    void on_idle_tick()
    {
        ++idle_ticks;
        cpu->keep_running = 0;
    }
    // Switches to an emulated thread that has become ready; true when it did.
    bool switch_pending_thread()
    {
        ++switch_checks;
        return thread_switch_ready;
    }

    i386::i386_interface_t* machine = nullptr;
    i386::i386_t* cpu = nullptr;
    uint32_t create_result = 1;
    bool operations_unknown = false;
    bool thread_switch_ready = false;
    uint32_t idle_ticks = 0;
    uint32_t switch_checks = 0;
    std::vector<std::string> calls;
    // What this stands in for; tests of the launch text clear it to start
    // programs through the recording.
    const char* stand_in_for = "the Windows environment";
};

} // namespace windows
