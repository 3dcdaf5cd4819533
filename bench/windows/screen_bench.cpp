// The Windows screen's share of every retrace: composing a 1024 x 768
// frame from the desktop and from an exclusive surface at 16 and 8 bits,
// and a retrace with nothing to do.

#include "tests/windows/screen/screen_fixture.h"

#include <benchmark/benchmark.h>

namespace {

using windows::live_handle_t;

// Times how the screen produces frames for a game window that covers a 1024 x 768 desktop. The
// constructor sets up the machine, the 32-bit mode and the window; a benchmark then checks ready()
// and either renders at once, calls exclusive() first to change the depth and fill the primary
// surface, or drives vsync() itself. render_frames() is the timed loop that both rendering
// benchmarks share.
class bench_screen_t : public windows_test::screen_fixture_t {
public:
    bench_screen_t()
    {
        SetUp();
        environment().set_display_mode({1024, 768, 32, 60});
        game = shown(0, 0, 1024, 768);
    }
    void TestBody() override {}
    using screen_fixture_t::environment;
    bool ready(benchmark::State& state) const
    {
        if (procedures.host == nullptr || !desktop_class)
            state.SkipWithError("the CPU lacks the procedures' families");
        return procedures.host != nullptr && desktop_class;
    }
    // The game's primary surface in exclusive full-screen mode at the depth.
    void exclusive(uint32_t bits_per_pixel)
    {
        // The mode is set before the window turns exclusive, so that the switch happens at the
        // depth asked for.
        environment().set_display_mode({1024, 768, bits_per_pixel, 60});
        make_exclusive(game);
        // Seven is odd, so any 256 bytes in a row take all 256 values; at 8 bits every palette
        // index is in use.
        for (uint32_t i = 0; i < primary->pixels.size; ++i)
            primary->pixels.host[i] = uint8_t(i * 7);
    }
    void render_frames(benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize(environment().render(frame()));
        state.SetItemsProcessed(int64_t(state.iterations()));
    }

    live_handle_t<windows::wnd_t> game;
};

void render_desktop_1024x768(benchmark::State& state)
{
    bench_screen_t fixture;
    if (fixture.ready(state))
        fixture.render_frames(state);
}
BENCHMARK(render_desktop_1024x768);

void render_surface_1024x768(benchmark::State& state)
{
    bench_screen_t fixture;
    if (!fixture.ready(state))
        return;
    fixture.exclusive(uint32_t(state.range(0)));
    fixture.render_frames(state);
}
BENCHMARK(render_surface_1024x768)->Arg(16)->Arg(8);

void vsync_without_change(benchmark::State& state)
{
    bench_screen_t fixture;
    if (!fixture.ready(state))
        return;
    windows::windows_t& screen = fixture.environment();
    // One retrace runs untimed, and the desktop's change mark is then cleared by hand, so that the
    // loop does not start with changes left from the set-up.
    screen.vsync(1);
    screen.handle_table->desktop_bitmap->changed = 0;
    for (auto _ : state)
        screen.vsync(1);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(vsync_without_change);

} // namespace
