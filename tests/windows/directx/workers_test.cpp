// The render workers and the process's waits on them: worker counts, the
// stop sequence, spurious wakes, "Render Thread Wait" and its release, the
// publication of work a busy worker missed, and the statistics.

#include "tests/windows/directx/renderer_fixture.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace windows_test {
namespace {

using namespace windows::win3d;

struct workers : renderer_fixture_t {
    void SetUp() override
    {
        renderer_fixture_t::SetUp();
        target = make_surface(16, 16, 32);
    }
    // Holds every worker inside its next primitive until `release`.
    void hold_workers()
    {
        std::shared_future<void> released = release.get_future().share();
        recorder().on_primitive = [released](const recorded_primitive_t&) { released.wait(); };
    }
    // One triangle of vertex 0, queued and published.
    void queue_triangle()
    {
        const float corner[8] = {1, 1, 0.5f, 1, 0, 0, 0, 0};
        renderer().add_vertex(0, corner, 0);
        const uint16_t triangle[] = {0, 0, 0};
        renderer().draw_triangles(1, triangle);
    }
    // One worker held in a first triangle while a second one is queued.
    d3_renderer_thread_t& held_with_a_second_triangle()
    {
        make_renderer(target, 1);
        hold_workers();
        renderer().begin_scene(target, 1);
        queue_triangle();
        wait_until_held(1);
        queue_triangle();
        return *renderer().workers[0];
    }
    void wait_until_held(uint32_t primitives)
    {
        while (recorder().of_worker(0).size() < primitives)
            std::this_thread::yield();
    }

    live_handle_t<dd_surface_t> target;
    std::promise<void> release;
    const api_table_entry_t wait_row = test_row("Wait for the renderer", &thread_process_t::running_body);
};

TEST_F(workers, the_setting_gives_one_to_seven_idle_workers)
{
    struct row_t {
        int32_t setting;
        size_t workers;
    };
    for (const row_t& row : {row_t{0, 1}, row_t{1, 1}, row_t{6, 6}, row_t{7, 7}, row_t{9, 7}, row_t{-1, 7}}) {
        SCOPED_TRACE(row.setting);
        make_renderer(target, row.setting);
        ASSERT_EQ(renderer().workers.size(), row.workers);
        for (const auto& worker : renderer().workers) {
            EXPECT_TRUE(worker->is_idle());
            EXPECT_EQ(worker->count, row.workers);
            EXPECT_EQ(worker->point_fn, nullptr);
        }
        EXPECT_TRUE(renderer().all_idle());
        EXPECT_FALSE(process().renderer_busy_with(nullptr, nullptr));
        process().destroy_renderer();
        EXPECT_FALSE(process().renderer);
    }
    EXPECT_EQ(environment().render_threads, -1);
}

TEST_F(workers, a_second_device_keeps_the_first_renderer)
{
    make_renderer(target, 2, 3);
    d3_renderer_t* const first = process().renderer.get();
    const live_handle_t<dd_surface_t> other = make_surface(4, 4, 16);
    process().create_renderer(*other.object(), 7);
    EXPECT_EQ(process().renderer.get(), first);
    EXPECT_EQ(first->version, 3u);
    EXPECT_EQ(first->state.viewport.width, 16u);
}

TEST_F(workers, stop_queues_quit_and_end_batch_and_joins)
{
    make_renderer(target, 4);
    renderer().stop();
    EXPECT_EQ(queue_words(0, 2), (std::vector<uint32_t>{op_quit, op_end_batch}));
    EXPECT_EQ(renderer().write_pos, 8u);
    for (const auto& worker : renderer().workers) {
        EXPECT_FALSE(worker->thread.joinable());
        // The quit command ends the reading: end_batch stays unread.
        EXPECT_EQ(worker->read_pos.load(), 4u);
    }
}

TEST_F(workers, a_spurious_wake_changes_nothing)
{
    make_renderer(target, 2);
    d3_renderer_thread_t& worker = *renderer().workers[1];
    for (int i = 0; i < 100; ++i)
        worker.wake.notify_one();
    while (!worker.is_idle())
        std::this_thread::yield();
    EXPECT_EQ(worker.read_pos.load(), 0u);
    EXPECT_EQ(worker.write_pos.load(), 0u);
    renderer().begin_scene(target, 1);
    queue_triangle();
    finish_scene();
    EXPECT_EQ(recorder().of_worker(1).size(), 1u);
}

// A late or spurious wake of an idle worker meets the next scene's start.
// The start stops between its idle test and its reset of the positions,
// wakes worker 0 there and goes on once the worker has dealt with the wake
// (it handed the process's render waiter on as it went idle again) or has
// begun a pass; such a pass stops between its loads of the two positions
// until the reset is done. Neither worker reads the new scene before it is
// published: each draws every triangle of both scenes once.
struct wake_at_reset_t {
    static inline std::atomic<bool> armed{false};
    static inline std::atomic<bool> in_pass{false};
    static inline thread_t* waiter = nullptr;

    static void reset_seam(d3_renderer_t& renderer)
    {
        d3_renderer_thread_t& worker = *renderer.workers[0];
        armed = true;
        {
            // An idle worker holds its lock until it waits.
            std::lock_guard<std::mutex> guard(worker.lock);
            renderer.process->render_waiter.store(waiter);
            worker.wake.notify_one();
        }
        while (renderer.process->render_waiter.load() && !in_pass.load())
            std::this_thread::yield();
        armed = false;
    }
    static void pass_seam(d3_renderer_thread_t& worker)
    {
        if (!armed.exchange(false))
            return;
        in_pass = true;
        while (worker.read_pos.load() != 0)
            std::this_thread::yield();
    }
};

TEST_F(workers, a_wake_without_work_at_a_scene_start_reads_nothing_unpublished)
{
    const live_handle_t<thread_t> waiter = make_thread();
    wake_at_reset_t::waiter = waiter.object();
    make_renderer(target, 2);
    renderer().begin_scene(target, 1);
    queue_triangle();
    queue_triangle();
    finish_scene();
    renderer().workers[0]->pass_seam.store(&wake_at_reset_t::pass_seam);
    renderer().reset_seam = &wake_at_reset_t::reset_seam;
    renderer().begin_scene(target, 2);
    renderer().reset_seam = nullptr;
    EXPECT_FALSE(wake_at_reset_t::in_pass.load());
    for (int i = 0; i < 3; ++i)
        queue_triangle();
    finish_scene();
    renderer().workers[0]->pass_seam.store(nullptr);
    EXPECT_EQ(process().render_waiter.load(), nullptr);
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(renderer().workers[i]->triangles, 3u);
        EXPECT_EQ(recorder().of_worker(i).size(), 5u);
    }
}

TEST_F(workers, wait_returns_at_once_when_idle)
{
    const live_handle_t<thread_t> caller = make_running_thread();
    make_renderer(target, 2);
    process().body = [this] {
        process().wait_renderer_idle();
        return 1u;
    };
    call_row(wait_row);
    EXPECT_FALSE(suspended());
    EXPECT_EQ(process().render_waiter.load(), nullptr);
}

TEST_F(workers, wait_parks_the_caller_until_the_last_worker_runs_dry)
{
    const live_handle_t<thread_t> caller = make_running_thread();
    make_renderer(target, 3);
    hold_workers();
    renderer().begin_scene(target, 1);
    queue_triangle();
    renderer().flush();
    wait_until_held(1);
    EXPECT_TRUE(process().renderer_busy_with(nullptr, nullptr));
    EXPECT_TRUE(process().renderer_busy_with(nullptr, target.object()));
    const live_handle_t<dd_surface_t> other = make_surface(4, 4, 16);
    EXPECT_FALSE(process().renderer_busy_with(other.object(), nullptr));

    process().body = [this] {
        process().wait_renderer_idle();
        return 1u;
    };
    call_row(wait_row);
    ASSERT_TRUE(suspended());
    EXPECT_EQ(process().render_waiter.load(), caller.object());
    EXPECT_EQ(caller->wait_word.load(), 0xFFFFFFFFu);
    release.set_value();
    while (caller->wait_word.load() != 0)
        std::this_thread::yield();
    EXPECT_TRUE(renderer().all_idle());
    EXPECT_GE(machine->idle_request.load(), 1u);
    finish_call(caller);
    EXPECT_EQ(process().render_waiter.load(), nullptr);
    EXPECT_EQ(recorder().primitives.size(), 3u);
}

TEST_F(workers, a_finishing_waiter_takes_itself_out)
{
    const live_handle_t<thread_t> caller = make_thread();
    make_renderer(target, 1);
    process().render_waiter.store(caller.object());
    caller->finish();
    EXPECT_EQ(process().render_waiter.load(), nullptr);
    // Another thread's finish leaves the waiter alone.
    const live_handle_t<thread_t> other = make_thread();
    process().render_waiter.store(caller.object());
    other->finish();
    EXPECT_EQ(process().render_waiter.load(), caller.object());
    process().render_waiter.store(nullptr);
}

// A worker busy when a draw was published runs dry at its last position
// and looks idle; the waits hand it the rest first.
TEST_F(workers, waits_publish_what_a_busy_worker_missed)
{
    d3_renderer_thread_t& worker = held_with_a_second_triangle();
    EXPECT_NE(worker.write_pos.load(), renderer().write_pos);
    release.set_value();
    while (!worker.is_idle())
        std::this_thread::yield();
    EXPECT_EQ(recorder().primitives.size(), 1u);
    process().wait_renderer_idle();
    EXPECT_EQ(recorder().primitives.size(), 2u);
    renderer().flush();
    process().wait_renderer_idle();
}

// A position stored while the worker runs is taken up in the same call of
// the interpreter: no wake is sent for it here.
TEST_F(workers, a_position_published_mid_call_is_read_in_that_call)
{
    d3_renderer_thread_t& worker = held_with_a_second_triangle();
    worker.write_pos.store(renderer().write_pos);
    release.set_value();
    while (!worker.is_idle())
        std::this_thread::yield();
    EXPECT_EQ(recorder().primitives.size(), 2u);
    finish_scene();
}

TEST_F(workers, small_draws_wait_for_a_batch_or_a_wait)
{
    make_renderer(target, 2);
    renderer().publish_batch = d3_renderer_t::default_publish_batch;
    renderer().begin_scene(target, 1);
    queue_triangle();
    for (const auto& worker : renderer().workers)
        EXPECT_EQ(worker->write_pos.load(), 0u);
    while (renderer().write_pos < d3_renderer_t::default_publish_batch)
        queue_triangle();
    for (const auto& worker : renderer().workers)
        EXPECT_EQ(worker->write_pos.load(), renderer().write_pos);
    queue_triangle();
    process().wait_renderer_idle();
    EXPECT_EQ(recorder().of_worker(1).size(), recorder().of_worker(0).size());
    EXPECT_EQ(renderer().workers[1]->triangles, (renderer().write_pos - scene_start) / 48);
    finish_scene();
}

// A texture the workers may still read is refilled only once they are idle.
TEST_F(workers, a_texture_in_use_is_refilled_after_the_workers)
{
    const live_handle_t<dd_surface_t> texture = make_surface(4, 4, 32);
    make_renderer(target, 2);
    hold_workers();
    renderer().begin_scene(target, 1);
    renderer().set_texture(0, texture);
    EXPECT_EQ(texture->texels_dirty, 0);
    queue_triangle();
    wait_until_held(1);
    texture->texels_dirty = 1;
    std::atomic<bool> returned{false};
    std::thread writer([&] {
        renderer().set_texture(0, texture);
        returned = true;
    });
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(returned.load());
    release.set_value();
    writer.join();
    EXPECT_TRUE(renderer().all_idle());
    EXPECT_EQ(texture->texels_dirty, 0);
    finish_scene();
}

TEST_F(workers, statistics_are_taken_once)
{
    make_renderer(target, 2);
    renderer().begin_scene(target, 1);
    queue_triangle();
    queue_triangle();
    const uint16_t line[] = {0, 0};
    renderer().draw_lines(1, line);
    finish_scene();
    renderer().begin_scene(target, 2);
    finish_scene();
    std::array<uint64_t, 6> totals{};
    process().take_renderer_stats(totals);
    EXPECT_EQ(totals[0], 2u);
    EXPECT_EQ(totals[2], 2u);
    EXPECT_EQ(totals[3], 2u);
    EXPECT_EQ(totals[4], 1u);
    EXPECT_EQ(totals[5], 0u);
    process().take_renderer_stats(totals);
    EXPECT_EQ(totals[0], 2u);
    EXPECT_EQ(totals[3], 2u);
    // The environment sums its processes for the host's statistics.
    renderer().begin_scene(target, 3);
    finish_scene();
    EXPECT_EQ(environment().collect_renderer_stats()[0], 1u);
    EXPECT_EQ(environment().collect_renderer_stats()[0], 0u);
}

TEST_F(workers, the_process_shutdown_stops_the_renderer)
{
    make_renderer(target, 3);
    renderer().begin_scene(target, 1);
    queue_triangle();
    renderer().flush();
    process().shutdown();
    EXPECT_FALSE(process().renderer);
}

} // namespace
} // namespace windows_test
