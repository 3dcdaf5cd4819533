// libFuzzer target: disassembles the input as guest code, one instruction
// after another, in the mode its first byte gives. Running out of code is
// the one expected error; a crash, a sanitizer report, a hang or an
// instruction that takes no bytes is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cpu/disassembler.h"
#include "lib/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Operand and address size bits and a segment override of 0-7.
    const uint8_t mode = data[0] & 0x37;
    zul::safe_buffer_t code(data + 1, size - 1);
    zul::string_t<char> text;
    try {
        while (code.remaining() > 0) {
            const uint64_t start = code.position();
            i386::i386_disasm_t::disassemble(text, code, uint32_t(0x1000 + start), mode);
            if (code.position() <= start)
                std::abort();
        }
    } catch (const zul::safe_buffer_error_t&) {
    }
    return 0;
}
