// DirectDraw's pixel paths at 640 x 480 x 16: blits called through their
// stubs as a guest calls them, Lock and Unlock, and the texel cache fill.
// Rates are destination pixels per second of wall-clock time.

#include "tests/windows/directx/ddraw_fixture.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace windows_test;

// Each benchmark takes a fresh fixture, makes its 16-bit surfaces before the loop and then repeats
// one operation on them. The blits, Lock and Unlock go through call_method on guest interface
// addresses, while the texel benchmark works on the host's surface object directly. The three Blt
// variants share blt_onto_screen and differ in source size and colour key. Rates count the pixels
// written or converted, whatever the size of the source.
constexpr uint32_t ddblt_keysrc = 0x8000;

class bench_ddraw_t : public ddraw_fixture_t {
public:
    void TestBody() override {}
    using ddraw_fixture_t::SetUp;
    using ddraw_fixture_t::TearDown;

    uint32_t surface_of_size(uint32_t width, uint32_t height, uint8_t fill)
    {
        return off_screen(width, height, 16, fill);
    }
    // Makes a version 7 interface on the object behind an existing one, so both addresses name the
    // same surface.
    uint32_t as7(uint32_t iface)
    {
        return process().new_com_interface(0, "IDirectDrawSurface7", process().com_object_handle(iface), 7);
    }
    uint32_t blt(uint32_t destination, uint32_t source, uint32_t flags)
    {
        // Both rectangles are null, which means the whole of each surface; sources of another size
        // are therefore stretched.
        return call_method(destination, slot::blt, {0, source, 0, flags, 0});
    }
    uint32_t blt_fast(uint32_t destination, uint32_t source)
    {
        return call_method(destination, slot::blt_fast, {0, 0, source, 0, 0});
    }
    uint32_t lock_unlock(uint32_t s)
    {
        // The description is written to guest memory at 200h, and the result returned is that of
        // Unlock alone.
        call_method(s, slot::lock, {0, at(0x200), 0, 0});
        return call_method(s, slot::unlock, {0});
    }
    void set_key(uint32_t s, uint32_t key)
    {
        // A colour key is a range of low and high value; equal ends make it a single colour. Flag
        // 8 sets it as the source key for blits, the one that ddblt_keysrc asks for.
        put32(at(0x300), key);
        put32(at(0x304), key);
        call_method(s, slot::set_color_key, {8, at(0x300)});
    }
    dd_surface_t* surface_object(uint32_t iface) { return surface(iface); }
};

std::unique_ptr<bench_ddraw_t> fixture()
{
    // SetUp is called by hand, as no test runner does it here; surfaces can be made once it has
    // run.
    auto made = std::make_unique<bench_ddraw_t>();
    made->SetUp();
    return made;
}

constexpr int64_t screen_pixels = 640 * 480;

// Blt of a whole source of the size onto the screen-sized destination;
// with `keyed` every other source pixel is the key.
void blt_onto_screen(benchmark::State& state, uint32_t width, uint32_t height, bool keyed)
{
    const auto f = fixture();
    const uint32_t destination = f->surface_of_size(640, 480, 0), source = f->surface_of_size(width, height, 0x55);
    if (keyed) {
        uint16_t* const pixels = reinterpret_cast<uint16_t*>(f->surface_object(source)->pixels.host);
        // Clears pixels 0, 2, 4 and so on, counting straight through the surface. With the even
        // width of 640 the key falls in the same columns of every row, and the pixels between keep
        // their fill, which is not 0.
        for (uint32_t i = 0; i < width * height; i += 2)
            pixels[i] = 0;
        f->set_key(source, 0);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(f->blt(destination, source, keyed ? ddblt_keysrc : 0));
    state.SetItemsProcessed(state.iterations() * screen_pixels);
}

void blt_one_to_one(benchmark::State& state) { blt_onto_screen(state, 640, 480, false); }
BENCHMARK(blt_one_to_one);

void blt_keyed(benchmark::State& state) { blt_onto_screen(state, 640, 480, true); }
BENCHMARK(blt_keyed);

// A 320 x 240 source doubles both ways, so 76,800 source pixels become the 307,200 counted.
void blt_stretch_two_to_one(benchmark::State& state) { blt_onto_screen(state, 320, 240, false); }
BENCHMARK(blt_stretch_two_to_one);

void blt_fast_copy(benchmark::State& state)
{
    const auto f = fixture();
    const uint32_t destination = f->as7(f->surface_of_size(640, 480, 0)), source = f->surface_of_size(640, 480, 0x55);
    for (auto _ : state)
        benchmark::DoNotOptimize(f->blt_fast(destination, source));
    state.SetItemsProcessed(state.iterations() * screen_pixels);
}
BENCHMARK(blt_fast_copy);

void lock_and_unlock(benchmark::State& state)
{
    const auto f = fixture();
    const uint32_t s = f->surface_of_size(640, 480, 0);
    // No item count is set, so the result is the time of one Lock and Unlock pair.
    for (auto _ : state)
        benchmark::DoNotOptimize(f->lock_unlock(s));
}
BENCHMARK(lock_and_unlock);

void prepare_texels_565(benchmark::State& state)
{
    const auto f = fixture();
    dd_surface_t* const texture = f->surface_object(f->surface_of_size(256, 256, 0x5A));
    for (auto _ : state) {
        // The cache is marked stale on every pass; otherwise passes after the first would find it
        // already filled.
        texture->texels_dirty = 1;
        texture->prepare_texels();
        benchmark::DoNotOptimize(texture->texels.data());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(prepare_texels_565);

} // namespace
