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
    void triangle(uint16_t a, uint16_t b, uint16_t c)
    {
        events.push_back("T" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c));
    }
    void render_state(uint32_t state, uint32_t value)
    {
        events.push_back("S" + std::to_string(state) + "=" + std::to_string(value));
    }
    void unsupported(const char* name) { events.push_back(std::string("fatal ") + name); }
    void non_copy(uint32_t flags) { events.push_back("non-copy " + std::to_string(flags)); }
    std::vector<std::string> events;
};

constexpr uint32_t header(uint8_t opcode, uint16_t count, uint8_t size = 0)
{
    return opcode | uint32_t(size) << 8 | uint32_t(count) << 16;
}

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
    EXPECT_EQ(walk({header(11, 0), header(3, 1), 0x00010000, 2}), events_t{});
    // Two triangles sharing an edge; the size byte is not read.
    EXPECT_EQ(walk({header(3, 2, 99), 0x00010000, 2, 0x00020001, 3, header(11, 0)}),
              (events_t{"T0,1,2", "T1,2,3"}));
    // Opcodes 0 and 20 are stepped over one dword at a time.
    EXPECT_EQ(walk({header(0, 5), header(20, 5), header(8, 1), 154, 5}), events_t{"S154=5"});
    EXPECT_EQ(walk({header(8, 2), 1, 0, 22, 1}), (events_t{"S1=0", "S22=1"}));
    // A copy in place is accepted; any other vertex operation is not.
    EXPECT_EQ(walk({header(9, 1), 2, 0x00040004, 4, 0}), events_t{});
    EXPECT_EQ(walk({header(9, 1), 0, 0, 4, 0}), events_t{"non-copy 0"});
    EXPECT_EQ(walk({header(9, 1), 2, 0x00080000, 4, 0}), events_t{"non-copy 2"});
    const char* names[] = {"POINT", "LINE", "MATRIXLOAD", "MATRIXMULTIPLY", "STATETRANSFORM", "STATELIGHT",
                           "TEXTURELOAD", "BRANCHFORWARD", "SPAN", "SETSTATUS"};
    const uint8_t opcodes[] = {1, 2, 4, 5, 6, 7, 10, 12, 13, 14};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(walk({header(opcodes[i], 0)})[0], std::string("fatal ") + names[i]);
}

TEST(d3d_execute_walk, the_stream_ends_where_its_length_does)
{
    using events_t = std::vector<std::string>;
    // Three bytes hold no header; a partial last dword is dropped.
    EXPECT_EQ(walk({header(3, 1), 0x00010000, 2}, 3), events_t{});
    EXPECT_EQ(walk({header(3, 1), 0x00010000, 2}, 11), events_t{});
    // Records past the end end the walk before any of them is used.
    EXPECT_EQ(walk({header(8, 1), 7, 1, header(3, 2), 0x00010000, 2}), events_t{"S7=1"});
    EXPECT_EQ(walk({header(8, 0x8000), 7, 1}), events_t{});
}

TEST(d3d_execute_walk, layouts_are_checked_without_wrapping)
{
    EXPECT_TRUE(execute_layout_fits({0, 10, 320, 64}, 384));
    EXPECT_FALSE(execute_layout_fits({0, 10, 320, 65}, 384));
    EXPECT_FALSE(execute_layout_fits({64, 10, 0, 64}, 383));
    EXPECT_FALSE(execute_layout_fits({0, 0x08000000, 0, 0}, 4096));
    EXPECT_FALSE(execute_layout_fits({0xFFFFFFF0, 1, 0, 0}, 4096));
    EXPECT_FALSE(execute_layout_fits({0, 0, 0xFFFFFFFF, 2}, 4096));
}

} // namespace
} // namespace windows_test
