#pragma once

#include <atomic>
#include <cstdint>

// The keyboard controller, as far as the host feeds it.
class keyboard_t {
public:
    // Queue the make code, or the break code (bit 7 set), of a scan-code-set-1
    // key; a code with bit 7 set in the host's table goes out as E0h and its
    // low 7 bits.
    void key_down(uint8_t code);
    void key_up(uint8_t code);
    // Releases every key that is down (focus changes).
    void release_all();

    // Set while the controller's queue holds a code for the guest.
    std::atomic<bool> scan_code_waiting{false};
};
