#include "board/keyboard.h"

#include "cpu/i386.h"
#include "host_port/os_interface.h"
#include "board/pic.h"
#include "board/ppi.h"
#include "board/system.h"

// Must run before keys are queued or data is taken, because both timer ids are `timers_t::none`
// until then. Neither timer is armed here.
void keyboard_t::install_io(i386::i386_t& cpu)
{
    // Status and commands are not emulated: the port reads 0.
    i386::i386_handler_t* record = cpu.alloc_handler();
    record->owner = this;
    record->set_read8_const<0>()->set_read16_const<0>()->set_read32_const<0>();
    record->set_write8_nop()->set_write16_nop()->set_write32_nop();
    cpu.map_io(0x64, 1, record);
    keyboard_timer = system.timers.add_timer("keyboard", [this](timers_t::id_t, uint64_t) { deliver(); });
    delay_timer = system.timers.add_timer("kbdelay", [this](timers_t::id_t, uint64_t) { drop_delay(); });
}

void keyboard_t::key_down(uint8_t code)
{
    std::lock_guard guard(lock);
    key_event(code, true);
}

void keyboard_t::key_up(uint8_t code)
{
    std::lock_guard guard(lock);
    key_event(code, false);
}

void keyboard_t::key_event(uint8_t code, bool down)
{
    // A listener gets the host code as it is, without an E0h prefix. The key state is still kept,
    // so that `release_all` knows what to release.
    if (key_listener) {
        key_listener(code, down);
        key_state[code] = down;
        return;
    }
    const bool was_empty = queue.empty();
    uint8_t byte = code;
    // Code C8h becomes E0h 48h when pressed and E0h C8h when released. The marker FFh is left
    // whole, since `update_status` has to recognise it at the head of the queue.
    if (code >= 0x80 && code != delay_marker) {
        queue.push_back(0xE0);
        byte = code & 0x7F;
    }
    queue.push_back(byte | (down ? 0x00 : 0x80));
    if (code != delay_marker)
        key_state[code] = down;
    // Appending behind other bytes does not change the head. Calling this every time would also
    // restart a running delay at each key event.
    if (was_empty)
        update_status();
}

void keyboard_t::insert_delay()
{
    std::lock_guard guard(lock);
    if (key_listener) {
        key_listener(delay_marker, true);
        // Marked as down for the listener, so `release_all` later sends it the matching release.
        // The queue path below leaves the key state alone.
        key_state[delay_marker] = 1;
        return;
    }
    const bool was_empty = queue.empty();
    queue.push_back(delay_marker);
    if (was_empty)
        update_status();
}

void keyboard_t::release_all()
{
    std::lock_guard guard(lock);
    for (unsigned code = 0; code < 256; ++code) {
        if (!key_state[code])
            continue;
        if (key_listener) {
            key_listener(uint8_t(code), false);
            key_state[code] = 0;
        } else {
            // Queues the break code and clears the key's state, all within the lock taken above,
            // so no host event can slip in between.
            key_event(uint8_t(code), false);
        }
    }
}

// Has to be called whenever the head of the queue changes. A marker at the head clears the ready
// flag and starts the tenth of a second after which `drop_delay` removes it.
void keyboard_t::update_status()
{
    std::lock_guard guard(lock);
    if (queue.empty()) {
        scan_code_waiting = false;
    } else if (queue.front() == delay_marker) {
        scan_code_waiting = false;
        system.timers.set_timer(delay_timer, system.host->now() + system.ticks_per_second / 10, 0);
    } else {
        scan_code_waiting = true;
    }
}

uint8_t keyboard_t::pop_scancode()
{
    std::lock_guard guard(lock);
    // Covers both an empty queue and a marker at the head, so a marker is not handed to the guest
    // as a scan code.
    if (!scan_code_waiting)
        return 0;
    const uint8_t byte = queue.front();
    queue.pop_front();
    // The next entry is now the head; if it is a marker, its delay starts at this moment.
    update_status();
    return byte;
}

// The delay is a fraction of a second: a divisor of 240 gives about 4.2 ms, 60 about 16.7 ms.
void keyboard_t::arm_keyboard(uint64_t divisor)
{
    system.timers.set_timer(keyboard_timer, system.host->now() + system.ticks_per_second / divisor, 0);
}

uint8_t keyboard_t::take_data()
{
    const uint8_t byte = system.ppi->port_a;
    system.ppi->port_a = 0xFF;
    // With more bytes queued the next one follows quickly; otherwise the timer falls back to the
    // slow poll.
    arm_keyboard(scan_code_waiting ? 240 : 60);
    return byte;
}

void keyboard_t::reschedule(bool acknowledge)
{
    if (acknowledge) {
        system.ppi->port_a = 0xFF;
        arm_keyboard(scan_code_waiting ? 240 : 60);
    } else {
        // Only ever sooner: a guest that polls port 60h in a loop would
        // otherwise push the next step out on every read and never receive
        // another byte.
        const uint64_t step = system.host->now() + system.ticks_per_second / 240;
        // `deliver` parks the timer after handing over a byte, so the first read brings the next
        // step to 1/240 s from now, and further reads before then leave it alone.
        if (system.timers.expiry_of(keyboard_timer) > step)
            system.timers.set_timer(keyboard_timer, step, 0);
    }
}

// A byte still in the latch is dropped: the guest had its chance.
void keyboard_t::deliver()
{
    uint8_t& latch = system.ppi->port_a;
    if (latch != 0xFF) {
        latch = 0xFF;
        // The drop takes a step of its own: the next byte comes 1/240 s later, not in this call.
        arm_keyboard(240);
    } else if (scan_code_waiting) {
        latch = pop_scancode();
        // The byte is in the latch before the line is raised, so the interrupt handler finds it.
        // Lowering the line at once makes an edge, and the next byte can raise it again.
        system.pic->set_irq(1, 1);
        system.pic->set_irq(1, 0);
        // No further step until the guest reads the port; otherwise the timer would drop the byte
        // just delivered.
        system.timers.set_timer(keyboard_timer, timers_t::never, 0);
    } else {
        // Key events do not arm this timer, so the poll is what notices new ones, at most about 17
        // ms after they are queued.
        arm_keyboard(60);
    }
}

void keyboard_t::drop_delay()
{
    std::lock_guard guard(lock);
    // The head is checked again, so that only a marker can be removed. If another marker follows,
    // `update_status` starts a fresh delay for it.
    if (!queue.empty() && queue.front() == delay_marker)
        queue.pop_front();
    update_status();
}

namespace {

// Normal, Shift, Caps Lock, Ctrl and Alt words of codes 00h-58h.
constexpr uint16_t bios_keys[0x59][5] = {
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000}, // 00h
    {0x011B, 0x011B, 0x011B, 0x011B, 0x0100}, // 01h
    {0x0231, 0x0221, 0x0231, 0x0000, 0x7800}, // 02h
    {0x0332, 0x0340, 0x0332, 0x0300, 0x7900}, // 03h
    {0x0433, 0x0423, 0x0433, 0x0000, 0x7A00}, // 04h
    {0x0534, 0x0524, 0x0534, 0x0000, 0x7B00}, // 05h
    {0x0635, 0x0625, 0x0635, 0x0000, 0x7C00}, // 06h
    {0x0736, 0x075E, 0x0736, 0x071E, 0x7D00}, // 07h
    {0x0837, 0x0826, 0x0837, 0x0000, 0x7E00}, // 08h
    {0x0938, 0x092A, 0x0938, 0x0000, 0x7F00}, // 09h
    {0x0A39, 0x0A28, 0x0A39, 0x0000, 0x8000}, // 0Ah
    {0x0B30, 0x0B29, 0x0B30, 0x0000, 0x8100}, // 0Bh
    {0x0C2D, 0x0C5F, 0x0C2D, 0x0C1F, 0x8200}, // 0Ch
    {0x0D3D, 0x0D2B, 0x0D3D, 0x0000, 0x8300}, // 0Dh
    {0x0E08, 0x0E08, 0x0E08, 0x0E7F, 0x0E00}, // 0Eh
    {0x0F09, 0x0F00, 0x0F09, 0x9400, 0xA500}, // 0Fh
    {0x1071, 0x1051, 0x1051, 0x1011, 0x1000}, // 10h
    {0x1177, 0x1157, 0x1157, 0x1117, 0x1100}, // 11h
    {0x1265, 0x1245, 0x1245, 0x1205, 0x1200}, // 12h
    {0x1372, 0x1352, 0x1352, 0x1312, 0x1300}, // 13h
    {0x1474, 0x1454, 0x1454, 0x1414, 0x1400}, // 14h
    {0x1579, 0x1559, 0x1559, 0x1519, 0x1500}, // 15h
    {0x1675, 0x1655, 0x1655, 0x1615, 0x1600}, // 16h
    {0x1769, 0x1749, 0x1749, 0x1709, 0x1700}, // 17h
    {0x186F, 0x184F, 0x184F, 0x180F, 0x1800}, // 18h
    {0x1970, 0x1950, 0x1950, 0x1910, 0x1900}, // 19h
    {0x1A5B, 0x1A7B, 0x1A5B, 0x1A1B, 0x1A00}, // 1Ah
    {0x1B5D, 0x1B7D, 0x1B5D, 0x1B1D, 0x1B00}, // 1Bh
    {0x1C0D, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600}, // 1Ch
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000}, // 1Dh
    {0x1E61, 0x1E41, 0x1E41, 0x1E01, 0x1E00}, // 1Eh
    {0x1F73, 0x1F53, 0x1F53, 0x1F13, 0x1F00}, // 1Fh
    {0x2064, 0x2044, 0x2044, 0x2004, 0x2000}, // 20h
    {0x2166, 0x2146, 0x2146, 0x2106, 0x2100}, // 21h
    {0x2267, 0x2247, 0x2247, 0x2207, 0x2200}, // 22h
    {0x2368, 0x2348, 0x2348, 0x2308, 0x2300}, // 23h
    {0x246A, 0x244A, 0x244A, 0x240A, 0x2400}, // 24h
    {0x256B, 0x254B, 0x254B, 0x250B, 0x2500}, // 25h
    {0x266C, 0x264C, 0x264C, 0x260C, 0x2600}, // 26h
    {0x273B, 0x273A, 0x273B, 0x0000, 0x2700}, // 27h
    {0x2827, 0x2822, 0x2827, 0x0000, 0x0000}, // 28h
    {0x2960, 0x297E, 0x2960, 0x0000, 0x0000}, // 29h
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000}, // 2Ah
    {0x2B5C, 0x2B7C, 0x2B5C, 0x2B1C, 0x2600}, // 2Bh
    {0x2C7A, 0x2C5A, 0x2C5A, 0x2C1A, 0x2C00}, // 2Ch
    {0x2D78, 0x2D58, 0x2D58, 0x2D18, 0x2D00}, // 2Dh
    {0x2E63, 0x2E43, 0x2E43, 0x2E03, 0x2E00}, // 2Eh
    {0x2F76, 0x2F56, 0x2F56, 0x2F16, 0x2F00}, // 2Fh
    {0x3062, 0x3042, 0x3042, 0x3002, 0x3000}, // 30h
    {0x316E, 0x314E, 0x314E, 0x310E, 0x3100}, // 31h
    {0x326D, 0x324D, 0x324D, 0x320D, 0x3200}, // 32h
    {0x332C, 0x333C, 0x332C, 0x0000, 0x0000}, // 33h
    {0x342E, 0x343E, 0x342E, 0x0000, 0x0000}, // 34h
    {0x352F, 0x353F, 0x352F, 0x0000, 0x0000}, // 35h
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000}, // 36h
    {0x372A, 0x0000, 0x372A, 0x9600, 0x3700}, // 37h
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000}, // 38h
    {0x3920, 0x3920, 0x3920, 0x3920, 0x3920}, // 39h
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000}, // 3Ah
    {0x3B00, 0x5400, 0x3B00, 0x5E00, 0x6800}, // 3Bh
    {0x3C00, 0x5500, 0x3C00, 0x5F00, 0x6900}, // 3Ch
    {0x3D00, 0x5600, 0x3D00, 0x6000, 0x6A00}, // 3Dh
    {0x3E00, 0x5700, 0x3E00, 0x6100, 0x6B00}, // 3Eh
    {0x3F00, 0x5800, 0x3F00, 0x6200, 0x6C00}, // 3Fh
    {0x4000, 0x5900, 0x4000, 0x6300, 0x6D00}, // 40h
    {0x4100, 0x5A00, 0x4100, 0x6400, 0x6E00}, // 41h
    {0x4200, 0x5B00, 0x4200, 0x6500, 0x6F00}, // 42h
    {0x4300, 0x5C00, 0x4300, 0x6600, 0x7000}, // 43h
    {0x4400, 0x5D00, 0x4400, 0x6700, 0x7100}, // 44h
    {0x4500, 0x4500, 0x4500, 0x4500, 0x4500}, // 45h
    {0x4600, 0x4600, 0x4600, 0x4600, 0x4600}, // 46h
    {0x4700, 0x4737, 0x4700, 0x7700, 0x9700}, // 47h
    {0x4800, 0x4838, 0x4800, 0x8D00, 0x9800}, // 48h
    {0x4900, 0x4939, 0x4900, 0x8400, 0x9900}, // 49h
    {0x4A2D, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00}, // 4Ah
    {0x4B00, 0x4B34, 0x4B00, 0x7300, 0x9B00}, // 4Bh
    {0x0000, 0x4C35, 0x0000, 0x8F00, 0x0000}, // 4Ch
    {0x4D00, 0x4D36, 0x4D00, 0x7400, 0x9D00}, // 4Dh
    {0x4E2B, 0x4E2B, 0x4E2B, 0x0000, 0x4E00}, // 4Eh
    {0x4F00, 0x4F31, 0x4F00, 0x7500, 0x9F00}, // 4Fh
    {0x5000, 0x5032, 0x5000, 0x9100, 0xA000}, // 50h
    {0x5100, 0x5133, 0x5100, 0x7600, 0xA100}, // 51h
    {0x5200, 0x5230, 0x5200, 0x9200, 0xA200}, // 52h
    {0x5300, 0x532E, 0x5300, 0x9300, 0xA300}, // 53h
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000}, // 54h
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000}, // 55h
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000}, // 56h
    {0x8500, 0x8700, 0x8500, 0x8900, 0x8B00}, // 57h
    {0x8600, 0x8800, 0x8600, 0x8A00, 0x8C00}, // 58h
};

} // namespace

// For code 1Eh, column 0 gives 1E61h and column 1 gives 1E41h. The high byte is not always the
// code passed in: 3Bh with Shift gives 5400h.
uint16_t scancode_to_bios_key(uint8_t code, uint8_t column)
{
    // The table ends at 58h; a higher code yields itself with character 0, so 5Bh becomes 5B00h.
    if (code >= 0x59)
        return uint16_t(code << 8);
    return bios_keys[code][column >= 1 && column <= 4 ? column : 0];
}
