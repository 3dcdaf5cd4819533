#pragma once

// The modulators of one voice: the nine defaults, then the instrument's and
// the preset's zone lists, with SF2 links between modulators of one list.
// Evaluation turns the voice's controller bytes into generator offsets.

#include <cstdint>
#include <vector>

#include "audio/soundfont/records.h"

namespace zul::soundfont {
class reader_t;
}

namespace zul::soundfont::internal {

struct modulator_entry_t {
    uint32_t origin = 0;       // tag of the list it came from
    uint16_t destination = 0;  // slot it adds into
    uint16_t link_source = 0;  // slot whose sum is its source, or no_link
    const modulator_t* record = nullptr;
};

// An id below 60 is a generator; a larger one is the link input of one
// modulator: its list's origin tag plus its index in the list.
struct modulator_slot_t {
    uint32_t id = 0;
    float sum = 0.0f;
};

class modulator_pool_t {
public:
    static constexpr uint16_t no_link = 0xFFFF;

    // Origin tags; the high nibble of the third byte is the level (instrument
    // side 1, preset side 2), which decides what replaces what.
    static constexpr uint32_t default_origin = 0x100000;
    static constexpr uint32_t instrument_global_origin = 0x110000;
    static constexpr uint32_t instrument_zone_origin = 0x120000;
    static constexpr uint32_t preset_global_origin = 0x200000;
    static constexpr uint32_t preset_zone_origin = 0x210000;

    // Empties the pool and adds, in order, the defaults, the instrument's
    // global and own zone, the preset's global and own zone.
    void init(const reader_t& reader, const prinst_t& instrument, const zone_t& instrument_zone,
              const prinst_t& preset, const zone_t& preset_zone);
    void add_modulators(const modulator_t* records, uint32_t count, uint32_t origin);
    uint16_t find_slot(uint32_t id);

    // Computes every modulator from 256 controller bytes and stores the sums
    // of the generator slots, saturated to 16 bits, in `modulator_values`.
    void evaluate(const uint8_t* controllers, int16_t* modulator_values);

    std::vector<modulator_entry_t> entries;
    std::vector<modulator_slot_t> slots;

private:
    void order_links();
};

extern const modulator_t s_default_modulators[9];

// One SF2 source curve: `curve` is the source operator's bits 8-11 (bit 0
// decreasing, bit 1 bipolar, bits 2-3 linear, concave, convex, switch) and
// `value` the controller value, 0 to just below 128 (a link sum may lie far
// outside).
float source_transform(uint32_t curve, float value);

} // namespace zul::soundfont::internal
