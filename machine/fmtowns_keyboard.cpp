#include "machine/fmtowns_keyboard.h"

#include "cpu/i386.h"
#include "lib/register_parts.h"
#include "board/keyboard.h"
#include "board/pic.h"
#include "board/system.h"

#include <mutex>

namespace {

constexpr uint8_t keyboard_line = 1;
constexpr uint8_t escape = 0x1B;
constexpr uint16_t after_prefix = 0x8000, function_key = 0x8000;
// Key indexes of the shift keys; right Ctrl comes after E0h.
constexpr uint8_t left_shift = 0x2A, right_shift = 0x36, left_ctrl = 0x1D, right_ctrl = 0x9D;

// FM Towns key codes of key indexes 00h-5Fh. An entry of 100h or more is a
// function key: the key code in its low byte, the character that follows
// its ESC in the high byte.
constexpr std::array<uint16_t, 0x60> key_table = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, // 00h
    0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000F, 0x0010,
    0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017, 0x0018, // 10h
    0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x0052, 0x001E, 0x001F,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, // 20h
    0x0028, 0x000E, 0x0053, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D,
    0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0053, 0x0036, // 30h
    0x005C, 0x0035, 0x00FF, 0x535D, 0x545E, 0x555F, 0x5660, 0x5761,
    0x4562, 0x4A63, 0x5064, 0x5165, 0x5A66, 0x00FF, 0x00FF, 0x003A, // 40h
    0x003B, 0x003C, 0x0039, 0x003E, 0x003F, 0x0040, 0x0038, 0x0042,
    0x0043, 0x0044, 0x0046, 0x0047, 0x00FF, 0x00FF, 0x00FF, 0x5369, // 50h
    0x545B, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
};


} // namespace

void fmtowns_keyboard_t::keyboard_irq()
{
    keyboard_t& controller = *system.keyboard;
    const uint8_t b = [&controller] {
        std::lock_guard guard(controller.lock);
        return controller.take_data();
    }();
    system.pic->end_of_interrupt(keyboard_line);
    if ((b & 0xFE) == 0xE0) {
        key_prefix = b;
        return;
    }
    const bool prefixed = key_prefix != 0;
    key_prefix = 0;
    const uint8_t index = uint8_t((b & 0x7F) | (prefixed ? 0x80 : 0));
    const bool pressed = !(b & 0x80);
    key_down[index] = pressed;
    shift_state = (key_down[left_shift] || key_down[right_shift]) ? shift_held : 0;
    if (key_down[left_ctrl] || key_down[right_ctrl])
        shift_state |= ctrl_held;

    if ((key_mode & 0xC000) == 0x4000)
        key_buffer.push_back((prefixed ? after_prefix : 0u) | b);
    else if ((key_mode & 0xC300) == 0 && pressed)
        queue_character(index);
}

void fmtowns_keyboard_t::queue_character(uint8_t index)
{
    const uint8_t column = (shift_state & ctrl_held) ? 3 : (shift_state & shift_held) ? 1 : 0;
    const uint8_t character = uint8_t(scancode_to_bios_key(index, column));
    // The table ends at 5Fh: the keys above it, every E0h key among them,
    // have no FM Towns key code.
    const uint16_t t = index < key_table.size() ? key_table[index] : 0;
    const uint32_t base = uint32_t(t & 0x7F) << 24 | uint32_t(shift_state) << 16;
    if (t >= 0x100) {
        key_buffer.push_back(base | function_key | escape);
        key_buffer.push_back(base | function_key | (t >> 8));
    } else if (character != 0) {
        key_buffer.push_back(base | character);
    }
}

void fmtowns_keyboard_t::int90()
{
    i386::i386_t& cpu = *system.cpu;
    uint32_t& eax = cpu.regs[i386::EAX];
    switch (zul::high_byte(eax)) {
    case 0x02:
        key_mode = uint16_t(cpu.regs[i386::EDX]);
        break;
    case 0x09:
        if (key_buffer.empty()) {
            zul::set_low_word(cpu.regs[i386::EDX], 0xFFFF);
            zul::set_low_word(cpu.regs[i386::EBX], 0xFF00);
        } else {
            const uint32_t entry = key_buffer.front();
            key_buffer.pop_front();
            zul::set_low_word(cpu.regs[i386::EDX], uint16_t(entry));
            zul::set_low_word(cpu.regs[i386::EBX], uint16_t(entry >> 16));
        }
        break;
    default:
        system.fatal_error("Unimplemented INT 90h, AH=%Xh", zul::high_byte(eax));
    }
    zul::set_high_byte(eax, 0);
}
