// Vertices as `add_vertex` queues them: the transformed layout of each
// format, the pre-transformed one with its outcodes, and the 1/256 snap of
// the queued copy.

#include "tests/windows/directx/renderer_fixture.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using namespace windows::win3d;

// Queues one vertex at a time and checks the raw words it leaves in the command queue, so layout,
// outcode and rounding are compared bit for bit. Each test goes through `queued`, which sets the
// format, opens a scene on the shared target and copies the vertex's words back. Two tests also
// read the word just before `scene_start`, where the format command lands.
struct vertex_queue : renderer_fixture_t {
    void SetUp() override
    {
        renderer_fixture_t::SetUp();
        target = make_surface(64, 32, 32);
        make_renderer(target);
        // With 64 x 32, x maps to 32 + 32x and y to 16 - 16y, so (0.5, 0.5) is expected at (48,
        // 8).
        set_viewport(0, 0, 64, 32);
    }
    // Queues one vertex of `fvf` in a new scene; the command word and the
    // words after it.
    std::vector<uint32_t> queued(uint32_t fvf, const std::vector<float>& vertex, uint8_t clip = 255)
    {
        renderer().set_vertex_format(fvf);
        renderer().begin_scene(target, 1);
        renderer().add_vertex(3, vertex.data(), clip);
        // Counted before the flush, so the words are exactly those `add_vertex` wrote; positions
        // are in bytes, hence the division by 4.
        const uint32_t words = (renderer().write_pos - scene_start) / 4;
        renderer().flush();
        process().wait_renderer_idle();
        return queue_words(scene_start, words);
    }
    // The float's bit pattern, so that comparisons also tell 0.0 from -0.0.
    static uint32_t bits(float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        return word;
    }

    live_handle_t<dd_surface_t> target;
};

TEST_F(vertex_queue, transformed_formats_drop_normal_and_keep_their_sets)
{
    // XYZ | NORMAL | TEX1: six words, the texture pair taken after the normal.
    std::vector<uint32_t> words = queued(0x112, {0.5f, 0.5f, 0.25f, 9, 9, 9, 0.125f, 0.75f});
    EXPECT_EQ(queue_words(scene_start - 4, 1)[0], uint32_t(op_set_vertex_format | 0x104 << 8));
    EXPECT_EQ(words, (std::vector<uint32_t>{op_add_vertex | 3 << 16, bits(48), bits(8), bits(0.25f), bits(1),
                                            bits(0.125f), bits(0.75f)}));
    // XYZ | DIFFUSE | SPECULAR with two sets: ten words.
    std::vector<float> vertex = {0, 0, 0.5f, 0, 0, 1, 2, 3, 4};
    const uint32_t colours[2] = {0x80FF0000, 0x12345678};
    // Copied as raw bits: assigning the integers to floats would convert their values.
    std::memcpy(&vertex[3], colours, 8);
    words = queued(0x2C2, vertex);
    EXPECT_EQ(queue_words(scene_start - 4, 1)[0], uint32_t(op_set_vertex_format | 0x2C4 << 8));
    EXPECT_EQ(words, (std::vector<uint32_t>{op_add_vertex | 3 << 16, bits(32), bits(16), bits(0.5f), bits(1),
                                            colours[0], colours[1], bits(1), bits(2), bits(3), bits(4)}));
    // Outside the volume: the flags ride in the command word.
    words = queued(0x112, {1.5f, 0, 0.5f, 0, 0, 0, 0, 0});
    EXPECT_EQ(words[0], uint32_t(op_add_vertex | CLIP_X_HIGH << 8 | 3 << 16));
}

TEST_F(vertex_queue, pretransformed_vertices_keep_or_compute_their_outcode)
{
    struct row_t {
        float sx, sy, sz, rhw;
        uint8_t clip;
        uint8_t flags;
    };
    // A clip of 255 asks for the outcode to be computed; other values are kept, so x = 70 passes
    // with 0 although it lies outside. Screen y runs downwards: 40 is past the bottom and gives
    // CLIP_Y_LOW. The edges 64 and 32 count as inside, so that row has only the flag for its rhw
    // of 0.
    for (const row_t& row : {row_t{70, 10, 0.5f, 1, 0, 0}, row_t{70, 10, 0.5f, 1, 255, CLIP_X_HIGH},
                             row_t{-1, 40, 0.5f, 1, 255, CLIP_X_LOW | CLIP_Y_LOW},
                             row_t{10, -1, 2.0f, 1, 255, CLIP_Y_HIGH | CLIP_Z_FAR},
                             row_t{64, 32, 0.0f, 0, 255, CLIP_W_NONPOSITIVE}, row_t{10, 10, 0.5f, 1, 7, 7}}) {
        SCOPED_TRACE(row.sx);
        const std::vector<uint32_t> words = queued(0x1C4, {row.sx, row.sy, row.sz, row.rhw, 0, 0, 0, 0}, row.clip);
        EXPECT_EQ((words[0] >> 8) & 0xFF, row.flags);
        EXPECT_EQ(words.size(), 9u);
    }
    // Any enabled user plane marks every computed outcode.
    renderer().set_render_state(rs_clipplaneenable, 1);
    EXPECT_EQ((queued(0x1C4, {10, 10, 0.5f, 1, 0, 0, 0, 0})[0] >> 8) & 0xFF, CLIP_USER);
}

TEST_F(vertex_queue, pretransformed_with_normal_queues_the_stripped_layout)
{
    // Position and rhw, three normal floats, two colours, one texture pair; the 9s must not reach
    // the queue.
    std::vector<float> vertex = {5, 6, 0.5f, 1, 9, 9, 9, 0, 0, 0.25f, 0.5f};
    const uint32_t colours[2] = {0xFF00FF00, 0x11};
    std::memcpy(&vertex[7], colours, 8);
    const std::vector<uint32_t> words = queued(0x1D4, vertex, 0);
    EXPECT_EQ(queue_words(scene_start - 4, 1)[0], uint32_t(op_set_vertex_format | 0x1C4 << 8));
    EXPECT_EQ(words, (std::vector<uint32_t>{op_add_vertex | 3 << 16, bits(5), bits(6), bits(0.5f), bits(1),
                                            colours[0], colours[1], bits(0.25f), bits(0.5f)}));
}

TEST_F(vertex_queue, screen_positions_snap_to_a_256th)
{
    struct row_t {
        float in, out;
    };
    // Halves round up: 10.3 * 256 = 2636.8 becomes 2637, 0.5 becomes 1 and -0.5 becomes 0.
    for (const row_t& row : {row_t{10.3f, 10.30078125f}, row_t{10.5f, 10.5f}, row_t{1.0f / 512, 1.0f / 256},
                             row_t{-1.0f / 512, 0.0f}, row_t{10.25f, 10.25f}}) {
        SCOPED_TRACE(row.in);
        const std::vector<float> vertex = {row.in, row.in, 0.5f, 1, 0, 0, 0, 0};
        const std::vector<uint32_t> words = queued(0x1C4, vertex, 0);
        EXPECT_EQ(words[1], bits(row.out));
        EXPECT_EQ(words[2], bits(row.out));
        // The caller's own vertex stays unsnapped.
        EXPECT_EQ(vertex[0], row.in);
    }
}

} // namespace
} // namespace windows_test
