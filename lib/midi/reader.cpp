/*
 * Checks a MIDI file's structure and gathers a summary of each track. The constructor finds the
 * SMF bytes, either at the read offset or in the first "data" chunk of a RIFF form, and passes
 * them to parse_smf, which checks the header and builds one track per MTrk chunk. Building a track
 * decodes its events once, and meta_event turns the meta events into flags, names and initial
 * values. The RIFF view is little-endian and the SMF view big-endian, so each level works on a
 * view of its own.
 */
#include "lib/midi/reader.h"

#include <cstring>

namespace zul::midi {

namespace {

// Reads four bytes and tells whether they are `id`; a short view fails as
// a read of size 4.
bool read_id(safe_buffer_t& view, const char (&id)[5])
{
    const uint64_t at = view.position();
    // The value is dropped: the read moves the view past the id, and comparing the raw bytes keeps
    // the test independent of the view's byte order.
    view.read<uint32_t>();
    return std::memcmp(view.data() + at, id, 4) == 0;
}

// A view of the same bytes and read offset, so that a buffer owning its
// bytes is never copied.
safe_buffer_t view_of(const safe_buffer_t& buffer, bool big_endian)
{
    safe_buffer_t view(buffer.data(), buffer.size());
    view.set_position(buffer.position());
    view.set_big_endian(big_endian);
    return view;
}

} // namespace

reader_t::reader_t(const safe_buffer_t& view) : bytes(view_of(view, false))
{
    safe_buffer_t file = view_of(view, false);
    const uint64_t start = file.position();
    if (!read_id(file, "RIFF")) {
        // The failed test has already moved four bytes on, so the view steps back for parse_smf to
        // see the "MThd" id.
        file.set_position(start);
        parse_smf(file);
        return;
    }
    const uint32_t form_size = file.read<uint32_t>();
    if (!read_id(file, "RMID"))
        throw reader_error_t("Input RIFF file is not of type RMID.");
    // A form size below 4 wraps to a body of about 4 GiB, which cannot fit.
    safe_buffer_t form = file.read_subset(uint32_t(form_size - 4));
    while (form.position() < form.size()) {
        const bool data = read_id(form, "data");
        const uint32_t size = form.read<uint32_t>();
        // Chunks follow each other without a pad byte, even after an odd size.
        const safe_buffer_t body = form.read_subset(size);
        if (data) {
            parse_smf(body);
            return;
        }
    }
    throw reader_error_t("No 'data' chunk found in RIFF MIDI file.");
}

void reader_t::parse_smf(const safe_buffer_t& smf)
{
    safe_buffer_t view = view_of(smf, true);
    if (!read_id(view, "MThd"))
        throw reader_error_t("Input file is not a MIDI file.");
    // Longer headers are allowed by the format but rejected here.
    if (view.read<uint32_t>() != 6)
        throw reader_error_t("Invalid MIDI file header.");
    const uint16_t format = view.read<uint16_t>();
    if (format >= 3)
        throw reader_error_t("Invalid MIDI file header.");
    track_count = view.read<uint16_t>();
    if (format == 0 && track_count != 1)
        throw reader_error_t("MIDI format 0 expects exactly one track.");
    division = view.read<uint16_t>();
    if (division & 0x8000)
        throw reader_error_t("SMPTE timecode time division not supported.");
    if (division == 0)
        throw reader_error_t("Invalid time divisor of 0.");
    // The header's count decides how many chunks are read. A chunk with another id among them is
    // an error, and bytes after the last track are not looked at.
    for (uint16_t i = 0; i < track_count; ++i) {
        if (!read_id(view, "MTrk"))
            throw reader_error_t("Invalid MIDI track header.");
        const uint32_t length = view.read<uint32_t>();
        tracks.emplace_back(view.read_subset(length), i);
    }
}

track_t::track_t(const safe_buffer_t& body, uint16_t index) : body(body), index(index), sequence_number(index)
{
    scan();
    // `this->` is needed, as the const parameter of the same name hides the member.
    this->body.set_position(0);
}

void track_t::scan()
{
    event_stream_t stream(body);
    event_t event;
    uint32_t time = 0;
    // End of Track leaves the loop before its delta is added: deltas 0, 96 and 96 followed by End
    // of Track give a length of 192.
    while (stream.read_event(event)) {
        time += event.delta;
        length = time;
        // The velocity is not looked at, so a 90h message with velocity 0 sets the flag too.
        if ((event.status & 0xF0) == 0x90)
            flags |= track_note_on;
        else if (event.status == 0xFF)
            meta_event(event, time);
    }
}

void track_t::meta_event(const event_t& event, uint32_t time)
{
    const safe_buffer_t& payload = event.payload;
    const auto size = int(payload.size());
    // The first non-empty text of a kind wins; later ones are ignored.
    const auto text = [&](string_t<char>& field) {
        if (field.empty())
            payload.get_string(0, field, uint32_t(payload.size()));
    };
    // A signature or tempo sets the initial value at time 0 only; later
    // ones are only flagged.
    const auto mark = [&](uint32_t flag, uint32_t later_flag) {
        flags |= flag | (time != 0 ? later_flag : 0);
        return time == 0;
    };
    switch (event.data1) {
    case 0x00:
        sequence_number = payload.get<uint16_t>(0);
        break;
    case 0x02:
        text(notice);
        break;
    case 0x03:
        text(name);
        break;
    case 0x04:
        text(instrument);
        break;
    case 0x05:
        flags |= track_lyric;
        break;
    case 0x06:
        flags |= track_marker;
        break;
    case 0x07:
        flags |= track_cue_point;
        break;
    case 0x20:
        if (size == 0)
            throw reader_error_t("Invalid channel prefix size %d.", size);
        break;
    case 0x51: {
        if (size < 3)
            throw reader_error_t("Invalid set tempo size %d.", size);
        // A 24-bit count of microseconds per quarter note: 07h A1h 20h is 07A1h << 8 | 20h =
        // 500000, and 60000000 / 500000 gives 120 bpm.
        const uint32_t tempo = uint32_t(payload.get<uint16_t>(0)) << 8 | payload.get<uint8_t>(2);
        // `mark` stands first so that a tempo of 0 is still flagged; it then keeps the default bpm
        // instead of dividing by zero.
        if (mark(track_tempo, track_later_tempo) && tempo != 0)
            tempo_bpm = 60000000.0f / float(tempo);
        break;
    }
    case 0x54:
        if (size < 5)
            throw reader_error_t("Invalid SMPTE offset size %d.", size);
        flags |= track_smpte_offset;
        break;
    case 0x58:
        if (size < 4)
            throw reader_error_t("Invalid time signature size %d.", size);
        // The second byte is the denominator's exponent: 6 and 3 give 6 << 16 | 8 = 00060008h. The
        // % 32 keeps the shift defined, and exponents 8 to 31 leave a denominator of 0 after the %
        // 256.
        if (mark(track_time_signature, track_later_time_signature))
            time_signature = uint32_t(payload.get<uint8_t>(0)) << 16 | ((1u << (payload.get<uint8_t>(1) % 32)) % 256);
        break;
    case 0x59:
        if (size < 2)
            throw reader_error_t("Invalid key signature size %d.", size);
        // The range check applies at time 0 only, since a later signature is flagged and its value
        // left unread.
        if (mark(track_key_signature, track_later_key_signature)) {
            const int sharps = int8_t(payload.get<uint8_t>(0));
            if (sharps < -7 || sharps > 7)
                throw reader_error_t("Invalid key signature value %d", sharps);
            // Three flats in minor: FDh reads as -3, and -3 * 2 + 1 = -5 is stored as FBh.
            key_signature = uint8_t(sharps * 2 + (payload.get<uint8_t>(1) & 1));
        }
        break;
    default:
        break;
    }
}

} // namespace zul::midi
