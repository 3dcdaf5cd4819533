// The worker's interpreter: opcodes it skips, the transform and viewport
// commands on its own state copy, and the reading rule at the end of the
// queue.

#include "tests/windows/directx/renderer_fixture.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using namespace windows::win3d;

// SetUp leaves a scene open on an 8 × 4 target of 32 bits, so a test can write commands at once.
// The worker reads them on its own, so its state and the pixels may be examined only after
// finish_scene.
struct interpreter : renderer_fixture_t {
    void SetUp() override
    {
        renderer_fixture_t::SetUp();
        target = make_surface(8, 4, 32);
        make_renderer(target);
        renderer().begin_scene(target, 1);
    }
    d3_renderer_thread_t& worker() { return *renderer().workers[0]; }
    uint32_t pixel(uint32_t x, uint32_t y)
    {
        uint32_t value;
        std::memcpy(&value, target->pixels.host + target->desc.lPitch * y + 4 * x, 4);
        return value;
    }

    live_handle_t<dd_surface_t> target;
};

TEST_F(interpreter, unknown_opcodes_are_single_words)
{
    // If one of these words took the next as a parameter, the clear command behind them could be
    // swallowed, and the last pixel would not get its colour.
    raw({14, 15, 16, 0, 22, 0xFFFFFFFF, 0x1234567F});
    renderer().clear_target(0xCAFE);
    finish_scene();
    EXPECT_EQ(pixel(7, 3), 0xCAFEu);
}

TEST_F(interpreter, transform_type_4_is_consumed_and_the_product_recomputed)
{
    float matrix[16] = {};
    matrix[0] = 3;
    renderer().set_transform(1, matrix);
    // The type sits in the opcode word's second byte. The sixteen words that follow, 2.0f each,
    // must be consumed yet reach neither the world nor the view matrix.
    raw({op_set_transform | 4 << 8});
    for (int i = 0; i < 16; ++i)
        raw({0x40000000});
    renderer().clear_target(0xBEEF);
    finish_scene();
    EXPECT_EQ(pixel(0, 0), 0xBEEFu);
    EXPECT_EQ(worker().state.world[0], 3.0f);
    EXPECT_EQ(worker().state.view[0], 1.0f);
    // The product follows the world matrix alone: 3 at index 0 and 0 at index 5, where an identity
    // would have 1.
    EXPECT_EQ(worker().state.combined[0], 3.0);
    EXPECT_EQ(worker().state.combined[5], 0.0);
}

TEST_F(interpreter, a_viewport_in_the_scene_keeps_the_scenes_matrix)
{
    // Closes SetUp's scene, so that the next one starts with the full 8 × 4 viewport and its
    // matrix.
    finish_scene();
    set_viewport(0, 0, 8, 4);
    renderer().begin_scene(target, 2);
    const float before = renderer().state.viewport_matrix[0];
    set_viewport(1, 1, 2, 2);
    renderer().clear_target(0x77);
    finish_scene();
    // The worker takes the new rectangle but keeps the matrix of the scene's start, while the
    // writer's own copy changes at once.
    EXPECT_EQ(worker().state.viewport.width, 2u);
    EXPECT_EQ(worker().state.viewport_matrix[0], before);
    EXPECT_NE(renderer().state.viewport_matrix[0], before);
    // The clear obeys the new rectangle: 4 of the 32 pixels, x and y from 1 to 2.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(pixel(x, y) == 0x77u, x >= 1 && x < 3 && y >= 1 && y < 3) << x << "," << y;
}

TEST_F(interpreter, state_commands_reach_the_workers_copy)
{
    renderer().set_render_state(22, 1);
    renderer().set_stage_state(0, 13, 3);
    const float plane[4] = {1, 2, 3, 4};
    renderer().set_clip_plane(5, plane);
    renderer().set_vertex_format(0x144);
    finish_scene();
    // Compares all fields that lie before fvf in one go, so moving a field across fvf changes what
    // this covers.
    EXPECT_EQ(std::memcmp(&worker().state, &renderer().state, offsetof(d3_render_state_t, fvf)), 0);
    EXPECT_EQ(worker().state.render_state[22], 1u);
    EXPECT_EQ(worker().state.stage_state[13], 3u);
    EXPECT_EQ(worker().state.clip_planes[5][3], 4.0f);
    EXPECT_EQ(worker().state.fvf, 0x144u);
    // Counted in 4-byte words, not bytes.
    EXPECT_EQ(worker().state.vertex_size, 7u);
}

TEST_F(interpreter, an_item_past_the_end_is_read_from_offset_0)
{
    // The worker has to be idle before its read position is moved by hand.
    finish_scene();
    d3_renderer_thread_t& reader = worker();
    uint32_t first;
    std::memcpy(&first, renderer().queue, 4);
    // Two bytes are left, too few for a word, so it is read from offset 0 and the position ends at
    // 4.
    reader.read_pos.store(d3_renderer_t::queue_size - 2);
    EXPECT_EQ(reader.read_u32(), first);
    EXPECT_EQ(reader.read_pos.load(), 4u);
    // Four bytes fit exactly. The position stops at queue_size and does not wrap until a later
    // read.
    reader.read_pos.store(d3_renderer_t::queue_size - 4);
    EXPECT_EQ(reader.read_u32(), 0u);
    EXPECT_EQ(reader.read_pos.load(), d3_renderer_t::queue_size);
    // Makes the queue look empty again, or the worker would take old bytes for commands.
    reader.read_pos.store(reader.write_pos.load());
}

} // namespace
} // namespace windows_test
