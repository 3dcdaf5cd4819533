#pragma once

// The rasteriser key: every part of the render state that changes how a
// primitive's pixels are made, packed into 64 bits. States the rasterisers
// cannot tell apart fold into one key, so equal keys draw equal pixels, and
// the key is the template argument of every specialised draw function.

#include <cstdint>

namespace windows {
class dd_surface_t;
}

namespace windows::win3d {

struct d3_render_state_t;

namespace key_bit {
inline constexpr uint64_t gouraud = 1u << 0;
inline constexpr uint64_t textured = 1u << 1;
inline constexpr uint64_t zwrite = 1u << 2;
inline constexpr uint64_t clamp_u = 1u << 3;
inline constexpr uint64_t clamp_v = 1u << 4;
inline constexpr uint64_t perspective = 1u << 5;
inline constexpr uint64_t bilinear = 1u << 6;
inline constexpr uint64_t dither = 1u << 7;
inline constexpr uint64_t fog = 1u << 8;
} // namespace key_bit

// D3DRENDERSTATETYPE entries the key and the pipeline read.
inline constexpr uint32_t rs_textureperspective = 4;
inline constexpr uint32_t rs_wrapu = 5;
inline constexpr uint32_t rs_wrapv = 6;
inline constexpr uint32_t rs_zenable = 7;
inline constexpr uint32_t rs_fillmode = 8;
inline constexpr uint32_t rs_shademode = 9;
inline constexpr uint32_t rs_monoenable = 11;
inline constexpr uint32_t rs_zwriteenable = 14;
inline constexpr uint32_t rs_alphatestenable = 15;
inline constexpr uint32_t rs_texturemag = 17;
inline constexpr uint32_t rs_texturemin = 18;
inline constexpr uint32_t rs_srcblend = 19;
inline constexpr uint32_t rs_destblend = 20;
inline constexpr uint32_t rs_texturemapblend = 21;
inline constexpr uint32_t rs_cullmode = 22;
inline constexpr uint32_t rs_zfunc = 23;
inline constexpr uint32_t rs_alpharef = 24;
inline constexpr uint32_t rs_alphafunc = 25;
inline constexpr uint32_t rs_ditherenable = 26;
inline constexpr uint32_t rs_alphablendenable = 27;
inline constexpr uint32_t rs_fogenable = 28;
inline constexpr uint32_t rs_specularenable = 29;
inline constexpr uint32_t rs_fogcolor = 34;
inline constexpr uint32_t rs_fogtablestart = 36;
inline constexpr uint32_t rs_fogtableend = 37;
inline constexpr uint32_t rs_zbias = 47;

// D3DTEXTURESTAGESTATETYPE entries of stage 0 the key reads.
inline constexpr uint32_t tss_colorop = 1;
inline constexpr uint32_t tss_colorarg1 = 2;
inline constexpr uint32_t tss_colorarg2 = 3;
inline constexpr uint32_t tss_alphaop = 4;
inline constexpr uint32_t tss_alphaarg1 = 5;
inline constexpr uint32_t tss_alphaarg2 = 6;
inline constexpr uint32_t tss_addressu = 13;
inline constexpr uint32_t tss_addressv = 14;
inline constexpr uint32_t tss_magfilter = 16;
inline constexpr uint32_t tss_minfilter = 17;

// A key taken apart, once per primitive.
struct raster_key_t {
    explicit constexpr raster_key_t(uint64_t key)
        : gouraud(key & key_bit::gouraud), textured(key & key_bit::textured), zwrite(key & key_bit::zwrite),
          clamp_u(key & key_bit::clamp_u), clamp_v(key & key_bit::clamp_v),
          perspective(key & key_bit::perspective), bilinear(key & key_bit::bilinear),
          dither(key & key_bit::dither), fog(key & key_bit::fog), zfunc(uint32_t(key >> 12) & 7),
          alphafunc(uint32_t(key >> 16) & 7), color_class(uint32_t(key >> 20) & 3),
          alpha_class(uint32_t(key >> 22) & 3), src_blend(uint32_t(key >> 24) & 15),
          dest_blend(uint32_t(key >> 28) & 15), vertex_format(uint32_t(key >> 32) & 0xFFF)
    {
    }
    bool gouraud, textured, zwrite, clamp_u, clamp_v, perspective, bilinear, dither, fog;
    uint32_t zfunc, alphafunc, color_class, alpha_class, src_blend, dest_blend, vertex_format;
};

// Where a primitive's fields lie in its vertices, by the key's format.
struct vertex_layout_t {
    explicit constexpr vertex_layout_t(uint32_t format)
        : has_rhw((format & 0x0E) == 4), has_diffuse(format & 0x40), has_texture(format & 0xF00),
          color_word(1 + ((format & 0x0E) >> 1 > 2 ? (format & 0x0E) >> 1 : 2) + ((format & 0x0E) == 4 ? 1 : 0) +
                     (format & 0x10 ? 3 : 0)),
          texture_word(color_word + (has_diffuse ? 1 : 0) + (format & 0x80 ? 1 : 0))
    {
    }
    bool has_rhw, has_diffuse, has_texture;
    uint32_t color_word, texture_word;
};

// The texture-blend class of a stage word op << 16 | arg1 << 8 | arg2:
// 1 modulate, 2 diffuse only, 3 texture only, 0 not recognised.
uint32_t stage_blend_class(uint32_t word);

// The key of a primitive kind (0 point, 1 line, 2 triangle) for a state,
// drawn by a device of interface `version` into a target of
// `target_bits` per pixel, with or without a z buffer. Prints the states
// the rasterisers do not support on standard error.
uint64_t rasterizer_key(const d3_render_state_t& state, uint32_t version, uint32_t kind, uint32_t target_bits,
                        const dd_surface_t* zbuffer);

} // namespace windows::win3d
