#pragma once

#include <cstdint>

class system_t;
class os_interface_t;

// The FM Towns mouse BIOS (far-call entry F02h) and the pad port 04D0h.
// The position is sampled from the host at every vertical retrace, in the
// pixels of the mouse screen; AH=0Dh starts a sweep through the screen
// corners that programs use to find the screen extent.
class fmtowns_mouse_t {
public:
    static constexpr uint8_t sweep_reports = 16;

    explicit fmtowns_mouse_t(system_t& machine) : system(machine) {}

    void mouse_bios();
    // Port 04D0h shows the buttons in bits 4 and up, a pressed one as 0;
    // 04D2h and the odd ports read 7Fh.
    uint8_t read_joymouse(uint32_t port);
    // The start of a vertical retrace: the host pointer in absolute mode.
    void sample(os_interface_t& host);

    uint16_t mouse_x = 0, mouse_y = 0;
    // The position at the last motion report.
    uint16_t mouse_last_x = 0, mouse_last_y = 0;
    // The range of AH=03h; 0-0 until the program sets it.
    uint16_t mouse_min_x = 0, mouse_min_y = 0, mouse_max_x = 0, mouse_max_y = 0;
    uint16_t mouse_width = 320, mouse_height = 240;
    uint8_t mouse_buttons = 0;
    // Motion reports still to be faked by the corner sweep.
    uint8_t mouse_sweep = 0;

private:
    system_t& system;
};
