/*
 * Guards the execute-buffer walk: one check bounds vertices and instructions before either is
 * read, one lookup names the opcodes that stop it.
 */
#include "windows/directx/d3d_execute_walk.h"

namespace windows::win3d {

bool execute_layout_fits(const execute_layout_t& layout, uint32_t size)
{
    // Widened before adding: in 32 bits, offset 0xFFFFFFF0 plus one 32-byte vertex would wrap to
    // 16 and pass.
    const uint64_t vertices_end = uint64_t(layout.vertex_offset) + uint64_t(tl_vertex_bytes) * layout.vertex_count;
    const uint64_t instructions_end = uint64_t(layout.instruction_offset) + layout.instruction_length;
    return vertices_end <= size && instructions_end <= size;
}

const char* unsupported_opcode_name(uint8_t opcode)
{
    static constexpr const char* names[15] = {
        nullptr,         "POINT",      "LINE",        nullptr,     "MATRIXLOAD",
        "MATRIXMULTIPLY", "STATETRANSFORM", "STATELIGHT", nullptr, nullptr,
        "TEXTURELOAD",   nullptr,      "BRANCHFORWARD", "SPAN",    "SETSTATUS",
    };
    // On null, walk_execute skips the header alone.
    return opcode < 15 ? names[opcode] : nullptr;
}

} // namespace windows::win3d
