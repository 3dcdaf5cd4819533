#pragma once

// Lets an end-to-end test name the instruction families its program needs
// that still end in the "Unimplemented token" stub, so it can skip with
// them until they are built:
//
//     const std::string missing = cpu_test::missing_families<i386::block_d>({
//         {"MOV", {{0xB8, 0x00}, {0x8B, 0xC3}}},
//         {"the hook 0F 0B", {{0x0F, 0x0B}}},
//     });
//     if (!missing.empty())
//         GTEST_SKIP() << "needs the real-mode families: " << missing;
//
// The probe reads the block's token map, the source of every dispatch table
// and of the hook stub's own handler, so a token the machine has hooked is
// still judged by what the block builds for it.

#include "cpu/block_map.h"
#include "cpu/run_core.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace cpu_test {

struct family_probe_t {
    std::string name;
    // The leading bytes of one instruction of the family each: an opcode and
    // the byte after it (a ModR/M, an operand, or the second opcode byte).
    std::vector<std::vector<uint8_t>> instructions;
};

// The dispatch token of an instruction's first two bytes.
inline uint16_t probe_token(const std::vector<uint8_t>& bytes)
{
    const unsigned first = bytes.empty() ? 0 : bytes[0];
    const unsigned second = bytes.size() < 2 ? 0 : bytes[1];
    return uint16_t(first | second << 8);
}

// The names, in the order given and joined by ", ", of the families of
// which at least one instruction has no handler in `map`; empty when every
// family is built. A token the processor rejects with #UD never reaches the
// unbuilt stub, so it counts as built.
inline std::string missing_families(const i386::token_map_t& map, std::initializer_list<family_probe_t> families)
{
    std::string names;
    for (const family_probe_t& family : families) {
        bool missing = false;
        for (const std::vector<uint8_t>& bytes : family.instructions) {
            const uint16_t token = probe_token(bytes);
            missing = missing || (!map.entries[token] && !i386::token_is_invalid(token));
        }
        if (missing)
            names += (names.empty() ? "" : ", ") + family.name;
    }
    return names;
}

// The same for the token map of block B.
template <class B>
std::string missing_families(std::initializer_list<family_probe_t> families)
{
    return missing_families(i386::block_token_map<B>(), families);
}

} // namespace cpu_test
