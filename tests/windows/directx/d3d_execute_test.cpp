// Execute buffers: the instruction walk over its bounded view, the layout
// check, and Execute and the buffer interface as a guest calls them.

#include "windows/directx/d3d_execute_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace windows_test {
namespace {

using namespace windows::win3d;

// What a walk told its sink, one text per event.
struct recording_sink_t {
    // The walk hands over the three vertex numbers of one triangle record. Sink calls append to
    // one list, so a test checks their order along with their values.
    void triangle(uint16_t a, uint16_t b, uint16_t c)
    {
        events.push_back("T" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c));
    }
    void render_state(uint32_t state, uint32_t value)
    {
        events.push_back("S" + std::to_string(state) + "=" + std::to_string(value));
    }
    // Recording the name and returning lets a test see which instruction was refused; nothing here
    // stops the walk.
    void unsupported(const char* name) { events.push_back(std::string("fatal ") + name); }
    void non_copy(uint32_t flags) { events.push_back("non-copy " + std::to_string(flags)); }
    std::vector<std::string> events;
};

// Packs an instruction header: opcode in the low byte, record size in the next, record count in
// the upper half. header(3, 2, 99) gives 0x00026303.
constexpr uint32_t header(uint8_t opcode, uint16_t count, uint8_t size = 0)
{
    return opcode | uint32_t(size) << 8 | uint32_t(count) << 16;
}

// Runs the words through the walk and returns what the sink recorded. A length of ~0u stands for
// all the words; a smaller one cuts the stream short, even in the middle of a dword.
std::vector<std::string> walk(const std::vector<uint32_t>& words, uint32_t length_bytes = ~0u)
{
    recording_sink_t sink;
    const uint32_t bytes = length_bytes == ~0u ? uint32_t(4 * words.size()) : length_bytes;
    walk_execute(zul::safe_buffer_t(words.data(), bytes), sink);
    return sink.events;
}

TEST(d3d_execute_walk, instruction_table)
{
    using events_t = std::vector<std::string>;
    // Opcode 11 ends the walk, so the triangle after it is not reported. A triangle record is two
    // dwords: the first two corners in the low and high halves of one, the third in the low half
    // of the next.
    EXPECT_EQ(walk({header(11, 0), header(3, 1), 0x00010000, 2}), events_t{});
    // Two triangles sharing an edge; the size byte is not read.
    EXPECT_EQ(walk({header(3, 2, 99), 0x00010000, 2, 0x00020001, 3, header(11, 0)}),
              (events_t{"T0,1,2", "T1,2,3"}));
    // Opcodes 0 and 20 are stepped over one dword at a time.
    EXPECT_EQ(walk({header(0, 5), header(20, 5), header(8, 1), 154, 5}), events_t{"S154=5"});
    // A state record is two dwords, the state and its value; the header's count gives the number
    // of records.
    EXPECT_EQ(walk({header(8, 2), 1, 0, 22, 1}), (events_t{"S1=0", "S22=1"}));
    // A copy in place is accepted; any other vertex operation is not.
    EXPECT_EQ(walk({header(9, 1), 2, 0x00040004, 4, 0}), events_t{});
    // The record is four dwords: flags, a source and destination pair, a vertex count and a
    // reserved word. Flags of 0 ask for something other than a copy.
    EXPECT_EQ(walk({header(9, 1), 0, 0, 4, 0}), events_t{"non-copy 0"});
    // The flags say copy, but the pair gives source 0 in the low half and destination 8 in the
    // high half, so the vertices would move. That is refused too.
    EXPECT_EQ(walk({header(9, 1), 2, 0x00080000, 4, 0}), events_t{"non-copy 2"});
    const char* names[] = {"POINT", "LINE", "MATRIXLOAD", "MATRIXMULTIPLY", "STATETRANSFORM", "STATELIGHT",
                           "TEXTURELOAD", "BRANCHFORWARD", "SPAN", "SETSTATUS"};
    // Entries pair up with the names above by position. Opcodes 3, 8, 9 and 11 are left out of the
    // run from 1 to 14 because the walk handles them.
    const uint8_t opcodes[] = {1, 2, 4, 5, 6, 7, 10, 12, 13, 14};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(walk({header(opcodes[i], 0)})[0], std::string("fatal ") + names[i]);
}

// The length limits the walk, not the words behind it: records have to lie wholly inside it before
// the sink hears of them.
TEST(d3d_execute_walk, the_stream_ends_where_its_length_does)
{
    using events_t = std::vector<std::string>;
    // Three bytes hold no header; a partial last dword is dropped.
    EXPECT_EQ(walk({header(3, 1), 0x00010000, 2}, 3), events_t{});
    // 11 bytes hold two whole dwords, the header and half of its triangle record, so no triangle
    // is reported.
    EXPECT_EQ(walk({header(3, 1), 0x00010000, 2}, 11), events_t{});
    // Records past the end end the walk before any of them is used.
    EXPECT_EQ(walk({header(8, 1), 7, 1, header(3, 2), 0x00010000, 2}), events_t{"S7=1"});
    // 8000h records of two dwords are 10000h dwords, a number that becomes 0 in 16 bits. The size
    // has to be worked out in a wider type to see that the records do not fit.
    EXPECT_EQ(walk({header(8, 0x8000), 7, 1}), events_t{});
}

TEST(d3d_execute_walk, layouts_are_checked_without_wrapping)
{
    // The fields are vertex offset, vertex count, instruction offset and instruction length. Ten
    // 32-byte vertices end at 320, and 320 + 64 = 384 just fits; one more byte does not.
    EXPECT_TRUE(execute_layout_fits({0, 10, 320, 64}, 384));
    EXPECT_FALSE(execute_layout_fits({0, 10, 320, 65}, 384));
    // Here the vertices are what runs over: 64 + 320 = 384 against a size of 383.
    EXPECT_FALSE(execute_layout_fits({64, 10, 0, 64}, 383));
    // 0x08000000 × 32 is 2^32, which is 0 in 32 bits. The next two wrap in their sums: 0xFFFFFFF0
    // + 32 gives 16, and 0xFFFFFFFF + 2 gives 1.
    EXPECT_FALSE(execute_layout_fits({0, 0x08000000, 0, 0}, 4096));
    EXPECT_FALSE(execute_layout_fits({0xFFFFFFF0, 1, 0, 0}, 4096));
    EXPECT_FALSE(execute_layout_fits({0, 0, 0xFFFFFFFF, 2}, 4096));
}

} // namespace
} // namespace windows_test

#include "tests/windows/directx/d3d_fixture.h"

namespace windows_test {
namespace {

using events_t = std::vector<std::string>;
using windows::d3_execbuffer_t;

struct d3d_execute : d3d_fixture_t {
    // Offsets into the buffer page, used through at(). They keep the 20-byte description, the
    // returned pointer and the 28-byte execute data apart; this data_at hides the fixture's own.
    static constexpr uint32_t desc_at = 0x500, data_at = 0x540, buffer_out = 0x520;

    void SetUp() override
    {
        d3d_fixture_t::SetUp();
        make_device(1, "IDirect3DDevice", 1);
        viewport = make_viewport();
        // Size of the structure, two zero words, 1024 bytes of buffer, and a data pointer that
        // leads nowhere useful. The lock test checks that this pointer is not taken over.
        const uint32_t desc[5] = {20, 0, 0, 1024, 0x12345678};
        std::memcpy(host(at(desc_at)), desc, sizeof desc);
        ASSERT_EQ(draw(draw_slot::create_execute_buffer, {at(desc_at), at(buffer_out), 0}), 0u) << report;
        // Creation writes the guest pointer of the new buffer to buffer_out, so it is read after
        // the call has been asserted to succeed.
        buffer = get32(at(buffer_out));
    }
    d3_execbuffer_t& object() { return *object_of<d3_execbuffer_t>(buffer); }
    // `count` TL vertices at byte 0 and the stream after them.
    void layout(uint32_t count, const std::vector<uint32_t>& stream, uint32_t length = ~0u)
    {
        // Writes straight into the buffer's host memory with no bounds check, so 32 × count plus
        // the stream must stay within the 1024 bytes made in SetUp.
        uint8_t* const bytes = object().memory.host;
        for (uint32_t i = 0; i < count; ++i) {
            const float vertex[8] = {10.0f * float(i), 1, 0.5f, 1, 0, 0, 0, 0};
            std::memcpy(bytes + 32 * i, vertex, 32);
        }
        std::memcpy(bytes + 32 * count, stream.data(), 4 * stream.size());
        // Three vertices and a stream of three dwords give vertex offset 0, count 3, instruction
        // offset 96 and length 12. A caller's own length replaces the last one without changing
        // the bytes written.
        set_data({28, 0, count, 32 * count, length == ~0u ? uint32_t(4 * stream.size()) : length, 0, 0});
    }
    // The method must accept the data whether or not its layout fits, since the refusal tests pass
    // bad layouts through here and expect the error from Execute.
    void set_data(const std::vector<uint32_t>& data)
    {
        put_array(data_at, data);
        ASSERT_EQ(call_method(buffer, draw_slot::eb_set_execute_data, {at(data_at)}), 0u);
    }
    uint32_t execute(uint32_t flags = 1) { return draw(draw_slot::execute, {buffer, viewport, flags}); }

    uint32_t viewport = 0;
    uint32_t buffer = 0;
};

TEST_F(d3d_execute, lock_describes_the_buffer_itself)
{
    // Filling the structure with CCh first means each expected word must have been written by the
    // lock, the structure's size included.
    std::memset(host(at(desc_at)), 0xCC, 20);
    EXPECT_EQ(call_method(buffer, draw_slot::eb_lock, {at(desc_at)}), 0u);
    const std::vector<uint32_t> expected = {20, 7, 2, 1024, object().memory.guest_address};
    EXPECT_EQ(std::vector<uint32_t>(reinterpret_cast<uint32_t*>(host(at(desc_at))),
                                    reinterpret_cast<uint32_t*>(host(at(desc_at))) + 5),
              expected);
    EXPECT_NE(object().memory.guest_address, 0x12345678u);
    EXPECT_EQ(call_method(buffer, draw_slot::eb_unlock, {}), 0u);
    // Release gives 0 while a reference remains.
    process().com_add_ref(buffer);
    EXPECT_EQ(call_method(buffer, draw_slot::eb_release, {}), 0u);
    // The first release left the object alive, so its fields can still be read; after the second
    // its handle looks up nothing.
    EXPECT_EQ(object().execute_data.dwSize, 0u);
    EXPECT_EQ(call_method(buffer, draw_slot::eb_release, {}), 0u);
    EXPECT_EQ(table().lookup(process().com_object_handle(buffer)), nullptr);
}

TEST_F(d3d_execute, a_buffer_that_cannot_be_had_is_not_made)
{
    const uint32_t desc[5] = {20, 0, 0, 0xFFFFF000, 0};
    std::memcpy(host(at(desc_at)), desc, sizeof desc);
    // A marker in the output slot shows that a failed creation leaves the guest's pointer alone.
    put32(at(buffer_out), 0xCDCDCDCD);
    EXPECT_EQ(draw(draw_slot::create_execute_buffer, {at(desc_at), at(buffer_out), 0}), windows::e_outofmemory);
    EXPECT_EQ(get32(at(buffer_out)), 0xCDCDCDCDu);
}

TEST_F(d3d_execute, triangles_queue_their_vertices_once)
{
    begin();
    // Two triangles sharing an edge; index 10 of ten vertices is dropped.
    layout(10, {header(3, 3), 0x00010000, 2, 0x0000000A, 3, 0x00020001, 3, header(11, 0)});
    EXPECT_EQ(execute(), 0u) << report;
    EXPECT_EQ(queued(scene_start),
              (events_t{"VP", "V0", "V1", "V2", "T0,1,2", "V3", "T1,2,3"}));
    // Opcodes 0 and 20 are stepped over; a texture handle binds its surface
    // and 0 unbinds; states from 153 up are ignored.
    const uint32_t texture = process().com_object_handle(off_screen(8, 8, 16));
    // The second Execute queues V0 to V2 again, so slots filled by one call are not carried over
    // to the next. Its flags of 2 set state 136 to 0, which the first call's flags of 1 did not.
    uint32_t from = renderer().write_pos;
    layout(3, {header(0, 9), header(20, 9), header(8, 4), 1, texture, 1, 0, 154, 5, 7, 1, header(3, 1), 0x00010000,
               2});
    EXPECT_EQ(execute(2), 0u) << report;
    EXPECT_EQ(queued(from), (events_t{"VP", "S136=0", "TEX", "TEX", "S7=1", "V0", "V1", "V2", "T0,1,2"}));
    // The stream binds the surface and then handle 0, so no texture is left bound.
    EXPECT_EQ(renderer().state.texture, nullptr);
    // EXIT first, and a length of 3, draw nothing.
    for (const uint32_t length : {~0u, 3u}) {
        from = renderer().write_pos;
        layout(3, length == 3 ? std::vector<uint32_t>{header(3, 1), 0x00010000, 2}
                              : std::vector<uint32_t>{header(11, 0), header(3, 1), 0x00010000, 2},
               length);
        EXPECT_EQ(execute(2), 0u);
        // The viewport is queued by each Execute, even when its stream draws nothing. State 136 is
        // already 0 by now, so no state command joins it.
        EXPECT_EQ(queued(from), events_t{"VP"});
    }
}

TEST_F(d3d_execute, vertices_are_tl_records_whatever_the_format_was)
{
    // Set before the scene, so the renderer starts from an untransformed format and Execute has to
    // switch to 1C4h ahead of its first vertex.
    renderer().set_vertex_format(0x1E2);
    begin();
    layout(3, {header(3, 1), 0x00010000, 2});
    EXPECT_EQ(execute(), 0u) << report;
    EXPECT_EQ(queued(scene_start), (events_t{"VP", "F1C4", "V0", "V1", "V2", "T0,1,2"}));
    EXPECT_EQ(queued_vertex(scene_start, 2)[0], 0x41A00000u); // 20.0f, as stored
}

TEST_F(d3d_execute, layouts_past_the_buffer_are_refused)
{
    begin();
    const uint32_t end = renderer().write_pos;
    layout(3, {header(3, 1), 0x00010000, 2});
    // 1000 + 3 × 32 = 1096, past the 1024 bytes. The stream itself is well placed, so the vertices
    // alone cause the refusal.
    set_data({28, 1000, 3, 0, 12, 0, 0});
    EXPECT_EQ(execute(), windows::e_invalidarg);
    // Now the vertices fit and the stream does not: 1020 + 8 = 1028.
    set_data({28, 0, 3, 1020, 8, 0, 0});
    EXPECT_EQ(execute(), windows::e_invalidarg);
    // The vertex bytes come to 2^32, which would look like 0 after wrapping in 32 bits.
    set_data({28, 0, 0x08000000, 96, 12, 0, 0});
    EXPECT_EQ(execute(), windows::e_invalidarg);
    // The write position has not moved, so the layout is checked before even the viewport is
    // queued.
    EXPECT_EQ(renderer().write_pos, end);
    // Wrong objects behind the arguments.
    EXPECT_EQ(draw(draw_slot::execute, {viewport, viewport, 0}), windows::e_invalidarg);
    // Both pointers are live objects of the guest but of the wrong kind for their place, so
    // Execute has to check the type as well as the lookup.
    EXPECT_EQ(draw(draw_slot::execute, {buffer, buffer, 0}), windows::e_invalidarg);
}

TEST_F(d3d_execute, vertex_operations_other_than_copies_end_the_run)
{
    begin();
    // One record over three vertices with flags 0. The refusal ends the run, so execute()'s result
    // is ignored and the report is checked.
    layout(3, {header(9, 1), 0, 0, 3, 0});
    execute();
    EXPECT_EQ(report, "Execute buffer included PROCESSVERTICES with non-copy operation 0");
    layout(3, {header(9, 1), 2, 0x00080000, 3, 0});
    execute();
    EXPECT_EQ(report, "Execute buffer included PROCESSVERTICES with non-copy operation 2");
    // A count of 0 does not excuse the instruction: the opcode alone brings the report.
    layout(3, {header(2, 0)});
    execute();
    EXPECT_EQ(report, "Execute buffer included LINE");
}

} // namespace
} // namespace windows_test
