#pragma once

#include <cstdint>

namespace i386 {
class i386_t;
}
namespace zul {
struct logger_t;
}

namespace windows {

// A hot guest routine that a native routine replaces once a module whose
// file name starts with `module` is loaded: when the routine's first 16
// bytes are `expected`, the loader writes the hook instruction with operand
// F000h + row over its start.
struct code_patch_t {
    static constexpr uint32_t length = 16;
    static constexpr uint16_t operand_base = 0xF000;

    // Runs the whole replaced routine, its return to the caller included;
    // the cycles to charge. `flat_memory` is null on a paged CPU.
    using routine_t = uint32_t (*)(i386::i386_t& cpu, zul::logger_t* channel, uint8_t* flat_memory);

    // Null ends a table.
    const char* module;
    uint32_t rva;
    routine_t routine;
    uint8_t expected[length];
};

// The rows the loader tries on every module.
extern const code_patch_t code_patch_table[];

} // namespace windows
