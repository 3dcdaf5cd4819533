/*
 * Condenses render state, vertex format and target depth into the 64-bit key that names a
 * rasteriser. Texture stage words are first reduced to small blend classes, which are then packed
 * beside the test, blend and format fields. Settings the key cannot express are reported on stderr
 * and do not stop it from being built.
 */
#include "windows/directx/raster_key.h"

#include "windows/directx/dd_surface.h"
#include "windows/directx/render_state.h"

#include <atomic>
#include <cstdio>

namespace windows::win3d {

namespace {

// Shared by every worker and renderer of the process: the message is
// printed once in its life.
std::atomic<bool> mono_enable_reported{false};

// Direct3D's argument codes 0 and 1 are the diffuse and the current colour; both count as the
// vertex colour here.
constexpr bool diffuse_argument(uint32_t argument) { return argument == 0 || argument == 1; }

} // namespace

// Returns 1 for texel times colour, 2 for the colour alone, 3 for the texel alone and 0 for
// anything else. The word holds the operation above two argument bytes: 40200h is operation 4 on
// arguments 2 and 0, hence class 1. For operations 2 and 3 the argument they do not select is
// ignored.
uint32_t stage_blend_class(uint32_t word)
{
    const uint32_t op = word >> 16, arg1 = (word >> 8) & 0xFF, arg2 = word & 0xFF;
    if (op == 4 && diffuse_argument(arg1) && arg2 == 2)
        return 1;
    if (op == 4 && arg1 == 2 && diffuse_argument(arg2))
        return 1;
    if (op == 2 && diffuse_argument(arg1))
        return 2;
    if (op == 3 && diffuse_argument(arg2))
        return 2;
    if (op == 3 && arg2 == 2)
        return 3;
    if (op == 2 && arg1 == 2)
        return 3;
    return 0;
}

uint64_t rasterizer_key(const d3_render_state_t& state, uint32_t version, uint32_t kind, uint32_t target_bits,
                        const dd_surface_t* zbuffer)
{
    const uint32_t* const rs = state.render_state;
    const uint32_t* const tss = state.stage_state;
    const bool modern = version >= 3;
    uint64_t key = 0;
    if (kind != 0 && rs[rs_shademode] == 2)
        key |= key_bit::gouraud;
    if (kind != 0 && rs[rs_ditherenable] != 0 && target_bits == 16)
        key |= key_bit::dither;
    if (rs[rs_fogenable] != 0)
        key |= key_bit::fog;
    // Without a z buffer the depth fields stay zero, whatever the render state says.
    if (zbuffer) {
        if (rs[rs_zwriteenable] != 0)
            key |= key_bit::zwrite;
        // Direct3D numbers its compare functions 1 (never) to 8 (always), and the key stores them
        // as 0 to 7: less-or-equal, 4, becomes (4 + 7) & 7 = 3. A disabled test is stored as 7,
        // the same as always.
        key |= uint64_t(rs[rs_zenable] != 0 ? (rs[rs_zfunc] + 7) & 7 : 7) << 12;
    }
    uint32_t map_blend = rs[rs_texturemapblend];
    if (kind != 0 && state.texture) {
        key |= key_bit::textured;
        if (modern ? tss[tss_addressu] == 3 : rs[rs_wrapu] != 0)
            key |= key_bit::clamp_u;
        if (modern ? tss[tss_addressv] == 3 : rs[rs_wrapv] != 0)
            key |= key_bit::clamp_v;
        if (modern || rs[rs_textureperspective] != 0)
            key |= key_bit::perspective;
        const bool linear = modern ? tss[tss_magfilter] == 2 || tss[tss_minfilter] == 2
                                   : rs[rs_texturemag] == 2 || rs[rs_texturemin] == 2;
        if (linear)
            key |= key_bit::bilinear;
        uint32_t color_class = 0, alpha_class = 0;
        if (modern) {
            const uint32_t color = tss[tss_colorop] << 16 | tss[tss_colorarg1] << 8 | tss[tss_colorarg2];
            const uint32_t alpha = tss[tss_alphaop] << 16 | tss[tss_alphaarg1] << 8 | tss[tss_alphaarg2];
            color_class = stage_blend_class(color);
            alpha_class = stage_blend_class(alpha);
            if (color_class == 0 || alpha_class == 0)
                std::fprintf(stderr, "Texture blend: Color=%Xh Alpha=%Xh\n", color, alpha);
        } else if (map_blend == 1) {
            color_class = alpha_class = 3;
        } else if (map_blend == 2) {
            color_class = 1;
            // A texture with alpha bits supplies the alpha itself; without them the alpha is
            // modulated like the colour.
            alpha_class = state.texture->desc.ddpfPixelFormat.dwRGBAlphaBitMask != 0 ? 3 : 1;
            if (alpha_class == 1)
                map_blend = 4;
        } else if (map_blend == 4) {
            color_class = alpha_class = 1;
        } else {
            std::fprintf(stderr, "Texture blend: %Xh\n", map_blend);
        }
        // The two classes share one hex digit, alpha in its upper half: colour 1 with alpha 3
        // gives 1 + 3 × 4 = Dh.
        key |= uint64_t(color_class) << 20 | uint64_t(alpha_class) << 22;
    }
    key |= uint64_t(rs[rs_alphatestenable] != 0 ? (rs[rs_alphafunc] + 7) & 7 : 7) << 16;
    // Source factor ONE with destination ZERO just replaces the pixel, so it leaves the blend
    // fields zero and shares its key with blending switched off. SRCALPHA with INVSRCALPHA, 5 and
    // 6, gives 65h.
    const bool blending = rs[rs_alphablendenable] != 0 && !(rs[rs_srcblend] == 2 && rs[rs_destblend] == 1);
    if (blending)
        key |= uint64_t(rs[rs_srcblend] & 15) << 24 | uint64_t(rs[rs_destblend] & 15) << 28;
    key |= uint64_t(state.fvf & 0xFFF) << 32;

    if (map_blend != 1 && map_blend != 2 && map_blend != 4)
        std::fprintf(stderr, "Texture map blend = %d\n", int(map_blend));
    if (rs[rs_shademode] != 1 && rs[rs_shademode] != 2)
        std::fprintf(stderr, "Shade mode = %d\n", int(rs[rs_shademode]));
    if (rs[rs_fillmode] != 3)
        std::fprintf(stderr, "Fill mode = %d\n", int(rs[rs_fillmode]));
    // The exchange lets exactly one thread see false and print. It is reached only when the state
    // is on, so calls with it off do not use up the message.
    if (rs[rs_monoenable] != 0 && !mono_enable_reported.exchange(true))
        std::fprintf(stderr, "Mono enable = %d\n", int(rs[rs_monoenable]));
    if (rs[rs_specularenable] != 0)
        std::fprintf(stderr, "Specular enable = %d\n", int(rs[rs_specularenable]));
    if (rs[rs_zbias] != 0)
        std::fprintf(stderr, "Z bias = %d\n", int(rs[rs_zbias]));
    return key;
}

} // namespace windows::win3d
