/*
 * Feeds intact and deliberately damaged SoundFont files to the reader and checks either the error
 * text or the parsed arrays. Files are made from chunk lists, so a test can alter one chunk and
 * have the enclosing lists rebuilt around it, or patch single bytes once the file is finished.
 * Damage to the structure raises a parse error, while ranges and modulators that cannot be used
 * are cut or disabled and loading goes on.
 */
#include "audio/soundfont/reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "tests/audio/soundfont/sf2_writer.h"

namespace {

using namespace sf2_test;
using zul::soundfont::reader_t;
using zul::soundfont::soundfont_parse_error_t;

// Returns an empty string when the font loads. Another type of exception is not caught and fails
// the test.
std::string load_error(const bytes_t& bytes)
{
    zul::safe_buffer_t buffer(bytes.data(), bytes.size());
    try {
        reader_t reader(buffer);
    } catch (const soundfont_parse_error_t& error) {
        return error.what();
    }
    return "";
}

// The pointer refers into the vector, so it holds only until the vector grows or is destroyed.
// Callers use it unchecked and must name a chunk that is present.
chunk_t* find(std::vector<chunk_t>& chunks, const std::string& id)
{
    for (chunk_t& chunk : chunks)
        if (chunk.id == id)
            return &chunk;
    return nullptr;
}

// Rebuilds the default font with its pdta chunks altered.
bytes_t with_pdta(const std::function<void(std::vector<chunk_t>&)>& alter)
{
    font_t font = sine_font();
    std::vector<chunk_t> chunks = font.chunks();
    std::vector<chunk_t> pdta = font.pdta();
    alter(pdta);
    // The pdta list is the last chunk of the font, so replacing the back leaves INFO and the
    // sample data as they were.
    chunks.back() = list("pdta", pdta);
    return riff(chunks);
}

TEST(reader, damaged_files_give_their_messages)
{
    struct case_t {
        const char* defect;
        bytes_t bytes;
        const char* message;
    };
    bytes_t good = sine_font().bytes();
    bytes_t stray = good;
    stray.push_back(0);
    bytes_t not_riff = good;
    not_riff[0] = 'X';
    bytes_t not_sfbk = good;
    // Offset 8 is the form type, after the four-byte tag and the four-byte length.
    not_sfbk[8] = 'X';

    // An odd-sized chunk followed by the pad byte that RIFF writers add.
    std::vector<chunk_t> padded_chunks = sine_font().chunks();
    padded_chunks.insert(padded_chunks.begin(), chunk_t{"JUNK", {1, 2, 3}});
    bytes_t padded = riff(padded_chunks);
    // 12 bytes of RIFF header, 8 of chunk header and 3 of data put the pad at offset 23. The
    // reader expects the next chunk right there, so its tag and length are read one byte out of
    // step.
    padded.insert(padded.begin() + 12 + 8 + 3, 0);

    std::vector<chunk_t> unterminated = sine_font().chunks();
    // The name fills its chunk completely, leaving no room for a terminating NUL.
    unterminated[0] = list("INFO", {{"INAM", {'a', 'b', 'c', 'd'}}});

    // A phdr record is 38 bytes with its zone index at offset 24, and the last record only marks
    // the end. One record therefore means no presets. In the final case the third record, the
    // terminator, drops from index 2 to 0, below the 1 of the preset before it.
    const case_t cases[] = {
        {"not RIFF", not_riff, "Missing initial RIFF tag"},
        {"not sfbk", not_sfbk, "Missing 'sfbk' RIFF chunk"},
        {"under 12 bytes", bytes_t{'R', 'I', 'F', 'F', 4, 0, 0, 0, 's', 'f'}, "Read past end of buffer"},
        {"stray trailing byte", stray, "Read past end of buffer"},
        {"pad byte after an odd chunk", padded, "Read past end of buffer"},
        {"INAM without NUL", riff(unterminated), "Read past end of buffer"},
        {"39-byte phdr", with_pdta([](auto& c) { find(c, "phdr")->data.resize(39); }),
         "RIFF chunk length (39) not an even multiple of record size (38)"},
        {"38-byte phdr", with_pdta([](auto& c) { find(c, "phdr")->data.resize(38); }),
         "Expected minimum of 1 items, only found 0"},
        {"0-byte pmod", with_pdta([](auto& c) { find(c, "pmod")->data.clear(); }), "Read past end of buffer"},
        {"pbag indices 0, 2, 1",
         with_pdta([](auto& c) {
             // Each record is a generator index and a modulator index. The generator indices must
             // not fall, so the 1 after the 2 is reported, counting items from 0.
             bytes_t bags;
             for (uint16_t index : {0, 2, 1, 3}) {
                 put16(bags, index);
                 put16(bags, 0);
             }
             find(c, "pbag")->data = bags;
         }),
         "Invalid index found in item 2"},
        {"terminal zone index below the last",
         with_pdta([](auto& c) { find(c, "phdr")->data[38 * 2 + 24] = 0; }),
         "Invalid index found in terminating item"},
    };
    for (const case_t& test : cases) {
        SCOPED_TRACE(test.defect);
        EXPECT_EQ(load_error(test.bytes), test.message);
    }
}

TEST(reader, reads_the_fixture)
{
    bytes_t bytes = sine_font().bytes();
    zul::safe_buffer_t buffer(bytes.data(), bytes.size());
    reader_t reader(buffer);
    EXPECT_EQ(reader.version.major, 2);
    EXPECT_EQ(reader.version.minor, 1);
    EXPECT_EQ(reader.name, "test");
    ASSERT_EQ(reader.presets.items.size(), 2u);
    EXPECT_EQ(reader.presets.items[1].bank, 128);
    // Counts come from the distance to the next record's index: the terminator's 2 less this 1
    // gives one zone.
    EXPECT_EQ(reader.presets.items[1].first_zone, 1);
    EXPECT_EQ(reader.presets.items[1].zone_count, 1);
    EXPECT_EQ(reader.instruments.zones[0].generator_count, 2);
    EXPECT_EQ(reader.instruments.generators[1].oper, 53);
    EXPECT_TRUE(reader.presets.modulators.empty());
    ASSERT_EQ(reader.samples.size(), 1u);
    EXPECT_EQ(reader.samples[0].sample_rate, sine_rate);
    EXPECT_EQ(reader.samples[0].root_key, 69);
    // The reader keeps sample data as bytes, two for each 16-bit word.
    EXPECT_EQ(reader.sample_data.size(), sine_words().size() * 2);
    EXPECT_EQ(reader.sample_data24.size(), 0u);
}

TEST(reader, twelve_bytes_are_an_empty_font)
{
    // Chunks that are absent altogether are accepted, unlike a pmod chunk that is present but has
    // no terminator.
    bytes_t bytes = riff({});
    ASSERT_EQ(bytes.size(), 12u);
    zul::safe_buffer_t buffer(bytes.data(), bytes.size());
    reader_t reader(buffer);
    EXPECT_TRUE(reader.presets.items.empty());
    EXPECT_TRUE(reader.instruments.items.empty());
    EXPECT_TRUE(reader.samples.empty());
}

TEST(reader, validation_cuts_ranges_and_finds_global_zones)
{
    font_t font = sine_font();
    // Preset 0: a global zone holding a pan, then the real zone.
    font.presets[0].zones.insert(font.presets[0].zones.begin(), zone_t{{{17, 100}}, {}});
    // Preset 1: two real zones, so no global zone.
    font.presets[1].zones.push_back(font.presets[1].zones[0]);
    // Preset 2: a first zone without generators is global too.
    font.presets.push_back({"empty first", 2, 0, {zone_t{}, font.presets[1].zones[0]}});
    // Modulators: volume as a switch stays; data entry, or an amount from
    // controller 33, is disabled.
    font.instruments[0].zones[0].modulators = {{0x0C87, 48, 100}, {0x0086, 48, 100}, {0x0081, 48, 100, 0x00A1}};
    // The operator's high byte is dropped on reading, so 0x0101 arrives as 1.
    font.instruments[0].zones[0].generators.insert(font.instruments[0].zones[0].generators.begin(), {0x0101, 5});

    std::vector<chunk_t> chunks = font.chunks();
    std::vector<chunk_t> pdta = font.pdta();
    // Preset 3 points past the zone array.
    chunk_t& phdr = *find(pdta, "phdr");
    // Copied out first, because a vector's own range must not be inserted into itself.
    bytes_t past(phdr.data.end() - 38, phdr.data.end());
    phdr.data.insert(phdr.data.end() - 38, past.begin(), past.end());
    // The new record and the terminator both get index 200, so the indices still rise and the
    // parser accepts them. Only six zones exist, which leaves the range to validation.
    phdr.data[phdr.data.size() - 2 * 38 + 24] = 200;
    phdr.data[phdr.data.size() - 38 + 24] = 200;
    chunks.back() = list("pdta", pdta);
    bytes_t bytes = riff(chunks);

    zul::safe_buffer_t buffer(bytes.data(), bytes.size());
    reader_t reader(buffer);
    const auto& presets = reader.presets.items;
    ASSERT_EQ(presets.size(), 4u);
    EXPECT_EQ(presets[0].has_global_zone, 1);
    EXPECT_EQ(presets[1].has_global_zone, 0);
    EXPECT_EQ(presets[2].has_global_zone, 1);
    // A start beyond the array is reset to 0 with no zones, instead of failing the load.
    EXPECT_EQ(presets[3].first_zone, 0);
    EXPECT_EQ(presets[3].zone_count, 0);

    const auto& modulators = reader.instruments.modulators;
    ASSERT_EQ(modulators.size(), 3u);
    // In 0x0C87 the low seven bits are controller 7, 0x80 marks a MIDI controller and 0x0C00
    // selects the switch curve.
    EXPECT_EQ(modulators[0].source, 0x0C87);
    // A disabled modulator keeps its place with source 0xFFFF, so indices into the array stay
    // valid.
    EXPECT_EQ(modulators[1].source, 0xFFFF);
    EXPECT_EQ(modulators[2].source, 0xFFFF);
    EXPECT_EQ(modulators[2].destination, 48);  // the other words stay
    EXPECT_EQ(reader.instruments.generators[0].oper, 1);
}

TEST(reader, a_later_pdta_list_replaces_only_what_it_holds)
{
    font_t font = sine_font();
    std::vector<chunk_t> chunks = font.chunks();
    font_t other = sine_font();
    other.samples[0].root_key = 60;
    other.samples.push_back(other.samples[0]);
    std::vector<chunk_t> other_pdta = other.pdta();
    // Holds sample headers alone, with a second sample and a different root key to tell the two
    // lists apart.
    chunks.push_back(list("pdta", {*find(other_pdta, "shdr")}));
    bytes_t bytes = riff(chunks);

    zul::safe_buffer_t buffer(bytes.data(), bytes.size());
    reader_t reader(buffer);
    // Two samples, not three: the later headers replace the earlier one and are not appended.
    ASSERT_EQ(reader.samples.size(), 2u);
    EXPECT_EQ(reader.samples[0].root_key, 60);
    EXPECT_EQ(reader.presets.items.size(), 2u);
}

} // namespace
