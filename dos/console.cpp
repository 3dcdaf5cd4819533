// Character input and output. Output goes straight to the current video
// device's teletype, not through the guest's INT 10h vector; input comes
// from the BIOS keyboard buffer. A read with nothing to read parks the guest
// on its hook, with interrupts enabled, and tries again on every pass.

#include "dos/dos.h"

#include "cpu/i386.h"
#include "dos/guest_registers.h"
#include "board/bios.h"
#include "board/system.h"
#include "video/video_device.h"
#include "video/video_system.h"

using namespace dos_registers;

namespace {

bool extended(uint16_t key) { return (key & 0xFF) == 0x00 || (key & 0xFF) == 0xE0; }

} // namespace

void dos_t::console_output(uint8_t character)
{
    i386::i386_t& cpu = this->cpu();
    if (!system.video || !system.video->current)
        return;
    const uint16_t ax = word(cpu, i386::EAX);
    set_word(cpu, i386::EAX, uint16_t(0x0E00 | character));
    system.video->current->int10(cpu);
    set_word(cpu, i386::EAX, ax);
}

bool dos_t::console_input_available() { return pending_key != 0 || system.bios->key_available(); }

uint8_t dos_t::console_read()
{
    if (pending_key) {
        const uint8_t key = pending_key;
        pending_key = 0;
        return key;
    }
    const uint16_t key = system.bios->key_read(true);
    if (extended(key)) {
        pending_key = uint8_t(key >> 8);
        return 0;
    }
    return uint8_t(key);
}

bool dos_t::int21_02_display_output(i386::i386_t& cpu)
{
    console_output(low(cpu, i386::EDX));
    return true;
}

bool dos_t::int21_06_direct_console_io(i386::i386_t& cpu)
{
    if (low(cpu, i386::EDX) != 0xFF) {
        console_output(low(cpu, i386::EDX));
        return true;
    }
    const bool available = console_input_available();
    if (available)
        set_low(cpu, i386::EAX, console_read());
    const uint32_t flags = segment(cpu, i386::SS) * 16u + uint16_t(word(cpu, i386::ESP) + 4);
    poke16(flags, uint16_t((peek16(flags) & ~0x40u) | (available ? 0 : 0x40)));
    return true;
}

bool dos_t::int21_0708_read_input_no_echo(i386::i386_t& cpu, bool check_break)
{
    uint8_t character;
    if (pending_key) {
        character = pending_key;
        pending_key = 0;
    } else if (system.bios->key_available()) {
        const uint16_t key = system.bios->key_read(true);
        if (extended(key)) {
            pending_key = uint8_t(key >> 8);
            set_low(cpu, i386::EAX, 0);
            waiting_for_key = false;
            return true;
        }
        character = uint8_t(key);
    } else {
        waiting_for_key = true;
        park(cpu);
        return false;
    }
    set_low(cpu, i386::EAX, character);
    // A key that arrived while the guest waited is delivered as it is.
    if (waiting_for_key) {
        waiting_for_key = false;
        return true;
    }
    if (check_break && character == 0x03) {
        cpu.far_call_o16a16(peek16(0x8E), peek16(0x8C));
        // The far call's return address now lies on the INT 21h frame.
        carry_frame_offset = 8;
    }
    return true;
}

bool dos_t::int21_09_display_string(i386::i386_t& cpu)
{
    zul::string_t<char> text;
    // A string without its "$" within its 64 KiB is shown up to there.
    read_guest_string(segment(cpu, i386::DS), word(cpu, i386::EDX), '$', text);
    for (char c : text)
        console_output(uint8_t(c));
    return true;
}

bool dos_t::int21_0b_check_input_status(i386::i386_t& cpu)
{
    set_low(cpu, i386::EAX, console_input_available() ? 0xFF : 0x00);
    return true;
}
