#pragma once

#include "lib/string.h"

#include <cstdint>
#include <functional>
#include <vector>

// A busy loop described by a byte pattern: "EB.FE", "(2)|75F9", "70&F0".
// Items: hex byte pairs (an optional "&" mask), "(n)" to skip n bytes that
// match anything, "|" to mark a position where an interrupted instruction
// may stand; full stops only separate items.
struct idle_record_t {
    // Longer patterns are refused; a loop that long is no busy wait.
    static constexpr int32_t max_length = 4096;

    // Rejects a bad pattern with `zul::string_exception_t`; `patchoffs` of
    // -10000 means "patch at the last mark".
    idle_record_t(const zul::string_t<char>& match, int32_t patchoffs, bool minimal_wait);

    // Reads the 32-bit guest word at a linear address; false outside RAM.
    using peek_t = std::function<bool(uint32_t address, uint32_t& word)>;

    bool matches_at(uint32_t address, uint32_t first_word, const peek_t& peek) const;
    // The pattern's start around the interrupted instruction at `address`
    // whose first word is `first_word`; 0 when there is none.
    uint32_t search(uint32_t address, uint32_t first_word, const peek_t& peek) const;

    // Byte n of the pattern sits in bits 8 * (n % 4) of word n / 4; both end
    // with a zero word so the byte windows may read past the last byte.
    std::vector<uint32_t> values;
    std::vector<uint32_t> masks;
    std::vector<uint32_t> marks;
    uint32_t length = 0;
    int32_t patch_offset = 0;
    bool minimal = false;

private:
    uint32_t window(const std::vector<uint32_t>& words, uint32_t offset) const;
};

// A guest word replaced by the idle trap F1h F1h.
struct idle_patch_t {
    // The condition code of a short Jcc (70h-7Fh) at the patch, else this.
    static constexpr uint8_t unconditional = 16;

    uint32_t address = 0;
    uint16_t saved_word = 0;
    uint8_t condition = unconditional;
    bool minimal = false;
};
