#pragma once

// The drawing state of the software 3D renderer, in the numbering of the
// Direct3D interfaces: matrices in D3DMATRIX order with row vectors, render
// states by D3DRENDERSTATETYPE, stage-0 states by D3DTEXTURESTAGESTATETYPE,
// formats as D3DFVF codes. The renderer keeps the writer copy; each worker
// has its own, which the begin-scene command overwrites byte for byte, so
// the block is a plain record of fixed layout.

#include <cstdint>

namespace windows {
class dd_surface_t;
}

namespace windows::win3d {

// D3DFVF bits the renderer reads.
inline constexpr uint32_t fvf_position_mask = 0x0E;
inline constexpr uint32_t fvf_xyz = 0x02;
inline constexpr uint32_t fvf_xyzrhw = 0x04;
inline constexpr uint32_t fvf_normal = 0x10;
inline constexpr uint32_t fvf_reserved1 = 0x20;
inline constexpr uint32_t fvf_diffuse = 0x40;
inline constexpr uint32_t fvf_specular = 0x80;
inline constexpr uint32_t fvf_tlvertex = 0x1C4;

// D3DRENDERSTATETYPE entries the renderer itself interprets.
inline constexpr uint32_t rs_textureaddress = 3;
inline constexpr uint32_t rs_textureaddressu = 44;
inline constexpr uint32_t rs_textureaddressv = 45;
inline constexpr uint32_t rs_clipping = 136;
inline constexpr uint32_t rs_clipplaneenable = 152;
inline constexpr uint32_t render_state_count = 153;
inline constexpr uint32_t stage_state_count = 25;

// The outcode of a vertex against the view volume.
enum clip_flags : uint8_t {
    CLIP_X_LOW = 1,
    CLIP_X_HIGH = 2,
    CLIP_Y_LOW = 4,
    CLIP_Y_HIGH = 8,
    CLIP_Z_NEAR = 16,
    CLIP_Z_FAR = 32,
    CLIP_W_NONPOSITIVE = 64,
    CLIP_USER = 128,
};

// Words of one vertex of a format: every texture set counts two floats,
// whatever its TEXCOORDSIZE bits say.
uint32_t vertex_words(uint32_t fvf);
// The format the workers see for vertices queued in `fvf`: transformed
// positions, without the normal and the reserved word, which the writer
// drops; a pre-transformed format loses them too, so that every reader
// finds the colours and texture sets at the same words.
constexpr uint32_t queued_format(uint32_t fvf) { return (fvf & 0xFFFFC1) | fvf_xyzrhw; }

// Float to 32-bit integer as the x87/SSE truncating conversion does it:
// toward zero, and 80000000h for NaN or anything out of range.
inline int32_t truncate_to_int(float value)
{
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// out = a × b, row-major, every element summed over k = 0..3 in double in
// that order.
void multiply_matrices(double out[16], const float a[16], const float b[16]);
void multiply_matrices_d(double out[16], const double a[16], const float b[16]);

struct d3_viewport_t {
    uint32_t x;
    uint32_t y;
    uint32_t width;
    uint32_t height;
    float min_z;
    float max_z;
};

struct d3_render_state_t {
    // Sets every field to the defaults for a device of interface `version`.
    void reset(uint32_t version);
    void set_vertex_format(uint32_t code);
    void update_viewport_matrix();
    // combined = (world × view) × projection, kept in double.
    void update_combined();
    // Transforms a position into sx, sy, sz, rhw; returns its outcode.
    uint8_t transform_vertex(float out[4], const float in[3]) const;

    float scale_x() const { return viewport_matrix[0]; }
    float scale_y() const { return viewport_matrix[5]; }
    float scale_z() const { return viewport_matrix[10]; }
    float offset_x() const { return viewport_matrix[12]; }
    float offset_y() const { return viewport_matrix[13]; }
    float offset_z() const { return viewport_matrix[14]; }

    float world[16];
    float view[16];
    float projection[16];
    double combined[16];
    // Clip space after the division by w to target pixels and depth.
    float viewport_matrix[16];
    d3_viewport_t viewport;
    uint32_t fvf;
    uint32_t vertex_size;
    uint32_t render_state[render_state_count];
    uint32_t stage_state[stage_state_count];
    float clip_planes[6][4];
    // Not held by the block: the renderer holds every texture a scene may
    // read.
    dd_surface_t* texture;
};
static_assert(sizeof(d3_render_state_t) == 1232, "the queue carries the block as 1,232 bytes");

} // namespace windows::win3d
