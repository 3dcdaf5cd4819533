// CreateProcess, GetStartupInfo and GetCommandLine. The program is searched
// for on the drives by growing the command line's first token until it
// names a Windows executable, so that an unquoted path with blanks is found.

#include "windows/core/cp1252.h"
#include "windows/core/errors.h"
#include "windows/core/guest_peek.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/core/ustring.h"
#include "windows/kernel/windows_image.h"

#include "cpu/i386.h"
#include "fs/filesystem_collection.h"
#include "game/filesystem_load_file.h"
#include "game/system_config.h"
#include "lib/exception.h"
#include "lib/utf.h"
#include "board/system.h"

#include <cstring>

namespace windows {

namespace {

// The bytes the image test reads at most.
constexpr uint64_t image_head = 4096;
constexpr uint32_t startup_info_size = 68;
constexpr uint32_t startup_flags_offset = 44;
constexpr uint32_t startf_useshowwindow = 1;
// Each process has a CPU, an address space and modules of its own, so a
// program starting processes that do not end would have the host keep them
// all: the programs running at once, besides the system's own process, are
// held to a count no game comes near.
constexpr size_t most_processes = 64;
// The characters of a command line, its terminator not counted.
constexpr size_t longest_command_line = 32766;

// Moves the first token of `line` (quoted, or up to the first blank; a tab
// does not separate) into `token`, its quotes removed. False for an opening
// quote that is never closed.
bool take_token(zul::string_t<char16_t>& line, zul::string_t<char16_t>& token)
{
    if (!line.empty() && line[0] == u'"') {
        const int32_t closing = line.find(u'"', 1);
        if (closing < 0)
            return false;
        ustring_split_at(line, closing + 1, token, line, 0);
        ustring_trim_left(ustring_trim_right(token, "\""), "\"");
        return true;
    }
    const int32_t blank = line.find(u' ');
    if (blank < 0) {
        token = std::move(line);
        line.clear();
    } else {
        ustring_split_at(line, blank, token, line, 1);
    }
    return true;
}

// The strings of a caller's environment block up to its empty one; false
// when the block runs into memory that cannot be read, or on for too long.
template <bool W>
bool read_environment_block(i386::i386_t& cpu, uint32_t address, std::vector<zul::string_t<char16_t>>& strings)
{
    constexpr uint32_t unit = W ? 2 : 1;
    zul::string_t<char16_t> text;
    // A longer block is taken for a runaway pointer.
    for (uint32_t count = 0; count < environment_block_limit; ++count, address += unit) {
        uint8_t bytes[2] = {};
        if (!peek_guest(cpu, address, bytes, unit))
            return false;
        const uint16_t value = W ? uint16_t(bytes[0] | bytes[1] << 8) : bytes[0];
        if (value == 0) {
            if (text.empty())
                return true;
            strings.push_back(std::move(text));
            text.clear();
        } else {
            text.push_back(W ? char16_t(value) : cp1252_to_unicode(uint8_t(value)));
        }
    }
    return false;
}

zul::string_t<char> utf8_of(const zul::string_t<char16_t>& text)
{
    zul::string_t<char> utf8;
    zul::utf16_to_utf8(utf8, text);
    return utf8;
}

} // namespace

// A candidate the image test cannot decide (an empty or short file, a
// folder) is no program.
dospath_t windows_process_t::find_program(const zul::string_t<char16_t>& candidate, const dospath_t* directory) const
{
    filesystem_collection_t& drives = *machine->config->filesystems;
    const auto is_program = [&drives](const dospath_t& path) {
        if (!drives.exists(path))
            return false;
        try {
            return is_windows_image(zul::safe_buffer_t(filesystem_load_file(drives, path, image_head)));
        } catch (const zul::safe_buffer_error_t&) {
            return false;
        }
    };
    const dospath_t name(candidate.c_str());
    for (const dospath_t* base : {directory, &current_directory}) {
        if (!base)
            continue;
        dospath_t path = name;
        path.make_absolute(*base);
        if (is_program(path))
            return path;
        zul::string_t<char> with_extension = path.text();
        with_extension += ".exe";
        path = with_extension.c_str();
        if (is_program(path))
            return path;
    }
    return {};
}

// A later string of a block replaces an earlier one's value; the name keeps
// the earlier spelling. A string without "=" names nothing.
template <bool W>
bool windows_process_t::child_environment(uint32_t block, environment_map_t& variables)
{
    if (!block) {
        for (const auto& [name, value] : environment)
            variables[utf8_of(name)] = utf8_of(value);
        return true;
    }
    std::vector<zul::string_t<char16_t>> strings;
    if (!read_environment_block<W>(*cpu, block, strings))
        return false;
    for (const zul::string_t<char16_t>& text : strings) {
        const int32_t equals = text.find(u'=');
        if (equals < 0)
            continue;
        zul::string_t<char16_t> name, value;
        ustring_split_at(text, equals, name, value, 1);
        variables[utf8_of(name)] = utf8_of(value);
    }
    return true;
}

bool windows_process_t::find_command(const zul::string_t<char16_t>* application, zul::string_t<char16_t>& line,
                                     const dospath_t* directory, dospath_t& program) const
{
    zul::string_t<char16_t> token;
    if (application) {
        program = find_program(*application, directory);
        if (program.empty())
            return false;
        // The command line begins with the program's own name, which the
        // new command line puts in front again.
        ustring_trim_blanks(line);
        if (!take_token(line, token))
            line.clear();
        ustring_trim_blanks(line);
        return true;
    }
    zul::string_t<char16_t> candidate;
    for (;;) {
        ustring_trim_blanks(line);
        if (!take_token(line, token))
            return false;
        if (!candidate.empty())
            candidate.push_back(u' ');
        candidate += token;
        ustring_trim_blanks(candidate);
        ustring_trim_blanks(line);
        program = find_program(candidate, directory);
        if (!program.empty())
            return true;
        if (line.empty())
            return false;
    }
}

template <bool W>
uint32_t windows_process_t::CreateProcessAW(uint32_t lpApplicationName, uint32_t lpCommandLine, uint32_t, uint32_t,
                                            uint32_t, uint32_t, uint32_t lpEnvironment, uint32_t lpCurrentDirectory,
                                            uint32_t lpStartupInfo, uint32_t lpProcessInformation)
{
    // Windows takes no longer command line, nor a longer name: each is
    // read no further.
    zul::string_t<char16_t> application, arguments;
    if (!get_ustring_within<W>(lpApplicationName, longest_path, application) ||
        !get_ustring_within<W>(lpCommandLine, longest_command_line, arguments))
        return set_last_error(error_filename_exced_range, 0);
    dospath_t directory = current_directory;
    if (lpCurrentDirectory && !guest_full_path<W>(lpCurrentDirectory, directory))
        return 0;
    const dospath_t* const given_directory = lpCurrentDirectory ? &directory : nullptr;

    dospath_t program;
    if (!find_command(lpApplicationName ? &application : nullptr, arguments, given_directory, program))
        return set_last_error(error_file_not_found, 0);

    uint8_t startup[startup_info_size];
    read_guest(lpStartupInfo, startup, startup_info_size);
    uint32_t startup_flags = 0;
    std::memcpy(&startup_flags, startup + startup_flags_offset, 4);
    if (startup_flags > startf_useshowwindow)
        machine->fatal_error("Unknown flags in STARTUPINFO");

    environment_map_t variables;
    if (!child_environment<W>(lpEnvironment, variables))
        return set_last_error(error_invalid_parameter, 0);
    if (owner->processes.size() > most_processes)
        return set_last_error(error_not_enough_memory, 0);
    return report_created_process(owner->create_process(program, arguments, directory, variables, 0),
                                  lpProcessInformation);
}

uint32_t windows_process_t::report_created_process(uint32_t process_handle, uint32_t lpProcessInformation)
{
    handle_base_t* const object = handles->lookup(process_handle);
    if (!object || object->type != process_t::handle_type)
        return 0;
    const process_t& child = static_cast<const process_t&>(*object);
    if (!child.process)
        return 0;
    if (lpProcessInformation) {
        const live_handle_t<thread_t>& main = child.process->main_thread;
        const uint32_t information[4] = {process_handle, handles->duplicate(main.handle()), child.id,
                                         main ? main->thread_id : 0};
        write_guest(lpProcessInformation, information, sizeof information);
    }
    return 1;
}

// Nothing about how the program was started: the size, zeros and no
// standard handles.
template <bool W>
uint32_t windows_process_t::GetStartupInfoAW(uint32_t lpStartupInfo)
{
    uint8_t startup[startup_info_size] = {};
    startup[0] = startup_info_size;
    std::memset(startup + 56, 0xFF, 12);
    write_guest(lpStartupInfo, startup, startup_info_size);
    return 0;
}

template <bool W>
uint32_t windows_process_t::GetCommandLineAW()
{
    return W ? command_line_w : command_line_a;
}

#define VELMOX_PROCESS_FORMS(W)                                                                                   \
    template uint32_t windows_process_t::CreateProcessAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,     \
                                                            uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);    \
    template bool windows_process_t::child_environment<W>(uint32_t, environment_map_t&);                         \
    template uint32_t windows_process_t::GetStartupInfoAW<W>(uint32_t);                                           \
    template uint32_t windows_process_t::GetCommandLineAW<W>();
VELMOX_PROCESS_FORMS(false)
VELMOX_PROCESS_FORMS(true)
#undef VELMOX_PROCESS_FORMS

} // namespace windows
