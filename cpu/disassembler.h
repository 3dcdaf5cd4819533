#pragma once

// One line of assembler text for one guest instruction, for histories,
// register dumps and the visited-code listing. Covers the i386/i486 integer
// set, x87, MMX and the host-escape instruction 0F 0B, in 16- and 32-bit
// code. Stateless; reading past the end of the code buffer throws
// zul::safe_buffer_error_t, which the caller turns into "(error)".

#include <cstdint>

#include "lib/safe_buffer.h"
#include "lib/string.h"

namespace i386 {

class i386_disasm_t {
public:
    // Mode byte: 20h 32-bit operands, 10h 32-bit addresses, bits 0-2 the
    // segment override (0 none, 1 ES ... 6 GS). 30h for 32-bit code, 0 for
    // 16-bit code. `address` is the opcode's, for branch targets only; the
    // length is how far the buffer's position moved.
    static zul::string_t<char>& disassemble(zul::string_t<char>& out, zul::safe_buffer_t& code, uint32_t address,
                                            uint8_t mode);
    // 8, 16 and 32 give the general registers; any other size MMX names.
    static const char* regname(unsigned size, unsigned reg);
    static void modrm_strings(zul::string_t<char>& rm, zul::string_t<char>& reg, uint8_t modrm,
                              zul::safe_buffer_t& code, unsigned size, uint8_t mode, bool keyword);
};

} // namespace i386
