// EXEC and the end of a program.

#include "dos/dos.h"

#include "cpu/i386.h"
#include "dos/guest_registers.h"
#include "dos/shift_jis.h"
#include "fs/filesystem_collection.h"
#include "lib/exception.h"
#include "board/system.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace dos_registers;

// Starts programs and takes them down again. An exec reads the image file, up to load_limit bytes,
// then either places it as an overlay at the segment the caller names or gathers tail,
// environment, directory and FCB pointers from the parameter block for load_exe. An exit frees the
// program's memory, makes its parent current and resumes on the parent's stack; with no parent to
// resume, it requests a stop and leaves the guest parked on a job.
bool dos_t::int21_4b_exec(i386::i386_t& cpu)
{
    dospath_t path;
    if (!read_path_arg(cpu, i386::DS, i386::EDX, path))
        return false;
    const uint8_t function = low(cpu, i386::EAX);
    if (function != 0x00 && function != 0x03)
        return fail(cpu, 1);
    resolve_path(path);
    std::vector<uint8_t> bytes;
    {
        const std::unique_ptr<zul::file_interface_t> file = drives().open(path, 0);
        if (!file)
            return fail(cpu, 2);
        bytes.resize(size_t(std::min<uint64_t>(file->size(), load_limit)));
        // A short read shrinks the buffer, so the header checks see just the bytes that came from
        // the file.
        bytes.resize(file->read(bytes.data(), uint32_t(bytes.size())));
    }
    const zul::safe_buffer_t image(bytes.data(), bytes.size());
    if (image.get<uint16_t>(0) != 0x5A4D)
        return fail(cpu, 0x0B);

    const uint16_t block_segment = segment(cpu, i386::ES), block = word(cpu, i386::EBX);
    // Offsets wrap inside the block's segment: with BX = FFFEh, word 1 is read from offset 0000h.
    auto parameter = [&](unsigned index) { return peek16(block_segment * 16u + uint16_t(block + 2 * index)); };
    if (function == 0x03) {
        zul::safe_buffer_t header, module;
        bool short_file = false;
        split_image(image, header, module, short_file);
        if (short_file)
            return fail(cpu, 0x0D);
        place_image(header, module, parameter(0), parameter(1));
        return true;
    }

    const uint16_t tail_offset = parameter(1), tail_segment = parameter(2);
    const uint8_t length = peek8(tail_segment * 16u + tail_offset);
    zul::string_t<char> tail;
    // The count byte comes first, so k starts at 1. A zero byte ends the tail early: 3, 'A', 0,
    // 'B' gives "A".
    for (unsigned k = 1; k <= length; ++k) {
        const uint8_t byte = peek8(tail_segment * 16u + uint16_t(tail_offset + k));
        if (byte == 0)
            break;
        tail += char(byte);
    }
    // A zero word hands down the parent's environment, found at 2Ch in its PSP.
    const uint16_t environment = parameter(0) ? parameter(0) : peek16(current_psp * 16u + 0x2C);
    // The child reads its own path from the block in the guest's spelling.
    const dospath_t guest_path = fmtowns() ? dospath_t(utf8_to_shift_jis(path.text()).c_str()) : path;
    const uint16_t child_environment = copy_environment(environment, guest_path);
    const unsigned drive = unsigned(current_drive - 'A');
    // Drives above D: keep no current directory: the child starts at the root.
    const char root[] = {char(current_drive), ':', '\\', 0};
    const dospath_t directory = drive < 4 ? current_directories[drive] : dospath_t(root);
    // Segment in the low half, offset in the high, as far_pointer packs them: 1234h:005Ch becomes
    // 005C1234h.
    const uint32_t first_fcb = parameter(4) | uint32_t(parameter(3)) << 16;
    const uint32_t second_fcb = parameter(6) | uint32_t(parameter(5)) << 16;
    load_exe(path, bytes, directory, tail, child_environment, first_fcb, second_fcb);
    // The live SS:SP are the child's now, and SS:SP + 4 lies in its memory:
    // the parent's frame gets its carry when the child exits.
    carry_skipped = true;
    return true;
}

bool dos_t::int21_4c_exit(i386::i386_t& cpu)
{
    exit_code = low(cpu, i386::EAX);
    const uint16_t psp = current_psp;
    const uint16_t environment = peek16(psp * 16u + 0x2C), parent = peek16(psp * 16u + 0x3A);
    free_owned_memory(psp);
    free_memory(psp);
    free_memory(environment);
    current_psp = parent;
    if (parent != root_psp) {
        // INT 20h at 00h and INT 21h at 50h mark a PSP. Without both, the stack saved at 2Eh is
        // not used and the exit goes on as if the parent were the root.
        if (peek16(parent * 16u) == 0x20CD && peek16(parent * 16u + 0x50) == 0x21CD) {
            cpu.seg[i386::SS].load_real(peek16(parent * 16u + 0x30));
            set_word(cpu, i386::ESP, peek16(parent * 16u + 0x2E));
            cpu.select_handler_table();
            return true;
        }
        current_psp = root_psp;
    }
    system.request_stop(3);
    cpu.instruction_count += 1000000;
    cpu.keep_running = 0;
    // Cleared before the job starts, or a value left set would end the wait at once.
    // finish_pending_job sets it, and the loop notices after its current sleep.
    stop_waiting = 0;
    return start_job(cpu, [this] {
        while (!stop_waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return true;
    });
}
