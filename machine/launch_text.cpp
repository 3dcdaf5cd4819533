// The launch text: built-in file commands and program starts, separated by
// the word "&&".

#include "board/system.h"

#include "dos/dos.h"
#include "fs/filesystem_collection.h"
#include "game/filesystem_load_file.h"
#include "game/system_config.h"
#include "game/system_desc.h"
#include "lib/dospath.h"
#include "lib/exception.h"
#include "lib/host_memory_error.h"
#include "lib/utf.h"
#include "machine/fmtowns.h"
#include "machine/windows_launch_environment.h"
#include "windows/core/windows.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A source file of CAT contributes at most its first 100 MiB.
constexpr uint64_t cat_source_limit = 104857600;

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// White space between words is skipped, but only a blank ends an unquoted
// word; a quoted word runs to the next quote, and an unclosed one drops the
// rest of the text.
std::vector<zul::string_t<char>> cut_words(const char* text)
{
    std::vector<zul::string_t<char>> words;
    const char* at = text;
    for (;;) {
        while (*at && is_white(*at))
            ++at;
        if (!*at)
            break;
        zul::string_t<char> word;
        if (*at == '"') {
            const char* close = std::strchr(at + 1, '"');
            if (!close)
                break;
            word.assign(at + 1, close);
            at = close + 1;
        } else {
            const char* end = at;
            while (*end && *end != ' ')
                ++end;
            word.assign(at, end);
            at = end;
        }
        word.trim_left("\"").trim_right("\"");
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace

// A host allocation that fails while a program loads or runs ends the run
// with the text that says so, whichever device or service it was in.
void system_t::execute(const char* launch_text)
try {
    // A bare BIOS machine has no kernel to start a program with and no
    // bootstrap for its disks: a game on it would end at once with nothing
    // shown, as if it had run.
    if (desc->osenv == osenv_t::bios)
        throw zul::string_exception_t("Cannot launch '%s': a bare BIOS machine has nothing to run",
                                      config->definition.name.c_str());
    const std::vector<zul::string_t<char>> words = cut_words(launch_text);
    filesystem_collection_t& drives = *config->filesystems;
    size_t at = 0;
    while (at < words.size()) {
        std::vector<zul::string_t<char>> command;
        while (at < words.size() && words[at] != "&&")
            command.push_back(words[at++]);
        ++at;  // the "&&"
        const uint32_t current = state;
        if (current == 1 || current == 2)
            return;
        if (command.empty())
            continue;
        const zul::string_t<char>& name = command[0];
        const bool builtin = name == "CD" || name == "MD" || name == "RM" || name == "CAT";
        if (builtin) {
            // A built-in without its argument has nothing to act on.
            if (command.size() < 2)
                continue;
            const dospath_t path(command[1].c_str());
            if (name == "CD")
                drives.set_current_directory(path);
            else if (name == "MD")
                drives.make_directory(path);
            else if (name == "RM")
                drives.remove(path);
            else
                concatenate(command);
            continue;
        }
        zul::string_t<char> arguments;
        for (size_t k = 1; k < command.size(); ++k)
            arguments += command[k] + " ";
        arguments.trim_right(" ");
        if (launch(dospath_t(name.c_str()), arguments))
            run();
        else
            std::fprintf(stderr, "Failed to launch %s\n", name.c_str());
    }
} catch (const std::bad_alloc&) {
    throw zul::host_memory_error_t();
}

void system_t::concatenate(const std::vector<zul::string_t<char>>& command)
{
    filesystem_collection_t& drives = *config->filesystems;
    auto output = drives.open(dospath_t(command[1].c_str()), 2);
    if (!output)
        return;
    for (size_t k = 2; k < command.size(); ++k) {
        const std::vector<uint8_t> bytes = filesystem_load_file(drives, dospath_t(command[k].c_str()), cat_source_limit);
        if (!bytes.empty())
            output->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
}

windows::environment_map_t
windows_launch_environment(const std::vector<std::pair<zul::string_t<char>, zul::string_t<char>>>& definition)
{
    windows::environment_map_t environment{{"COMSPEC", "C:\\WINDOWS\\system32\\cmd.exe"},
                                           {"SystemDrive", "C:"},
                                           {"SystemRoot", "C:\\WINDOWS"},
                                           {"WINDIR", "C:\\WINDOWS"},
                                           {"TEMP", "C:\\TEMP"}};
    for (const auto& [variable, value] : definition)
        environment[variable] = value;
    return environment;
}

bool system_t::launch(const dospath_t& program, const zul::string_t<char>& arguments)
{
    const dospath_t directory = config->filesystems->current_directory();
    if (desc->osenv == osenv_t::win32) {
        const windows::environment_map_t environment = windows_launch_environment(desc->environment);
        zul::string_t<char16_t> wide;
        zul::utf8_to_utf16(wide, arguments.c_str());
        return windows->create_process(program, wide, directory, environment, 0) != 0;
    }

    dos_t::environment_t environment;
    environment["COMSPEC"] = "C:\\COMMAND.COM";
    // The Sound Blaster 16's resources, whether or not the card is fitted.
    if (desc->osenv != osenv_t::fmtowns)
        environment["BLASTER"] = "A220 I7 D1 T6 H5";
    for (const auto& [variable, value] : desc->environment)
        environment[variable] = value;
    if (desc->osenv == osenv_t::fmtowns) {
        fmtowns->launch_program(program, arguments, directory, environment);
        return true;
    }
    dos->launch(program, arguments, directory, environment);
    return true;
}
