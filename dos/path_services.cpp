// Services that name a file by its path, and the date and time of a handle.
// Attributes, dates and times are never stored: the setters only check.

#include "dos/dos.h"

#include "cpu/i386.h"
#include "dos/guest_registers.h"
#include "dos/packed_time.h"
#include "fs/filesystem_collection.h"
#include "host_port/os_interface.h"
#include "board/system.h"

#include <cstdio>

using namespace dos_registers;

// The work runs as a job that holds its own copy of the path and answers through saved_registers
// rather than cpu. AX becomes 2 for a missing file, 5 when the removal fails and 1 on success.
bool dos_t::int21_41_file_delete(i386::i386_t& cpu)
{
    dospath_t path;
    if (!read_full_path_arg(cpu, i386::DS, i386::EDX, path))
        return false;
    return start_job(cpu, [this, path] {
        const uint16_t result = !drives().exists(path) ? 2 : drives().remove(path) ? 1 : 5;
        set_word(saved_registers, i386::EAX, result);
        return result == 1;
    });
}

// The result has two meanings: the attributes when this returns true, a DOS error code when it
// returns false, 3 for a missing directory and 2 for a missing entry. Callers must choose the
// register by the return value.
bool dos_t::attribute_lookup(const dospath_t& path, uint16_t& result)
{
    const dospath_t directory = path.directory();
    if (!drives().is_directory(directory)) {
        result = 3;
        return false;
    }
    const dospath_t name = path.filename();
    if (dospath_t::strnicmp(name.c_str(), ".", 10000) == 0 ||
        (dospath_t::strnicmp(name.c_str(), "..", 10000) == 0 && directory.length() > 3)) {
        result = 0x30;
        return true;
    }
    std::vector<filesystem_base_t::dirent_t> entries;
    drives().list(path, entries, true);
    if (entries.empty()) {
        result = 2;
        return false;
    }
    result = entries[0].attributes;
    return true;
}

bool dos_t::int21_43_00_file_get_attributes(i386::i386_t& cpu)
{
    dospath_t path;
    if (!read_full_path_arg(cpu, i386::DS, i386::EDX, path))
        return false;
    return start_job(cpu, [this, path] {
        uint16_t result = 0;
        const bool found = attribute_lookup(path, result);
        // Attributes go back in CX, an error code in AX; the other register keeps its value.
        set_word(saved_registers, found ? i386::ECX : i386::EAX, result);
        return found;
    });
}

bool dos_t::int21_43_01_file_set_attributes(i386::i386_t& cpu)
{
    dospath_t path;
    if (!read_full_path_arg(cpu, i386::DS, i386::EDX, path))
        return false;
    uint16_t result = 0;
    // The lookup runs directly in the call, not in a job, so an error code goes straight into cpu.
    // On success no register changes.
    const bool found = attribute_lookup(path, result);
    if (!found)
        set_word(cpu, i386::EAX, result);
    return found;
}

bool dos_t::int21_56_file_rename(i386::i386_t& cpu)
{
    dospath_t from, to;
    if (!read_full_path_arg(cpu, i386::DS, i386::EDX, from) || !read_full_path_arg(cpu, i386::ES, i386::EDI, to))
        return false;
    return start_job(cpu, [this, from, to] {
        uint16_t result;
        // The checks run in order of precedence: a missing directory on either side gives 3 even
        // when the source file is missing too, which alone gives 2. Any other failure of the
        // rename gives 5.
        if (!drives().is_directory(from.directory()) || !drives().is_directory(to.directory()))
            result = 3;
        else if (!drives().exists(from))
            result = 2;
        else
            result = drives().rename(to, from) ? 1 : 5;
        set_word(saved_registers, i386::EAX, result);
        return result == 1;
    });
}

bool dos_t::int21_57_00_get_file_date_time(i386::i386_t& cpu)
{
    const uint16_t handle = word(cpu, i386::EBX);
    if (handle >= files.size())
        return fail(cpu, 6);
    // Handles below 6 have no file whose date could be looked up; the call succeeds and leaves CX
    // and DX as they were.
    if (handle < 6)
        return true;
    const dospath_t path = files[handle].path;
    return start_job(cpu, [this, path] {
        std::vector<filesystem_base_t::dirent_t> entries;
        // The time comes from a fresh directory listing of the handle's path, not from the open
        // file, so a file that has gone from the directory gives error 6.
        drives().list(path, entries, true);
        if (entries.empty()) {
            set_word(saved_registers, i386::EAX, 6);
            return false;
        }
        const uint32_t packed = dos_packed_time(entries[0].time);
        // The low half is the time word, for CX, and the high half the date word, for DX.
        set_word(saved_registers, i386::ECX, uint16_t(packed));
        set_word(saved_registers, i386::EDX, uint16_t(packed >> 16));
        return true;
    });
}

// The new name goes back into the caller's own text, which the caller sized
// for it: a "\" where needed, the eight digits and the zero byte.
bool dos_t::int21_5a_file_create_temporary(i386::i386_t& cpu)
{
    // The text is kept as the guest wrote it besides being resolved into a directory, because the
    // new name is written behind the original text and needs its length, not that of the resolved
    // path.
    zul::string_t<char> given;
    const uint16_t text_segment = segment(cpu, i386::DS), text_offset = word(cpu, i386::EDX);
    if (!read_guest_string(text_segment, text_offset, 0, given))
        return fail(cpu, 3);
    dospath_t directory;
    if (!read_path(far_pointer(cpu, i386::DS, i386::EDX), directory))
        return fail(cpu, 3);
    resolve_path(directory);
    const uint32_t start = uint32_t(system.host->now());
    // Shared between the two functions below: the job body stores the chosen digits, and the
    // completion reads them after it.
    auto digits = std::make_shared<zul::string_t<char>>();
    return start_job(
        cpu,
        [this, directory, start, digits] {
            if (!drives().is_directory(directory)) {
                set_word(saved_registers, i386::EAX, 3);
                return false;
            }
            dospath_t name;
            // The search starts at the host time and counts up until a name is unused; 65A1B2C3h
            // gives the name 65A1B2C3. Eight hexadecimal digits hold any 32-bit counter, and the
            // ninth byte is the terminator.
            for (uint32_t counter = start;; ++counter) {
                char number[9];
                std::snprintf(number, sizeof number, "%08X", counter);
                name = directory;
                name.append(number);
                if (!drives().exists(name)) {
                    *digits = number;
                    break;
                }
            }
            drives().open(name, 2);
            std::unique_ptr<zul::file_interface_t> file = drives().open(name, 1);
            uint16_t result = !file ? 5 : allocate_handle(name, std::move(file), 3);
            // A handle of 0 means that none could be allocated, which is error 4. The error codes
            // 3, 4 and 5 all lie below the first file handle, 6, so the one number also tells
            // success from failure.
            if (result == 0)
                result = 4;
            set_word(saved_registers, i386::EAX, result);
            return result >= 6;
        },
        [this, given, text_segment, text_offset, digits](bool created) {
            if (!created)
                return;
            zul::string_t<char> tail;
            // For C:\TMP at offset 100h a backslash is added, and the ten bytes from 106h on
            // receive it, the digits and the zero. After a separator or a drive colon the digits
            // follow directly.
            if (!given.empty() && given.back() != '\\' && given.back() != ':' && given.back() != '/')
                tail += '\\';
            tail += *digits;
            tail += '\0';
            const uint32_t base = text_segment * 16u;
            // The offset is cut to 16 bits before the base is added, so text near the end of its
            // segment wraps within it.
            for (size_t k = 0; k < tail.size(); ++k)
                poke8(base + uint16_t(text_offset + given.size() + k), uint8_t(tail[k]));
        });
}
