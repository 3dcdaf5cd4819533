#pragma once

#include "board/component.h"
#include "board/timers.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zul {
struct logger_t;
}

// The DOS mouse driver: INT 33h served natively, and an IRQ 4 stub in guest
// memory whose hook calls the program's event handler. The pointer is either
// the host's absolute position over the picture or, with the pointer
// captured, its relative motion; in the absolute modes the driver can write
// the game's own cursor variables (`relmouse`).
class mouse_t : public component_t {
public:
    struct press_t {
        int32_t x = 0;
        int32_t y = 0;
        uint16_t count = 0;
    };
    // A game variable the driver writes: 8.8 fixed-point scale.
    struct patch_t {
        uint32_t address = 0;
        uint16_t size = 0;
        uint16_t scale = 0x0100;
    };

    // Installs the stub, vector 0Ch and the timer only when the machine has
    // a DOS kernel; a malformed `relmouse` throws.
    explicit mouse_t(system_t& machine);

    void int33();
    void irq();
    // The pair the event service compares: the position, or the mickey
    // totals in capture mode.
    void update_position(bool relative, int32_t& pair_x, int32_t& pair_y);
    void read_motion();
    // Parses a `relmouse` setting into the patches; "capture" and "detect"
    // leave them empty.
    void apply_setting(std::string_view setting);

    zul::logger_t* log;
    uint8_t buttons = 0;
    timers_t::id_t timer_id = timers_t::none;
    uint16_t handler_segment = 0;
    uint16_t handler_offset = 0;
    // Counts the sixteen calibration calls after a handler is set.
    uint8_t handler_counter = 0;
    uint8_t event_mask = 0;
    uint8_t event_buttons = 0;
    int32_t last_x = 320, last_y = 100;
    int32_t min_x = 0, min_y = 0, max_x = 639, max_y = 199;
    int32_t x = 320, y = 100;
    int32_t mickeys_x = 0, mickeys_y = 0;
    int32_t base_x = 0, base_y = 0;
    uint16_t vertical_ratio = 16, horizontal_ratio = 8;
    uint16_t threshold = 64;
    press_t presses[2];
    uint32_t trace_count = 0;
    bool absolute = false;
    patch_t patch_x, patch_y;
    // Finding the game's variables when no patch is given: the state (0
    // snapshot, 1 scan, 2 verify), the phase whose bits 0 and 1 negate the
    // x and y motions, guest memory from the program segment on before and
    // after a motion, and the offsets of the words that followed it.
    uint8_t detect_state = 0;
    uint8_t detect_phase = 0;
    std::vector<uint8_t> snapshot_a, snapshot_b;
    std::vector<uint32_t> candidates_x, candidates_y;

private:
    void arm(uint32_t rate);
    void record_presses(uint32_t host_buttons);
    void call_handler();
    // What the motion read answers in CX and DX.
    void report_motion(int16_t dx, int16_t dy);
    void write_patches();
    void write_patch(const patch_t& patch, int32_t value);
    void detect_step();
    void detect_snapshot(uint32_t base, uint32_t size);
    void detect_scan(uint32_t base, uint32_t size);
    void detect_verify(uint32_t base, uint32_t size);
};
