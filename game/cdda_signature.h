#pragma once

// A disc's CD audio described by its audio tracks' lengths in whole
// seconds, compared with a tolerance rather than byte for byte.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "lib/safe_buffer.h"
#include "lib/string.h"

class cdda_signature_t {
public:
    cdda_signature_t() = default;
    explicit cdda_signature_t(std::vector<uint16_t> lengths) : lengths(std::move(lengths)) {}

    // Decimal lengths separated by '/': each read like atoi and kept modulo
    // 2^16, so "62//7" gives 62, 0, 7 and the empty text one length 0.
    static cdda_signature_t from_string(const zul::string_t<char>& text);
    // The header of a CD-audio container: 8-byte entries from offset 16
    // whose second word is a start in sectors, ended by 0 or the 800-byte
    // header's end. Throws `zul::safe_buffer_error_t` for a word past the
    // buffer's end.
    static cdda_signature_t from_sou_header(const zul::safe_buffer_t& header);
    // The start sectors of a disc's track list: the data track, the audio
    // tracks, then the lead-out.
    static cdda_signature_t from_toc(std::span<const uint32_t> starts);

    zul::string_t<char> to_string() const;

    // Same count, and every pair of lengths at most 10 seconds apart.
    bool matches(const cdda_signature_t& other) const;
    // 300 per missing or extra track plus the differences of the tracks
    // both have.
    uint32_t distance(const cdda_signature_t& other) const;

    bool empty() const { return lengths.empty(); }
    bool operator==(const cdda_signature_t&) const = default;

    std::vector<uint16_t> lengths; // seconds, in track order
};
