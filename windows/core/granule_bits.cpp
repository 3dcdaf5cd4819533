/*
 * Finds set bits in a sparse array by searching two levels. set and reset keep the marks in step
 * with the words, and next and previous rely on that: they try the index's own word first, then
 * the marks, so the word a mark leads to is known to hold a bit.
 */
#include "windows/core/granule_bits.h"

#include <bit>

namespace windows {

namespace {

// The first set bit of `bits` at or after index `from` of the array, or `end`.
uint64_t next_in(const std::vector<uint64_t>& bits, uint64_t from, uint64_t end)
{
    uint64_t word = from >> 6;
    // `from` may equal `end`: with 64 words there is one mark word, and a search from word 64
    // would read marks[1].
    if (word >= bits.size())
        return end;
    uint64_t value = bits[word] & (~uint64_t(0) << (from & 63));
    while (value == 0) {
        if (++word == bits.size())
            return end;
        value = bits[word];
    }
    return word << 6 | uint64_t(std::countr_zero(value));
}

} // namespace

granule_bits_t::granule_bits_t(uint32_t count)
    : count(count), words((uint64_t(count) + 63) >> 6), marks((words.size() + 63) >> 6)
{
}

void granule_bits_t::set(uint32_t index)
{
    words[index >> 6] |= uint64_t(1) << (index & 63);
    marks[index >> 12] |= uint64_t(1) << (index >> 6 & 63);
}

void granule_bits_t::reset(uint32_t index)
{
    uint64_t& word = words[index >> 6];
    word &= ~(uint64_t(1) << (index & 63));
    // Other bits of the word may still be set, so the mark goes only with the last of them.
    if (word == 0)
        marks[index >> 12] &= ~(uint64_t(1) << (index >> 6 & 63));
}

uint32_t granule_bits_t::next(uint32_t index) const
{
    if (index >= count)
        return count;
    const uint64_t value = words[index >> 6] & (~uint64_t(0) << (index & 63));
    if (value != 0)
        return (index & ~uint32_t(63)) | uint32_t(std::countr_zero(value));
    const uint64_t word = next_in(marks, (index >> 6) + 1, words.size());
    if (word == words.size())
        return count;
    return uint32_t(word << 6 | uint64_t(std::countr_zero(words[word])));
}

uint32_t granule_bits_t::previous(uint32_t index) const
{
    if (count == 0)
        return none;
    if (index >= count)
        index = count - 1;
    uint64_t word = index >> 6;
    // Keeps the bits up to the index: for 70 the shift is 57, which leaves bits 0 to 6 of word 1.
    const uint64_t value = words[word] & (~uint64_t(0) >> (63 - (index & 63)));
    if (value != 0)
        return uint32_t(word << 6 | uint64_t(63 - std::countl_zero(value)));
    // The marks of the words below this one, searched downward.
    while (word != 0) {
        const uint64_t mark_word = (word - 1) >> 6;
        uint64_t mask = marks[mark_word] & (~uint64_t(0) >> (63 - ((word - 1) & 63)));
        if (mask != 0) {
            word = mark_word << 6 | uint64_t(63 - std::countl_zero(mask));
            return uint32_t(word << 6 | uint64_t(63 - std::countl_zero(words[word])));
        }
        // No mark is left in this group: from word 130 the search drops to 128, looks at marks[1]
        // next, and ends at word 0.
        word = mark_word << 6;
    }
    return none;
}

} // namespace windows
