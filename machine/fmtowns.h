#pragma once

#include "lib/dospath.h"
#include "lib/string.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace i386 {
class i386_t;
}

// A stand-in for the FM Towns machine (its own program start and BIOS at hook
// operands 0E00h-0FFFh), until the real one lands: it records its calls but
// loads no program, so a launch into an FM Towns machine stops with an error
// naming the machine (`stand_in_for`).
class fmtowns_t {
public:
    using environment_t = std::map<zul::string_t<char>, zul::string_t<char>>;
    static constexpr uint16_t first_bios_operation = 0x0E00, last_bios_operation = 0x0FFF;

    void install_io(i386::i386_t&) { calls.push_back("install_io"); }
    void launch_program(const dospath_t& program, const zul::string_t<char>& arguments, const dospath_t& directory,
                        const environment_t& environment)
    {
        calls.push_back("launch_program " + std::string(program.text()) + "|" + std::string(arguments) + "|" +
                        std::string(directory.text()) + "|" + std::to_string(environment.size()));
    }
    void bios_dispatch(uint16_t operation) { calls.push_back("bios " + std::to_string(operation)); }

    std::vector<std::string> calls;
    // What this stands in for; tests of the launch text clear it to start
    // programs through the recording.
    const char* stand_in_for = "the FM Towns machine";
};
