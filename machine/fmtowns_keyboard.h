#pragma once

#include <array>
#include <cstdint>
#include <deque>

class system_t;

// The FM Towns keyboard BIOS, INT 90h. The PC keyboard controller still
// delivers PC scan codes on line 1; the line's service turns each one into
// an FM Towns key entry in a queue that INT 90h reads.
//
// Key entry: in character mode the character in bits 0-7, 80h in bits 8-15
// for a function key and the ESC before it, the shift state in bits 16-23
// and the FM Towns key code in bits 24-30; in scan mode the scan byte as
// received and 80h in bits 8-15 after an E0h/E1h prefix.
class fmtowns_keyboard_t {
public:
    static constexpr uint8_t shift_held = 0x04, ctrl_held = 0x10;

    explicit fmtowns_keyboard_t(system_t& machine) : system(machine) {}

    // The service of interrupt line 1: takes the byte from the controller.
    void keyboard_irq();
    void int90();

    std::deque<uint32_t> key_buffer;
    // INT 90h AH=02h: bits 14-15 01b scan mode; bits 8, 9, 14 and 15 all
    // clear character mode; anything else queues nothing.
    uint16_t key_mode = 0;
    uint8_t shift_state = 0;
    // The E0h or E1h received last, 0 when none is pending.
    uint8_t key_prefix = 0;
    // By key index: the scan code's low seven bits, plus 80h after a prefix.
    std::array<uint8_t, 256> key_down{};

private:
    void queue_character(uint8_t index);

    system_t& system;
};
