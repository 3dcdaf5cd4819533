/*
 * Gathers the modulators that act on one voice and turns its controller bytes into generator
 * offsets. init() collects records from the defaults and up to four zone lists, resolving
 * destinations and link inputs to indexes into slots, then orders the entries so that feeders come
 * before what they feed. evaluate() can then work in a single pass, adding outputs into slots and
 * writing out the generator sums. Entries point at the records themselves, so the reader's tables
 * must stay in place while the pool is in use.
 */
#include "audio/soundfont/modulator_pool.h"

#include <algorithm>
#include <cmath>

#include "audio/soundfont/conversions.h"
#include "audio/soundfont/generator_info.h"
#include "audio/soundfont/reader.h"

namespace zul::soundfont::internal {

// SF2 2.04 section 8.4: there is deliberately no velocity-to-cutoff default.
const modulator_t s_default_modulators[9] = {
    {0x0502, gen::initialAttenuation, 960, 0, 0},  // velocity, concave, decreasing
    {0x000D, gen::vibLfoToPitch, 50, 0, 0},        // channel pressure
    {0x0081, gen::vibLfoToPitch, 50, 0, 0},        // modulation wheel
    {0x0587, gen::initialAttenuation, 960, 0, 0},  // volume, concave, decreasing
    {0x028A, gen::pan, 1000, 0, 0},                // pan, bipolar
    {0x058B, gen::initialAttenuation, 960, 0, 0},  // expression, concave, decreasing
    {0x00DB, gen::reverbEffectsSend, 200, 0, 0},   // controller 91
    {0x00DD, gen::chorusEffectsSend, 200, 0, 0},   // controller 93
    {0x020E, gen::fineTune, 12700, 0x0010, 0},     // pitch wheel x its sensitivity
};

namespace {

constexpr uint8_t link_index = 127;
constexpr uint16_t link_destination = 0x8000;
constexpr uint16_t absolute_transform = 2;

const zone_t* global_zone(const prinst_table_t& table, const prinst_t& item)
{
    return item.has_global_zone ? &table.zones[item.first_zone] : nullptr;
}

// A controller byte as a value 0..127; the pitch wheel, its sensitivity and
// MIDI controllers 0-31 carry a fine part 32 entries above.
float controller_value(const uint8_t* controllers, uint16_t source)
{
    uint32_t index = source & 0xFF;
    float value = controllers[index];
    // Bit 7 of the index selects the MIDI controllers, so 0x81 reads entry 129, controller 1. With
    // coarse 64 and fine 64 the result is 64.5.
    if (index == 14 || index == 16 || (index >= 128 && index < 160))
        value += controllers[index + 32] / 128.0f;
    return value;
}

} // namespace

float source_transform(uint32_t curve, float value)
{
    const conversion_tables_t& tables = conversion_tables();
    auto convex = [&](float t) { return convex_curve(tables, t); };
    const bool decreasing = (curve & 1) != 0;
    const bool bipolar = (curve & 2) != 0;
    const uint32_t type = (curve >> 2) & 3;

    if (type == 3) {
        bool high = value >= 64.0f;
        if (decreasing)
            high = !high;
        return high ? 1.0f : (bipolar ? -1.0f : 0.0f);
    }
    if (!bipolar) {
        float u = decreasing ? (127.0f - value) / 128.0f : value / 128.0f;
        switch (type) {
        case 0: return u;
        // Concave is convex mirrored in both axes, so one table serves both curves.
        case 1: return 1.0f - convex(1.0f - u);
        default: return convex(u);
        }
    }
    // The centre is 64 when increasing and 63 when decreasing, so the range runs from -1 to 63/64
    // either way: a decreasing curve gives 63/64 at 0 and -1 at 127.
    float x = decreasing ? (63.0f - value) / 64.0f : (value - 64.0f) / 64.0f;
    switch (type) {
    case 0: return x;
    // The unipolar curve is applied to the distance from the centre and the sign put back, which
    // keeps both halves symmetric.
    case 1: return x < 0.0f ? -(1.0f - convex(x + 1.0f)) : 1.0f - convex(1.0f - x);
    default: return x < 0.0f ? -convex(-x) : convex(x);
    }
}

// Returns an index rather than a pointer because push_back may move the slots. Slots are not
// removed between two init() calls, so stored indexes stay valid.
uint16_t modulator_pool_t::find_slot(uint32_t id)
{
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].id == id)
            return static_cast<uint16_t>(i);
    }
    slots.push_back({id, 0.0f});
    return static_cast<uint16_t>(slots.size() - 1);
}

void modulator_pool_t::init(const reader_t& reader, const prinst_t& instrument, const zone_t& instrument_zone,
                            const prinst_t& preset, const zone_t& preset_zone)
{
    // Both lists are cleared together, since entries refer to slots by index.
    entries.clear();
    slots.clear();
    auto add_zone = [&](const prinst_table_t& table, const zone_t* zone, uint32_t origin) {
        if (zone && zone->modulator_count)
            add_modulators(&table.modulators[zone->first_modulator], zone->modulator_count, origin);
    };
    // The defaults go in first so that an identical record in an instrument list can replace them.
    add_modulators(s_default_modulators, 9, default_origin);
    add_zone(reader.instruments, global_zone(reader.instruments, instrument), instrument_global_origin);
    add_zone(reader.instruments, &instrument_zone, instrument_zone_origin);
    add_zone(reader.presets, global_zone(reader.presets, preset), preset_global_origin);
    add_zone(reader.presets, &preset_zone, preset_zone_origin);
    // Ordering waits until all lists are in, because a replacement can change which slot an entry
    // reads.
    order_links();
}

void modulator_pool_t::add_modulators(const modulator_t* records, uint32_t count, uint32_t origin)
{
    for (uint32_t k = 0; k < count; ++k) {
        const modulator_t& record = records[k];
        // A disabled record is skipped but still counts in k, so links to later records keep their
        // positions.
        if (record.source == modulator_t::disabled_source)
            continue;
        modulator_entry_t entry;
        entry.origin = origin;
        entry.record = &record;
        entry.link_source = (record.source & 0xFF) == link_index ? find_slot(origin + k) : no_link;
        // A link destination becomes the same id that the target record uses for its input. In the
        // instrument zone, 0x8002 gives 0x120002, which is origin plus index 2. The slot is made
        // on first mention, so a link may point forwards or backwards in the list.
        entry.destination = (record.destination & link_destination)
            ? find_slot((record.destination & 0x7FFF) | (origin & 0xFF0000))
            : find_slot(record.destination);

        // An identical modulator of the same level (defaults and instrument
        // lists are one, the preset lists the other) is replaced, not added.
        auto same = std::find_if(entries.begin(), entries.end(), [&](const modulator_entry_t& existing) {
            const modulator_t& other = *existing.record;
            // The exclusive or compares levels: 0x100000 with 0x120000 gives 0x20000, the same
            // level, while 0x120000 with 0x210000 gives 0x330000. The amount is not compared, so a
            // zone can restate a default with another strength, and amount 0 turns it off.
            return (existing.origin ^ origin) < 0x100000 && other.source == record.source
                && other.destination == record.destination && other.amount_source == record.amount_source
                && other.transform == record.transform;
        });
        if (same != entries.end())
            *same = entry;
        else
            entries.push_back(entry);
    }
}

// A modulator that feeds another's link input must be evaluated first. A
// malformed font can link modulators in a cycle, which no order satisfies,
// so the passes stop after as many as there are entries.
void modulator_pool_t::order_links()
{
    for (size_t pass = 0; pass < entries.size(); ++pass) {
        bool moved = false;
        for (size_t i = 0; i < entries.size(); ++i) {
            for (size_t j = i + 1; j < entries.size(); ++j) {
                // Tested inside the inner loop because a rotation changes which entry stands at i.
                if (entries[i].link_source == no_link)
                    break;
                if (entries[j].destination == entries[i].link_source) {
                    // Moves the feeder to the very front and shifts the entries before it up by
                    // one. That may put it ahead of its own feeder, which a later pass corrects.
                    std::rotate(entries.begin(), entries.begin() + j, entries.begin() + j + 1);
                    moved = true;
                }
            }
        }
        if (!moved)
            return;
    }
}

void modulator_pool_t::evaluate(const uint8_t* controllers, int16_t* modulator_values)
{
    // Sums start again from zero, or repeated evaluations would pile up.
    for (modulator_slot_t& slot : slots)
        slot.sum = 0.0f;
    for (const modulator_entry_t& entry : entries) {
        const modulator_t& record = *entry.record;
        float source = entry.link_source != no_link ? slots[entry.link_source].sum
                                                    : controller_value(controllers, record.source);
        float s = source_transform((record.source >> 8) & 15, source);
        float a = source_transform((record.amount_source >> 8) & 15,
                                   controller_value(controllers, record.amount_source));
        // For the pitch wheel fully down, s is -1; with a sensitivity of 2, a is 2/128, so 12700
        // gives about -198 cents.
        float output = s * record.amount * a;
        if (record.transform == absolute_transform)
            output = std::fabs(output);

        modulator_slot_t& slot = slots[entry.destination];
        slot.sum += output;
        // The running sum is stored after each entry, so the last one leaves the total, and only
        // the stored copy is saturated. The test keeps link ids, which start at 0x100000, from
        // indexing the array.
        if (slot.id < generator_count)
            modulator_values[slot.id] = static_cast<int16_t>(clamp_to_int(slot.sum, -32768, 32767));
    }
}

} // namespace zul::soundfont::internal
