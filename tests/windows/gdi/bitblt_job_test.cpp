// A BitBlt above 32 pixels draws on a host thread while its caller is
// parked: the emulation thread meanwhile selects another bitmap into the
// destination DC, changes and deletes the source and deletes the DCs, and a
// stand-in for the screen's composition holds the destination's pixels.
// Nothing the job reads may go, the blit lands before the later fill, and
// the objects go once the job has let them go.

#include "tests/windows/core/thread_fixture.h"

#include "windows/core/handle_table.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/gdi_object.h"
#include "windows/gdi/pixel_depth.h"

#include <future>
#include <thread>

namespace windows_test {
namespace {

using windows::bitmap_t;
using windows::dc_t;

struct bitblt_job : thread_fixture_t {
    void SetUp() override
    {
        thread_fixture_t::SetUp();
        caller = make_running_thread();
        windows::handle_table_t& table = *process().handles;
        screen = table.create<dc_t>(0u, false);
    }
    void TearDown() override { screen = {}; }

    // A memory DC on a new 32-bpp bitmap whose pixel (x, y) holds seed + y << 8 | x.
    uint32_t memory_dc(int32_t width, int32_t height, uint32_t seed, uint32_t& bitmap_handle)
    {
        windows::handle_table_t& table = *process().handles;
        const live_handle_t<bitmap_t> bitmap =
            bitmap_t::create(table, uint32_t(width), uint32_t(height), 32, windows::guest_block_t(), false);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                windows::depth_t<32>::store(bitmap->bits.host + bitmap->row_offset(uint32_t(y)), uint32_t(x),
                                            seed + uint32_t(y << 8 | x));
        const uint32_t dc = dc_t::dc_t_memory(*screen.object()).handle();
        process().SelectObject(dc, bitmap.handle());
        bitmap_handle = bitmap.handle();
        return dc;
    }
    uint32_t pixel(const bitmap_t& bitmap, int32_t x, int32_t y)
    {
        return windows::depth_t<32>::load(bitmap.bits.host + bitmap.row_offset(uint32_t(y)), uint32_t(x));
    }

    live_handle_t<thread_t> caller;
    live_handle_t<dc_t> screen;
};

TEST_F(bitblt_job, the_job_keeps_what_it_reads_while_the_program_goes_on)
{
    thread_process_t& p = process();
    uint32_t source_bitmap = 0, target_bitmap = 0, other_bitmap = 0, second_bitmap = 0;
    const uint32_t source_dc = memory_dc(64, 48, 0x10000000, source_bitmap);
    const uint32_t target_dc = memory_dc(64, 48, 0, target_bitmap);
    const uint32_t second_dc = memory_dc(1, 1, 0, second_bitmap);
    memory_dc(8, 8, 0, other_bitmap);
    const live_handle_t<bitmap_t> target = p.gdi_object<bitmap_t>(target_bitmap);
    const live_handle_t<bitmap_t> source_watch = p.gdi_object<bitmap_t>(source_bitmap);

    // The stand-in compositor holds the destination until the test lets go.
    std::promise<void> locked, release;
    std::thread compositor([&] {
        std::unique_lock<std::mutex> frame = target->try_lock_pixels();
        EXPECT_TRUE(frame.owns_lock());
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();

    p.body = [&] { return p.BitBlt(target_dc, 0, 0, 64, 48, source_dc, 0, 0, 0x00CC0020); };
    call_row(test_row("Blit", &thread_process_t::running_body));
    ASSERT_TRUE(suspended());
    ASSERT_TRUE(caller->host_job);

    // While the job waits for the pixels: another bitmap into its DC, and
    // the source, its DC and the destination DC deleted.
    EXPECT_EQ(p.SelectObject(target_dc, other_bitmap), target_bitmap);
    EXPECT_EQ(p.DeleteDC(source_dc), 1u);
    EXPECT_EQ(p.DeleteObject(source_bitmap), 1u);
    EXPECT_EQ(p.DeleteDC(target_dc), 1u);
    release.set_value();
    compositor.join();
    caller->host_job->result.wait();
    // The old destination, filled through a second DC after the blit.
    EXPECT_NE(p.SelectObject(second_dc, target_bitmap), 0u);
    p.gdi_object<dc_t>(second_dc)->fill_rect({0, 0, 10, 10},
                                              p.gdi_object<windows::brush_t>(p.CreateSolidBrush(0x0000FF)));
    EXPECT_EQ(p.DeleteDC(second_dc), 1u);

    finish_call(caller);
    EXPECT_EQ(caller->wait_word.load(), 0u);
    // The blit landed first, then the fill over its corner.
    EXPECT_EQ(pixel(*target.object(), 3, 3), 0xFFFF0000u);
    EXPECT_EQ(pixel(*target.object(), 10, 3), 0x1000030Au);
    EXPECT_EQ(pixel(*target.object(), 63, 47), 0x10002F3Fu);
    // The source went with the job's last hold; only the test's watch is
    // left.
    EXPECT_EQ(source_watch->live_count, 1u);
    EXPECT_LE(source_watch->ref_count, 0);
    EXPECT_TRUE(target->try_lock_pixels().owns_lock());
}

} // namespace
} // namespace windows_test
