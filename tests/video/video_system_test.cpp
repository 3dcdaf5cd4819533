#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "board/timers.h"
#include "tests/machine/machine_fixture.h"
#include "video/video_device.h"
#include "video/video_system.h"

namespace {

// A display that counts renders and retrace notices.
struct probe_device_t : video_device_t {
    explicit probe_device_t(video_system_t& video) : video_device_t(video) {}
    bool render(video_frame_t&) override
    {
        renders++;
        return changed;
    }
    void vsync(int on) override { notices.push_back(on); }
    int renders = 0;
    bool changed = true;
    std::vector<int> notices;
};

// Holds a frame lock on another thread, as the host's conversion does.
struct host_holds_t {
    explicit host_holds_t(std::recursive_mutex& lock)
        : thread([&] {
              std::unique_lock hold(lock);
              {
                  std::lock_guard g(m);
                  held = true;
              }
              cv.notify_all();
              std::unique_lock wait(m);
              cv.wait(wait, [this] { return done; });
          })
    {
        std::unique_lock wait(m);
        cv.wait(wait, [this] { return held; });
    }
    ~host_holds_t()
    {
        {
            std::lock_guard g(m);
            done = true;
        }
        cv.notify_all();
        thread.join();
    }
    std::mutex m;
    std::condition_variable cv;
    bool held = false, done = false;
    std::thread thread;
};

struct video_system_fixture_t : machine_test::machine_fixture_t {
    system_t& m = make();
    video_system_t& video = *m.video;
    probe_device_t device{video};
    const uint64_t t0 = 1000, period = machine_test::fake_host_t::tps / 60;
};

TEST_F(video_system_fixture_t, retrace_timers)
{
    EXPECT_EQ(m.timers.expiry_of(video.vsync_on_timer), t0 + period * 92 / 100);
    EXPECT_EQ(m.timers.expiry_of(video.vsync_off_timer), t0 + period);
    EXPECT_EQ(m.timers.expiry_of(video.span_timer), timers_t::never);

    m.timers.fire(t0 + period * 92 / 100);
    EXPECT_TRUE(video.in_retrace);
    EXPECT_TRUE(video.poll_retrace());
    EXPECT_TRUE(video.poll_retrace()) << "for as long as the retrace lasts";
    m.timers.fire(t0 + period);
    EXPECT_FALSE(video.in_retrace);
    EXPECT_EQ(m.timers.expiry_of(video.vsync_on_timer), t0 + period + period * 92 / 100);
    EXPECT_EQ(device.notices, (std::vector<int>{1, 0}));
    EXPECT_FALSE(video.poll_retrace());

    // A whole pulse between two reads outside it is seen once.
    m.timers.fire(t0 + 2 * period);
    EXPECT_FALSE(video.in_retrace);
    EXPECT_TRUE(video.poll_retrace());
    EXPECT_FALSE(video.poll_retrace());
}

TEST_F(video_system_fixture_t, update_renders_only_on_request)
{
    video.frame.redraw_requested = false;
    video.update(false);
    EXPECT_EQ(device.renders, 0);
    EXPECT_EQ(video.snap_count.load(), 0u);

    video.update(true);
    EXPECT_EQ(device.renders, 1);
    EXPECT_TRUE(video.frame.frame_ready.load());
    EXPECT_FALSE(video.frame.redraw_requested.load());
    EXPECT_EQ(video.snap_count.load(), 1u);

    device.changed = false;
    video.update(true);
    EXPECT_EQ(video.snap_count.load(), 2u) << "the earlier frame still waits for the host";
}

TEST_F(video_system_fixture_t, busy_frame_arms_a_retry_before_the_retrace)
{
    const uint64_t retrace = t0 + period * 92 / 100, millisecond = machine_test::fake_host_t::tps / 1000;
    struct {
        const char* name;
        uint64_t now;
        uint64_t span;
    } cases[] = {
        {"well before the retrace", t0 + 100, t0 + 100 + millisecond},
        {"0.5 ms before the retrace", retrace - millisecond / 2, timers_t::never},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m.timers.set_timer(video.span_timer, timers_t::never, 0);
        host.time = c.now;
        const uint32_t failures = video.snap_failures.load();
        {
            host_holds_t holds(video.frame.lock);
            video.update(true);
        }
        EXPECT_EQ(device.renders, 0);
        EXPECT_TRUE(video.frame.redraw_requested.load()) << "the request waits";
        EXPECT_EQ(video.snap_failures.load(), failures + 1);
        EXPECT_EQ(m.timers.expiry_of(video.span_timer), c.span);
    }
}

} // namespace
