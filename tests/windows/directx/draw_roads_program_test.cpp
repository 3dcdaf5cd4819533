// X5.EXE, a mingw-built Direct3D program, draws one scene per road (the
// DrawPrimitive family, an execute buffer, vertex buffers) and writes the
// back buffer to C:\FRAME.RAW. Each frame must equal, byte for byte, the
// one a renderer on host-made RGB565 surfaces draws when it is fed
// directly the writer calls that the road should make; after the flip the
// screen, dumped to PNG, must show it widened to 32 bits.

#include "tests/windows/directx/renderer_fixture.h"
#include "tests/windows/user/program_fixture.h"

#include "lib/png_bitmap.h"
#include "lib/safe_buffer.h"
#include "video/video_system.h"
#include "windows/core/windows.h"
#include "windows/directx/renderer.h"

extern "C" {
#include "tests/windows/directx/programs/draw_roads_scenes.h"
}

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace windows_test {
namespace {

using windows::win3d::d3_renderer_t;

// 640 × 480 pixels of two bytes, 614400 in all: the size of FRAME.RAW and of each reference frame.
constexpr uint32_t frame_bytes = 640 * 480 * 2;

// The float's bit pattern as a word, for records and calls that carry floats in integer words:
// 1.0f becomes 0x3F800000.
uint32_t bits(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

// A renderer of the Direct3D version over a 640 × 480 × 16 target of zeros,
// with a 16-bit depth surface when asked, drawing through the registry's
// rasterisers.
class reference_t : public renderer_fixture_t {
public:
    // Used as a plain object inside another test, so GoogleTest never runs it: the constructor and
    // destructor call SetUp and TearDown themselves, and the empty TestBody only makes the class
    // concrete.
    reference_t(uint32_t version, bool with_depth)
    {
        SetUp();
        target = make_surface(640, 480, 16, 0, 0);
        if (with_depth) {
            depth = make_surface(640, 480, 16, 0, 0);
            target->zbuffer = depth;
        }
        make_renderer(target, 2, version);
        // With no rasterisers set here, triangles reach the registry's functions and leave real
        // pixels to compare.
        renderer().rasterizers = {};
    }
    ~reference_t() override { TearDown(); }
    void TestBody() override {}

    d3_renderer_t& r() { return renderer(); }
    void begin() { r().begin_scene(target, 1); }
    std::string frame()
    {
        // The workers draw from a queue, so the pixels are complete only once the scene is
        // finished. The copy takes the surface as one block, which relies on rows of exactly 1280
        // bytes.
        finish_scene();
        return std::string(reinterpret_cast<const char*>(target->pixels.host), frame_bytes);
    }
    // DrawPrimitive's flags of 0 on a device before IDirect3D7.
    void draw_flags()
    {
        // Called before each draw and not once per scene, because each DrawPrimitive call of the
        // program writes these states again.
        for (const uint32_t state : {136u, 138u, 137u})
            r().set_render_state(state, 1);
    }
    void add_tl(uint32_t slot, const roads_tl_vertex_t& vertex, uint8_t clip = 255)
    {
        // The vertex goes to the renderer as raw words, so its layout must match the vertex format
        // set before the call. Vertices that were never transformed keep the default clip byte.
        r().add_vertex(slot, reinterpret_cast<const float*>(&vertex), clip);
    }

    live_handle_t<dd_surface_t> target;
    live_handle_t<dd_surface_t> depth;
};

std::string draw_primitives_frame()
{
    reference_t reference(2, true);
    d3_renderer_t& r = reference.r();
    // The record mixes integers and floats. The floats are laid down first and copied as bits,
    // then the size and the integer extents are written over their words. X and Y need no such
    // step, since 0.0f and integer 0 have the same bits. The size is 11 words of 4 bytes, 44.
    const float viewport[11] = {0, 0, 0, 0, 0, -1, 1, 2, 2, 0, 1};
    uint32_t record[11];
    std::memcpy(record, viewport, sizeof record);
    record[0] = 44, record[3] = 640, record[4] = 480;
    r.set_viewport(reinterpret_cast<const uint8_t*>(record));
    reference.begin();
    r.clear_target(ROADS_DP_BACKGROUND);
    r.clear_zbuffer(bits(1.0f));
    r.set_render_state(9, 2);
    r.set_render_state(7, 1);
    r.set_render_state(14, 1);
    r.set_vertex_format(0x1C4);
    reference.draw_flags();
    for (uint32_t i = 0; i < 9; ++i)
        reference.add_tl(i, roads_dp_list[i]);
    // Without an index list the slots are taken in order, three per triangle: slots 0 to 8 make
    // the 3 triangles.
    r.draw_triangles(3, nullptr);
    reference.draw_flags();
    for (uint32_t i = 0; i < 4; ++i)
        reference.add_tl(i, roads_dp_strip[i]);
    // Four strip vertices make two triangles. The second, 1 2 3 in strip order, is written 1 3 2,
    // because every other triangle of a strip turns the other way and would otherwise face
    // backwards.
    const uint16_t strip[6] = {0, 1, 2, 1, 3, 2};
    r.draw_triangles(2, strip);
    return reference.frame();
}

std::string execute_buffer_frame()
{
    reference_t reference(1, false);
    d3_renderer_t& r = reference.r();
    // Here the scene opens before the viewport is set, the reverse of the DrawPrimitive road.
    // Nothing is cleared, so the background stays at the target's zeros.
    reference.begin();
    // This version's record holds scales where the other one holds a clip rectangle: 320 and 240
    // are half the width and height.
    const float viewport[11] = {0, 0, 0, 0, 0, 320, 240, 1, 1, 0, 1};
    uint32_t record[11];
    std::memcpy(record, viewport, sizeof record);
    record[0] = 44, record[3] = 640, record[4] = 480;
    r.set_viewport(reinterpret_cast<const uint8_t*>(record));
    r.set_render_state(136, 1);
    r.set_vertex_format(0x1C4);
    r.set_render_state(9, 2);
    // A vertex is sent once, just before the first triangle that uses it. Later triangles name its
    // slot again, so a slot must not be refilled in between.
    bool queued[4] = {};
    for (const auto& triangle : roads_eb_triangles) {
        for (const uint16_t index : triangle)
            if (!queued[index]) {
                reference.add_tl(index, roads_eb_vertices[index]);
                queued[index] = true;
            }
        // One draw per triangle, with new vertices queued between the draws, and not one batch at
        // the end.
        r.draw_triangles(1, triangle);
    }
    return reference.frame();
}

std::string vertex_buffers_frame()
{
    reference_t reference(7, false);
    d3_renderer_t& r = reference.r();
    const uint32_t viewport[6] = {0, 0, 640, 480, 0, bits(1.0f)};
    // Must come before the vertices are transformed, because transform_vertex takes the viewport
    // from the renderer's state.
    r.set_viewport7(reinterpret_cast<const uint8_t*>(viewport));
    // ProcessVertices: each lit vertex through the matrices and the viewport.
    roads_tl_vertex_t screen[5];
    uint8_t clips[5];
    for (uint32_t i = 0; i < 5; ++i) {
        const roads_lit_vertex_t& lit = roads_vb_vertices[i];
        const float position[3] = {lit.x, lit.y, lit.z};
        float out[4];
        // Gives the screen position in out and returns the vertex's clip byte, which has to travel
        // with it to add_vertex below in place of the default.
        clips[i] = r.state.transform_vertex(out, position);
        screen[i] = {out[0], out[1], out[2], out[3], lit.color, lit.specular, lit.tu, lit.tv};
    }
    reference.begin();
    r.clear_target(ROADS_VB_BACKGROUND);
    bool queued[5] = {};
    // Vertices go out in the order the indices first name them, all before the single draw, whose
    // three triangles use nine indices.
    for (const uint16_t index : roads_vb_indices)
        if (!queued[index]) {
            reference.add_tl(index, screen[index], clips[index]);
            queued[index] = true;
        }
    r.draw_triangles(3, roads_vb_indices);
    return reference.frame();
}

// RGB565 widened by repeating each channel's top bits.
uint32_t widen565(uint32_t p)
{
    // A channel's top bits fill its empty low bits, so full intensity stays full: red 31 gives 248
    // | 7 = 255, and 0xF800 becomes 0xFFFF0000.
    const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return 0xFF000000 | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// Runs the program and watches it from a timer. run_road starts it, poll dumps the screen when the
// report says READY and creates GO.TXT, and run_road then returns the frame file. The working
// folder is a temporary one meanwhile, so the dumper's files land there.
struct draw_roads_program_test : program_fixture_t {
    draw_roads_program_test() : program_fixture_t(VELMOX_PE_FIXTURES), previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(dumps.root);
    }
    // Restored before the members are destroyed, so the temporary folder is no longer the current
    // one when it goes away.
    ~draw_roads_program_test() override { std::filesystem::current_path(previous); }

    void program_starting() override
    {
        // Read when the program starts, so a test has to set its thread count before run_road.
        machine->windows->render_threads = threads;
        const timers_t::id_t id =
            machine->timers.add_timer("X5 handshake", [this](timers_t::id_t timer, uint64_t) { poll(timer); });
        machine->timers.set_timer(id, config.host->now(), 0);
    }
    // Polled on the machine's timers: once the report says READY, the
    // screen is dumped and the program let go.
    void poll(timers_t::id_t id)
    {
        const std::string said = output_file("X5.TXT");
        // The length is checked first, because size() - 6 would wrap on a shorter report. `taken`
        // keeps later polls from dumping again while the text still ends in READY.
        if (!taken && said.size() >= 6 && said.compare(said.size() - 6, 6, " READY") == 0) {
            taken = true;
            screen = dumped_screen();
            fs_test::write_host_file(output / "GO.TXT", "");
        }
        // The timer is set anew on each poll, a hundredth of a second ahead on the fake host's
        // clock.
        machine->timers.set_timer(id, config.host->now() + machine_test::fake_host_t::tps / 100, 0);
    }
    // The screen through the frame dumper, as 32-bit pixels; none when the
    // dumper saw the same frame last and saved nothing.
    std::vector<uint32_t> dumped_screen()
    {
        machine->video->update(true);
        ::testing::internal::CaptureStdout();
        machine->dump_frame();
        const std::string said = ::testing::internal::GetCapturedStdout();
        // The file name is known only from the dumper's output: it follows "Saving ", seven
        // characters, and runs to the end of the line.
        const size_t saving = said.find("Saving ");
        if (saving == std::string::npos)
            return {};
        const size_t start = saving + 7;
        const std::string name = said.substr(start, said.find('\n', start) - start);
        std::ifstream png_file(name, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(png_file), {}};
        const zul::png_bitmap_t png(zul::safe_buffer_t(bytes.data(), bytes.size()));
        std::vector<uint32_t> pixels;
        // The top byte is forced to 0xFF to match what widen565 gives.
        for (uint32_t y = 0; y < png.height; ++y)
            for (uint32_t x = 0; x < png.width; ++x)
                pixels.push_back(png.row(y)[x] | 0xFF000000);
        return pixels;
    }
    // Whether the screen shows the RGB565 frame.
    bool screen_shows(const std::string& frame) const
    {
        // Four bytes per screen pixel against two in the file: 307200 pixels match 614400 bytes.
        // An empty screen, when nothing was saved, fails here.
        if (screen.size() * 2 != frame.size())
            return false;
        // The file's pixels are little-endian. The casts to uint8_t keep a char of 0x80 or more
        // from being sign-extended over the other byte.
        for (size_t i = 0; i < screen.size(); ++i)
            if (screen[i] != widen565(uint8_t(frame[2 * i]) | uint8_t(frame[2 * i + 1]) << 8))
                return false;
        return true;
    }
    // The road's frame; every call of the report must have given 0.
    std::string run_road(const char* road)
    {
        const std::string error = run_program((std::string("D:\\X5.EXE ") + road).c_str());
        // This text comes back in place of a frame, and each test stops on it before comparing
        // pixels.
        if (error == "Windows process creation is not built yet")
            return error;
        EXPECT_EQ(error, "") << road;
        const std::string report = output_file("X5.TXT");
        EXPECT_NE(report, "") << road;
        // Each '=' of the report is followed by a call's result in eight hex digits, so one failed
        // call shows up with its road.
        for (size_t at = report.find('='); at != std::string::npos; at = report.find('=', at + 1))
            EXPECT_EQ(report.substr(at + 1, 8), "00000000") << road << ":" << report;
        return output_file("FRAME.RAW");
    }
    // How many pixels differ from the clear colour's.
    static size_t drawn(const std::string& frame, uint16_t background)
    {
        size_t count = 0;
        for (size_t i = 0; i + 1 < frame.size(); i += 2)
            count += uint16_t(uint8_t(frame[i]) | uint8_t(frame[i + 1]) << 8) != background;
        return count;
    }
    static uint16_t rgb565(uint32_t colour)
    {
        // Keeps each channel's top 5, 6 and 5 bits and drops the rest: 0xFF8040 becomes 0xFC08.
        return uint16_t((colour >> 8 & 0xF800) | (colour >> 5 & 0x7E0) | (colour >> 3 & 0x1F));
    }

    int32_t threads = 1;
    fs_test::temp_folder_t dumps;
    std::filesystem::path previous;
    bool taken = false;
    std::vector<uint32_t> screen;
};

TEST_F(draw_roads_program_test, draw_primitives_match_the_reference)
{
    const std::string frame = run_road("dp");
    ASSERT_NE(frame, "Windows process creation is not built yet");
    ASSERT_EQ(frame.size(), frame_bytes);
    // Compared inside EXPECT_TRUE, so a mismatch does not print 614400 raw bytes twice.
    EXPECT_TRUE(frame == draw_primitives_frame());
    // Two blank frames would also be equal. More than 50000 of the 307200 pixels must differ from
    // the background.
    EXPECT_GT(drawn(frame, rgb565(ROADS_DP_BACKGROUND)), 50000u);
    EXPECT_TRUE(screen_shows(frame));
}

TEST_F(draw_roads_program_test, three_workers_draw_the_same_bytes)
{
    // Only the program's renderer gets three workers; the reference is built as before, so sharing
    // out the work must not change a byte.
    threads = 3;
    const std::string frame = run_road("dp");
    ASSERT_NE(frame, "Windows process creation is not built yet");
    EXPECT_TRUE(frame == draw_primitives_frame());
}

TEST_F(draw_roads_program_test, an_execute_buffer_matches_the_reference)
{
    const std::string frame = run_road("eb");
    ASSERT_NE(frame, "Windows process creation is not built yet");
    ASSERT_EQ(frame.size(), frame_bytes);
    EXPECT_TRUE(frame == execute_buffer_frame());
    // The background is 0 because this road has no clear.
    EXPECT_GT(drawn(frame, 0), 50000u);
    EXPECT_TRUE(screen_shows(frame));
}

TEST_F(draw_roads_program_test, vertex_buffers_match_the_reference)
{
    const std::string frame = run_road("vb");
    ASSERT_NE(frame, "Windows process creation is not built yet");
    ASSERT_EQ(frame.size(), frame_bytes);
    EXPECT_TRUE(frame == vertex_buffers_frame());
    EXPECT_GT(drawn(frame, rgb565(ROADS_VB_BACKGROUND)), 50000u);
    EXPECT_TRUE(screen_shows(frame));
}

} // namespace
} // namespace windows_test
