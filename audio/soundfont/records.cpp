#include "audio/soundfont/records.h"

#include <array>

namespace zul::soundfont::internal {

namespace {

// Sources a modulator may name, by the low byte of the source operator
// (bit 7: MIDI controller flag). The MIDI controllers left out are bank
// select, data entry, the LSB range 32-63, the (N)RPN selectors and the
// channel mode messages.
constexpr std::array<bool, 256> valid_sources = [] {
    std::array<bool, 256> set{};
    for (int general : {0, 2, 3, 10, 13, 14, 16, 127})
        set[general] = true;
    auto midi = [&](int first, int last) {
        for (int controller = first; controller <= last; ++controller)
            set[128 + controller] = true;
    };
    midi(1, 5);
    midi(7, 31);
    midi(64, 97);
    midi(102, 119);
    return set;
}();

bool valid_source(uint16_t source)
{
    return source <= 0x0FFF && valid_sources[source & 0xFF];
}

string_t<char> read_name(safe_buffer_t& chunk)
{
    safe_buffer_t field = chunk.read_subset(20);
    string_t<char> name;
    field.read_string(0, name, 20);
    return name;
}

} // namespace

bool generator_t::read(safe_buffer_t& chunk, bool)
{
    oper = static_cast<uint8_t>(chunk.read<uint16_t>());
    amount = chunk.read<uint16_t>();
    return true;
}

bool modulator_t::read(safe_buffer_t& chunk, bool)
{
    source = chunk.read<uint16_t>();
    destination = chunk.read<uint16_t>();
    amount = static_cast<int16_t>(chunk.read<uint16_t>());
    amount_source = chunk.read<uint16_t>();
    transform = chunk.read<uint16_t>();
    // 7Fh without the controller flag is a link, which only a source can be.
    if (!valid_source(source) || !valid_source(amount_source) || (amount_source & 0xFF) == 0x7F)
        source = disabled_source;
    return true;
}

bool zone_t::read(safe_buffer_t& chunk, bool)
{
    first_generator = chunk.read<uint16_t>();
    first_modulator = chunk.read<uint16_t>();
    return true;
}

bool prinst_t::read(safe_buffer_t& chunk, bool preset_record)
{
    name = read_name(chunk);
    is_preset = preset_record ? 1 : 0;
    if (preset_record) {
        preset = chunk.read<uint16_t>();
        bank = chunk.read<uint16_t>();
        first_zone = chunk.read<uint16_t>();
        chunk.read<uint32_t>();  // library
        chunk.read<uint32_t>();  // genre
        chunk.read<uint32_t>();  // morphology
    } else {
        first_zone = chunk.read<uint16_t>();
    }
    return true;
}

bool sample_t::read(safe_buffer_t& chunk, bool)
{
    name = read_name(chunk);
    start = chunk.read<uint32_t>();
    end = chunk.read<uint32_t>();
    loop_start = chunk.read<uint32_t>();
    loop_end = chunk.read<uint32_t>();
    sample_rate = chunk.read<uint32_t>();
    root_key = chunk.read<uint8_t>();
    correction = static_cast<int8_t>(chunk.read<uint8_t>());
    link = chunk.read<uint16_t>();
    type = chunk.read<uint16_t>();
    return true;
}

void prinst_table_t::validate(uint8_t terminal_generator)
{
    const uint32_t zone_total = static_cast<uint32_t>(zones.size());
    const uint32_t generator_total = static_cast<uint32_t>(generators.size());
    const uint32_t modulator_total = static_cast<uint32_t>(modulators.size());

    for (prinst_t& item : items) {
        if (item.first_zone >= zone_total) {
            item.first_zone = 0;
            item.zone_count = 0;
        }
        if (uint32_t(item.first_zone) + item.zone_count > zone_total)
            item.zone_count = static_cast<uint16_t>(zone_total - item.first_zone);

        // A first zone that does not end in the terminal generator holds
        // defaults for the others; a lone zone is always a real one.
        item.has_global_zone = 0;
        if (item.zone_count >= 2) {
            const zone_t& first = zones[item.first_zone];
            uint32_t last = uint32_t(first.first_generator) + first.generator_count - 1;
            if (first.generator_count == 0 || last >= generator_total
                || generators[last].oper != terminal_generator)
                item.has_global_zone = 1;
        }
    }

    auto cut = [](uint16_t& first, uint16_t& count, uint32_t total) {
        if (first < total) {
            if (uint32_t(first) + count > total)
                count = static_cast<uint16_t>(total - first);
        } else {
            first = 0;
            count = 0;
        }
    };
    for (zone_t& zone : zones) {
        cut(zone.first_generator, zone.generator_count, generator_total);
        cut(zone.first_modulator, zone.modulator_count, modulator_total);
    }
}

} // namespace zul::soundfont::internal
