/*
 * Prepares the constants that the per-pixel stages use for a whole primitive. The constructor
 * reduces the key to what the vertex format allows, then derives scales, offsets, limits and masks
 * from it and the render state. The vertex readers depend on those results, so a pipeline_t must
 * be built before vertices are read through it.
 */
#include "windows/directx/pixel_pipeline.h"

#include "windows/directx/dd_surface.h"
#include "windows/directx/render_state.h"

#include <cstring>

namespace windows::win3d {

namespace {

// Has static storage because texture views keep a pointer to it.
const uint32_t transparent_black = 0;

float state_float(const d3_render_state_t& state, uint32_t index)
{
    float value;
    std::memcpy(&value, &state.render_state[index], 4);
    return value;
}

} // namespace

texture_view_t make_texture_view(const dd_surface_t* texture)
{
    if (texture && texture->width() != 0 && texture->height() != 0) {
        const uint32_t shift = texture->texel_shift & 0xFF;
        // A row takes 1 << shift texels, which must cover the width, and all rows must fit the
        // cache: 200 × 100 needs a shift of at least 8 and, at 8, 25600 texels.
        if (shift < 32 && (uint64_t(1) << shift) >= texture->width() &&
            (uint64_t(texture->height()) << shift) <= texture->texels.size())
            return {texture->texels.data(), shift, texture->width(), texture->height()};
    }
    return {&transparent_black, 0, 1, 1};
}

// Members are initialised in declaration order, which matters here: bilinear and texture read
// textured, and bilinear_shift reads bilinear.
pipeline_t::pipeline_t(uint64_t key_value, const d3_render_state_t& state)
    : key(key_value), layout(key.vertex_format), gouraud(key.gouraud && layout.has_diffuse),
      textured(key.textured && layout.has_texture), perspective(key.perspective && layout.has_rhw),
      bilinear(key.bilinear && textured), depth_read(key.zfunc >= 1 && key.zfunc <= 6),
      bilinear_shift(bilinear ? 6 : 0), texture(make_texture_view(textured ? state.texture : nullptr))
{
    const uint32_t width = textured ? texture.width : 0, height = textured ? texture.height : 0;
    const float fog_start = key.fog ? state_float(state, rs_fogtablestart) : 0.0f;
    const float fog_range = key.fog ? state_float(state, rs_fogtableend) - state_float(state, rs_fogtablestart) : 0.0f;
    const bool clamp_u = textured && key.clamp_u, clamp_v = textured && key.clamp_v;
    // Bilinear coordinates count 64ths of a texel: half a texel back is -32, plus 0.5 for
    // rounding. On a width of 128, u = 0.5 gives 4096 - 31.5, truncated to 4064: texel 63,
    // fraction 32.
    const float texel_offset = bilinear ? -31.5f : 0.5f;
    scale = _mm_setr_ps(65535.0f, layout.has_rhw ? 1.0f : 0.0f, float(width << bilinear_shift),
                        float(height << bilinear_shift));
    offset = _mm_setr_ps(0.5f, -fog_start, texel_offset, texel_offset);
    // Limits of 2^31 leave an unclamped coordinate free, and the masks below wrap it instead.
    lower = _mm_setr_ps(0.0f, 0.0f, clamp_u ? 0.0f : -2147483648.0f, clamp_v ? 0.0f : -2147483648.0f);
    upper = _mm_setr_ps(65535.0f, fog_range, clamp_u ? float((width - 1) << bilinear_shift) : 2147483648.0f,
                        clamp_v ? float((height - 1) << bilinear_shift) : 2147483648.0f);
    mask_u = (width << bilinear_shift) - 1;
    mask_v = (height << bilinear_shift) - 1;
    // Class 3 forces the vertex channel to 255, so modulation keeps the texel; class 2 forces the
    // texel, which keeps the vertex colour.
    diffuse_force = (key.alpha_class == 3 ? 0xFF000000u : 0) | (key.color_class == 3 ? 0x00FFFFFFu : 0);
    texel_force = (key.alpha_class == 2 ? 0xFF000000u : 0) | (key.color_class == 2 ? 0x00FFFFFFu : 0);
    replaces = key.color_class == 3 && key.alpha_class == 3;
    fog_color = split_color(state.render_state[rs_fogcolor] & 0xFFFFFF);
    // Infinite without fog, but shade reads it only when the key has fog.
    fog_scale = 256.0f / fog_range;
    alpha_ref = state.render_state[rs_alpharef] & 0xFF;
}

uint32_t pipeline_t::diffuse(const float* vertex) const
{
    uint32_t word = 0xFFFFFFFF;
    if (layout.has_diffuse)
        std::memcpy(&word, vertex + layout.color_word, 4);
    return word | diffuse_force;
}

__m128 pipeline_t::attributes(const float* vertex) const
{
    return _mm_setr_ps(vertex[2], layout.has_rhw ? vertex[3] : 0.0f, textured ? vertex[layout.texture_word] : 0.0f,
                       textured ? vertex[layout.texture_word + 1] : 0.0f);
}

} // namespace windows::win3d
