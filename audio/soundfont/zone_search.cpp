/*
 * Resolves a preset, key and velocity to the sample zones that should sound. The search is two
 * nested loops: preset zones that accept the note lead to an instrument, whose zones are tested
 * against the same note and lead to a sample header. It relies on the reader having validated its
 * tables, since generator ranges are indexed without further checks. Matches hold pointers into
 * the reader's tables and are valid only while those stay in place.
 */
#include "audio/soundfont/zone_search.h"

#include "audio/soundfont/generator_info.h"
#include "audio/soundfont/reader.h"

namespace zul::soundfont::internal {

namespace {

// Only the first two generators can hold the ranges: keyRange first, then
// velRange (SF2 requires this order); ranges further on are ignored.
bool in_ranges(const prinst_table_t& table, const zone_t& zone, uint32_t key, uint32_t velocity)
{
    if (zone.generator_count == 0)
        return true;
    const generator_t* generator = &table.generators[zone.first_generator];
    // The low byte is the lowest accepted value and the high byte the highest, both inclusive:
    // 0x7F3C accepts keys 60 to 127.
    if (generator->oper == gen::keyRange) {
        if (key < (generator->amount & 0xFF) || key > (generator->amount >> 8))
            return false;
        // Stops before the step below would leave this zone's generators.
        if (zone.generator_count == 1)
            return true;
        ++generator;
    }
    if (generator->oper == gen::velRange)
        return velocity >= (generator->amount & 0xFF) && velocity <= (generator->amount >> 8);
    return true;
}

// The generator that ends a non-global zone, or null.
const generator_t* terminal(const prinst_table_t& table, const zone_t& zone, uint8_t oper)
{
    if (zone.generator_count == 0)
        return nullptr;
    const generator_t& last = table.generators[zone.first_generator + zone.generator_count - 1];
    return last.oper == oper ? &last : nullptr;
}

bool has_zones(const prinst_table_t& table, const prinst_t& item)
{
    // The global flag counts as 0 or 1, so this asks for at least one zone besides the global one.
    return item.has_global_zone < item.zone_count && !table.zones.empty();
}

} // namespace

uint32_t find_zones(const reader_t& reader, zone_match_t* matches, uint32_t capacity, const prinst_t& preset,
                    uint32_t key, uint32_t velocity)
{
    const prinst_table_t& presets = reader.presets;
    const prinst_table_t& instruments = reader.instruments;
    if (!has_zones(presets, preset))
        return 0;

    uint32_t count = 0;
    const uint32_t preset_end = uint32_t(preset.first_zone) + preset.zone_count;
    for (uint32_t p = preset.first_zone + preset.has_global_zone; p < preset_end; ++p) {
        // The preset is supplied by the caller, so its zone indices are checked again here.
        if (p >= presets.zones.size())
            continue;
        const zone_t& preset_zone = presets.zones[p];
        if (!in_ranges(presets, preset_zone, key, velocity))
            continue;
        const generator_t* instrument_generator = terminal(presets, preset_zone, gen::instrument);
        // A zone without a usable instrument is skipped and the search goes on, unlike a bad
        // sample index below.
        if (!instrument_generator || instrument_generator->amount >= instruments.items.size())
            continue;
        const prinst_t& instrument = instruments.items[instrument_generator->amount];
        if (!has_zones(instruments, instrument))
            continue;

        const uint32_t instrument_end = uint32_t(instrument.first_zone) + instrument.zone_count;
        for (uint32_t i = instrument.first_zone + instrument.has_global_zone; i < instrument_end; ++i) {
            const zone_t& instrument_zone = instruments.zones[i];
            if (!in_ranges(instruments, instrument_zone, key, velocity))
                continue;
            const generator_t* sample_generator = terminal(instruments, instrument_zone, gen::sampleID);
            if (!sample_generator)
                continue;
            // Drops matches already written too, as the caller sees a count of 0.
            if (sample_generator->amount >= reader.samples.size())
                return 0;
            // The entry is stored before the count is compared, so capacity must be at least 1.
            // Zones after the one that fills the array are not examined.
            matches[count++] = {&preset_zone, &instrument, &instrument_zone, &reader.samples[sample_generator->amount]};
            if (count == capacity)
                return count;
        }
    }
    return count;
}

} // namespace zul::soundfont::internal
