// The INT 21h entry: the pending job's poll, the caller's stack in the PSP,
// the service by AH (and AL), and the carry flag in the interrupt frame.

#include "dos/dos.h"

#include "cpu/i386.h"
#include "dos/guest_registers.h"
#include "board/system.h"

#include <chrono>

using namespace dos_registers;

// The carry goes into the FLAGS word saved on the guest's stack, not into the live flags, because
// the interrupt return reloads them from there. The other bits keep their values. The offset is
// cut to 16 bits and wraps inside SS: with SP=FFFEh and an offset of 4, the word is at 0002h.
void dos_t::write_carry(bool success, uint16_t frame_offset)
{
    i386::i386_t& cpu = this->cpu();
    const uint32_t flags = cpu.seg[i386::SS].selector * 16u + uint16_t(cpu.regs[i386::ESP] + frame_offset);
    poke16(flags, uint16_t((peek16(flags) & ~1u) | (success ? 0 : 1)));
}

// A parked guest comes back through this entry with the same SS:SP, so that pair tells a repeated
// request from a new one. Kept results are looked up first, then the running job; a call that
// matches neither is dispatched as new.
void dos_t::int21()
{
    i386::i386_t& cpu = this->cpu();
    const uint16_t ss = cpu.seg[i386::SS].selector, sp = word(cpu, i386::ESP);
    for (auto kept = finished_requests.begin(); kept != finished_requests.end(); ++kept) {
        if (kept->ss == ss && kept->sp == sp) {
            const finished_request_t request = *kept;
            finished_requests.erase(kept);
            cpu.registers() = request.registers;
            cpu.select_handler_table();
            // This is a plain INT frame of IP, CS and FLAGS, hence the literal 4:
            // carry_frame_offset may have been set by a later call in the meantime.
            write_carry(request.success, 4);
            return;
        }
    }
    if (pending_job.valid()) {
        if (ss == pending_ss && sp == pending_sp) {
            poll_pending();
            return;
        }
        // A call from an interrupt handler while the request it interrupted
        // waits: it waits too, then the request's outcome is kept for the
        // hook at the request's own stack and this call is served.
        if (pending_job.wait_until(std::chrono::steady_clock::now()) != std::future_status::ready) {
            park(cpu);
            return;
        }
        const uint16_t request_ss = pending_ss, request_sp = pending_sp;
        // The job owns saved_registers until its result is taken, so this has to come before they
        // are copied into the kept entry.
        const bool success = take_pending_result();
        finished_requests.push_back({request_ss, request_sp, saved_registers, success});
    }

    // The far pointer at PSP:2Eh gets its offset first, then its segment. Repeated hooks of a
    // waiting job return before this point; a repeated key wait writes the same pair again.
    const uint32_t psp = current_psp * 16u;
    poke16(psp + 0x2E, sp);
    poke16(psp + 0x30, ss);
    // Both are reset for every dispatched call because a service may change them. Ctrl-C under
    // AH=08h leaves 8 here, and without the reset the next call would put its carry in the wrong
    // word.
    carry_frame_offset = 4;
    carry_skipped = false;
    const bool success = dispatch(cpu, high(cpu, i386::EAX), low(cpu, i386::EAX));
    if (!carry_skipped)
        write_carry(success, carry_frame_offset);
}

void dos_t::unimplemented(uint8_t ah) { system.fatal_error("Unimplemented INT 21h, AH=%02Xh", ah); }

// The result is the carry to report: true clears it and false sets it. Rows wrapped in clear drop
// the service's own result, the other service rows mostly pass it on.
bool dos_t::dispatch(i386::i386_t& cpu, uint8_t ah, uint8_t al)
{
    // The rows whose carry is cleared whatever the service did.
    auto clear = [](bool) { return true; };
    switch (ah) {
    case 0x02: return clear(int21_02_display_output(cpu));
    case 0x06: return clear(int21_06_direct_console_io(cpu));
    case 0x07: return int21_0708_read_input_no_echo(cpu, false);
    case 0x08: return int21_0708_read_input_no_echo(cpu, true);
    case 0x09: return clear(int21_09_display_string(cpu));
    case 0x0B: return clear(int21_0b_check_input_status(cpu));
    // Disk reset and set handle count succeed without touching a register; the file table has a
    // fixed 64 entries.
    case 0x0D:
    case 0x67: return true;
    case 0x0E: return clear(int21_0e_select_drive(cpu));
    case 0x19: return clear(int21_19_get_current_drive(cpu));
    case 0x1A: return clear(int21_1a_set_dta(cpu));
    // drive_index takes 0 as the current drive, so AH=1Bh is AH=1Ch with DL=0. AH=1Fh and 32h pair
    // up the same way.
    case 0x1B: return clear(int21_1b1c_get_allocation_info(cpu, 0));
    case 0x1C: return clear(int21_1b1c_get_allocation_info(cpu, low(cpu, i386::EDX)));
    case 0x1F: return int21_1f32_get_drive_parameter_block(cpu, 0);
    case 0x32: return int21_1f32_get_drive_parameter_block(cpu, low(cpu, i386::EDX));
    case 0x25: return clear(int21_25_set_interrupt_vector(cpu));
    case 0x29: return int21_29_parse_filename(cpu);
    case 0x2A: return clear(int21_2a_get_date(cpu));
    case 0x2C: return clear(int21_2c_get_time(cpu));
    case 0x2F: return clear(int21_2f_get_dta(cpu));
    case 0x30: return clear(int21_30_get_version(cpu));
    case 0x33:
        switch (al) {
        case 0x00: return clear(int21_33_00_get_break(cpu));
        case 0x01: return clear(int21_33_01_set_break(cpu));
        case 0x05: return clear(int21_33_05_get_boot_drive(cpu));
        case 0x06: return clear(int21_33_06_get_true_version(cpu));
        }
        // fatal_error does not return, which unimplemented's [[noreturn]] depends on too, so an
        // unknown AL cannot fall into the next case.
        system.fatal_error("Unimplemented INT 21h, AH=33h, AL=%Xh", al);
    case 0x34: return clear(int21_34_get_indos_address(cpu));
    case 0x35: return clear(int21_35_get_interrupt_vector(cpu));
    case 0x36: return int21_36_get_free_space(cpu);
    case 0x37:
        if (al != 0)
            system.fatal_error("Unimplemented INT 21h, AH=37h, AL=%Xh", al);
        return clear(int21_37_00_get_switch_char(cpu));
    case 0x38:
        if (al != 0)
            system.fatal_error("Unimplemented INT 21h, AH=38h, AL=%Xh", al);
        return clear(int21_38_00_get_country_info(cpu));
    case 0x39: return int21_39_make_directory(cpu);
    case 0x3A: return int21_3a_remove_directory(cpu);
    case 0x3B: return int21_3b_change_directory(cpu);
    case 0x3C: return int21_3c_file_create(cpu);
    case 0x3D: return int21_3d_file_open(cpu);
    case 0x3E: return int21_3e_file_close(cpu);
    case 0x3F: return int21_3f_file_read(cpu);
    case 0x40: return int21_40_file_write(cpu);
    case 0x41: return int21_41_file_delete(cpu);
    case 0x42: return int21_42_file_seek(cpu);
    case 0x43:
        if (al == 0)
            return int21_43_00_file_get_attributes(cpu);
        if (al == 1)
            return int21_43_01_file_set_attributes(cpu);
        system.fatal_error("Unimplemented INT 21h, AH=43h, AL=%02Xh", al);
    case 0x44: return int21_44_ioctl(cpu);
    case 0x47: return int21_47_get_current_directory(cpu);
    case 0x48: return int21_48_allocate_memory(cpu);
    case 0x49: return int21_49_free_memory(cpu);
    case 0x4A: return int21_4a_resize_memory(cpu);
    case 0x4B: return int21_4b_exec(cpu);
    case 0x4C: return int21_4c_exit(cpu);
    case 0x4D:
        // exit_code is a single byte, so writing all of AX also clears AH: code 3 reads as 0003h.
        set_word(cpu, i386::EAX, exit_code);
        return true;
    case 0x4E: return int21_4e_find_first_file(cpu);
    case 0x4F: return int21_4f_find_next_file(cpu);
    case 0x50:
    case 0x51:
    case 0x62: return clear(int21_5162_get_psp(cpu));
    case 0x52: return clear(int21_52_get_list_of_lists(cpu));
    case 0x55: return clear(int21_55_create_child_psp(cpu));
    case 0x56: return int21_56_file_rename(cpu);
    case 0x57:
        if (al == 0)
            return int21_57_00_get_file_date_time(cpu);
        if (al == 1) {
            // The mask gives zero for 0 to 63, the indexes of the file table: BX=003Fh passes,
            // 0040h gets error 6.
            if (word(cpu, i386::EBX) & 0xFFC0)
                return fail(cpu, 6);
            return true;
        }
        system.fatal_error("Unimplemented INT 21h, AH=57h, AL=%Xh", al);
    case 0x5A: return int21_5a_file_create_temporary(cpu);
    // It cannot fail, except for a name without its zero byte.
    case 0x60: return int21_60_canonical_name(cpu);
    case 0x63:
        int21_63_get_lead_byte_table(cpu);
        return false;
    }
    unimplemented(ah);
}
