// libFuzzer target: feeds the input to the MIDI framer as a guest would, in
// pieces of the sizes its first bytes give, under one of the four back end
// modes. Every queued message must be well framed: a short one a status with
// data bytes below 80h, a System Exclusive one F0h, data bytes, F7h. A
// crash, a sanitizer report, a hang or a badly framed message is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/midi_parser.h"

namespace {

void check(uint64_t word, const std::vector<uint8_t>& payload)
{
    if (word == 0xF0 || word == 0x41F0) {
        if (payload.size() < 2 || payload.front() != 0xF0 || payload.back() != 0xF7 ||
            payload.size() > midi_parser_t::max_sysex || (word == 0x41F0) != (payload[1] == 0x41))
            std::abort();
        for (size_t k = 1; k + 1 < payload.size(); ++k)
            if (payload[k] & 0x80)
                std::abort();
        return;
    }
    const uint8_t status = uint8_t(word);
    if (!payload.empty() || word > 0xFFFFFF || status < 0x80 || status >= 0xF0 || (word >> 8 & 0x80) ||
        (word >> 16 & 0x80))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = data[0] & 3;
    const size_t piece = size_t(data[1]) + 1;
    data += 2;
    size -= 2;

    midi_parser_t parser([](uint64_t word, std::vector<uint8_t>&& payload) { check(word, payload); });
    midi_stream_t stream;
    for (size_t at = 0; at < size; at += piece) {
        for (size_t k = at; k < size && k < at + piece; ++k)
            stream.bytes.push_back(data[k]);
        // Each call takes at most one message and must make progress.
        for (size_t before = stream.bytes.size() + 1; stream.bytes.size() < before;) {
            before = stream.bytes.size();
            parser.parse_stream(stream, mode);
        }
    }
    parser.all_notes_off(mode);
    return 0;
}
