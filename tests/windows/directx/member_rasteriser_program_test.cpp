// X6.EXE, a mingw-built IDirect3DDevice7 program, draws scenes on a
// 640 x 480 flipping primary with a z buffer, at 16 and at 32 bits, each
// with a state whose key has a specialised rasteriser. After each scene the
// test reads the key the workers chose and whether the registry held a
// function of its own for it; then it reduces every worker's registry to
// the generic functions, the program draws the scenes again, and each
// frame must equal, byte for byte, its generic drawing.
//
// In the scenes whose primitives each carry one diffuse colour, the member
// hands every primitive to its flat-colour partner. Before such a scene the
// test puts a watch in front of the member in every worker's registry; the
// watch sees the vertices as the member gets them, after clipping, and all
// of them must carry one colour word per primitive, and the partner must
// have drawn each of them: its drawing equals the member's own, so only its
// count tells that the hand-off happened.

#include "tests/windows/directx/raster_harness.h"
#include "tests/windows/user/program_fixture.h"

#include "windows/core/process.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/directx/renderer.h"
#include "windows/directx/renderer_thread.h"

extern "C" {
#include "tests/windows/directx/programs/member_rasteriser_scenes.h"
}

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace windows_test {
namespace {

using windows::win3d::d3_renderer_t;
using windows::win3d::d3_renderer_thread_t;
using windows::win3d::line_fn_t;
using windows::win3d::triangle_fn_t;

// The key each scene's primitives must be drawn with, in the program's order.
constexpr uint64_t keys16[MEMBER_SCENES16] = {0x1C4005530E7, 0x1C4655430E7, 0x1C4655431E7, 0x1C4655430FF,
                                              0x1C400077000, 0x1C465043085, 0x1C4005530E7, 0x1C4655430E7,
                                              0x1C4655431E7, 0x1C465043085, 0x1C400051085, 0x1C465043085};
constexpr uint64_t keys32[MEMBER_SCENES32] = {0x1C400073005, 0x1C400573067, 0x1C465543067, 0x1C465543167,
                                              0x1C465043005, 0x1C400073005, 0x1C400573067, 0x1C465543067,
                                              0x1C465543167, 0x1C465043005, 0x1C465043005};

// The member the watch stands in front of, and the primitives it passed on
// with one colour word and with several. Set while the workers are idle.
triangle_fn_t watched_triangle = nullptr;
line_fn_t watched_line = nullptr;
std::atomic<uint64_t> one_colour{0};
std::atomic<uint64_t> several_colours{0};

uint32_t diffuse(const float* vertex)
{
    uint32_t word = 0;
    std::memcpy(&word, vertex + 4, 4);
    return word;
}

void watch_triangle(d3_renderer_thread_t& worker, const float* a, const float* b, const float* c)
{
    ++(diffuse(b) == diffuse(a) && diffuse(c) == diffuse(a) ? one_colour : several_colours);
    watched_triangle(worker, a, b, c);
}

void watch_line(d3_renderer_thread_t& worker, const float* a, const float* b)
{
    ++(diffuse(b) == diffuse(a) ? one_colour : several_colours);
    watched_line(worker, a, b);
}

// What the workers had chosen after a scene.
struct chosen_t {
    uint64_t key = 0;
    // The registry held a function of the key's own, not the generic one,
    // and no key of the scene fell back to it.
    bool member = false;
    // Primitives the watch passed on, in scenes of one colour.
    uint64_t one_colour = 0;
    uint64_t several_colours = 0;
    // Primitives the flat-colour partners drew in the scene.
    uint64_t partner = 0;
};

struct member_rasteriser_program_test : program_fixture_t {
    member_rasteriser_program_test() : program_fixture_t(VELMOX_PE_FIXTURES) {}

    void program_starting() override
    {
        machine->windows->render_threads = threads;
        const timers_t::id_t id =
            machine->timers.add_timer("X6 handshake", [this](timers_t::id_t timer, uint64_t) { poll(timer); });
        machine->timers.set_timer(id, config.host->now(), 0);
    }
    d3_renderer_t* renderer() const
    {
        for (const auto& process : machine->windows->processes)
            if (process->process && process->process->renderer)
                return process->process->renderer.get();
        return nullptr;
    }
    // Polled every millisecond on the machine's timers, answering the program's " Sn" and
    // " GENERIC".
    void poll(timers_t::id_t id)
    {
        // The fake host's clock runs on while the emulation thread waits
        // for the workers, so that scenes of the slow generic functions
        // would outlast the limit: the machine waits here instead.
        if (d3_renderer_t* const busy = renderer()) {
            busy->publish_behind();
            while (!busy->all_idle())
                std::this_thread::yield();
        }
        const std::string said = output_file("X6.TXT");
        const size_t last = said.rfind(' ');
        const std::string word = last == std::string::npos ? "" : said.substr(last + 1);
        d3_renderer_t* const r = renderer();
        if (r && word.size() == 2 && word[0] == 'S' && size_t(word[1] - 'A') == chosen.size()) {
            const size_t scene = chosen.size();
            if (flat[scene])
                place_watch(*r, scene, false);
            chosen.push_back(choice(*r, lines[scene]));
            chosen.back().one_colour = one_colour.exchange(0);
            chosen.back().several_colours = several_colours.exchange(0);
            for (const auto& worker : r->workers)
                chosen.back().partner += std::exchange(worker->flat_hand_offs, 0);
            if (scene + 1 < flat.size() && flat[scene + 1])
                place_watch(*r, scene + 1, true);
            fs_test::write_host_file(output / ("K" + word.substr(1) + ".TXT"), "");
        } else if (r && word == "GENERIC" && !reduced) {
            reduced = true;
            raster_harness_t::reduce_to_generic(*r);
            fs_test::write_host_file(output / "G.TXT", "");
        }
        machine->timers.set_timer(id, config.host->now() + machine_test::fake_host_t::tps / 1000, 0);
    }
    // The key of the scene's kind every worker last chose; the workers are
    // idle, the program having read the frame back.
    chosen_t choice(d3_renderer_t& r, bool line) const
    {
        chosen_t found;
        found.member = true;
        for (const auto& worker : r.workers) {
            const uint64_t key = line ? worker->line_key : worker->triangle_key;
            if (found.key != 0 && key != found.key)
                found.member = false;
            found.key = key;
            const auto& registry = worker->registry;
            const bool wide = depth == 32;
            if (line) {
                const auto& map = wide ? registry.line_map32 : registry.line_map16;
                found.member = found.member && map.count(key) && map.at(key) != map.at(0);
            } else {
                const auto& map = wide ? registry.triangle_map32 : registry.triangle_map16;
                found.member = found.member && map.count(key) && map.at(key) != map.at(0);
            }
            found.member = found.member && worker->missing.empty();
        }
        return found;
    }
    // Puts the watch in front of the member of scene `n` in every worker,
    // or, `on` false, takes it away.
    void place_watch(d3_renderer_t& r, size_t n, bool on) const
    {
        for (const auto& worker : r.workers) {
            auto& registry = worker->registry;
            if (lines[n])
                place(depth == 32 ? registry.line_map32 : registry.line_map16, keys[n], line_fn_t(&watch_line),
                      watched_line, on);
            else
                place(depth == 32 ? registry.triangle_map32 : registry.triangle_map16, keys[n],
                      triangle_fn_t(&watch_triangle), watched_triangle, on);
        }
    }
    // A key without a member keeps what it has: the member check fails.
    template <typename F>
    static void place(std::map<uint64_t, F>& map, uint64_t key, F watch, F& watched, bool on)
    {
        const auto found = map.find(key);
        if (found == map.end())
            return;
        if (on) {
            watched = found->second;
            found->second = watch;
        } else if (found->second == watch) {
            found->second = watched;
        }
    }
    // Runs the program at a depth, every call of the report giving 0; the
    // scenes' keys, in their order, are `scene_keys`.
    void run_depth(uint32_t bits, const member_scene_t* scenes, const uint64_t* scene_keys, uint32_t count)
    {
        depth = bits;
        keys = scene_keys;
        for (uint32_t n = 0; n < count; ++n) {
            lines.push_back(scenes[n].lines != 0);
            flat.push_back(scenes[n].flat != 0);
        }
        const std::string error = run_program(("D:\\X6.EXE " + std::to_string(bits)).c_str());
        ASSERT_EQ(error, "") << output_file("X6.TXT");
        const std::string report = output_file("X6.TXT");
        ASSERT_NE(report.find(" READY"), std::string::npos) << report;
        for (size_t at = report.find('='); at != std::string::npos; at = report.find('=', at + 1))
            EXPECT_EQ(report.substr(at + 1, 8), "00000000") << report;
    }
    // Each scene: its key, a member, every primitive of a scene of one
    // colour reaching it with one colour word, and its frame equal to the
    // generic drawing, with enough drawn over the clear.
    void check_scenes()
    {
        ASSERT_EQ(chosen.size(), flat.size());
        const uint32_t frame_bytes = 640 * 480 * depth / 8;
        for (uint32_t n = 0; n < flat.size(); ++n) {
            EXPECT_EQ(chosen[n].key, keys[n]) << std::hex << "scene " << n << ": " << chosen[n].key;
            EXPECT_TRUE(chosen[n].member) << "scene " << n;
            if (flat[n]) {
                EXPECT_GT(chosen[n].one_colour, 0u) << "scene " << n;
                EXPECT_EQ(chosen[n].several_colours, 0u) << "scene " << n;
                EXPECT_EQ(chosen[n].partner, chosen[n].one_colour) << "scene " << n;
            }
            const std::string letter(1, char('A' + n));
            const std::string frame = output_file("FRAME" + letter + ".RAW");
            const std::string generic = output_file("GEN" + letter + ".RAW");
            ASSERT_EQ(frame.size(), frame_bytes) << "scene " << n;
            EXPECT_TRUE(frame == generic) << "scene " << n;
            EXPECT_GT(drawn(frame), 640u * 480 / 50) << "scene " << n;
        }
    }
    // Pixels that differ from the clear colour.
    size_t drawn(const std::string& frame) const
    {
        const uint32_t clear = depth == 16 ? (MEMBER_BACKGROUND >> 8 & 0xF800) | (MEMBER_BACKGROUND >> 5 & 0x7E0) |
                                                 (MEMBER_BACKGROUND >> 3 & 0x1F)
                                           : MEMBER_BACKGROUND;
        const uint32_t size = depth / 8;
        size_t count = 0;
        for (size_t i = 0; i + size <= frame.size(); i += size) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, frame.data() + i, size);
            count += (depth == 16 ? pixel : pixel & 0xFFFFFF) != clear;
        }
        return count;
    }

    int32_t threads = 1;
    uint32_t depth = 16;
    const uint64_t* keys = nullptr;
    std::vector<bool> lines;
    std::vector<bool> flat;
    std::vector<chosen_t> chosen;
    bool reduced = false;
};

TEST_F(member_rasteriser_program_test, sixteen_bit_scenes_match_the_generic_functions)
{
    run_depth(16, member_scenes16, keys16, MEMBER_SCENES16);
    check_scenes();
}

TEST_F(member_rasteriser_program_test, thirty_two_bit_scenes_match_the_generic_functions)
{
    run_depth(32, member_scenes32, keys32, MEMBER_SCENES32);
    check_scenes();
}

TEST_F(member_rasteriser_program_test, three_workers_draw_the_same_bytes)
{
    threads = 3;
    run_depth(16, member_scenes16, keys16, MEMBER_SCENES16);
    check_scenes();
}

TEST_F(member_rasteriser_program_test, three_workers_draw_the_same_bytes_at_32_bits)
{
    threads = 3;
    run_depth(32, member_scenes32, keys32, MEMBER_SCENES32);
    check_scenes();
}

} // namespace
} // namespace windows_test
