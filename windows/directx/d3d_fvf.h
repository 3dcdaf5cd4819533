#pragma once

// What the drawing calls need of a flexible vertex format beyond its size
// (`vertex_words`): the DirectX 5 vertex types, the positions they can
// draw, the limit of the 16-dword vertex they copy into, and where each
// component of a vertex assembled from strided streams goes.

#include "windows/directx/render_state.h"

#include <cstdint>

namespace windows::win3d {

// The vertex a copying call assembles or copies into holds 16 dwords.
inline constexpr uint32_t local_vertex_words = 16;
// The strided call has eight texture-coordinate streams.
inline constexpr uint32_t strided_texture_streams = 8;

inline constexpr uint32_t fvf_lvertex = 0x1E2;

// D3DVERTEXTYPE 0..3 as the FVF it stands for (0 for type 0, which the
// position check refuses); false for the types past the table.
bool vertex_type_fvf(uint32_t type, uint32_t& fvf);

// XYZ and XYZRHW: the positions the renderer draws.
constexpr bool drawable_position(uint32_t fvf)
{
    return (fvf & fvf_position_mask) == fvf_xyz || (fvf & fvf_position_mask) == fvf_xyzrhw;
}
constexpr uint32_t texture_sets(uint32_t fvf) { return (fvf >> 8) & 0xF; }
constexpr bool fits_local_vertex(uint32_t fvf) { return vertex_words(fvf) <= local_vertex_words; }

// D3DDRAWPRIMITIVESTRIDEDDATA: position, normal, diffuse, specular, then
// the texture-coordinate streams 0 to 7, each an address and a stride.
struct strided_stream_t {
    uint32_t address;
    uint32_t stride;
};
inline constexpr uint32_t strided_stream_count = 12;

// One piece of an assembled vertex: `bytes` from stream `stream` into the
// vertex from dword `word`.
struct strided_piece_t {
    uint8_t stream;
    uint8_t word;
    uint8_t bytes;
};

// The pieces of a vertex of `fvf`, in FVF order, and their count. An XYZRHW
// position takes all 16 bytes from its stream, rhw included; the reserved
// dword is left as it stands.
struct strided_layout_t {
    strided_piece_t pieces[4 + strided_texture_streams];
    uint32_t count = 0;
};
strided_layout_t strided_layout(uint32_t fvf);

} // namespace windows::win3d
