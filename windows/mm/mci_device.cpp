/*
 * Converts CD positions between sectors and packed MCI times, and plays a parsed MIDI file against
 * the host clock. The CD half caches nothing: it asks the generator for the track table at each
 * call, and the device's time format selects the packing. The sequencer half works from a playback
 * object holding one cursor per track, which has to be built from the parsed file before advancing
 * has any effect. Each advance then sends what has fallen due, reports when it next needs to run,
 * and discards the playback once the tracks are finished.
 */
#include "windows/mm/mci_device.h"

#include <algorithm>

#include "dos/cdrom.h"

namespace windows {

mci_device_t::mci_device_t(uint32_t type, const ustring_t& type_name, const ustring_t& element)
    : type(type), type_name(type_name), element(element), name(type_name)
{
    if (!element.empty()) {
        name += u'!';
        name += element;
    }
}

mci_cdaudio_t::mci_cdaudio_t(cdda_generator_t* cdda)
    : mci_device_t(devtype_cd_audio, u"cdaudio", ustring_t()), cdda(cdda)
{
}

uint32_t mci_cdaudio_t::entry_count() const { return cdrom_t::track_count(*cdda); }

int32_t mci_cdaudio_t::entry_start(uint32_t index) const { return int32_t(cdrom_t::track_start(*cdda, index)); }

int32_t mci_cdaudio_t::track_start(uint32_t track) const
{
    const uint32_t count = entry_count();
    const uint32_t t = track % 256;
    // With 4 entries (3 tracks and the lead-out), track 2 reads entry 1, track 9 is held to entry
    // 3, and track 256 wraps to 0 and reads entry 0.
    return t == 0 || count == 0 ? entry_start(0) : entry_start(std::min(count, t) - 1);
}

int32_t mci_cdaudio_t::decode(uint32_t position) const
{
    // The first component is in the lowest byte. A minute is 60 * 75 = 4500 sectors.
    const int32_t b0 = position & 0xFF, b1 = position >> 8 & 0xFF, b2 = position >> 16 & 0xFF, b3 = position >> 24;
    switch (time_format) {
    // TMSF time counts from the track's own start, so no lead-in is taken off: 0x04030201 is track
    // 1 plus 9000 + 225 + 4 sectors. MSF is disc time, where sector 0 lies at 00:02:00, hence the
    // 150.
    case format_tmsf: return track_start(uint32_t(b0)) + b1 * 4500 + b2 * 75 + b3;
    case format_msf: return b0 * 4500 + b1 * 75 + b2 - 150;
    default: return 0;
    }
}

uint32_t mci_cdaudio_t::msf(int32_t sector)
{
    // Sector 4655 is 1 minute, 2 seconds and 5 frames, packed as 0x050201. The 150-sector offset
    // is left to the caller, since lengths are packed here too.
    return uint32_t(sector / 4500) + (uint32_t((sector / 75) % 60) << 8) + (uint32_t(sector % 75) << 16);
}

uint32_t mci_cdaudio_t::format_position(int32_t sector) const
{
    // Adds the two-second offset of disc time; mci_STATUS takes 150 off a track's length
    // beforehand to cancel it. TMSF devices get the MSF packing here as well.
    return time_format == format_msf || time_format == format_tmsf ? msf(sector + 150) : 0;
}

uint32_t mci_cdaudio_t::tmsf(int32_t sector) const
{
    const uint32_t track = cdrom_t::track_of(*cdda, uint32_t(sector));
    // Track numbers start at 1 and table entries at 0. This reverses the TMSF case of decode: 9229
    // sectors into track 1 gives 0x04030201.
    const int32_t x = sector - entry_start(track - 1);
    return track + (uint32_t(x / 4500) << 8) + (uint32_t((x / 75) % 60) << 16) + (uint32_t(x % 75) << 24);
}

mci_sequencer_file_t::mci_sequencer_file_t(const ustring_t& path)
    : mci_device_t(devtype_sequencer, u"sequencer", path)
{
}

mci_sequencer_file_t::playback_t::playback_t(const zul::midi::reader_t& file) : ticks_per_quarter(file.division)
{
    cursors.reserve(file.tracks.size());
    for (const zul::midi::track_t& track : file.tracks) {
        track_cursor_t& cursor = cursors.emplace_back(track_cursor_t{0, {}, zul::midi::event_stream_t(track.body)});
        // A track without a readable first event starts out ended, so it cannot hold up the
        // others.
        cursor.wait = cursor.stream.read_event(cursor.event) ? cursor.event.delta : track_cursor_t::ended;
    }
}

namespace {

// A SysEx goes out whole, F0h and its payload (which ends in F7h); an F7h
// escape's payload goes out bare.
void queue_event(midi_stream_t& queue, const zul::midi::event_t& event)
{
    const bool sysex = event.status == 0xF0 || event.status == 0xF7;
    if (!sysex) {
        queue.bytes.push_back(event.status);
        queue.bytes.push_back(event.data1);
        // Program change (Cxh) and channel pressure (Dxh) carry one data byte; masking with E0h
        // catches both, as C5h & E0h is C0h while 90h & E0h is 80h.
        if ((event.status & 0xE0) != 0xC0)
            queue.bytes.push_back(event.data2);
        return;
    }
    if (event.status == 0xF0)
        queue.bytes.push_back(0xF0);
    const uint8_t* data = event.payload.data();
    queue.bytes.insert(queue.bytes.end(), data, data + event.payload.size());
}

// Host ticks and microseconds through 128 bits: the products pass 64 bits
// after about 5 hours at a host clock of 10^9 ticks per second.
uint64_t scaled(uint64_t value, uint64_t multiplier, uint64_t divisor)
{
    return uint64_t((unsigned __int128)value * multiplier / divisor);
}

} // namespace

void mci_sequencer_file_t::advance(uint64_t now, uint64_t ticks_per_second, uint64_t& next_wake,
                                   const midi_sink_t& sink)
{
    if (!playback)
        return;
    // Measured from the start of playback instead of from the last call, so rounding does not
    // build up between calls. `now` must not precede play_start, as the subtraction is unsigned.
    const uint64_t elapsed = scaled(now - play_start, 1000000, ticks_per_second);
    playback_t& play = *playback;
    const auto live = [&] {
        return std::any_of(play.cursors.begin(), play.cursors.end(),
                           [](const track_cursor_t& cursor) { return cursor.wait != track_cursor_t::ended; });
    };
    while (live()) {
        // At 480 ticks per quarter and a tempo of 500000, 240 ticks past the reference point are
        // 250000 microseconds.
        const uint64_t position = play.base_us + play.ticks * play.tempo / play.ticks_per_quarter;
        if (position > elapsed) {
            // Takes the minimum so that an earlier wake time already asked for by the caller is
            // kept.
            next_wake = std::min(next_wake, now + scaled(position - elapsed, ticks_per_second, 1000000));
            return;
        }
        for (track_cursor_t& cursor : play.cursors) {
            // Loops because further events may follow with a delta of 0 and belong to the same
            // tick.
            while (cursor.wait == 0) {
                const zul::midi::event_t& event = cursor.event;
                // Status FFh marks a meta event of the file, which is not sent; of these, only a
                // tempo change has an effect here.
                if (event.status != 0xFF) {
                    if (sink) {
                        queue_event(midi_out, event);
                        sink(midi_out);
                    }
                } else if (event.data1 == 0x51) {
                    // The time played so far keeps the tempo it was played at.
                    play.base_us += play.ticks * play.tempo / play.ticks_per_quarter;
                    play.ticks = 0;
                    // Three bytes, highest first: 07 A1 20 is 500000 microseconds per quarter, or
                    // 120 bpm.
                    play.tempo = uint64_t(event.payload.get<uint8_t>(0)) << 16 |
                                 uint64_t(event.payload.get<uint8_t>(1)) << 8 | event.payload.get<uint8_t>(2);
                }
                cursor.wait = cursor.stream.read_event(cursor.event) ? cursor.event.delta : track_cursor_t::ended;
            }
        }
        // The smallest wait moves every live cursor on together.
        uint32_t step = track_cursor_t::ended;
        // `ended` is the largest 32-bit value, so finished tracks lose the minimum unless no live
        // one is left.
        for (const track_cursor_t& cursor : play.cursors)
            step = std::min(step, cursor.wait);
        if (step == track_cursor_t::ended)
            break;
        for (track_cursor_t& cursor : play.cursors) {
            // Subtracting from `ended` would turn a finished track live again. For the others the
            // step is at most their wait, so it cannot wrap.
            if (cursor.wait != track_cursor_t::ended)
                cursor.wait -= step;
        }
        play.ticks += step;
    }
    // Leaves the device idle, so later calls return at once until mci_play builds a new playback.
    playback.reset();
}

uint32_t mci_device_type_from_name(const ustring_t& name)
{
    if (name == u"sequencer")
        return mci_device_t::devtype_sequencer;
    if (name == u"cdaudio")
        return mci_device_t::devtype_cd_audio;
    if (name == u"waveaudio")
        return mci_device_t::devtype_waveaudio;
    // For mciSendCommandAW a 0 means the name may be a file, which it then uses as the element if
    // none was given.
    return 0;
}

} // namespace windows
