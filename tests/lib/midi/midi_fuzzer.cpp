// libFuzzer target: loads the input as a MIDI file and reads every track's
// events to the end, as a player would. A reader error or bounds error is the
// expected answer to most inputs; any other exception, a sanitizer report
// or a hang is a fault.

#include <cstddef>
#include <cstdint>

#include "lib/midi/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const zul::midi::reader_t reader(zul::safe_buffer_t(data, size));
        for (const zul::midi::track_t& track : reader.tracks) {
            zul::midi::event_stream_t stream(track.body);
            zul::midi::event_t event;
            while (stream.read_event(event)) {
            }
        }
    } catch (const zul::string_exception_t&) {
    }
    return 0;
}
