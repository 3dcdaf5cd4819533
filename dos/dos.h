#pragma once

#include "app/system_config.h"
#include "fs/filesystem_collection.h"
#include "lib/dospath.h"
#include "lib/exception.h"
#include "lib/string.h"
#include "machine/system.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A stand-in for the DOS kernel, until the real one lands: it records its
// calls and reports success, but loads no program, so a launch into a DOS
// machine stops with an error naming the kernel (`stand_in_for`). Memory
// blocks come from one fixed region of conventional memory.
class dos_t {
public:
    using environment_t = std::map<zul::string_t<char>, zul::string_t<char>>;
    static constexpr uint16_t first_free_segment = 0x1000, end_segment = 0xA000;

    explicit dos_t(system_t& owner) : machine(owner) {}

    // Loads the program through the drive collection; a missing or empty
    // file throws "Failed to open EXE file %s".
    uint16_t launch(const dospath_t& program, const zul::string_t<char>& arguments, const dospath_t& directory,
                    const environment_t& environment)
    {
        std::string call = "launch " + std::string(program.text()) + "|" + std::string(arguments) + "|" +
                           std::string(directory.text());
        for (const auto& [name, value] : environment)
            call += "|" + std::string(name) + "=" + std::string(value);
        calls.push_back(call);
        auto file = machine.config->filesystems ? machine.config->filesystems->open(program, 0) : nullptr;
        uint8_t byte;
        if (!file || file->read(&byte, 1) == 0)
            throw zul::file_error_t("Failed to open EXE file %s", program.c_str());
        return 0;
    }
    void int21() { calls.push_back("int21"); }
    void int2f() { calls.push_back("int2f"); }
    void int67() { calls.push_back("int67"); }
    // The segment of a new block of `paragraphs`, 0 when none is free.
    uint16_t allocate_memory(uint16_t paragraphs, uint16_t* largest_free)
    {
        const uint32_t free = end_segment - next_segment;
        if (largest_free)
            *largest_free = static_cast<uint16_t>(free);
        if (paragraphs > free)
            return 0;
        const uint16_t segment = next_segment;
        next_segment = static_cast<uint16_t>(next_segment + paragraphs);
        return segment;
    }

    system_t& machine;
    uint16_t next_segment = first_free_segment;
    // The PSP segment of the program loaded or run last; tests set it.
    uint16_t current_psp = first_free_segment;
    std::vector<std::string> calls;
    // What this stands in for; tests of the launch text clear it to start
    // programs through the recording.
    const char* stand_in_for = "the DOS kernel";
};
