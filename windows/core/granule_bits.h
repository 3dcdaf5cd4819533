#pragma once

#include <cstdint>
#include <vector>

namespace windows {

// One bit for each granule of a range, with a second level that marks the
// words holding a set bit, so that the search for the next or previous set
// bit skips 4,096 clear bits a step: a mark at each piece's start is
// enough to find where a piece of any length ends.
class granule_bits_t {
public:
    static constexpr uint32_t none = UINT32_MAX;

    explicit granule_bits_t(uint32_t count);

    uint32_t size() const { return count; }
    bool test(uint32_t index) const { return words[index >> 6] >> (index & 63) & 1; }
    void set(uint32_t index);
    void reset(uint32_t index);
    // The first set bit at or after `index`, or size() when there is none.
    uint32_t next(uint32_t index) const;
    // The last set bit at or before `index`, or `none`.
    uint32_t previous(uint32_t index) const;

private:
    uint32_t count;
    std::vector<uint64_t> words;
    // Bit w: words[w] is not zero.
    std::vector<uint64_t> marks;
};

} // namespace windows
