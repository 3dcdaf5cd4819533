/*
 * Checks the MIDI reader against files built in memory from byte lists. Small helpers load a file,
 * turn a refusal into its message, and patch or join byte vectors. The tests go from damaged input
 * with exact error texts, through number and event decoding, to the properties gathered for a
 * track at load time and the file layouts that are accepted. The expected offsets, lengths and
 * sums follow from the bytes, so changing a byte list means working them out again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/midi/reader.h"
#include "tests/lib/midi/smf_writer.h"

namespace {

using namespace smf_writer;
using zul::midi::event_stream_t;
using zul::midi::event_t;
using zul::midi::reader_t;

reader_t load(const bytes_t& file) { return reader_t(zul::safe_buffer_t(file.data(), file.size())); }

// The message `file` is refused with, or "" when it loads.
std::string refusal(const bytes_t& file)
{
    // Only string_exception_t counts as a refusal. Anything else escapes and fails the test
    // instead of being compared as a message.
    try {
        load(file);
    } catch (const zul::string_exception_t& error) {
        return error.what();
    }
    return "";
}

// Takes the file by value, so the caller's bytes stay as they were and calls can be nested to
// patch two offsets. The offset must lie inside the file.
bytes_t with(bytes_t file, size_t offset, uint8_t value)
{
    file[offset] = value;
    return file;
}

bytes_t joined(std::initializer_list<bytes_t> parts)
{
    bytes_t out;
    for (const bytes_t& part : parts)
        append(out, part);
    return out;
}

TEST(MidiReader, RefusesDamagedFilesWithTheirReason)
{
    // The offsets patched below rely on this layout: the header chunk fills bytes 0 to 13, with
    // the low byte of the format at 9, that of the track count at 11 and the division at 12 and
    // 13. The track's length ends at byte 21 and its 8 body bytes, End of Track included, follow
    // from 22. So 40h at offset 21 claims 64 bytes where 8 remain.
    const bytes_t good = single_track({0x00, 0x90, 0x3C, 0x40});
    bytes_t long_header = header(1, 0, 96);
    // The length field and the two extra bytes agree, so the refusal comes from the length not
    // being 6 rather than from running out of data.
    long_header[7] = 8;
    long_header.insert(long_header.end(), {0, 0});
    // Put together without single_track, which would append the End of Track this case leaves out.
    // The reader then asks for a fifth byte of a 4-byte body.
    bytes_t unended = header(0, 1, 96);
    append(unended, track({0x00, 0x90, 0x3C, 0x40}));
    bytes_t riff_wave = riff("WAVE", chunk("data", good));
    bytes_t riff_small = riff("RMID", {});
    riff_small[4] = 3; // a form size below 4 wraps to about 4 GiB

    const struct {
        const char* name;
        bytes_t file;
        const char* message;
    } cases[] = {
        {"three bytes", {'M', 'T', 'h'}, "Out of bounds reading size 4 from offset 0/3"},
        {"not MIDI", with(good, 0, 'X'), "Input file is not a MIDI file."},
        {"header length 8", long_header, "Invalid MIDI file header."},
        {"format 3", with(good, 9, 3), "Invalid MIDI file header."},
        {"format 0, two tracks", with(good, 11, 2), "MIDI format 0 expects exactly one track."},
        {"SMPTE division", with(good, 12, 0xE7), "SMPTE timecode time division not supported."},
        {"division 0", with(with(good, 12, 0), 13, 0), "Invalid time divisor of 0."},
        {"foreign chunk", joined({header(1, 2, 96), chunk("XFIH", {}), track(end_of_track)}),
         "Invalid MIDI track header."},
        {"track past the end", with(good, 21, 0x40), "Out of bounds subsetting size 64 from offset 22/30"},
        {"no End of Track", unended, "Out of bounds reading size 1 from offset 4/4"},
        {"five-byte varlen", single_track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90}), "Invalid variable length field"},
        {"channel prefix", single_track({0x00, 0xFF, 0x20, 0x00}), "Invalid channel prefix size 0."},
        {"tempo", single_track({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}), "Invalid set tempo size 2."},
        {"SMPTE offset", single_track({0x00, 0xFF, 0x54, 0x04, 0, 0, 0, 0}), "Invalid SMPTE offset size 4."},
        {"time signature", single_track({0x00, 0xFF, 0x58, 0x03, 6, 3, 24}), "Invalid time signature size 3."},
        {"key signature", single_track({0x00, 0xFF, 0x59, 0x01, 0}), "Invalid key signature size 1."},
        {"key value", single_track({0x00, 0xFF, 0x59, 0x02, 0xF8, 0}), "Invalid key signature value -8"},
        {"sequence number", single_track({0x00, 0xFF, 0x00, 0x01, 5}),
         "Out of bounds reading size 2 from offset 0/1"},
        {"RIFF WAVE", riff_wave, "Input RIFF file is not of type RMID."},
        {"RIFF short", {'R', 'I', 'F', 'F', 4, 0}, "Out of bounds reading size 4 from offset 4/6"},
        {"RMID empty", riff("RMID", {}), "No 'data' chunk found in RIFF MIDI file."},
        {"RMID form size 3", riff_small, "Out of bounds subsetting size 4294967295 from offset 12/12"},
        {"RMID no data", riff("RMID", chunk("LIST", {1, 2})), "No 'data' chunk found in RIFF MIDI file."},
        {"RMID chunk past the form", riff("RMID", with(chunk("LIST", {1, 2}), 4, 9)),
         "Out of bounds subsetting size 9 from offset 8/10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.file), c.message) << c.name;
}

TEST(MidiReader, ReadsVariableLengthQuantities)
{
    // Each byte carries 7 bits and its top bit says that another follows, so four bytes reach 28
    // bits. In the second case 81h 00h is 1 << 7, or 80h.
    const uint8_t largest[] = {0xFF, 0xFF, 0xFF, 0x7F};
    zul::safe_buffer_t view(largest, sizeof largest);
    EXPECT_EQ(zul::midi::read_varlen(view), 0x0FFFFFFFu);
    EXPECT_EQ(view.position(), 4u);
    const uint8_t two[] = {0x81, 0x00};
    zul::safe_buffer_t short_view(two, sizeof two);
    EXPECT_EQ(zul::midi::read_varlen(short_view), 0x80u);
}

TEST(MidiReader, DecodesEventsWithRunningStatus)
{
    // A leading data byte has no status yet; a meta event becomes the
    // running status, so the data byte after it reads as status FFh.
    const bytes_t body = {0x00, 0x3C, 0x40,           // status 0, two data bytes
                          0x10, 0xC5, 0x07,           // program change: one data byte
                          0x00, 0xFF, 0x01, 0x02, 'h', 'i',
                          0x00, 0x06, 0x01, 'x',      // running status FFh: meta 06h
                          0x00, 0xF0, 0x02, 0x41, 0xF7, // SysEx
                          0x05, 0xFF, 0x2F, 0x01, 0x00};
    zul::safe_buffer_t view(body.data(), body.size());
    event_stream_t stream(view);
    // One event object serves all the reads, so fields an event doesn't use must be reset: data2
    // goes from 40h to 0 at the program change, data1 from 06h to 0 at the SysEx.
    event_t e;
    ASSERT_TRUE(stream.read_event(e));
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.data1, 0x3C);
    EXPECT_EQ(e.data2, 0x40);
    ASSERT_TRUE(stream.read_event(e));
    EXPECT_EQ(e.delta, 0x10u);
    EXPECT_EQ(e.status, 0xC5);
    EXPECT_EQ(e.data1, 7);
    EXPECT_EQ(e.data2, 0);
    ASSERT_TRUE(stream.read_event(e));
    EXPECT_EQ(e.data1, 0x01);
    ASSERT_EQ(e.payload.size(), 2u);
    EXPECT_EQ(e.payload.data()[0], 'h');
    ASSERT_TRUE(stream.read_event(e));
    EXPECT_EQ(e.status, 0xFF);
    EXPECT_EQ(e.data1, 0x06);
    EXPECT_EQ(e.payload.size(), 1u);
    ASSERT_TRUE(stream.read_event(e));
    EXPECT_EQ(e.status, 0xF0);
    EXPECT_EQ(e.data1, 0);
    EXPECT_EQ(e.payload.size(), 2u);
    EXPECT_FALSE(stream.read_event(e)); // End of Track, its data consumed
    EXPECT_EQ(e.delta, 5u);
    EXPECT_EQ(stream.view.position(), body.size());
}

TEST(MidiReader, GathersTrackProperties)
{
    // The 60h delta splits the track: tempo, time signature and key before it set the track's
    // values, and those after it leave them alone. The key F8h is -8, which is refused at time 0
    // but passes here. The deltas 60h and 04h add up to the length of 100.
    const bytes_t events = {0x00, 0xFF, 0x03, 0x00,             // empty name leaves room
                            0x00, 0xFF, 0x03, 0x03, 'A', 0, 'B', // name "A"
                            0x00, 0xFF, 0x03, 0x01, 'C',         // the first name stays
                            0x00, 0xFF, 0x02, 0x02, 'c', 'r',
                            0x00, 0xFF, 0x04, 0x03, 'o', 'r', 'g',
                            0x00, 0xFF, 0x00, 0x02, 0x12, 0x34,
                            0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                            0x00, 0xFF, 0x58, 0x04, 6, 3, 24, 8,
                            0x00, 0xFF, 0x59, 0x02, 0xF8 + 5, 1, // 3 flats, minor
                            0x00, 0x90, 0x3C, 0x00,
                            0x60, 0xFF, 0x59, 0x02, 0xF8, 0,     // later: only flagged
                            0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,
                            0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8,
                            0x00, 0xFF, 0x05, 0x00, 0x00, 0xFF, 0x06, 0x00, 0x00, 0xFF, 0x07, 0x00,
                            0x04, 0xFF, 0x54, 0x05, 0, 0, 0, 0, 0};
    const bytes_t file = single_track(events);
    const reader_t reader = load(file);
    ASSERT_EQ(reader.tracks.size(), 1u);
    const zul::midi::track_t& track = reader.tracks.front();
    EXPECT_EQ(reader.division, 96);
    EXPECT_EQ(std::string(track.name.c_str()), "A");
    EXPECT_EQ(std::string(track.notice.c_str()), "cr");
    EXPECT_EQ(std::string(track.instrument.c_str()), "org");
    EXPECT_EQ(track.sequence_number, 0x1234);
    // 07A120h is 500000 microseconds per quarter note, and 60000000 / 500000 gives 120.
    EXPECT_EQ(track.tempo_bpm, 120.0f);
    // The numerator is in the upper 16 bits and the denominator in the lower: 6, and 1 << 3 = 8.
    EXPECT_EQ(track.time_signature, 0x00060008u);
    // The byte FDh is -3 when signed. Doubling it frees the low bit for the mode, 1 for minor, so
    // the result is -5, stored as FBh.
    EXPECT_EQ(track.key_signature, uint8_t(-3 * 2 + 1));
    // The End of Track's own delta is not counted.
    EXPECT_EQ(track.length, 100u);
    EXPECT_EQ(track.flags, 0x7FFu);
    // Gathering the properties leaves the body at its start, so an event stream opened on it
    // begins with the first event.
    EXPECT_EQ(track.body.position(), 0u);
}

TEST(MidiReader, KeepsDefaultsAndEdgeSignatures)
{
    // Power 8 gives denominator 0; no tempo event keeps 60 bpm.
    const reader_t reader = load(single_track({0x00, 0xFF, 0x58, 0x04, 2, 8, 24, 8}));
    const zul::midi::track_t& track = reader.tracks.front();
    EXPECT_EQ(track.time_signature, 0x00020000u);
    EXPECT_EQ(track.tempo_bpm, 60.0f);
    EXPECT_EQ(track.sequence_number, 0);
    EXPECT_EQ(track.length, 0u);
    // A key outside -7..7 after time 0 is only flagged.
    const reader_t later = load(single_track({0x64, 0xFF, 0x59, 0x02, 0xF8, 0}));
    EXPECT_EQ(later.tracks.front().flags, 0x180u);
    EXPECT_EQ(later.tracks.front().key_signature, 0);
}

TEST(MidiReader, LoadsFormatsAndRmid)
{
    EXPECT_TRUE(load(header(1, 0, 96)).tracks.empty());
    // The header announces two tracks, so the reader stops after them and the trailing AAh BBh are
    // not taken for another chunk.
    const bytes_t two = joined({header(2, 2, 480), track(end_of_track), track(end_of_track), {0xAA, 0xBB}});
    const reader_t reader = load(two);
    ASSERT_EQ(reader.tracks.size(), 2u);
    EXPECT_EQ(reader.tracks.back().index, 1);
    // Without a sequence number event, a track's number is its index.
    EXPECT_EQ(reader.tracks.back().sequence_number, 1);
    EXPECT_EQ(reader.division, 480);
    // An odd-sized chunk is followed at once by the next chunk's id.
    const bytes_t rmid = riff("RMID", joined({chunk("LIST", {1, 2, 3}), chunk("data", two), chunk("data", {})}));
    // The first data chunk is the one loaded; the empty one after it holds no header to read.
    EXPECT_EQ(load(rmid).tracks.size(), 2u);
}

} // namespace
