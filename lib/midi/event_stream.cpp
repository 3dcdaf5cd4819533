/*
 * Decodes one track's bytes into events: a delta time, then a status byte or the running one, then
 * data bytes or a length-prefixed payload. Each read moves the stream's own view, so events come
 * in file order.
 */
#include "lib/midi/event_stream.h"

namespace zul::midi {

namespace {

constexpr uint8_t meta_status = 0xFF;
constexpr uint8_t end_of_track = 0x2F;

} // namespace

uint32_t read_varlen(safe_buffer_t& view)
{
    // Seven bits per byte, high group first: 81h 48h gives 1 << 7 | 48h = 200. A fourth byte with
    // its top bit still set throws.
    uint32_t value = 0;
    for (int bytes = 0; bytes < 4; ++bytes) {
        const uint8_t b = view.read<uint8_t>();
        value = value << 7 | (b & 0x7F);
        if (b < 0x80)
            return value;
    }
    throw reader_error_t("Invalid variable length field");
}

event_stream_t::event_stream_t(const safe_buffer_t& body) : view(body.data(), body.size())
{
    view.set_big_endian(true);
}

bool event_stream_t::read_event(event_t& event)
{
    event.delta = read_varlen(view);
    const uint8_t b = view.read<uint8_t>();
    if (b >= 0x80) {
        event.status = b;
        running_status = b;
    } else {
        // Running status: the byte is the message's first data byte. The
        // step back cannot pass the start, as a byte was just read.
        event.status = running_status;
        view.set_position(view.position() - 1);
    }
    if (event.status < 0xF0) {
        event.data1 = view.read<uint8_t>();
        // C0h-DFh messages carry one data byte: C5h & E0h is C0h, while 95h gives 80h and reads
        // two.
        event.data2 = (event.status & 0xE0) == 0xC0 ? 0 : view.read<uint8_t>();
        return true;
    }
    event.data1 = event.status == meta_status ? view.read<uint8_t>() : 0;
    event.data2 = 0;
    const uint32_t length = read_varlen(view);
    event.payload = view.read_subset(length);
    return !(event.status == meta_status && event.data1 == end_of_track);
}

} // namespace zul::midi
