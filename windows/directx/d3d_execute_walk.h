#pragma once

// The instruction stream of an execute buffer: D3DINSTRUCTION headers (u8
// opcode, u8 record size, u16 count), each followed by its records, walked
// over a bounded view of the stream. Record sizes come from the opcode,
// never from the header's size byte. An instruction whose records would
// pass the end of the stream ends the walk there.
//
// The sink hears of triangles, render states and the refusals; which
// instructions are carried out is decided here:
//   triangle(first, second, third)    D3DOP_TRIANGLE, per record
//   render_state(state, value)        D3DOP_STATERENDER, per record
//   unsupported(name)                 an instruction not carried out (fatal)
//   non_copy(flags)                   a PROCESSVERTICES record other than an
//                                     in-place copy (fatal)

#include "lib/safe_buffer.h"

#include <cstdint>

namespace windows::win3d {

// The four fields of D3DEXECUTEDATA that Execute reads.
struct execute_layout_t {
    uint32_t vertex_offset;
    uint32_t vertex_count;
    uint32_t instruction_offset;
    uint32_t instruction_length;
};

inline constexpr uint32_t tl_vertex_bytes = 32;

// Whether the vertices and the instructions both lie in a buffer of `size`
// bytes, counted without wrapping.
bool execute_layout_fits(const execute_layout_t& layout, uint32_t size);

// The published name of an opcode that is not carried out, or null for the
// ones that are (3, 8, 9, 11) or are stepped over (0, 15 and up).
const char* unsupported_opcode_name(uint8_t opcode);

enum execute_opcode_t : uint8_t {
    op_triangle = 3,
    op_state_render = 8,
    op_process_vertices = 9,
    op_exit = 11,
};
inline constexpr uint32_t process_vertices_copy = 2;

template <class Sink>
void walk_execute(const zul::safe_buffer_t& stream, Sink& sink)
{
    const uint64_t end = stream.size() / 4 * 4;
    uint64_t at = 0;
    while (at < end) {
        const uint32_t header = stream.get<uint32_t>(at);
        const uint8_t opcode = uint8_t(header);
        const uint32_t count = header >> 16;
        at += 4;
        uint32_t record_bytes = 0;
        switch (opcode) {
        case op_triangle:
        case op_state_render: record_bytes = 8; break;
        case op_process_vertices: record_bytes = 16; break;
        case op_exit: return;
        default:
            if (const char* name = unsupported_opcode_name(opcode))
                sink.unsupported(name);
            continue;
        }
        if (uint64_t(count) * record_bytes > end - at)
            return;
        for (uint32_t i = 0; i < count; ++i, at += record_bytes) {
            const uint32_t first = stream.get<uint32_t>(at);
            const uint32_t second = stream.get<uint32_t>(at + 4);
            if (opcode == op_triangle) {
                sink.triangle(uint16_t(first), uint16_t(first >> 16), uint16_t(second));
            } else if (opcode == op_state_render) {
                sink.render_state(first, second);
            } else if (first != process_vertices_copy || uint16_t(second) != uint16_t(second >> 16)) {
                sink.non_copy(first);
            }
        }
    }
}

} // namespace windows::win3d
