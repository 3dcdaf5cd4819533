#pragma once

#include <cstdint>

#include "lib/exception.h"
#include "lib/safe_buffer.h"

namespace zul::midi {

// A MIDI file that breaks the file format's structure.
class reader_error_t : public string_exception_t {
public:
    using string_exception_t::string_exception_t;
};

// One decoded track event. The payload views a meta or SysEx event's data
// in the file's bytes; channel messages leave it untouched.
struct event_t {
    uint32_t delta = 0;
    uint8_t status = 0;
    // The meta type for FFh, 0 for F0h-FEh.
    uint8_t data1 = 0;
    // 0 for one-byte messages and every F0h-FFh event.
    uint8_t data2 = 0;
    safe_buffer_t payload;
};

// A read position in one track's events. Each user of a track keeps its
// own stream, so any number can read one track at once.
class event_stream_t {
public:
    explicit event_stream_t(const safe_buffer_t& body);

    // Decodes the next event; false exactly for End of Track (FFh 2Fh).
    bool read_event(event_t& event);

    uint8_t running_status = 0;
    safe_buffer_t view;
};

// One variable-length quantity of at most four bytes (up to 0FFFFFFFh).
uint32_t read_varlen(safe_buffer_t& view);

} // namespace zul::midi
