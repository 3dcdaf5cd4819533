/*
 * Supplies a reference sort to compare a guest qsort with, the inputs to feed both, and a check of
 * the instruction families that such a run depends on. A case from the table goes through
 * qsort_elements to become a byte array, which reference_sort then orders in place while adding to
 * the caller's compare counter. Element order and count both depend on the exact partition steps,
 * so these must not be tidied up.
 */
#pragma once

// What the qsort tests share: the CPU families that the compare routine of
// programs/qsort_compare.asm and the guest routine need, and the partition
// scheme of both qsorts, computed here with its compare count. The compare
// is the difference of the elements' first bytes.

#include "tests/cpu/missing_families.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace windows_test {

// The byte sequences are a fixed list kept by hand: an instruction form newly used by the routines
// is checked only once it is added here.
inline std::string missing_qsort_families()
{
    return cpu_test::missing_families<i386::block_e>({
        {"Handler families: operand decoding and data moves, all six blocks",
         {{0x89, 0xE5}, {0x8B, 0x45}, {0x89, 0x45}, {0x8B, 0x5D}, {0xBE, 0xFF}, {0x89, 0xF8}, {0x89, 0xF0},
          {0x89, 0xFA}, {0x89, 0xDA}, {0x89, 0xF2}, {0x89, 0x55}, {0x89, 0x75}, {0x8B, 0x4D}, {0x8B, 0x30},
          {0x8B, 0x3A}, {0x89, 0x38}, {0x89, 0x32}, {0x8A, 0x18}, {0x8A, 0x3A}, {0x88, 0x38}, {0x88, 0x1A},
          {0x8B, 0x4C}, {0x8B, 0x54}, {0x0F, 0xB6}}},
        {"Handler families: control transfers, stack, prefixes and string operations, all six blocks",
         {{0x50}, {0x52}, {0x53}, {0x55}, {0x56}, {0x57}, {0x59}, {0x5B}, {0x5D}, {0x5E}, {0x5F}, {0xC3},
          {0xE8, 0x00}, {0xE9, 0x00}, {0xEB, 0x00}, {0x0F, 0x86}, {0x72, 0x00}, {0x73, 0x00}, {0x74, 0x00},
          {0x7F, 0x00}, {0xFF, 0x55}, {0xFF, 0x75}}},
        {"Handler families: ADD, OR, ADC, SBB, AND, SUB, XOR and CMP, all six blocks",
         {{0x03, 0x45}, {0x03, 0x55}, {0x03, 0x5D}, {0x29, 0xD0}, {0x29, 0xF0}, {0x31, 0xC0}, {0x31, 0xFF},
          {0x39, 0xC6}, {0x39, 0xC7}, {0x83, 0x41}, {0x83, 0x7D}, {0x83, 0xC0}, {0x83, 0xC2}, {0x83, 0xC4},
          {0x83, 0xC6}, {0x83, 0xC7}, {0x83, 0xE8}, {0x83, 0xE9}, {0x83, 0xEB}, {0x83, 0xEC}, {0x83, 0xF9}}},
        {"Handler families: TEST, NOT, NEG, MUL, IMUL, DIV, IDIV, shifts and rotates, all six blocks",
         {{0x85, 0xC0}, {0x85, 0xC9}, {0x0F, 0xAF}}},
        {"the hook 0F 0B", {{0x0F, 0x0B}}},
    });
}

// The partition the guest routine performs, with its compare count.
inline void reference_sort(uint8_t* base, uint32_t count, uint32_t width, uint64_t& compares)
{
    // Recurses into the left part and loops on the right. For keys 3 1 2 the pivot is 2: only 1
    // moves forward, the pivot is swapped into the middle, and 2 compares give 1 2 3. compares is
    // never reset, so the caller sets its start.
    while (count > 1) {
        uint8_t* pivot = base + (count - 1) * width;
        int64_t i = -1;
        for (uint32_t j = 0; j + 1 < count; ++j) {
            ++compares;
            // Keys compare as unsigned bytes, so 80h ranks above 7Fh. Equal keys go left; a strict
            // test would change the splits.
            if (int(base[j * width]) - int(pivot[0]) <= 0) {
                ++i;
                std::swap_ranges(base + i * width, base + (i + 1) * width, base + j * width);
            }
        }
        ++i;
        std::swap_ranges(base + i * width, base + (i + 1) * width, pivot);
        reference_sort(base, uint32_t(i), width, compares);
        base += (i + 1) * width;
        count -= uint32_t(i) + 1;
    }
}

enum class qsort_pattern_t { random, reversed, sorted };
struct qsort_case_t {
    uint32_t count, width;
    qsort_pattern_t pattern;
};
// Covers empty and single-element arrays and odd widths. In the sorted case each pivot is a
// largest element, so everything stays left: 3000 * 2999 / 2 = 4,498,500 compares, with recursion
// nearly 3000 deep.
inline constexpr qsort_case_t qsort_cases[] = {
    {0, 4, qsort_pattern_t::random},    {1, 4, qsort_pattern_t::random},  {2, 1, qsort_pattern_t::reversed},
    {50, 1, qsort_pattern_t::random},   {40, 3, qsort_pattern_t::random}, {64, 4, qsort_pattern_t::random},
    {33, 6, qsort_pattern_t::random},   {30, 8, qsort_pattern_t::random}, {100, 4, qsort_pattern_t::reversed},
    {3000, 4, qsort_pattern_t::sorted},
};

// Few keys, so duplicates; the other bytes follow their element.
inline std::vector<uint8_t> qsort_elements(const qsort_case_t& c, std::mt19937& generator)
{
    std::vector<uint8_t> elements(c.count * c.width);
    for (uint32_t k = 0; k < c.count; ++k)
        for (uint32_t b = 0; b < c.width; ++b) {
            // Evaluated for every byte, though only byte 0 uses it. A random case thus draws count
            // * width numbers, and moving this out of the inner loop would change the data of this
            // case and of later ones sharing the generator.
            const uint8_t key = c.pattern == qsort_pattern_t::random     ? uint8_t(generator() % 16)
                                : c.pattern == qsort_pattern_t::reversed ? uint8_t(255 - k * 255 / std::max(c.count, 1u))
                                                                         : uint8_t(k * 255 / c.count);
            // Wraps at 256; these bytes help to tell elements with equal keys apart.
            elements[k * c.width + b] = b == 0 ? key : uint8_t(k + b);
        }
    return elements;
}

} // namespace windows_test
