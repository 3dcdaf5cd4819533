/*
 * Builds lists of track lengths from text, a container header or a disc's track list, and compares
 * them. The sources measure tracks differently, so each builder does its own rounding to whole
 * seconds; matching and distance then work on the lengths alone.
 */
#include "game/cdda_signature.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t sectors_per_second = 75;
constexpr uint64_t header_size = 800;

// atoi's reading, kept modulo 2^16 as it goes so that no length overflows.
uint16_t read_length(const char* at, const char* last)
{
    while (at < last && (*at == ' ' || (*at >= '\t' && *at <= '\r')))
        ++at;
    bool negative = false;
    if (at < last && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        ++at;
    }
    uint16_t value = 0;
    // Wraps at each digit, so "65537" gives 1. The first character that is no digit ends the
    // number, the next '/' included.
    for (; at < last && *at >= '0' && *at <= '9'; ++at)
        value = uint16_t(value * 10u + uint16_t(*at - '0'));
    return negative ? uint16_t(0u - value) : value;
}

} // namespace

cdda_signature_t cdda_signature_t::from_string(const zul::string_t<char>& text)
{
    cdda_signature_t signature;
    const char* const first = text.data();
    const char* const last = first + text.size();
    signature.lengths.push_back(read_length(first, last));
    // Each '/' starts one more length, even at the text's end, so "62/" gives 62 and 0.
    for (const char* at = first; at < last; ++at)
        if (*at == '/')
            signature.lengths.push_back(read_length(at + 1, last));
    return signature;
}

cdda_signature_t cdda_signature_t::from_sou_header(const zul::safe_buffer_t& header)
{
    cdda_signature_t signature;
    // The first entry's start only serves as the base: each later start closes the track before
    // it, so n starts give n - 1 lengths.
    uint32_t previous = header.get<uint32_t>(20);
    for (uint64_t offset = 28; offset < header_size; offset += 8) {
        const uint32_t start = header.get<uint32_t>(offset);
        if (start == 0)
            break;
        // Rounded to the nearest second, with the two-second gap's remainder.
        signature.lengths.push_back(uint16_t((start - previous + 37) / sectors_per_second));
        previous = start;
    }
    return signature;
}

cdda_signature_t cdda_signature_t::from_toc(std::span<const uint32_t> starts)
{
    cdda_signature_t signature;
    // Begins at 1 to pass over the data track, and the last start only ends the track before it.
    // Fewer than three starts give no lengths.
    for (size_t i = 1; i + 1 < starts.size(); ++i) {
        // The track less its two-second (150-sector) gap, to the nearest second.
        const int64_t sectors = int64_t(starts[i + 1]) - int64_t(starts[i]) - 113;
        signature.lengths.push_back(uint16_t(sectors / int64_t(sectors_per_second)));
    }
    return signature;
}

zul::string_t<char> cdda_signature_t::to_string() const
{
    zul::string_t<char> text;
    for (size_t i = 0; i < lengths.size(); ++i)
        text.append_format(i ? "/%u" : "%u", unsigned(lengths[i]));
    return text;
}

bool cdda_signature_t::matches(const cdda_signature_t& other) const
{
    if (lengths.size() != other.lengths.size())
        return false;
    for (size_t i = 0; i < lengths.size(); ++i)
        if (std::abs(int(lengths[i]) - int(other.lengths[i])) > 10)
            return false;
    return true;
}

uint32_t cdda_signature_t::distance(const cdda_signature_t& other) const
{
    const size_t common = std::min(lengths.size(), other.lengths.size());
    const size_t longest = std::max(lengths.size(), other.lengths.size());
    // Lengths 60, 120 against 62 give 300 for the missing track plus 2, so 302.
    uint32_t sum = uint32_t(300 * (longest - common));
    for (size_t i = 0; i < common; ++i)
        sum += uint32_t(std::abs(int(lengths[i]) - int(other.lengths[i])));
    return sum;
}
