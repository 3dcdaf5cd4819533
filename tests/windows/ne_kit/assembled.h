/*
 * Turns an assembled body back into a segment that can go into a module. The body is read from its
 * end: the last four bytes hold the relocation count and the code size, the code fills the front,
 * and the relocation records lie between them. Records that agree in everything but their location
 * are merged into one relocation, whose locations module_t::build later links into a chain.
 */
#pragma once

// Segments from nasm bodies written with the kit's macros (ne_kit.inc): the
// code, and one relocation per target with every site of that target on its
// chain, as linkers write them.

#include "tests/windows/ne_kit/ne_kit.h"

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace ne_kit {

inline segment_t assembled(std::span<const uint8_t> binary, segment_t::kind_t kind = segment_t::code,
                           uint32_t minimum = ~0u)
{
    const auto byte = [&](size_t at) {
        if (at >= binary.size())
            throw std::out_of_range("kit segment trailer");
        return binary[at];
    };
    const auto word = [&](size_t at) { return uint16_t(byte(at) | byte(at + 1) << 8); };
    // With fewer than four bytes this wraps to a huge index, which the check in `byte` turns into
    // an exception.
    const size_t end = binary.size() - 4;
    const uint16_t count = word(end);
    const uint16_t size = word(end + 2);
    segment_t made = code(std::vector<uint8_t>(binary.begin(), binary.begin() + size), minimum);
    made.kind = kind;
    size_t at = size;
    const auto text = [&] {
        const size_t length = byte(at);
        std::string read(reinterpret_cast<const char*>(binary.data() + at + 1), length);
        at += 1 + length;
        return read;
    };
    // A record is eight fixed bytes, then the module and the name, each led by a length byte.
    // text() advances `at`, so the module must be read before the name.
    for (uint16_t k = 0; k < count; ++k) {
        relocation_t relocation;
        const uint16_t location = word(at);
        relocation.source = source_t(byte(at + 2));
        relocation.target = target_t(byte(at + 3));
        const uint16_t first = word(at + 4);
        const uint16_t second = word(at + 6);
        at += 8;
        relocation.module = text();
        relocation.name = text();
        if (relocation.target == target_t::internal) {
            relocation.segment = uint8_t(first);
            (first == 0xFF ? relocation.ordinal : relocation.offset) = second;
        } else {
            relocation.ordinal = second;
        }
        bool chained = false;
        for (relocation_t& known : made.relocations) {
            if (known.source == relocation.source && known.target == relocation.target &&
                known.segment == relocation.segment && known.offset == relocation.offset &&
                known.ordinal == relocation.ordinal && known.module == relocation.module &&
                known.name == relocation.name) {
                known.locations.push_back(location);
                chained = true;
            }
        }
        if (!chained) {
            relocation.locations = {location};
            made.relocations.push_back(relocation);
        }
    }
    return made;
}

} // namespace ne_kit
