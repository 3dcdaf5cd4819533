// The DirectDraw bodies while render workers still draw into a surface:
// Blt and Flip without their wait flags answer DDERR_WASSTILLDRAWING and
// touch nothing, Lock waits, and surfaces the workers do not draw into are
// not held up.

#include "tests/windows/core/heap_handle.h"
#include "tests/windows/directx/renderer_fixture.h"

#include "windows/directx/directdraw.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace windows_test {
namespace {

// A worker is held in the middle of a scene for as long as a test needs it busy. SetUp draws one
// triangle whose recording hook blocks on a promise, and returns once that triangle has been kept.
// The tests then call the surface bodies against a renderer known to be still drawing, using a
// second thread for calls that should block. The promise is fulfilled once, by let_go or by
// TearDown.
constexpr uint32_t ddblt_colorfill = 0x400, ddblt_wait = 0x1000000;

struct renderer_waits : renderer_fixture_t {
    void SetUp() override
    {
        renderer_fixture_t::SetUp();
        process().process_heap = make_heap_handle(environment(), holder.handle(), 0x20000);
        process().create_com_stubs();
        process().vblank_event = process().CreateEventAW<false>(0, 1, 1, 0);
        target = make_surface(16, 16, 32, 0, 0x11);
        other = make_surface(16, 16, 32, 0, 0x22);
        target_iface = process().new_com_object(0, "IDirectDrawSurface7", target.handle(), 7);
        other_iface = process().new_com_object(0, "IDirectDrawSurface7", other.handle(), 7);
        make_renderer(target, 1);
        // std::function needs a copyable target, which a shared_future capture allows. The
        // recorder runs the hook after giving up its lock, so the polling below is not blocked by
        // it.
        std::shared_future<void> released = release.get_future().share();
        recorder().on_primitive = [released](const recorded_primitive_t&) { released.wait(); };
        renderer().begin_scene(target, 1);
        const float corner[8] = {1, 1, 0.5f, 1, 0, 0, 0, 0};
        renderer().add_vertex(0, corner, 0);
        // One vertex serves as all three corners; the recorder rasterises nothing, so the shape
        // does not matter.
        const uint16_t triangle[] = {0, 0, 0};
        renderer().draw_triangles(1, triangle);
        // The primitive is kept before the hook runs, so once it shows up the worker cannot get
        // past the hook until the release.
        while (recorder().of_worker(0).empty())
            std::this_thread::yield();
    }
    void TearDown() override
    {
        // Setting a promise twice throws, hence the flag. The release has to come before
        // finish_scene, which would otherwise wait for the blocked worker.
        if (!released) {
            release.set_value();
            finish_scene();
        }
    }
    void let_go()
    {
        release.set_value();
        released = true;
    }

    live_handle_t<dd_surface_t> target, other;
    uint32_t target_iface = 0, other_iface = 0;
    std::promise<void> release;
    bool released = false;
};

TEST_F(renderer_waits, blits_and_flips_without_their_wait_flag_touch_nothing)
{
    EXPECT_EQ(process().IDDS_Blt(target_iface, 0, 0, 0, ddblt_colorfill, 0), windows::dderr_wasstilldrawing);
    EXPECT_EQ(process().IDDS_Blt(other_iface, 0, target_iface, 0, 0, 0), windows::dderr_wasstilldrawing);
    EXPECT_EQ(target->pixels.host[0], 0x11);
    EXPECT_EQ(other->pixels.host[0], 0x22);
    // The status query reports busy for this surface too, although the scene's target is the other
    // one.
    EXPECT_EQ(process().IDDS_GetBltStatus(other_iface, 0), windows::dderr_wasstilldrawing);
    const uint32_t before = other->desc.lpSurface;
    EXPECT_EQ(process().IDDS_Flip(other_iface, target_iface, 0), windows::dderr_wasstilldrawing);
    EXPECT_EQ(other->desc.lpSurface, before);
    // A surface the workers do not draw into is filled at once.
    const live_handle_t<dd_surface_t> third = make_surface(4, 4, 32, 0, 0x33);
    const uint32_t third_iface = process().new_com_object(0, "IDirectDrawSurface7", third.handle(), 7);
    EXPECT_EQ(process().IDDS_Blt(third_iface, 0, 0, 0, ddblt_colorfill, 0), windows::dd_ok);
    EXPECT_EQ(third->pixels.host[0], 0);
}

TEST_F(renderer_waits, lock_and_waiting_blits_go_on_once_the_workers_are_idle)
{
    std::atomic<bool> returned{false};
    uint32_t locked = 0, filled = 0;
    const uint32_t description = process().heap_alloc(process().process_heap.handle(), 0, 124);
    std::thread caller([&] {
        locked = process().IDDS4_Lock(target_iface, 0, description, 0, 0);
        filled = process().IDDS_Blt(target_iface, 0, 0, 0, ddblt_colorfill | ddblt_wait, 0);
        returned = true;
    });
    // Gives a call that fails to wait time to return. A caller that is slow to start cannot fail
    // the check.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(returned.load());
    let_go();
    // The join makes the plain result variables readable here.
    caller.join();
    EXPECT_TRUE(renderer().all_idle());
    EXPECT_EQ(locked, windows::dd_ok);
    EXPECT_EQ(filled, windows::dd_ok);
    EXPECT_EQ(target->pixels.host[0], 0);
    // TearDown skips this once let_go has run.
    finish_scene();
}

} // namespace
} // namespace windows_test
