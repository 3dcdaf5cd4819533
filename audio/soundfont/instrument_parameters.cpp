/*
 * Computes a starting voice's generator values from the matched zones. The instrument's own zone
 * wins over its global zone, which wins over the default; the preset's amount, chosen the same way
 * but without a default, is then added. Pitch and modulators come last because they build on the
 * finished sums.
 */
#include "audio/soundfont/instrument_parameters.h"

#include "audio/soundfont/conversions.h"
#include "audio/soundfont/reader.h"
#include "audio/soundfont/zone_search.h"

namespace zul::soundfont::internal {

namespace {

// Returns the first match in the zone. A null zone counts as one without generators, so callers
// can pass a missing global zone directly.
const generator_t* find_generator(const prinst_table_t& table, const zone_t* zone, uint8_t oper)
{
    if (!zone)
        return nullptr;
    for (uint32_t i = 0; i < zone->generator_count; ++i) {
        const generator_t& generator = table.generators[zone->first_generator + i];
        if (generator.oper == oper)
            return &generator;
    }
    return nullptr;
}

const zone_t* global_zone(const prinst_table_t& table, const prinst_t& item)
{
    return item.has_global_zone ? &table.zones[item.first_zone] : nullptr;
}

} // namespace

bool instrument_parameters_t::init(const reader_t& reader, const prinst_t& preset_header, const zone_match_t& match,
                                   const uint8_t* controllers)
{
    // Only addresses are kept here, so the header and the matched records must outlive their use
    // through this object.
    preset = &preset_header;
    preset_zone = match.preset_zone;
    instrument = match.instrument;
    instrument_zone = match.instrument_zone;
    sample = match.sample;
    modulators.init(reader, *instrument, *instrument_zone, *preset, *preset_zone);

    const zone_t* instrument_global = global_zone(reader.instruments, *instrument);
    const zone_t* preset_global = global_zone(reader.presets, *preset);
    for (int g = 0; g < generator_count; ++g) {
        const generator_info_t& info = s_generator_info[g];
        int32_t sum = 0;
        if (!info.has(generator_info_t::no_value)) {
            const generator_t* found = find_generator(reader.instruments, instrument_zone, uint8_t(g));
            if (!found)
                found = find_generator(reader.instruments, instrument_global, uint8_t(g));
            sum = found ? int16_t(found->amount) : info.default_value;
            if (!info.has(generator_info_t::instrument_only)) {
                const generator_t* offset = find_generator(reader.presets, preset_zone, uint8_t(g));
                if (!offset)
                    offset = find_generator(reader.presets, preset_global, uint8_t(g));
                // Preset amounts are offsets: attenuation 100 in the instrument and 50 in the
                // preset sum to 150, which the scaling below turns into 60.
                if (offset)
                    sum += int16_t(offset->amount);
            }
            // Zone attenuation acts at 0.4 of its stated centibels, as
            // hardware players of these fonts did.
            if (g == gen::initialAttenuation)
                sum = sum * 2 / 5;
        }
        // Only the 16-bit limit applies here; value() clamps to the generator's range after
        // modulators and NRPN are added.
        zone_values[g] = saturate_i16(sum);
        modulator_values[g] = 0;
        nrpn_values[g] = 0;
    }

    key_offset = static_cast<int16_t>(controllers[3] - 60);
    // Must follow the loop, which fills scaleTuning and would overwrite the pitch. Key 69 at
    // tuning 100 gives 6000 + 9 * 100 = 6900 cents, or 440 Hz; key 127 at 1200 would give 86400
    // and saturates to 32767.
    zone_values[gen::pitch] = saturate_i16(6000 + key_offset * value(gen::scaleTuning));
    modulators.evaluate(controllers, modulator_values);
    return true;
}

} // namespace zul::soundfont::internal
