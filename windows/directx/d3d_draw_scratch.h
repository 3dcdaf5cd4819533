#pragma once

// What a drawing call or an Execute needs for its own vertices, kept by the
// process from call to call so that a steady call allocates nothing: which
// vertex slots the call has queued already (a stamp per slot against the
// call's generation, in place of a fresh bit set per call), the host copies
// of index and vertex arrays and of strip lists, and the 16-dword vertex that a copying
// call assembles or copies into.

#include <array>
#include <cstdint>
#include <vector>

namespace windows::win3d {

class draw_scratch_t {
public:
    static constexpr uint32_t slot_count = 4096;

    // A new call: every slot unqueued.
    void next_call()
    {
        if (++generation == 0) {
            stamps.fill(0);
            generation = 1;
        }
    }
    // True the first time the call names the slot. A slot past the
    // renderer's is always new: queuing it is the fatal error it should be.
    bool first_use(uint32_t slot)
    {
        if (slot >= slot_count)
            return true;
        if (stamps[slot] == generation)
            return false;
        stamps[slot] = generation;
        return true;
    }

    std::vector<uint16_t> indices;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> triangles;
    alignas(16) float vertex[16] = {};

private:
    uint32_t generation = 0;
    std::array<uint32_t, slot_count> stamps{};
};

} // namespace windows::win3d
