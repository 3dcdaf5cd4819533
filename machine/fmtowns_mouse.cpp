/*
 * Answers the mouse calls of an FM Towns program from a position kept in pixels of the mouse
 * screen. sample() overwrites position and buttons from the host; mouse_bios() reports them either
 * as a place held to the program's range or as motion since the last report, and read_joymouse()
 * shows the buttons on the pad port. While a corner sweep runs, motion reports replace the sampled
 * position with screen corners.
 */
#include "machine/fmtowns_mouse.h"

#include "cpu/i386.h"
#include "host_port/os_interface.h"
#include "lib/register_parts.h"
#include "machine/fmtowns_screen_modes.h"
#include "board/system.h"

#include <algorithm>
#include <cmath>

namespace {


// Below the minimum gives the minimum, else above the maximum the maximum:
// a range the program set upside down reports its minimum.
uint16_t limit(uint16_t value, uint16_t low, uint16_t high) { return value < low ? low : std::min(value, high); }

// Rounds to the nearest pixel: 0.5 of 320 gives 160, and 1.0 gives 320 itself, one past the last
// column.
uint16_t scaled(uint16_t extent, float fraction) { return uint16_t(std::floor(float(extent) * fraction + 0.5f)); }

} // namespace

void fmtowns_mouse_t::mouse_bios()
{
    i386::i386_t& cpu = *system.cpu;
    uint32_t* regs = cpu.regs;
    const uint16_t dx = uint16_t(regs[i386::EDX]), bx = uint16_t(regs[i386::EBX]);
    switch (zul::high_byte(regs[i386::EAX])) {
    case 0x00:
    case 0x01:
        break;
    case 0x03:
        zul::set_low_word(regs[i386::EDX], limit(mouse_x, mouse_min_x, mouse_max_x));
        zul::set_low_word(regs[i386::EBX], limit(mouse_y, mouse_min_y, mouse_max_y));
        zul::set_high_byte(regs[i386::ECX], mouse_buttons);
        break;
    case 0x04:
        mouse_last_x = mouse_x;
        mouse_last_y = mouse_y;
        break;
    case 0x07:
        mouse_min_x = dx;
        mouse_max_x = bx;
        break;
    case 0x08:
        mouse_min_y = dx;
        mouse_max_y = bx;
        break;
    case 0x0A:
        if (mouse_sweep != 0) {
            // On a 320 x 240 screen the countdown from 16 visits (320,240), (0,0), (320,0),
            // (0,240) and repeats, so the second report moves by -320 and -240.
            mouse_x = (mouse_sweep & 1) ? 0 : mouse_width;
            mouse_y = (mouse_sweep & 2) ? 0 : mouse_height;
            --mouse_sweep;
        }
        // The difference wraps to 16 bits: five pixels to the left read as FFFBh.
        zul::set_low_word(regs[i386::EDX], uint16_t(mouse_x - mouse_last_x));
        zul::set_low_word(regs[i386::EBX], uint16_t(mouse_y - mouse_last_y));
        mouse_last_x = mouse_x;
        mouse_last_y = mouse_y;
        break;
    case 0x0D:
        if (dx >= 1 && dx <= fmtowns_screen_modes.size()) {
            mouse_width = fmtowns_screen_modes[dx - 1].width;
            mouse_height = fmtowns_screen_modes[dx - 1].height;
        }
        mouse_sweep = sweep_reports;
        break;
    default:
        system.fatal_error("Unimplemented mouse BIOS call: AH=%02X\n", zul::high_byte(regs[i386::EAX]));
    }
    zul::set_high_byte(regs[i386::EAX], 0);
}

uint8_t fmtowns_mouse_t::read_joymouse(uint32_t port)
{
    if (port & 3)
        return 0x7F;
    // Button bit 0 moves to 10h, and 10h ^ 7Fh reads 6Fh.
    return uint8_t(mouse_buttons << 4) ^ 0x7F;
}

void fmtowns_mouse_t::sample(os_interface_t& host)
{
    input_state_t state;
    host.mouse_read(&state, false);
    mouse_buttons = uint8_t(state.buttons);
    mouse_x = scaled(mouse_width, state.axes[0]);
    mouse_y = scaled(mouse_height, state.axes[1]);
}
