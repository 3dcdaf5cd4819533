// Services about the kernel and the machine that touch no file.

#include "dos/dos.h"

#include "cpu/i386.h"
#include "dos/guest_registers.h"
#include "board/system.h"

#include <ctime>

using namespace dos_registers;

namespace {

tm local_now()
{
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace

// The pointer is kept as segment, then offset. The searches write their results through it, and
// load_image resets it to PSP:80h for each program it loads.
bool dos_t::int21_1a_set_dta(i386::i386_t& cpu)
{
    dta[0] = segment(cpu, i386::DS);
    dta[1] = word(cpu, i386::EDX);
    return true;
}

bool dos_t::int21_2f_get_dta(i386::i386_t& cpu)
{
    cpu.seg[i386::ES].load_real(dta[0]);
    set_word(cpu, i386::EBX, dta[1]);
    return true;
}

bool dos_t::int21_25_set_interrupt_vector(i386::i386_t& cpu)
{
    // The real-mode vector table starts at address 0 with four bytes per interrupt, offset first:
    // vector 21h is at 84h. It is changed in guest memory itself, so programs that read or write
    // the table directly see the same vectors.
    const uint32_t vector = low(cpu, i386::EAX) * 4u;
    poke16(vector, word(cpu, i386::EDX));
    poke16(vector + 2, segment(cpu, i386::DS));
    return true;
}

bool dos_t::int21_35_get_interrupt_vector(i386::i386_t& cpu)
{
    const uint32_t vector = low(cpu, i386::EAX) * 4u;
    set_word(cpu, i386::EBX, peek16(vector));
    cpu.seg[i386::ES].load_real(peek16(vector + 2));
    return true;
}

bool dos_t::int21_2a_get_date(i386::i386_t& cpu)
{
    const tm now = local_now();
    // The weekday counts from Sunday as 0, the same as in DOS, so it needs no change; tm_mon
    // starts at 0 and the DOS month at 1.
    set_low(cpu, i386::EAX, uint8_t(now.tm_wday));
    set_word(cpu, i386::ECX, uint16_t(now.tm_year + 1900));
    set_high(cpu, i386::EDX, uint8_t(now.tm_mon + 1));
    set_low(cpu, i386::EDX, uint8_t(now.tm_mday));
    return true;
}

bool dos_t::int21_2c_get_time(i386::i386_t& cpu)
{
    const tm now = local_now();
    set_high(cpu, i386::ECX, uint8_t(now.tm_hour));
    set_low(cpu, i386::ECX, uint8_t(now.tm_min));
    set_high(cpu, i386::EDX, uint8_t(now.tm_sec));
    // DL is for hundredths of a second, which the host's calendar time does not have, so programs
    // see the clock move in whole seconds.
    set_low(cpu, i386::EDX, 0);
    return true;
}

bool dos_t::int21_30_get_version(i386::i386_t& cpu)
{
    set_low(cpu, i386::EAX, version[0]);
    set_high(cpu, i386::EAX, version[1]);
    return true;
}

bool dos_t::int21_33_00_get_break(i386::i386_t& cpu)
{
    set_low(cpu, i386::EDX, break_check);
    return true;
}

bool dos_t::int21_33_01_set_break(i386::i386_t& cpu)
{
    // Any nonzero DL switches the check on; the value read back is then 1.
    break_check = low(cpu, i386::EDX) != 0;
    return true;
}

bool dos_t::int21_33_05_get_boot_drive(i386::i386_t& cpu)
{
    // Drives count from 1 for A here, so 3 is C.
    set_low(cpu, i386::EDX, 3);
    return true;
}

bool dos_t::int21_33_06_get_true_version(i386::i386_t& cpu)
{
    set_low(cpu, i386::EBX, version[0]);
    set_high(cpu, i386::EBX, version[1]);
    set_word(cpu, i386::EDX, 0);
    return true;
}

bool dos_t::int21_34_get_indos_address(i386::i386_t& cpu)
{
    // The caller gets the address of the byte, not its value, and can afterwards read it from
    // guest memory without another call.
    cpu.seg[i386::ES].load_real(stub_block[0]);
    set_word(cpu, i386::EBX, uint16_t(stub_block[1] + indos_byte));
    return true;
}

bool dos_t::int21_37_00_get_switch_char(i386::i386_t& cpu)
{
    set_low(cpu, i386::EDX, '/');
    return true;
}

bool dos_t::int21_38_00_get_country_info(i386::i386_t& cpu)
{
    static constexpr uint8_t record[34] = {0, 0, '$', 0, 0, 0, 0, ',', 0, '.', 0, '/', 0, ':', 0, 0, 2,
                                           0, 0, 0, 0, 0, ',', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    set_word(cpu, i386::EBX, 1);
    const uint32_t base = segment(cpu, i386::DS) * 16u;
    // The record goes to DS:DX, with the offset wrapping inside the segment. All 34 bytes are
    // written, so the caller's buffer has to be at least that long.
    for (unsigned k = 0; k < sizeof record; ++k)
        poke8(base + uint16_t(word(cpu, i386::EDX) + k), record[k]);
    return true;
}

bool dos_t::int21_5162_get_psp(i386::i386_t& cpu)
{
    set_word(cpu, i386::EBX, current_psp);
    return true;
}

bool dos_t::int21_63_get_lead_byte_table(i386::i386_t& cpu)
{
    // AL = FFh and the false result tell the caller that there is no table; DS:SI is left as it
    // was.
    set_low(cpu, i386::EAX, 0xFF);
    return false;
}
