/*
 * Turns raw drawing state into what vertex processing needs: vertex sizes, matrix products, and
 * screen positions with their outcodes. `transform_vertex` works from the derived `combined` and
 * `viewport_matrix`, not from their sources, so `update_combined` must run after a change of
 * world, view or projection, and `update_viewport_matrix` after a change of viewport. `reset`
 * leaves both at identity, so a viewport has to be applied before positions come out in pixels.
 */
#include "windows/directx/render_state.h"

#include <cstring>

namespace windows::win3d {

// Position codes above `fvf_xyzrhw` add one word per step: 6 gives 4 words, 8 gives 5. The
// texture-set count sits in bits 8 to 11, so 0x1C4 takes 4 + 1 + 1 + 2 = 8 words.
uint32_t vertex_words(uint32_t fvf)
{
    const uint32_t position = fvf & fvf_position_mask;
    uint32_t words = position == fvf_xyzrhw ? 4 : position <= fvf_xyz ? 3 : position / 2 + 1;
    if (fvf & fvf_reserved1)
        words += 1;
    if (fvf & fvf_normal)
        words += 3;
    if (fvf & fvf_diffuse)
        words += 1;
    if (fvf & fvf_specular)
        words += 1;
    return words + 2 * ((fvf >> 8) & 0xF);
}

namespace {

// `out` must not overlap `a` or `b`, whose elements are still read after the first results are
// written. Factors are widened before multiplying, so products of float inputs are exact.
template <typename A>
void multiply(double out[16], const A a[16], const float b[16])
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            double sum = double(a[row * 4]) * double(b[column]);
            for (int k = 1; k < 4; ++k)
                sum += double(a[row * 4 + k]) * double(b[k * 4 + column]);
            out[row * 4 + column] = sum;
        }
}

template <typename T>
void set_identity(T matrix[16])
{
    for (int i = 0; i < 16; ++i)
        matrix[i] = i % 5 == 0 ? T(1) : T(0);
}

} // namespace

void multiply_matrices(double out[16], const float a[16], const float b[16]) { multiply(out, a, b); }
void multiply_matrices_d(double out[16], const double a[16], const float b[16]) { multiply(out, a, b); }

void d3_render_state_t::reset(uint32_t version)
{
    // Must come first: states absent from the tables below stay 0, and the texture pointer becomes
    // null.
    std::memset(this, 0, sizeof(*this));
    set_identity(world);
    set_identity(view);
    set_identity(projection);
    set_identity(combined);
    set_identity(viewport_matrix);
    set_vertex_format(fvf_tlvertex);

    struct default_t {
        uint8_t index;
        uint32_t value;
    };
    static constexpr default_t render_defaults[] = {
        {3, 1},   {8, 3},   {9, 2},          {12, 13},  {13, 0xFFFFFFFF}, {14, 1},   {16, 1},   {17, 1},
        {18, 1},  {19, 2},  {20, 1},         {21, 2},   {22, 3},          {23, 4},   {25, 8},   {38, 0x3F800000},
        {44, 1},  {45, 1},  {53, 1},         {54, 1},   {55, 1},          {56, 8},   {58, 0xFFFFFFFF},
        {59, 0xFFFFFFFF},   {136, 1},        {137, 1},  {141, 1},         {142, 1},  {145, 1},  {146, 2},
        {147, 2},
    };
    for (const default_t& entry : render_defaults)
        render_state[entry.index] = entry.value;
    // From version 3 on, perspective texturing starts on and specular off; earlier versions start
    // the other way round.
    render_state[4] = version >= 3 ? 1 : 0;
    render_state[29] = version < 3 ? 1 : 0;

    static constexpr default_t stage_defaults[] = {
        {1, 4}, {2, 2}, {3, 1}, {4, 2}, {5, 2}, {6, 1}, {12, 1}, {13, 1}, {14, 1}, {16, 1}, {17, 1}, {18, 1}, {21, 1},
    };
    for (const default_t& entry : stage_defaults)
        stage_state[entry.index] = entry.value;
}

void d3_render_state_t::set_vertex_format(uint32_t code)
{
    fvf = code;
    vertex_size = vertex_words(code);
}

void d3_render_state_t::update_viewport_matrix()
{
    const float width = float(viewport.width);
    const float height = float(viewport.height);
    std::memset(viewport_matrix, 0, sizeof(viewport_matrix));
    viewport_matrix[0] = width * 0.5f;
    // Rows grow downwards, hence the negative scale: with height 480 and y 0, a divided y of 1
    // lands on 240 - 240 = 0 and -1 on 480.
    viewport_matrix[5] = -0.5f * height;
    viewport_matrix[10] = viewport.max_z - viewport.min_z;
    viewport_matrix[12] = float(viewport.x) + width * 0.5f;
    viewport_matrix[13] = float(viewport.y) + height * 0.5f;
    viewport_matrix[14] = viewport.min_z;
    viewport_matrix[15] = 1.0f;
}

void d3_render_state_t::update_combined()
{
    double world_view[16];
    multiply_matrices(world_view, world, view);
    multiply_matrices_d(combined, world_view, projection);
}

uint8_t d3_render_state_t::transform_vertex(float out[4], const float in[3]) const
{
    const double x = in[0], y = in[1], z = in[2];
    const double* const c = combined;
    double clip[4];
    for (int j = 0; j < 4; ++j)
        clip[j] = ((x * c[j] + y * c[4 + j]) + z * c[8 + j]) + c[12 + j];
    const double w = clip[3];
    const float rhw = 1.0f / float(w);
    out[0] = float(clip[0]) * (scale_x() * rhw) + offset_x();
    out[1] = float(clip[1]) * (scale_y() * rhw) + offset_y();
    out[2] = float(clip[2]) * (rhw * scale_z()) + offset_z();
    out[3] = rhw;

    // The outcode compares undivided coordinates with w, so it does not depend on `rhw`, which is
    // infinite for w = 0; `-w >= w` catches that case too.
    uint8_t flags = 0;
    if (-w >= w)
        flags |= CLIP_W_NONPOSITIVE;
    if (-w > clip[0])
        flags |= CLIP_X_LOW;
    else if (clip[0] > w)
        flags |= CLIP_X_HIGH;
    if (-w > clip[1])
        flags |= CLIP_Y_LOW;
    else if (clip[1] > w)
        flags |= CLIP_Y_HIGH;
    if (0 > clip[2])
        flags |= CLIP_Z_NEAR;
    else if (clip[2] > w)
        flags |= CLIP_Z_FAR;
    const uint32_t planes = render_state[rs_clipplaneenable] & 63;
    for (int i = 0; i < 6; ++i) {
        if (!(planes & (1u << i)))
            continue;
        const float* const p = clip_planes[i];
        // One flag serves all six planes, so the first enabled plane with a negative result ends
        // the search.
        if (((double(p[0]) * clip[0] + double(p[1]) * clip[1]) + double(p[2]) * clip[2]) + double(p[3]) < 0) {
            flags |= CLIP_USER;
            break;
        }
    }
    return flags;
}

} // namespace windows::win3d
