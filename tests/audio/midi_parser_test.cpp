/*
 * Drives the MIDI framer with raw bytes and compares the messages it hands to its callback. Bytes
 * are appended to a stream, which keeps unfinished input between calls, and parse_stream takes
 * messages from its front. The first tests cover framing, running status and the size limit; the
 * later ones cover the modes that translate MT-32 music, where program changes and Roland data
 * sets act on the parser's patch table and channel switches. That state lasts through a test, so
 * the order of the feeds matters.
 */
#include "audio/midi_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "audio/midi_backend.h"

namespace {

// One delivered message. A short one is packed into word with the status lowest; a System
// Exclusive one has word F0h, or 41F0h for Roland, and its full bytes in payload.
struct event_t {
    uint64_t word;
    std::vector<uint8_t> payload;
    bool operator==(const event_t&) const = default;
};

using bytes_t = std::vector<uint8_t>;

struct parser_test : ::testing::Test {
    std::vector<event_t> events;
    // The callback appends to events, which is declared first and so exists before the parser
    // does.
    midi_parser_t parser{[this](uint64_t word, std::vector<uint8_t>&& payload) {
        events.push_back({word, std::move(payload)});
    }};
    midi_stream_t stream;

    // Appends the bytes at once, then parses until the stream settles.
    void feed(const bytes_t& bytes, uint8_t mode = midi_backend_t::mode_gm)
    {
        stream.bytes.insert(stream.bytes.end(), bytes.begin(), bytes.end());
        // A call takes at most one message, so the loop runs until parse_stream returns false. An
        // incomplete message stays in the stream for the next feed.
        while (parser.parse_stream(stream, mode)) {
        }
    }
    // One byte and one call at a time, as the MPU-401 port does.
    void feed_bytes(const bytes_t& bytes, uint8_t mode = midi_backend_t::mode_gm)
    {
        for (uint8_t byte : bytes) {
            stream.bytes.push_back(byte);
            parser.parse_stream(stream, mode);
        }
    }
    // Leaves the payloads out, for tests that expect short messages.
    std::vector<uint64_t> words() const
    {
        std::vector<uint64_t> out;
        for (const event_t& e : events)
            out.push_back(e.word);
        return out;
    }
};

TEST_F(parser_test, short_messages_and_running_status)
{
    feed_bytes({0x90, 0x3C});
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(stream.bytes.size(), 2u);
    // 40h completes the first note, 3Eh 40h forms a second under the running status 90h, and C2h
    // waits for its data byte.
    feed_bytes({0x40, 0x3E, 0x40, 0xC2});
    EXPECT_EQ(words(), (std::vector<uint64_t>{0x403C90, 0x403E90}));
    feed_bytes({0x05, 0xD1, 0x22});
    EXPECT_EQ(words(), (std::vector<uint64_t>{0x403C90, 0x403E90, 0x05C2, 0x22D1}));

    midi_stream_t fresh;
    // Running status belongs to the stream, not the parser. Had D1h carried over from the other
    // stream, 3Ch would have given a message; without a status both data bytes are dropped.
    fresh.bytes = {0x3C, 0x40};
    EXPECT_FALSE(parser.parse_stream(fresh, 0));
    EXPECT_TRUE(fresh.bytes.empty());
}

TEST_F(parser_test, framing)
{
    // Each row gives the input and all that may come out of it. In the unterminated Roland row,
    // 90h cuts the System Exclusive message, which is never delivered, and itself starts the note
    // 403C90h.
    struct case_t {
        const char* what;
        bytes_t bytes;
        std::vector<event_t> expected;
    } cases[] = {
        {"GM reset then a note",
         {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x90, 0x3C, 0x40},
         {{0xF0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}, {0x403C90, {}}}},
        {"real-time bytes inside a message", {0x90, 0xFE, 0x3C, 0xF8, 0x40}, {{0x403C90, {}}}},
        {"real-time bytes keep the running status", {0x90, 0x3C, 0x40, 0xFE, 0x3E, 0x41}, {{0x403C90, {}}, {0x413E90, {}}}},
        {"unterminated Roland SysEx", {0xF0, 0x41, 0x10, 0x16, 0x90, 0x3C, 0x40}, {{0x403C90, {}}}},
        {"two messages after a Roland SysEx",
         {0xF0, 0x41, 0x10, 0xFE, 0x16, 0xF7, 0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00},
         {{0x41F0, {0xF0, 0x41, 0x10, 0x16, 0xF7}}, {0x403C90, {}}, {0x3C80, {}}}},
        {"F2h takes two bytes and clears running status", {0x90, 0x3C, 0x40, 0xF2, 0x01, 0x02, 0x3C, 0x40}, {{0x403C90, {}}}},
        {"F1h, F3h, F6h dropped", {0xF1, 0x10, 0xF3, 0x01, 0xF6, 0xC0, 0x01}, {{0x01C0, {}}}},
        {"a status cuts a short message", {0x90, 0x3C, 0xB0, 0x07, 0x64}, {{0x6407B0, {}}}},
    };
    for (const case_t& c : cases) {
        // Runs each row both ways, as the result must not depend on how the bytes are split over
        // calls.
        for (bool byte_by_byte : {false, true}) {
            events.clear();
            // A new stream also drops the running status of the row before.
            stream = {};
            if (byte_by_byte) {
                feed_bytes(c.bytes);
                // One call per byte can leave something pending, so an empty feed parses until the
                // stream settles.
                feed({});
            } else {
                feed(c.bytes);
            }
            EXPECT_EQ(events, c.expected) << c.what << (byte_by_byte ? " (bytes)" : "");
            EXPECT_TRUE(stream.bytes.empty()) << c.what;
        }
    }
}

// The limit counts F0h and F7h. A message of exactly max_sysex bytes is delivered; one byte more
// and it is dropped whole.
TEST_F(parser_test, sysex_size_limit)
{
    for (size_t size : {midi_parser_t::max_sysex, midi_parser_t::max_sysex + 1}) {
        events.clear();
        stream = {};
        // The filler 11h is a valid data byte and, being other than 41h, keeps this from being a
        // Roland message.
        bytes_t message(size, 0x11);
        message.front() = 0xF0;
        message.back() = 0xF7;
        feed_bytes(message);
        // A note sent afterwards shows that framing recovers in both cases.
        feed({0x90, 0x3C, 0x40});
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().word, 0x403C90u);
        if (size == midi_parser_t::max_sysex) {
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events.front().payload.size(), size);
        } else {
            EXPECT_EQ(events.size(), 1u);
        }
    }
}

TEST_F(parser_test, mt32_program_changes)
{
    const uint8_t mt32_on_gm = midi_backend_t::mode_mt32_on_gm;
    feed({0xC2, 0x05}, mt32_on_gm);
    // Program 5 goes out as 4. Controllers 64h and 65h then select the pitch bend range, 06h sets
    // it to 2 semitones, 7Fh in both deselects it, and 5Bh sets the reverb depth to 0.
    EXPECT_EQ(words(), (std::vector<uint64_t>{0x04C2, 0x0064B2, 0x0065B2, 0x0206B2, 0x7F64B2, 0x7F65B2, 0x005BB2}));
    EXPECT_EQ(parser.channel_enabled[2], 1);

    events.clear();
    feed({0xC2, 0x05}, midi_backend_t::mode_mt32_font);
    // With an MT-32 font the program number stays as sent, and six controller messages still
    // follow it.
    EXPECT_EQ(events.front().word, 0x05C2u);
    EXPECT_EQ(events.size(), 7u);

    // A patch of the memory group silences the part.
    parser.patches[0x7F][0] = 2;
    events.clear();
    feed({0xC2, 0x7F, 0x92, 0x3C, 0x40, 0x82, 0x3C, 0x00, 0xB2, 0x07, 0x64}, mt32_on_gm);
    // The program change and the note-on are swallowed. The note-off and the volume controller
    // still pass, so a note already sounding can end.
    EXPECT_EQ(words(), (std::vector<uint64_t>{0x3C82, 0x6407B2}));
    EXPECT_EQ(parser.channel_enabled[2], 0);

    // Channel 9 plays from the start, channel 0 only after a melodic program.
    events.clear();
    feed({0x99, 0x24, 0x40, 0x90, 0x3C, 0x40}, mt32_on_gm);
    EXPECT_EQ(words(), (std::vector<uint64_t>{0x402499}));
    events.clear();
    // In GM mode the channel switches are not consulted: the note just dropped on channel 0 now
    // passes.
    feed({0x90, 0x3C, 0x40}, midi_backend_t::mode_gm);
    EXPECT_EQ(words(), (std::vector<uint64_t>{0x403C90}));
}

TEST_F(parser_test, roland_data_sets)
{
    // Command 12h writes 01h 03h to address 05 00 00, the first patch. The checksum brings the
    // address and data to a multiple of 80h: 5 + 1 + 3 = 9, and 80h - 9 = 77h.
    const bytes_t set_patch0 = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x05, 0x00, 0x00, 0x01, 0x03, 0x77, 0xF7};
    // In this mode the data set goes out whole and the parser's own table stays unchanged.
    feed(set_patch0, midi_backend_t::mode_mt32);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (event_t{0x41F0, set_patch0}));
    EXPECT_EQ(parser.patches[0][0], 0);

    events.clear();
    feed(set_patch0, midi_backend_t::mode_mt32_on_gm);
    // Here the data set is absorbed: it changes the table and sends nothing on.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(parser.patches[0][0], 1);
    EXPECT_EQ(parser.patches[0][1], 3);

    // A timbre named LeshBass in slot 2 moves patch 2 to group B, number 3;
    // writes near the end of the patch memory stop at its end.
    bytes_t timbre = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x08, 0x04, 0x00};
    // The address 08 04 00 has seven bits a byte, so 04 00 is offset 512, or slot 2 at 256 bytes a
    // timbre. The name fills ten characters, padded with spaces.
    for (char c : std::string("LeshBass  "))
        timbre.push_back(uint8_t(c));
    timbre.insert(timbre.end(), {0x00, 0xF7});
    // 07 7Eh is offset 7 * 128 + 126 = 1022, which is patch 127, byte 6. Only 21h and 22h fit
    // within the 1024 bytes; 23h and 24h are left out.
    bytes_t tail = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x05, 0x07, 0x7E, 0x21, 0x22, 0x23, 0x24, 0x00, 0xF7};
    feed(timbre, midi_backend_t::mode_mt32_on_gm);
    feed(tail, midi_backend_t::mode_mt32_on_gm);
    EXPECT_EQ(parser.patches[2][0], 1);
    EXPECT_EQ(parser.patches[2][1], 3);
    EXPECT_EQ(parser.patches[127][6], 0x21);
    EXPECT_EQ(parser.patches[127][7], 0x22);

    // An address byte of 80h or above is a status: the data set is cut there
    // and the rest reads as note-offs, which write no patch.
    uint8_t before[128][8];
    std::memcpy(before, parser.patches, sizeof before);
    feed({0xF0, 0x41, 0x10, 0x16, 0x12, 0x85, 0x7F, 0x7F, 0x01, 0x00, 0xF7}, midi_backend_t::mode_mt32_on_gm);
    // 85h 7Fh 7Fh is one note-off and 01h 00h a second under running status. That nothing else is
    // listed also shows that the timbre and tail writes sent no event.
    EXPECT_EQ(words(), (std::vector<uint64_t>{0x7F7F85, 0x000185}));
    EXPECT_EQ(std::memcmp(before, parser.patches, sizeof before), 0);
    EXPECT_TRUE(stream.bytes.empty());
}

TEST_F(parser_test, all_notes_off)
{
    parser.all_notes_off(midi_backend_t::mode_mt32_on_gm);
    ASSERT_EQ(events.size(), 32u);
    // Two messages a channel, 7Bh before 78h, each with value 1: i = 0 gives 017BB0h and i = 31
    // gives 0178BFh.
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(events[i].word, (0xB0u | i / 2) | (i % 2 ? 0x78u : 0x7Bu) << 8 | 0x010000u) << i;
}

} // namespace
