/*
 * Turns a described font into bytes from the inside out. `put16`, `put32` and `put_name` append
 * fields to byte vectors, `level` and `put_sample` build the record tables from them, and `list`
 * and `riff` wrap the resulting chunks with their sizes. Records refer to each other by index, and
 * the writer checks none of these references, so a test can describe an inconsistent font as
 * easily as a sound one. `sine_font` supplies a working description to start from.
 */
#pragma once

// Builds small SF2 files in memory for the soundfont tests. A font is
// described as presets, instruments and samples; `chunks` lays it out as the
// RIFF chunks a file holds, which tests may alter before `assemble` joins
// them (the fixtures for damaged files).

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sf2_test {

using bytes_t = std::vector<uint8_t>;

// Appends the low byte first, as RIFF needs: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped, which limits the indexes written through it to 65,535.
inline void put16(bytes_t& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void put32(bytes_t& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Always 20 bytes: a shorter name is filled up with zeros, and a longer one is cut and has no
// terminating zero.
inline void put_name(bytes_t& out, const std::string& name)
{
    for (size_t i = 0; i < 20; ++i)
        out.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}

// The size isn't stored but taken from `data` when the chunk is written, so a test may resize
// `data` and still get a matching header. `id` must be four characters, as nothing pads it.
struct chunk_t {
    std::string id;
    bytes_t data;
};

// The size field counts the data alone, not the eight bytes of id and size before it.
inline bytes_t chunk_bytes(const chunk_t& chunk)
{
    bytes_t out(chunk.id.begin(), chunk.id.end());
    put32(out, uint32_t(chunk.data.size()));
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    return out;
}

// A LIST chunk's data begins with its four-character type, so the size written later includes
// those four bytes.
inline chunk_t list(const std::string& type, const std::vector<chunk_t>& chunks)
{
    chunk_t out{"LIST", bytes_t(type.begin(), type.end())};
    for (const chunk_t& chunk : chunks) {
        bytes_t bytes = chunk_bytes(chunk);
        out.data.insert(out.data.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// "RIFF", a size, "sfbk" and the chunks.
inline bytes_t riff(const std::vector<chunk_t>& chunks)
{
    bytes_t body{'s', 'f', 'b', 'k'};
    for (const chunk_t& chunk : chunks) {
        bytes_t bytes = chunk_bytes(chunk);
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    bytes_t out{'R', 'I', 'F', 'F'};
    // Counts "sfbk" and the chunks but not the eight bytes of "RIFF" and the size itself.
    put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// `amount` holds the raw 16 bits. Signed amounts are cast to uint16_t by the caller, and ranges
// are packed as two bytes.
struct generator_t {
    uint16_t oper;
    uint16_t amount;
};

// The low bound goes in the low byte: keys 0 to 100 become 0x6400.
inline generator_t range(uint16_t oper, uint8_t low, uint8_t high)
{
    return {oper, uint16_t(low | high << 8)};
}

// Written as five 16-bit fields, ten bytes in all, in the order declared.
struct modulator_t {
    uint16_t source;
    uint16_t destination;
    int16_t amount;
    uint16_t amount_source = 0;
    uint16_t transform = 0;
};

struct zone_t {
    std::vector<generator_t> generators;
    std::vector<modulator_t> modulators;
};

// Shared by presets and instruments so that `level` can write both; for an instrument it ignores
// `preset` and `bank`.
struct item_t {
    std::string name;
    uint16_t preset = 0;  // presets only
    uint16_t bank = 0;
    std::vector<zone_t> zones;
};

// Positions count words from the beginning of `words`, not bytes, and both ends are exclusive:
// `sine_font` has 80 words and an `end` of 80.
struct sample_t {
    std::string name;
    uint32_t start, end, loop_start, loop_end, sample_rate;
    uint8_t root_key;
    int8_t correction = 0;
};

enum : uint16_t { instrument_generator = 41, sample_generator = 53, key_range = 43, vel_range = 44 };

struct font_t {
    std::vector<int16_t> words;
    std::vector<uint8_t> low_bytes;  // sm24, written when not empty
    std::vector<item_t> presets;
    std::vector<item_t> instruments;
    std::vector<sample_t> samples;

    // Gives nine chunks in the order SF2 prescribes: four for presets, four for instruments, then
    // the sample headers.
    std::vector<chunk_t> pdta() const
    {
        std::vector<chunk_t> out;
        level(out, presets, true);
        level(out, instruments, false);
        chunk_t shdr{"shdr", {}};
        for (const sample_t& sample : samples)
            put_sample(shdr.data, sample);
        // The sample table also needs a closing record, which is no sample of its own.
        put_sample(shdr.data, {"EOS", 0, 0, 0, 0, 0, 0});
        out.push_back(shdr);
        return out;
    }

    std::vector<chunk_t> chunks() const
    {
        chunk_t smpl{"smpl", {}};
        for (int16_t word : words)
            put16(smpl.data, uint16_t(word));
        std::vector<chunk_t> sdta{smpl};
        if (!low_bytes.empty())
            sdta.push_back({"sm24", low_bytes});
        bytes_t version;
        // Major number, then minor: version 2.01.
        put16(version, 2);
        put16(version, 1);
        return {list("INFO", {{"ifil", version}, {"INAM", {'t', 'e', 's', 't', 0, 0}}}), list("sdta", sdta),
                list("pdta", pdta())};
    }

    bytes_t bytes() const { return riff(chunks()); }

private:
    // Each header stores the index of its first zone, and each bag the indexes of its first
    // generator and modulator. No counts are written: a reader finds where a run ends from the
    // next record's index. For `sine_font`'s two presets of one zone each, the header indexes are
    // 0 and 1, and 2 in the closing record.
    static void level(std::vector<chunk_t>& out, const std::vector<item_t>& items, bool preset)
    {
        const char* names[4] = {preset ? "phdr" : "inst", preset ? "pbag" : "ibag", preset ? "pmod" : "imod",
                                preset ? "pgen" : "igen"};
        chunk_t headers{names[0], {}}, bags{names[1], {}}, mods{names[2], {}}, gens{names[3], {}};
        // These run on through the whole table and don't restart with each item.
        uint32_t zone_index = 0, generator_index = 0, modulator_index = 0;
        auto header = [&](const std::string& name, uint16_t program, uint16_t bank) {
            put_name(headers.data, name);
            if (preset) {
                put16(headers.data, program);
                put16(headers.data, bank);
            }
            put16(headers.data, zone_index);
            // Three unused 32-bit fields bring a preset header to 38 bytes; an instrument header
            // stays at 22.
            if (preset)
                headers.data.resize(headers.data.size() + 12);
        };
        auto bag = [&] {
            put16(bags.data, generator_index);
            put16(bags.data, modulator_index);
        };
        for (const item_t& item : items) {
            header(item.name, item.preset, item.bank);
            for (const zone_t& zone : item.zones) {
                // The bag must be written before the counters move, as it holds the start of its
                // own zone.
                bag();
                ++zone_index;
                for (const generator_t& g : zone.generators) {
                    put16(gens.data, g.oper);
                    put16(gens.data, g.amount);
                    ++generator_index;
                }
                for (const modulator_t& m : zone.modulators) {
                    put16(mods.data, m.source);
                    put16(mods.data, m.destination);
                    put16(mods.data, uint16_t(m.amount));
                    put16(mods.data, m.amount_source);
                    put16(mods.data, m.transform);
                    ++modulator_index;
                }
            }
        }
        // The closing header and bag carry the final counts and so end the last item and zone. One
        // zero record closes the generators (4 bytes) and the modulators (10 bytes).
        header(preset ? "EOP" : "EOI", 0, 0);
        bag();
        gens.data.resize(gens.data.size() + 4);
        mods.data.resize(mods.data.size() + 10);
        out.insert(out.end(), {headers, bags, mods, gens});
    }

    // One 46-byte record. The last two fields are the sample link, 0 for none, and the type, 1 for
    // mono.
    static void put_sample(bytes_t& out, const sample_t& sample)
    {
        put_name(out, sample.name);
        put32(out, sample.start);
        put32(out, sample.end);
        put32(out, sample.loop_start);
        put32(out, sample.loop_end);
        put32(out, sample.sample_rate);
        out.push_back(sample.root_key);
        out.push_back(uint8_t(sample.correction));
        put16(out, 0);
        put16(out, 1);
    }
};

// One period of a sine in 64 words at 28,160 Hz, so that its root key 69
// sounds at 440 Hz. The period sits between 8 words of run-in and 8 of
// run-out that continue it, so the interpolation is smooth at the loop.
inline constexpr uint32_t sine_start = 8;
inline constexpr uint32_t sine_period = 64;
inline constexpr uint32_t sine_rate = 64 * 440;

inline std::vector<int16_t> sine_words(double amplitude = 16000.0)
{
    std::vector<int16_t> words;
    // `i` runs from -8 to 71, which gives 80 words with phase 0 at word 8, where the sample and
    // its loop start.
    for (int i = -int(sine_start); i < int(sine_period + 8); ++i)
        words.push_back(int16_t(std::lround(amplitude * std::sin(2 * M_PI * i / sine_period))));
    return words;
}

// The default fixture: program 1 in bank 0 and a kit at bank 128, program 0,
// both playing one instrument with the looped sine. `instrument_zone`
// generators come before its sampleID, `preset_zone` ones before its
// instrument generator.
inline font_t sine_font(std::vector<generator_t> instrument_zone = {}, std::vector<generator_t> preset_zone = {})
{
    font_t font;
    font.words = sine_words();
    // The loop covers words 8 to 72, and the end at 80 takes in the run-out.
    font.samples.push_back({"sine", sine_start, sine_start + sine_period + 8, sine_start, sine_start + sine_period,
                            sine_rate, 69});
    instrument_zone.push_back({54, 1});  // sampleModes: loop
    instrument_zone.push_back({sample_generator, 0});
    font.instruments.push_back({"sine", 0, 0, {{instrument_zone, {}}}});
    preset_zone.push_back({instrument_generator, 0});
    font.presets.push_back({"melodic", 1, 0, {{preset_zone, {}}}});
    // The kit's zone doesn't receive the `preset_zone` generators, so those affect the melodic
    // preset alone.
    font.presets.push_back({"kit", 0, 128, {{{{instrument_generator, 0}}, {}}}});
    return font;
}

} // namespace sf2_test
