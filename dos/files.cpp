// The one file table of the kernel and its handle services. Opening,
// creating, closing, reading and writing files run as host jobs; the jobs
// own the table until their result is taken.

#include "dos/dos.h"

#include <algorithm>
#include <optional>

#include "cpu/i386.h"
#include "dos/guest_registers.h"
#include "fs/filesystem_collection.h"
#include "lib/exception.h"
#include "board/system.h"

using namespace dos_registers;

namespace {

// Serves file calls from a table whose entries pair a host file with an access mask (1 read, 2
// write) and device bits. Handles below 6 are never given out or released, which lets create and
// open use one result for either a new handle or an error code of at most 5. Work done in a job
// must leave AX in saved_registers, not in the live registers, because poll_pending puts that copy
// back when the job is done.
constexpr uint16_t console_input = 0x01, console_output_bit = 0x02, not_written = 0x40, device = 0x80;

// A DOS file position is 32 bits: no file grows past the last one.
constexpr uint64_t largest_file = 0xFFFFFFFF;

// Callers index the table straight after this test, so it must hold 64 entries: 3Fh passes, 40h
// has bit 6 set and fails.
bool handle_in_range(uint16_t handle) { return (handle & 0xFFC0) == 0; }

// What a read or write decides before it moves bytes: no access fails, no
// bytes succeed (on a device too), a device fails. The call's result where
// it ends here, none where bytes are to move.
std::optional<bool> transfer_ends_early(i386::i386_t& cpu, const dos_t::file_entry_t& entry, uint16_t access,
                                        uint16_t count)
{
    // The file test comes first, so a device or free handle without a host file fails here even
    // for a count of zero.
    if (!entry.file || !(entry.access & access))
        return fail(cpu, 5);
    if (count == 0) {
        set_word(cpu, i386::EAX, 0);
        return true;
    }
    if (entry.device_info & device)
        return fail(cpu, 5);
    return std::nullopt;
}

} // namespace

// The search starts at 6, so 0 is free to mean that the table is full.
uint16_t dos_t::free_handle() const
{
    for (uint16_t handle = 6; handle < files.size(); ++handle)
        if (!files[handle].file)
            return handle;
    return 0;
}

// Takes ownership of the file. With the table full it returns 0, and the host file is closed as
// the argument goes out of scope.
uint16_t dos_t::allocate_handle(const dospath_t& path, std::unique_ptr<zul::file_interface_t> file, uint16_t access)
{
    const uint16_t handle = free_handle();
    if (!handle)
        return 0;
    file_entry_t& entry = files[handle];
    entry.path = path;
    entry.file = std::move(file);
    entry.access = access;
    // Set until the first write clears it; IOCTL function 00h shows it to the guest in DX.
    entry.device_info |= not_written;
    return handle;
}

bool dos_t::close_handle(uint16_t handle)
{
    if (!handle_in_range(handle))
        return false;
    // The low handles report success but stay as they are, so a program that closes its standard
    // handles can go on using them.
    if (handle < 6)
        return true;
    file_entry_t& entry = files[handle];
    if (!entry.file)
        return false;
    entry.path = dospath_t();
    entry.file.reset();
    entry.access = 0;
    return true;
}

bool dos_t::int21_3c_file_create(i386::i386_t& cpu)
{
    dospath_t path;
    if (!read_full_path_arg(cpu, i386::DS, i386::EDX, path))
        return false;
    // The handle comes first: with the table full nothing is made on the host.
    return start_job(cpu, [this, path] {
        // Starts as the error to report if the directory is missing (3) or no handle is free (4);
        // a successful create replaces it with the handle.
        uint16_t result = free_handle() ? 3 : 4;
        if (result == 3 && drives().is_directory(path.directory())) {
            // Mode 2 makes the file. The object it returns is dropped at once, before the file is
            // opened again in mode 1 for the table.
            drives().open(path, 2);
            std::unique_ptr<zul::file_interface_t> file = drives().open(path, 1);
            result = !file ? 5 : allocate_handle(path, std::move(file), 3);
        }
        set_word(saved_registers, i386::EAX, result);
        return result >= 6;
    });
}

bool dos_t::int21_3d_file_open(i386::i386_t& cpu)
{
    // Drops the sharing bits: 42h gives access 2, read and write. Values 3 to 7 have no meaning
    // here and are refused.
    const uint8_t access = low(cpu, i386::EAX) & 7;
    if (access >= 3)
        return fail(cpu, 0x0C);
    dospath_t path;
    if (!read_path_arg(cpu, i386::DS, i386::EDX, path))
        return false;
    // The expanded-memory driver's device name, which programs open to detect it. Handle 5 is
    // outside the range given out, so no table entry is taken and a later close succeeds.
    if (dospath_t::strnicmp(path.c_str(), "EMMXXXX0", 10000) == 0) {
        set_word(cpu, i386::EAX, 5);
        return true;
    }
    if (path.ends_with("\\"))
        return fail(cpu, 2);
    resolve_path(path);
    // As with a create, the handle comes first: a write open of a missing
    // file makes it, which a full table must not leave behind.
    return start_job(cpu, [this, path, access] {
        uint16_t result = free_handle() ? 0 : 4;
        std::vector<filesystem_base_t::dirent_t> entries;
        if (result == 0)
            drives().list(path, entries, true);
        if (result == 0 && entries.empty()) {
            // A read open tells a missing file (2) from a missing directory (3); a write open
            // makes the file and goes on to open it below.
            if (access == 0)
                result = drives().is_directory(path.directory()) ? 2 : 3;
            else
                drives().open(path, 2);
        }
        if (result == 0) {
            std::unique_ptr<zul::file_interface_t> file = drives().open(path, access == 0 ? 0 : 1);
            // Adding 1 turns the DOS access code into the mask: 0 to 1 (read), 1 to 2 (write), 2
            // to 3 (both).
            result = !file ? 5 : allocate_handle(path, std::move(file), uint16_t(access + 1));
        }
        set_word(saved_registers, i386::EAX, result);
        return result >= 6;
    });
}

bool dos_t::int21_3e_file_close(i386::i386_t& cpu)
{
    const uint16_t handle = word(cpu, i386::EBX);
    // The handle is captured by value, since the guest's registers may change while the job runs.
    return start_job(cpu, [this, handle] {
        const bool closed = close_handle(handle);
        set_word(saved_registers, i386::EAX, closed ? 1 : 6);
        return closed;
    });
}

bool dos_t::int21_3f_file_read(i386::i386_t& cpu)
{
    const uint16_t handle = word(cpu, i386::EBX), count = word(cpu, i386::ECX);
    if (!handle_in_range(handle))
        return fail(cpu, 6);
    file_entry_t& entry = files[handle];
    if (entry.device_info & console_input)
        system.fatal_error("Read from stdin");
    if (const std::optional<bool> done = transfer_ends_early(cpu, entry, 1, count))
        return *done;
    const uint32_t destination = segment(cpu, i386::DS) * 16u + word(cpu, i386::EDX);
    // Two steps: the worker fills transfer_buffer, and the completion copies it to the guest from
    // take_pending_result, so the worker never touches guest memory. At the end of the file the
    // buffer is empty, AX is 0 and nothing is copied.
    return start_job(
        cpu,
        [this, &entry, count] {
            transfer_buffer.resize(count);
            const uint32_t read = entry.file->read(transfer_buffer.data(), count);
            transfer_buffer.resize(read);
            set_word(saved_registers, i386::EAX, uint16_t(read));
            return true;
        },
        [this, destination](bool) {
            if (!transfer_buffer.empty())
                write_block(destination, transfer_buffer.data(), uint32_t(transfer_buffer.size()));
        });
}

bool dos_t::int21_40_file_write(i386::i386_t& cpu)
{
    const uint16_t handle = word(cpu, i386::EBX), count = word(cpu, i386::ECX);
    if (!handle_in_range(handle))
        return fail(cpu, 6);
    file_entry_t& entry = files[handle];
    const uint32_t base = segment(cpu, i386::DS) * 16u;
    const uint16_t offset = word(cpu, i386::EDX);
    // Console output is settled before the access checks, which would refuse a handle without a
    // host file. Each byte's offset wraps within the segment.
    if (entry.device_info & console_output_bit) {
        for (uint32_t k = 0; k < count; ++k)
            console_output(peek8(base + uint16_t(offset + k)));
        set_word(cpu, i386::EAX, count);
        return true;
    }
    if (const std::optional<bool> done = transfer_ends_early(cpu, entry, 2, count))
        return *done;
    entry.device_info &= uint16_t(~not_written);
    transfer_buffer.resize(count);
    // The bytes are copied before the job starts, as interrupt handlers may change the guest's
    // buffer while the host writes.
    read_block(transfer_buffer.data(), base + offset, count);
    return start_job(cpu, [this, &entry, count] {
        // Bytes past the largest file are not written, as on a full disk.
        const uint64_t position = entry.file->tell();
        // At position FFFFFFF0h 15 bytes are left, so a write of 32 stores 15, sets AX to 15 and
        // returns false.
        const uint64_t below_largest = position < largest_file ? largest_file - position : 0;
        const uint32_t room = uint32_t(std::min<uint64_t>(count, below_largest));
        const uint32_t written = room != 0 ? entry.file->write(transfer_buffer.data(), room) : 0;
        set_word(saved_registers, i386::EAX, uint16_t(written));
        return written == count;
    });
}

// A handle below 64 with no file (a free one, or a device) has no position:
// it answers 0 rather than a pointer it does not have.
bool dos_t::int21_42_file_seek(i386::i386_t& cpu)
{
    const uint16_t handle = word(cpu, i386::EBX);
    if (!handle_in_range(handle))
        return fail(cpu, 6);
    file_entry_t& entry = files[handle];
    if (!entry.file) {
        if (handle >= 6)
            return fail(cpu, 6);
        set_word(cpu, i386::EAX, 0);
        set_word(cpu, i386::EDX, 0);
        return true;
    }
    // CX:DX is a signed distance: FFFFh:FFF0h moves 16 bytes back.
    const int64_t offset = int32_t(uint32_t(word(cpu, i386::ECX)) << 16 | word(cpu, i386::EDX));
    const uint8_t origin = low(cpu, i386::EAX);
    // An origin other than 1 (current position) or 2 (end) counts from the start.
    const int64_t base = origin == 1 ? int64_t(entry.file->tell()) : origin == 2 ? int64_t(entry.file->size()) : 0;
    const int64_t target = base + offset;
    // A target before the start becomes 0: from position 10, a move of -16 ends at 0. DX:AX then
    // report what the host file returned.
    const uint64_t reached = entry.file->seek(target < 0 ? 0 : uint64_t(target));
    set_word(cpu, i386::EAX, uint16_t(reached));
    set_word(cpu, i386::EDX, uint16_t(reached >> 16));
    return true;
}

bool dos_t::int21_44_ioctl(i386::i386_t& cpu)
{
    const uint8_t function = low(cpu, i386::EAX);
    const uint16_t handle = word(cpu, i386::EBX);
    // BL = 0 means the current drive: 'C' is 43h, which gives 3. Drives are counted from A: = 1,
    // and the drive functions below accept none above 4.
    const uint8_t drive = low(cpu, i386::EBX) ? low(cpu, i386::EBX) : uint8_t(current_drive - 0x40);
    switch (function) {
    case 0x00:
        if (!handle_in_range(handle))
            return fail(cpu, 6);
        set_word(cpu, i386::EDX, files[handle].device_info);
        return true;
    case 0x07:
        if (!handle_in_range(handle))
            return fail(cpu, 6);
        // FFh means ready; handles in range get it whether or not a file is open on them.
        set_low(cpu, i386::EAX, 0xFF);
        return true;
    case 0x08:
        if (drive > 4)
            return fail(cpu, 0x0F);
        // Drive 3, C:, is reported as fixed (1), the others as removable (0).
        set_word(cpu, i386::EAX, drive == 3 ? 1 : 0);
        return true;
    case 0x09:
        if (drive > 4)
            return fail(cpu, 0x0F);
        set_word(cpu, i386::EDX, 0);
        return true;
    case 0x0E:
        if (drive > 4)
            return fail(cpu, 0x0F);
        set_low(cpu, i386::EAX, 0);
        return true;
    }
    system.fatal_error("Unimplemented INT 21h, AH=44h, AL=%02Xh", function);
}
