/*
 * Turns vertex format codes into layouts the drawing calls can use: a vertex type number becomes a
 * format code, and a format code becomes the ordered pieces of one packed vertex.
 */
#include "windows/directx/d3d_fvf.h"

namespace windows::win3d {

bool vertex_type_fvf(uint32_t type, uint32_t& fvf)
{
    // D3DVT_VERTEX, D3DVT_LVERTEX and D3DVT_TLVERTEX after the empty type.
    static constexpr uint32_t formats[4] = {0, 0x112, fvf_lvertex, fvf_tlvertex};
    // On a type past the table, fvf keeps whatever the caller had in it.
    if (type >= 4)
        return false;
    fvf = formats[type];
    return true;
}

strided_layout_t strided_layout(uint32_t fvf)
{
    strided_layout_t layout;
    const auto add = [&layout](uint32_t stream, uint32_t word, uint32_t bytes) {
        layout.pieces[layout.count++] = {uint8_t(stream), uint8_t(word), uint8_t(bytes)};
        return word + bytes / 4;
    };
    const bool transformed = (fvf & fvf_position_mask) == fvf_xyzrhw;
    uint32_t word = add(0, 0, transformed ? 16 : 12);
    if (fvf & fvf_reserved1)
        ++word;
    if (fvf & fvf_normal)
        word = add(1, word, 12);
    if (fvf & fvf_diffuse)
        word = add(2, word, 4);
    if (fvf & fvf_specular)
        word = add(3, word, 4);
    // For 0x1E2 the position fills dwords 0 to 2, dword 3 is skipped, diffuse is 4, specular 5 and
    // the single texture set 6 and 7.
    for (uint32_t set = 0; set < texture_sets(fvf) && set < strided_texture_streams; ++set)
        word = add(4 + set, word, 8);
    return layout;
}

} // namespace windows::win3d
