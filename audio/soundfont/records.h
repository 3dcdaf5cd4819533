#pragma once

// The records of an SF2 file's pdta list, stored as the file holds them.
// Each `read` takes one record at the chunk view's cursor and moves past it;
// a record that does not fit throws `zul::safe_buffer_error_t`.

#include <cstdint>
#include <vector>

#include "lib/safe_buffer.h"
#include "lib/string.h"

namespace zul::soundfont::internal {

// pgen / igen: one generator of a zone.
struct generator_t {
    static constexpr uint32_t record_size = 4;

    uint8_t oper = 60;    // low 8 bits of the file's operator word
    uint16_t amount = 0;  // raw; signed, unsigned or a byte range by generator

    bool read(safe_buffer_t& chunk, bool is_preset);
};

// pmod / imod: one modulator. A modulator found invalid while reading keeps
// its words but gets `source` = disabled_source.
struct modulator_t {
    static constexpr uint32_t record_size = 10;
    static constexpr uint16_t disabled_source = 0xFFFF;

    uint16_t source = 0;
    uint16_t destination = 0;
    int16_t amount = 0;
    uint16_t amount_source = 0;
    uint16_t transform = 0;

    bool read(safe_buffer_t& chunk, bool is_preset);
};

// pbag / ibag: one zone; the counts come from the next zone's indices.
struct zone_t {
    static constexpr uint32_t record_size = 4;

    uint16_t first_generator = 0;
    uint16_t generator_count = 0;
    uint16_t first_modulator = 0;
    uint16_t modulator_count = 0;

    bool read(safe_buffer_t& chunk, bool is_preset);
};

// phdr / inst: a preset or an instrument header.
struct prinst_t {
    static constexpr uint32_t preset_record_size = 38;
    static constexpr uint32_t instrument_record_size = 22;

    string_t<char> name;
    uint8_t is_preset = 0;
    uint8_t has_global_zone = 0;
    uint16_t preset = 0;  // MIDI program (presets only)
    uint16_t bank = 0;    // MIDI bank (presets only)
    uint16_t first_zone = 0;
    uint16_t zone_count = 0;

    bool read(safe_buffer_t& chunk, bool is_preset);
};

// shdr: one sample header; positions count 16-bit words from the start of
// the sample data and are not checked against it here.
struct sample_t {
    static constexpr uint32_t record_size = 46;

    string_t<char> name;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t loop_start = 0;
    uint32_t loop_end = 0;
    uint32_t sample_rate = 0;
    uint8_t root_key = 0;
    int8_t correction = 0;  // cents
    uint16_t link = 0;
    uint16_t type = 0;

    bool read(safe_buffer_t& chunk, bool is_preset);
};

// One level of the soundfont: presets with their zones, or instruments.
struct prinst_table_t {
    std::vector<prinst_t> items;
    std::vector<zone_t> zones;
    std::vector<generator_t> generators;
    std::vector<modulator_t> modulators;

    // Cuts every zone, generator and modulator range to what exists and
    // marks global zones. `terminal_generator` ends a non-global zone:
    // `instrument` for presets, `sampleID` for instruments.
    void validate(uint8_t terminal_generator);
};

} // namespace zul::soundfont::internal
