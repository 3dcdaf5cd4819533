#pragma once

#include <cstdint>
#include <string>
#include <vector>

class system_t;

// The PC speaker, driven by the interval timer's channel 2 and port 61h.
class speaker_t {
public:
    explicit speaker_t(system_t&) {}

    // Divisor 1-65536 of a count loaded into channel 2.
    void set_divisor(uint32_t new_divisor) { calls.push_back("divisor " + std::to_string(new_divisor)); }
    // Port 61h bits 1-0.
    void set_control(uint8_t bits) { calls.push_back("control " + std::to_string(bits)); }

    std::vector<std::string> calls;
};
