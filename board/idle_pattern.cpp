/*
 * Compiles the text form of a busy loop into value and mask words and finds that loop around an
 * interrupted instruction. The constructor walks the text once, with a byte position that only
 * grows, and records bytes, skips and marks. `search` then tries the possible starts: `window`
 * rejects most of the wrong ones from the word already read, and `matches_at` confirms a candidate
 * by reading guest memory through the caller's `peek`. The record is not changed by searching, so
 * one can serve any number of calls.
 */
#include "board/idle_pattern.h"

#include "lib/ascii.h"
#include "lib/exception.h"
#include "lib/parse_buffer.h"

namespace {

// One or two hex digits at `text[at]`; -1 when there is none.
int read_hex_byte(const zul::string_t<char>& text, size_t& at)
{
    if (at >= text.size() || zul::hex_digit_value(text[at]) < 0)
        return -1;
    int value = zul::hex_digit_value(text[at++]);
    if (at < text.size() && zul::hex_digit_value(text[at]) >= 0)
        value = value * 16 + zul::hex_digit_value(text[at++]);
    return value;
}

void put_byte(std::vector<uint32_t>& words, uint32_t position, uint8_t byte)
{
    if (words.size() <= position / 4)
        words.resize(position / 4 + 1, 0);
    // The byte is ORed in, which relies on each position being written once. Position 5 lands in
    // word 1, shifted left by 8.
    words[position / 4] |= uint32_t{byte} << (8 * (position % 4));
}

} // namespace

idle_record_t::idle_record_t(const zul::string_t<char>& match, int32_t patchoffs, bool minimal_wait)
    : minimal(minimal_wait)
{
    const char* pattern = match.c_str();
    int64_t position = 0;
    size_t at = 0;
    auto skip_stops = [&] {
        while (at < match.size() && match[at] == '.')
            ++at;
    };
    skip_stops();
    while (at < match.size()) {
        const char c = match[at];
        if (c == '|') {
            marks.push_back(static_cast<uint32_t>(position));
            ++at;
        } else if (c == '(') {
            size_t close = match.find(')', at);
            if (close == zul::string_t<char>::npos)
                throw zul::string_exception_t("Unmatched parenthesis in idle match string: (%s)", pattern);
            zul::string_t<char> number(match.substr(at + 1, close - at - 1));
            zul::parse_buffer_t<char> reader(number.c_str(), number.size());
            uint32_t count = 0;
            // A negative or oversized skip would put bytes before the start or
            // make the window search run for ever.
            if (number.empty() || number[0] == '-' || !reader.parse_int(count, 0u, true) || !reader.at_end() ||
                position + count > max_length)
                throw zul::string_exception_t("Invalid skip count in idle match string: (%s)", pattern);
            // Nothing is stored for skipped bytes: their value and mask stay 0, so they match
            // anything. In "(2)|75F9" the mark is 2, 75h and F9h sit at positions 2 and 3, and the
            // length is 4.
            position += count;
            at = close + 1;
        } else if (zul::hex_digit_value(c) >= 0) {
            const int value = read_hex_byte(match, at);
            int mask = 0xFF;
            if (at < match.size() && match[at] == '&') {
                ++at;
                mask = read_hex_byte(match, at);
                if (mask < 0)
                    throw zul::string_exception_t("Invalid mask in idle match string: (%s)", pattern);
            }
            if (position >= max_length)
                throw zul::string_exception_t("Invalid skip count in idle match string: (%s)", pattern);
            put_byte(values, static_cast<uint32_t>(position), static_cast<uint8_t>(value));
            put_byte(masks, static_cast<uint32_t>(position), static_cast<uint8_t>(mask));
            ++position;
        } else {
            throw zul::string_exception_t("Invalid character in idle match string: (%s)", pattern);
        }
        skip_stops();
    }
    if (patchoffs == -10000) {
        if (marks.empty())
            throw zul::string_exception_t("Missing 'patchoffs' field in idle");
        patch_offset = static_cast<int32_t>(marks.back());
    } else {
        patch_offset = patchoffs;
    }
    length = static_cast<uint32_t>(position);
    // Skipped bytes at the end still count as words (mask 0 matches them).
    const size_t words = (length + 3) / 4;
    // The extra word is the zero word that ends both lists; a length of 5 gives two pattern words
    // and three entries.
    values.resize(words + 1, 0);
    masks.resize(words + 1, 0);
}

// Gathers four pattern bytes from any offset, aligned or not. Bytes past the end read as 0, and in
// the mask list that means they match anything.
uint32_t idle_record_t::window(const std::vector<uint32_t>& words, uint32_t offset) const
{
    uint32_t result = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t byte = offset + k;
        if (byte / 4 < words.size())
            result |= ((words[byte / 4] >> (8 * (byte % 4))) & 0xFF) << (8 * k);
    }
    return result;
}

bool idle_record_t::matches_at(uint32_t address, uint32_t first_word, const peek_t& peek) const
{
    // A first word of 0 stands for "not read yet". If the guest word really is 0, it is merely
    // read a second time.
    uint32_t word = first_word;
    if (word == 0 && !peek(address, word))
        return false;
    if ((word & masks[0]) != values[0])
        return false;
    // The bound leaves out the closing zero word, so no guest memory beyond the pattern's last
    // word has to be readable.
    for (size_t i = 1; i + 1 < values.size(); ++i) {
        if (!peek(address + 4 * static_cast<uint32_t>(i), word) || (word & masks[i]) != values[i])
            return false;
    }
    return true;
}

uint32_t idle_record_t::search(uint32_t address, uint32_t first_word, const peek_t& peek) const
{
    if (matches_at(address, first_word, peek))
        return address;
    // Supposes that the interrupted instruction is byte k of the pattern. With "(2)|75F9"
    // interrupted at 1002h, k is 2, the low half of the window is F975h, and the full match is
    // then tried from 1000h.
    auto try_offset = [&](uint32_t k) {
        return (first_word & window(masks, k)) == window(values, k) && matches_at(address - k, 0, peek);
    };
    // Without marks the instruction may stand at any byte of the pattern; with marks only the
    // marked offsets are tried.
    if (marks.empty()) {
        for (uint32_t k = 0; k < length; ++k)
            if (try_offset(k))
                return address - k;
    } else {
        for (uint32_t k : marks)
            if (try_offset(k))
                return address - k;
    }
    return 0;
}
