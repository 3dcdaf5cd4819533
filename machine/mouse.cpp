/*
 * Answers the guest's INT 33h calls from its registers and delivers mouse events through a timed
 * IRQ 4. Function 0Ch stores the program's handler and starts the timer; each tick pulses IRQ 4,
 * whose guest stub saves the registers and hooks back into irq(), which decides whether the
 * handler is called. Polling, motion reads and interrupts share update_position(), which refreshes
 * position, mickey totals and press counts from the host. The last buttons seen by any reader and
 * those last seen by the event service are kept apart, so a poll does not swallow an event.
 */
#include "machine/mouse.h"

#include "cpu/i386.h"
#include "dos/dos.h"
#include "game/system_desc.h"
#include "host_port/os_interface.h"
#include "lib/exception.h"
#include "lib/register_parts.h"
#include "board/pic.h"
#include "board/system.h"
#include "video/video_system.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using i386::EAX;
using i386::EBX;
using i386::ECX;
using i386::EDI;
using i386::EDX;
using i386::ESI;

// PUSH AX BX CX DX SI DI, hook 000Ch, POP DI SI DX CX BX AX, IRET.
constexpr uint8_t irq_stub[17] = {0x50, 0x53, 0x51, 0x52, 0x56, 0x57, 0x0F, 0x0B, 0x0C,
                                  0x00, 0x5F, 0x5E, 0x5A, 0x59, 0x5B, 0x58, 0xCF};

// Rounded to the nearest and held within 32 bits: the guest's ratios and a
// long capture can take the product beyond them.
int32_t rounded(double value)
{
    const double nearest = std::floor(value + 0.5);
    // The negated comparison also catches NaN, which compares false and so becomes INT32_MIN
    // instead of reaching the cast.
    if (!(nearest > INT32_MIN))
        return INT32_MIN;
    return nearest < INT32_MAX ? int32_t(nearest) : INT32_MAX;
}

// The fraction is of the maximum alone, not of the span from the minimum: 639 at 0.5 is 319.5,
// rounded to 320.
int32_t scaled(int32_t maximum, float fraction) { return rounded(maximum * double(fraction)); }

} // namespace

mouse_t::mouse_t(system_t& machine) : component_t(machine), log(machine.logger("mouse"))
{
    dos_t* dos = system.dos;
    if (!dos)
        return;
    // Two 16-byte paragraphs, because the stub is 17 bytes long.
    const uint16_t block = dos->allocate_memory(2, nullptr);
    if (!block)
        throw zul::string_exception_t("No memory for the mouse driver");
    apply_setting(std::string_view(system.definition().relmouse.c_str()));
    i386::i386_t& cpu = *system.cpu;
    cpu.memory_write_block(block * 16u, irq_stub, sizeof irq_stub, true);
    // IRQ 4 arrives as vector 0Ch, whose entry lies at 0Ch * 4 = 30h: offset word first, then the
    // segment. The offset is 0 because the stub starts its block.
    cpu.memory_write<0, 16>(0x30, 0x0000);
    cpu.memory_write<0, 16>(0x32, block);
    // A tick that finds IRQ 4 still requested adds nothing, so a guest with interrupts disabled
    // gets one interrupt afterwards, not a backlog.
    timer_id = system.timers.add_timer("mouse", [this](timers_t::id_t, uint64_t) {
        if (!system.pic->is_requested(4)) {
            system.pic->set_irq(4, 1);
            system.pic->set_irq(4, 0);
        }
    });
}

void mouse_t::arm(uint32_t rate)
{
    // The timer exists only with a DOS kernel; without one there is nothing to arm.
    if (timer_id == timers_t::none)
        return;
    if (!rate) {
        system.timers.set_timer(timer_id, timers_t::never, 0);
        return;
    }
    const uint64_t period = system.ticks_per_second / rate;
    system.timers.set_timer(timer_id, system.host->now() + period, period);
}

void mouse_t::record_presses(uint32_t host_buttons)
{
    // Only buttons that went down since the last reading count. With 1 held and 3 now read, the
    // result is 2, so the held left button is not counted again.
    const uint32_t pressed = host_buttons & ~uint32_t(buttons);
    for (unsigned button = 0; button < 2; ++button) {
        if (pressed & (1u << button)) {
            presses[button].x = x;
            presses[button].y = y;
            ++presses[button].count;
        }
    }
    buttons = uint8_t(host_buttons);
}

void mouse_t::update_position(bool relative, int32_t& pair_x, int32_t& pair_y)
{
    input_state_t state;
    if (!relative || absolute) {
        system.host->mouse_read(&state, false);
        // The minimum acts as a floor after scaling: in a range of 100 to 639, a fraction of 0.1
        // gives 64 and is raised to 100.
        x = std::max(min_x, scaled(max_x, state.axes[0]));
        y = std::max(min_y, scaled(max_y, state.axes[1]));
        pair_x = x;
        pair_y = y;
    } else {
        system.host->mouse_read(&state, true);
        const uint64_t size = system.video->native_size();
        // The native size packs width in the low and height in the high 32 bits. The axes are
        // taken as running totals, so only the change since the last reading moves the pointer. At
        // height 200 and ratio 16, an axis going from 0 to 0.5 gives 200 mickeys, and y moves 200
        // * 8 / 16 = 100.
        const double width = double(uint32_t(size)), height = double(size >> 32);
        const int32_t mx = rounded(horizontal_ratio * width * state.axes[0] / 8);
        const int32_t my = rounded(vertical_ratio * height * state.axes[1] / 8);
        // The position follows the mickeys at the guest's ratio.
        if (horizontal_ratio)
            x = int32_t(std::clamp<int64_t>(x + (int64_t(mx) - mickeys_x) * 8 / horizontal_ratio, min_x, max_x));
        // A guest may set a ratio of 0, which would divide by zero; the axis then stays put. The
        // 64-bit arithmetic keeps the multiplication by 8 from overflowing.
        if (vertical_ratio)
            y = int32_t(std::clamp<int64_t>(y + (int64_t(my) - mickeys_y) * 8 / vertical_ratio, min_y, max_y));
        mickeys_x = mx;
        mickeys_y = my;
        pair_x = mx;
        pair_y = my;
    }
    // Comes last so that a new press is recorded at the position just computed.
    record_presses(state.buttons);
}

void mouse_t::read_motion()
{
    i386::i386_t& cpu = *system.cpu;
    int32_t pair_x, pair_y;
    update_position(!absolute, pair_x, pair_y);
    if (trace_count)
        cpu.set_step_count(true, trace_count);
    if (!absolute) {
        // Motion since the previous read: a total of 160 over a base of 100 reports 60. The
        // unsigned subtraction wraps where a signed one could overflow, and the low 16 bits are
        // kept.
        report_motion(int16_t(uint32_t(pair_x) - uint32_t(base_x)), int16_t(uint32_t(pair_y) - uint32_t(base_y)));
        base_x = pair_x;
        base_y = pair_y;
        return;
    }
    report_motion(0, 0);
    write_patches();
}

void mouse_t::report_motion(int16_t dx, int16_t dy)
{
    uint32_t* regs = system.cpu->regs;
    zul::set_low_word(regs[ECX], uint16_t(dx));
    zul::set_low_word(regs[EDX], uint16_t(dy));
}

void mouse_t::call_handler() { system.cpu->far_call_o16a16(handler_segment, handler_offset); }

void mouse_t::irq()
{
    // Sent before any branch, so both the calibration and the normal path release IRQ 4; left in
    // service, it would block its own next request.
    system.pic->end_of_interrupt(4);
    i386::i386_t& cpu = *system.cpu;
    uint32_t* regs = cpu.regs;
    auto set16 = [regs](unsigned r, uint32_t value) { zul::set_low_word(regs[r], uint16_t(value)); };
    // A mask of 0 asks for no calls at all: games remove their handler with
    // it, often passing 0000:0000, which the calibration must not call.
    if (absolute && handler_counter && event_mask) {
        // Bits 0 and 1 of the counter pick a corner: 1 is minimum x with maximum y, 2 the reverse,
        // 3 both minima, 4 both maxima. Counts 1 to 16 visit each corner four times.
        const int32_t cx = handler_counter & 1 ? min_x : max_x;
        const int32_t dx = handler_counter & 2 ? min_y : max_y;
        set16(EAX, 1);
        set16(EBX, event_buttons);
        set16(ECX, uint32_t(cx));
        set16(ESI, uint32_t(cx));
        set16(EDX, uint32_t(dx));
        set16(EDI, uint32_t(dx));
        call_handler();
        handler_counter = handler_counter == 16 ? 0 : handler_counter + 1;
        return;
    }
    int32_t px, py;
    update_position(!absolute, px, py);
    // In capture mode this compares mickey totals, so motion still counts when the pointer is
    // stopped at the edge of its range.
    const bool moved = px != last_x || py != last_y;
    last_x = px;
    last_y = py;
    const uint8_t m = event_mask, b = buttons, e = event_buttons;
    uint8_t conditions = 0;
    if ((m & 0x01) && moved)
        conditions |= 0x01;
    if ((m & 0x02) && (b & 1) && !(e & 1))
        conditions |= 0x02;
    if ((m & 0x04) && !(b & 1) && (e & 1))
        conditions |= 0x04;
    if ((m & 0x08) && (b & 2) && !(e & 2))
        conditions |= 0x08;
    if ((m & 0x10) && !(b & 2) && (e & 2))
        conditions |= 0x10;
    // With mask 1Fh and no motion, going from left held to right held gives 04h | 08h = 0Ch: one
    // call reports both changes.
    if (conditions) {
        if (trace_count)
            cpu.set_step_count(true, trace_count);
        set16(EAX, conditions);
        set16(EBX, b);
        set16(ECX, uint32_t(x));
        set16(EDX, uint32_t(y));
        set16(ESI, uint32_t(px));
        set16(EDI, uint32_t(py));
        call_handler();
    }
    // Updated even when the mask suppressed the call, so a change the program did not ask for is
    // not delivered late.
    event_buttons = b;
}

void mouse_t::int33()
{
    i386::i386_t& cpu = *system.cpu;
    uint32_t* regs = cpu.regs;
    auto get16 = [regs](unsigned r) { return uint16_t(regs[r]); };
    auto set16 = [regs](unsigned r, uint32_t value) { zul::set_low_word(regs[r], uint16_t(value)); };
    const uint16_t function = get16(EAX);
    // Without a DOS kernel there is no driver: a PC that answers reset with 0.
    if (!system.dos) {
        if (function == 0x0000)
            set16(EAX, 0);
        return;
    }
    switch (function) {
    case 0x0000:
        set16(EAX, 0xFFFF);
        set16(EBX, 0x0002);
        arm(0);
        event_mask = 0;
        vertical_ratio = 16;
        horizontal_ratio = 8;
        threshold = 64;
        min_x = min_y = 0;
        max_x = 639;
        max_y = 199;
        break;
    case 0x0003: {
        int32_t px, py;
        update_position(false, px, py);
        set16(EBX, buttons);
        set16(ECX, uint32_t(x));
        set16(EDX, uint32_t(y));
        break;
    }
    case 0x0004: {
        // A range maximum of 0 puts the pointer at the edge instead of dividing by it.
        const float fx = max_x ? float(double(get16(ECX)) / max_x) : 0.0f;
        const float fy = max_y ? float(double(get16(EDX)) / max_y) : 0.0f;
        // Only the host pointer moves here; x and y follow at the next update.
        system.host->mouse_set_position(fx, fy);
        break;
    }
    case 0x0005: {
        const uint16_t button = get16(EBX);
        if (button > 1) {
            set16(EBX, 0);
            set16(ECX, 0);
            set16(EDX, 0);
            break;
        }
        press_t& press = presses[button];
        set16(EBX, press.count);
        set16(ECX, uint32_t(press.x));
        set16(EDX, uint32_t(press.y));
        // Reading clears the count, so the next call reports only later presses; the position of
        // the last press stays.
        press.count = 0;
        break;
    }
    case 0x0007:
    case 0x0008: {
        // Swapping reversed limits keeps minimum <= maximum, which the clamp in update_position()
        // requires.
        int32_t low = get16(ECX), high = get16(EDX);
        if (low > high)
            std::swap(low, high);
        (function == 0x0007 ? min_x : min_y) = low;
        (function == 0x0007 ? max_x : max_y) = high;
        break;
    }
    case 0x000B:
        read_motion();
        break;
    case 0x000C:
        handler_segment = cpu.seg[i386::ES].selector;
        handler_offset = get16(EDX);
        // Only the low 8 bits of the mask are kept.
        event_mask = uint8_t(regs[ECX]);
        handler_counter = 1;
        arm(30);
        break;
    case 0x000F:
        horizontal_ratio = get16(ECX);
        vertical_ratio = get16(EDX);
        break;
    case 0x0013:
        threshold = get16(EDX);
        break;
    case 0x0015:
        set16(EBX, 0x0040);
        break;
    case 0x001A:
        horizontal_ratio = get16(EBX);
        vertical_ratio = get16(ECX);
        threshold = get16(EDX);
        break;
    case 0x001B:
        set16(EBX, horizontal_ratio);
        set16(ECX, vertical_ratio);
        set16(EDX, threshold);
        break;
    case 0x001C: {
        static constexpr uint32_t rates[5] = {0, 30, 50, 100, 200};
        const uint16_t choice = get16(EBX);
        // BX indexes the table: 3 selects 100 interrupts a second, 0 stops the timer, and 5 or
        // more falls back to 30.
        arm(choice < 5 ? rates[choice] : 30);
        break;
    }
    default:
        system.fatal_error("Unimplemented INT 33h, AX=%Xh", function);
    }
}
