// The command queue's words as the writer lays them down: scenes, state
// commands and when they are skipped, the textures held for a scene, index
// packing, the draw counts, and the two fatal errors of the writer.

#include "tests/windows/directx/renderer_fixture.h"

#include "lib/exception.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using namespace windows::win3d;

// Reads back the 32-bit words that the renderer writes into its command queue. Calls change the
// renderer's own state at any time but queue commands only between begin_scene and flush, so tests
// open a scene first and then compare words from scene_start on. Offsets and write_pos count
// bytes, while queue_words takes a byte offset and a number of words. The later tests look at what
// goes with the queue: the handles that keep textures alive, the report of missing rasterisers,
// and the errors raised when the queue or the vertex range is exceeded.
struct render_queue : renderer_fixture_t {
    void SetUp() override
    {
        renderer_fixture_t::SetUp();
        target = make_surface(64, 32, 32);
        make_renderer(target);
    }
    void begin() { renderer().begin_scene(target, 1); }
    uint32_t position() { return renderer().write_pos; }

    live_handle_t<dd_surface_t> target;
};

TEST_F(render_queue, begin_scene_queues_the_state_block_and_the_worker_format)
{
    // This differs from the 0x1C4 that the workers are given, so the two formats can be told apart
    // below.
    renderer().set_vertex_format(0x1E2);
    begin();
    const std::vector<uint32_t> head = queue_words(0, 6);
    EXPECT_EQ(head[0], uint32_t(op_begin_scene));
    uint64_t pointer;
    // The pointer starts at byte 4, which is not aligned for eight bytes, so it is copied out
    // rather than read in place.
    std::memcpy(&pointer, renderer().queue + 4, 8);
    EXPECT_EQ(pointer, uint64_t(reinterpret_cast<uintptr_t>(target.object())));
    EXPECT_EQ(head[3], 0u);
    EXPECT_EQ(head[4], 0u);
    EXPECT_EQ(head[5], 0u);
    // The header takes six words, so the copy of the state starts at byte 24.
    EXPECT_EQ(std::memcmp(renderer().queue + 24, &renderer().state, sizeof(d3_render_state_t)), 0);
    // The format command is the last word before scene_start. It comes after the state block,
    // which still carries the renderer's own format.
    EXPECT_EQ(queue_words(scene_start - 4, 1)[0], uint32_t(op_set_vertex_format | 0x1C4 << 8));
    EXPECT_EQ(position(), scene_start);
    // The renderer was built for the target's size.
    EXPECT_EQ(renderer().state.viewport.width, 64u);
    EXPECT_EQ(renderer().state.viewport.height, 32u);
}

TEST_F(render_queue, state_commands_only_when_changed_and_only_in_a_scene)
{
    renderer().set_render_state(22, 1);
    const float plane[4] = {1, 2, 3, 4};
    renderer().set_clip_plane(1, plane);
    begin();
    EXPECT_EQ(renderer().state.render_state[22], 1u);
    renderer().set_render_state(22, 1);
    // Nothing is queued, which means that stage 0 already holds 4 for state 1.
    renderer().set_stage_state(0, 1, 4);
    EXPECT_EQ(position(), scene_start);

    // TEXTUREADDRESS goes to U and V; entry 3 keeps its value.
    renderer().set_render_state(rs_textureaddress, 3);
    // A render state command is two words: the state's number above the opcode from bit 8, then
    // the value.
    EXPECT_EQ(queue_words(scene_start, 4),
              (std::vector<uint32_t>{op_set_render_state | 44 << 8, 3, op_set_render_state | 45 << 8, 3}));
    EXPECT_EQ(renderer().state.render_state[3], 1u);
    // U already 3: only V is queued.
    renderer().set_render_state(45, 1);
    const uint32_t at = position();
    renderer().set_render_state(rs_textureaddress, 3);
    EXPECT_EQ(queue_words(at, 2), (std::vector<uint32_t>{op_set_render_state | 45 << 8, 3}));
    EXPECT_EQ(position(), at + 8);

    renderer().set_stage_state(0, 13, 3);
    renderer().set_clip_plane(2, plane);
    EXPECT_EQ(queue_words(at + 8, 3), (std::vector<uint32_t>{op_set_stage_state | 13 << 16, 3, op_set_clip_plane | 2 << 8}));
    // V takes 8 bytes, the stage state 8, and the clip plane 20: one word for the command and four
    // for the plane.
    EXPECT_EQ(position(), at + 8 + 8 + 20);
}

TEST_F(render_queue, viewport_and_transform_queue_inside_a_scene_only)
{
    uint8_t record[44] = {};
    const uint32_t values[4] = {1, 2, 30, 40};
    // The record holds x, y, width and height from byte 4 and the depth range from byte 36.
    std::memcpy(record + 4, values, 16);
    const float depths[2] = {0.25f, 0.75f};
    std::memcpy(record + 36, depths, 8);
    renderer().set_viewport(record);
    EXPECT_EQ(renderer().state.viewport.width, 30u);
    // The first entry of the matrix is half the width, 30 / 2.
    EXPECT_EQ(renderer().state.viewport_matrix[0], 15.0f);
    EXPECT_EQ(position(), 0u);
    begin();
    // The record is the same as before and is queued all the same, unlike a render state that does
    // not change.
    renderer().set_viewport(record);
    const std::vector<uint32_t> words = queue_words(scene_start, 7);
    EXPECT_EQ(words[0], uint32_t(op_set_viewport));
    EXPECT_EQ(words[3], 30u);
    float matrix[16] = {};
    matrix[0] = 2;
    renderer().set_transform(2, matrix);
    // The viewport command took seven words, so this one starts 28 bytes on. 0x40000000 is 2.0f,
    // the first matrix entry.
    EXPECT_EQ(queue_words(scene_start + 28, 2), (std::vector<uint32_t>{op_set_transform | 2 << 8, 0x40000000}));
    // The combined matrix is up to date as soon as set_transform returns, without waiting for a
    // draw.
    EXPECT_EQ(renderer().state.combined[0], 2.0);
    EXPECT_EQ(renderer().state.combined[5], 0.0);
}

TEST_F(render_queue, indexed_draws_pack_their_indices)
{
    begin();
    const uint16_t fan[] = {0, 1, 2, 3, 4};
    renderer().draw_triangle_fan(3, fan);
    // The count sits from bit 16, 0x100 marks that indices follow, and they are packed two to a
    // word with the first in the low half. A fan of three triangles has five indices, so the last
    // word is half used.
    EXPECT_EQ(queue_words(scene_start, 4),
              (std::vector<uint32_t>{op_draw_triangle_fan | 0x100 | 3 << 16, 0 | 1 << 16, 2 | 3 << 16, 4}));
    const uint16_t list[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    renderer().draw_triangles(3, list);
    // The second triangle, 3 4 5, is stored as 5 3 4. This is a rotation, so its winding is kept;
    // the first and third stand in their given order.
    EXPECT_EQ(queue_words(scene_start + 16, 6),
              (std::vector<uint32_t>{op_draw_triangles | 0x100 | 3 << 16, 0 | 1 << 16, 2 | 5 << 16, 3 | 4 << 16,
                                     6 | 7 << 16, 8}));
    const uint16_t points[] = {5, 7, 9};
    renderer().draw_points(3, points);
    renderer().draw_lines(1, points);
    renderer().draw_line_strip(2, points);
    renderer().draw_points(2, nullptr);
    // A strip of two lines takes three indices. Without an index array the command is a single
    // word and lacks the 0x100 mark.
    EXPECT_EQ(queue_words(scene_start + 40, 9),
              (std::vector<uint32_t>{op_draw_points | 0x100 | 3 << 16, 5 | 7 << 16, 9, op_draw_lines | 0x100 | 1 << 16,
                                     5 | 7 << 16, op_draw_line_strip | 0x100 | 2 << 16, 5 | 7 << 16, 9,
                                     op_draw_points | 2 << 16}));
}

TEST_F(render_queue, draw_counts_below_one_queue_nothing_and_large_ones_split)
{
    begin();
    const uint16_t none[3] = {};
    renderer().draw_triangles(0, none);
    renderer().draw_triangles(-1, none);
    renderer().draw_triangle_fan(-1, none);
    EXPECT_EQ(position(), scene_start);

    // 70,000 fan triangles: the second command repeats the centre and
    // starts at the first one's last rim index.
    std::vector<uint16_t> rim(70'002);
    for (size_t i = 0; i < rim.size(); ++i)
        rim[i] = uint16_t(i % 4096);
    renderer().draw_triangle_fan(70'000, rim.data());
    // The count field has 16 bits, so the first command takes 65,535 triangles. They need 65,537
    // indices, which fill 32,769 words, and 4,465 triangles are left over.
    const uint32_t first_words = (65'535 + 2 + 1) / 2;
    EXPECT_EQ(queue_words(scene_start, 1)[0], uint32_t(op_draw_triangle_fan | 0x100 | 65'535u << 16));
    const uint32_t second = scene_start + 4 + 4 * first_words;
    EXPECT_EQ(queue_words(second, 2),
              (std::vector<uint32_t>{op_draw_triangle_fan | 0x100 | 4465u << 16, rim[0] | uint32_t(rim[65'536]) << 16}));

    // A strip shares the joining index; a list is sliced.
    const uint32_t strip_at = position();
    renderer().draw_line_strip(70'000, rim.data());
    // 65,535 lines of a strip use 65,536 indices, or 32,768 words. The last of them, rim[65'535],
    // is also the first index of the second command.
    const uint32_t strip_second = strip_at + 4 + 4 * ((65'535 + 1 + 1) / 2);
    EXPECT_EQ(queue_words(strip_second, 2),
              (std::vector<uint32_t>{op_draw_line_strip | 0x100 | 4465u << 16, rim[65'535] | uint32_t(rim[65'536]) << 16}));
    std::vector<uint16_t> pairs(140'000);
    for (size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = uint16_t(i % 4000);
    const uint32_t lines_at = position();
    renderer().draw_lines(70'000, pairs.data());
    // Separate lines use two indices apiece, exactly one word per line, so the second command
    // starts at index 131,070 and repeats nothing.
    EXPECT_EQ(queue_words(lines_at + 4 + 4 * 65'535, 2),
              (std::vector<uint32_t>{op_draw_lines | 0x100 | 4465u << 16, pairs[131'070] | uint32_t(pairs[131'071]) << 16}));
    // Without indices one full command: every vertex past 4095 is out of
    // range.
    const uint32_t plain_at = position();
    renderer().draw_points(70'000, nullptr);
    EXPECT_EQ(queue_words(plain_at, 1)[0], uint32_t(op_draw_points | 65'535u << 16));
    EXPECT_EQ(position(), plain_at + 4);
}

TEST_F(render_queue, nothing_is_queued_outside_a_scene)
{
    const uint16_t list[] = {0, 1, 2};
    renderer().draw_triangles(1, list);
    renderer().clear_target(0xFF);
    const float vertex[8] = {};
    renderer().add_vertex(0, vertex, 255);
    renderer().set_vertex_format(0x144);
    EXPECT_EQ(position(), 0u);
    EXPECT_EQ(renderer().state.fvf, 0x144u);
    // The size counts 32-bit words: four for the position, one for the colour and two for a
    // texture coordinate pair.
    EXPECT_EQ(renderer().state.vertex_size, 7u);
}

// Only queued draws read the textures held for them: textures switched
// without a scene are not kept, however many, and a scene starts holding
// the current one.
TEST_F(render_queue, textures_are_held_for_the_scenes_that_bind_them)
{
    const live_handle_t<dd_surface_t> first = make_surface(8, 8, 16);
    const live_handle_t<dd_surface_t> second = make_surface(8, 8, 16);
    // The last round, 9,999, is odd and leaves the second texture current.
    for (int i = 0; i < 10'000; ++i)
        renderer().set_texture(0, i % 2 ? second : first);
    EXPECT_TRUE(renderer().textures_in_use.empty());
    EXPECT_EQ(renderer().current_texture.object(), second.object());

    begin();
    ASSERT_EQ(renderer().textures_in_use.size(), 1u);
    EXPECT_EQ(renderer().textures_in_use[0].object(), second.object());
    renderer().set_texture(0, first);
    ASSERT_EQ(renderer().textures_in_use.size(), 2u);
    EXPECT_EQ(renderer().textures_in_use[1].object(), first.object());
    renderer().flush();
    renderer().set_texture(0, second);
    // The flush closed the scene but kept both handles, and binding a texture outside a scene adds
    // none.
    EXPECT_EQ(renderer().textures_in_use.size(), 2u);
}

TEST_F(render_queue, missing_rasterizers_are_reported_once_every_256th_scene)
{
    // SetUp has already made a renderer, which has to go before one with two workers is built.
    process().destroy_renderer();
    make_renderer(target, 2);
    // A record pairs a key with its slot: 1 is LINE16, 2 is TRIANGLE16 and 5 is TRIANGLE32. Key
    // 0x44 is given to both workers to show that it is reported once.
    renderer().workers[0]->missing = {{0x1C4, 2}, {0x44, 5}};
    renderer().workers[1]->missing = {{0x44, 5}, {0x1C465043085, 1}};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    renderer().begin_scene(target, 255);
    renderer().flush();
    renderer().begin_scene(target, 256);
    renderer().flush();
    renderer().begin_scene(target, 512);
    renderer().flush();
    // The workers' records are merged and listed by rising key. Scene 255 prints nothing, 256
    // prints this text, and 512 has no new key to report.
    const std::string text = "Missing rasterizers: TRIANGLE32:44;TRIANGLE16:1c4;LINE16:1c465043085;";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), text + "\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), text + "\n");
    EXPECT_EQ(space_host.reports, std::vector<std::string>{text});
    EXPECT_EQ(renderer().reported_missing.size(), 3u);
}

TEST_F(render_queue, exactly_the_queue_fits_and_one_word_more_is_fatal)
{
    begin();
    // Fill to the last word with clears, which queue two words each.
    d3_renderer_t& r = renderer();
    // The limit leaves one word free, which flush needs for the word it appends.
    while (r.write_pos + 8 <= d3_renderer_t::queue_size - 4)
        r.clear_target(0);
    while (r.write_pos < d3_renderer_t::queue_size - 4)
        r.set_render_state(22, r.state.render_state[22] + 1);
    ASSERT_EQ(r.write_pos, d3_renderer_t::queue_size - 4);
    r.flush();
    EXPECT_EQ(r.write_pos, d3_renderer_t::queue_size);
    // Outside a scene nothing is written, so nothing overflows.
    EXPECT_NO_THROW(r.clear_target(0));
    // The flush closed the scene, so it is reopened by hand to make the next command reach the
    // full queue.
    r.scene_open = 1;
    EXPECT_THROW(r.clear_target(0), zul::string_exception_t);
    EXPECT_EQ(space_host.reports.back(), "Out of render queue space");
    // The position has not moved, so the space check comes before the write.
    EXPECT_EQ(r.write_pos, d3_renderer_t::queue_size);
}

TEST_F(render_queue, vertex_index_4096_is_fatal)
{
    begin();
    const float vertex[8] = {};
    renderer().add_vertex(4095, vertex, 0);
    // 4095 is the last valid index and goes into the command from bit 16.
    EXPECT_EQ(queue_words(scene_start, 1)[0], uint32_t(op_add_vertex | 4095u << 16));
    EXPECT_THROW(renderer().add_vertex(4096, vertex, 0), zul::string_exception_t);
    // The message reaches the host as well as the exception being thrown, as with the full queue.
    EXPECT_EQ(space_host.reports.back(), "add_vertex called with index 4096");
}

} // namespace
} // namespace windows_test
