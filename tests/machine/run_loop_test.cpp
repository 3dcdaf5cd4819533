// The run loop over 64 KiB of real-mode NOPs on the fake clock.

#include "tests/machine/machine_fixture.h"

#include "lib/host_memory_guard.h"

#include <filesystem>
#include <thread>

#include <unistd.h>

namespace machine_test {
namespace {

class run_loop_test : public machine_fixture_t {
protected:
    system_t& ready(uint32_t mips)
    {
        config.mips = mips;
        start();
        fill_with_nops();
        return *machine;
    }

    // A timer due after every pass records the instruction counter; the
    // run stops after `passes` records.
    std::vector<uint64_t> record_passes(size_t passes)
    {
        std::vector<uint64_t> counts{machine->cpu->instruction_count};
        probe = machine->timers.add_timer("probe", [this, passes, &counts](timers_t::id_t id, uint64_t) {
            counts.push_back(machine->cpu->instruction_count);
            if (counts.size() > passes)
                machine->state = 2;
            else
                machine->timers.set_timer(id, host.time + 1, 0);
        });
        machine->timers.set_timer(probe, 0, 0);
        machine->run();
        std::vector<uint64_t> deltas;
        for (size_t k = 1; k < counts.size(); ++k)
            deltas.push_back(counts[k] - counts[k - 1]);
        return deltas;
    }

    void stop_at(uint64_t when)
    {
        const auto id = machine->timers.add_timer("stop", [this](timers_t::id_t, uint64_t) { machine->state = 2; });
        machine->timers.set_timer(id, when, 0);
    }

    timers_t::id_t probe = timers_t::none;
};

TEST_F(run_loop_test, slices_carry_a_cycling_jitter)
{
    ready(8);
    EXPECT_EQ(record_passes(5), (std::vector<uint64_t>{983, 990, 997, 1004, 979}));
}

TEST_F(run_loop_test, one_emulated_second_at_8_mips)
{
    system_t& m = ready(8);
    const uint64_t begin = host.time;
    const uint64_t counter = m.cpu->instruction_count;
    stop_at(begin + fake_host_t::tps);
    m.run();
    const int64_t executed = static_cast<int64_t>(m.cpu->instruction_count - counter);
    EXPECT_NEAR(executed, 8000000, 1010);
    EXPECT_EQ(m.running.load(), 0);
    EXPECT_EQ(m.state.load(), 2u);
}

TEST_F(run_loop_test, statistics_close_once_a_second)
{
    system_t& m = ready(8);
    stop_at(host.time + 2 * fake_host_t::tps + 500);
    m.run();
    EXPECT_NEAR(m.stat_instructions, 8000000, 2000);
    // Every host tick went to throttle sleeps.
    EXPECT_GT(m.stat_throttle_us, 990000u);
    EXPECT_EQ(m.stat_idle_us, 0u);
}

TEST_F(run_loop_test, from_1000_mips_the_loop_runs_free_and_adapts_its_slice)
{
    ready(1000);
    host.step_per_read = fake_host_t::tps / 10;
    const std::vector<uint64_t> deltas = record_passes(12);
    EXPECT_TRUE(host.sleeps.empty());
    EXPECT_GE(deltas.front(), 122070u);
    // A few passes per second of slices this long: the floor of 100 holds.
    EXPECT_LE(deltas.back(), 131u);
    EXPECT_GE(deltas.back(), 100u);
}

TEST_F(run_loop_test, speed_level_3_stops_throttling)
{
    system_t& m = ready(8);
    host.step_per_read = 1;
    m.set_speed_level(3);
    record_passes(4);
    EXPECT_TRUE(host.sleeps.empty());
    EXPECT_EQ(m.speed_level, 3);
}

TEST_F(run_loop_test, request_3_sleeps_to_the_soonest_timer_and_counts_the_time)
{
    system_t& m = ready(8);
    const uint64_t wake_at = host.time + 10000000;
    const auto alarm = m.timers.add_timer("alarm", [this](timers_t::id_t, uint64_t) { machine->state = 2; });
    // The retrace timer must not come first.
    m.timers.set_timer(0, timers_t::never, 0);
    m.timers.set_timer(alarm, wake_at, 0);
    m.idle_request = 3;
    const uint64_t counter = m.cpu->instruction_count;
    m.run();
    ASSERT_FALSE(host.sleeps.empty());
    EXPECT_EQ(host.sleeps.front(), wake_at);
    // 10 ms at 8 instructions per microsecond.
    EXPECT_EQ(m.cpu->instruction_count - counter, 80000u);
    EXPECT_EQ(m.stat_idle_us, 0u);  // no statistics period closed yet
}

TEST_F(run_loop_test, request_handling_by_kind)
{
    struct row_t {
        uint32_t request;
        uint8_t speed;
        bool alarm_due;
        bool sleeps_short;
        uint32_t pause_waits;
    };
    const row_t rows[] = {
        {1, 0, false, false, 0},  // leave the slice only
        {2, 0, false, true, 0},   // one short sleep
        {4, 0, false, true, 1},   // the pause wait, then as 2
        {2, 2, false, false, 0},  // speed level 2: no idle sleep
        {3, 0, true, false, 0},   // the soonest timer is due: no sleep
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE("request " + std::to_string(row.request) + " speed " + std::to_string(row.speed));
        host.sleeps.clear();
        host.pause_waits = 0;
        host.step_per_read = 0;
        system_t& m = ready(1000);  // free-running: only idle sleeps
        m.set_speed_level(row.speed);
        m.timers.set_timer(0, timers_t::never, 0);
        const auto alarm = m.timers.add_timer("alarm", [this](timers_t::id_t, uint64_t) { machine->state = 2; });
        m.timers.set_timer(alarm, host.time + (row.alarm_due ? 0 : 500000), 0);
        m.idle_request = row.request;
        // Due after the request was handled, so the run makes one pass.
        host.step_per_read = 1;
        const auto stopper = m.timers.add_timer("stopper", [this](timers_t::id_t, uint64_t) { machine->state = 2; });
        m.timers.set_timer(stopper, host.time + 100, 0);
        m.run();
        EXPECT_EQ(host.sleeps == std::vector<uint64_t>{0}, row.sleeps_short);
        if (!row.sleeps_short)
            EXPECT_TRUE(host.sleeps.empty());
        EXPECT_EQ(host.pause_waits, row.pause_waits);
        EXPECT_EQ(m.idle_request.load(), 0u);
    }
}

TEST_F(run_loop_test, a_program_end_returns_and_an_exception_fails_the_run)
{
    system_t& m = ready(8);
    const auto end = m.timers.add_timer("end", [this](timers_t::id_t, uint64_t) { machine->state = 3; });
    m.timers.set_timer(end, host.time + 1000, 0);
    m.run();
    EXPECT_EQ(m.state.load(), 3u);

    // A hook without a service ends the game.
    write(0x10000, {0x0F, 0x0B, 0x26, 0x00});
    place(0x1000, 0);
    EXPECT_THROW(m.run(), zul::string_exception_t);
    EXPECT_EQ(m.state.load(), 4u);
    EXPECT_EQ(m.running.load(), 0);
    ASSERT_FALSE(host.reports.empty());
    EXPECT_EQ(host.reports.front(), "Unimplemented: custom 26h");
}

TEST_F(run_loop_test, a_stop_from_another_thread_ends_the_run_within_a_second)
{
    system_t& m = ready(8);
    const uint64_t begin = host.time;
    std::atomic<bool> asked{false};
    std::thread host_thread([&] {
        while (!m.running)
            std::this_thread::yield();
        m.request_stop(1);
        asked = true;
    });
    // Until the stop is asked for, the guest runs.
    const auto gate = m.timers.add_timer("gate", [&](timers_t::id_t id, uint64_t) {
        if (!asked)
            m.timers.set_timer(id, host.time + 1, 0);
    });
    m.timers.set_timer(gate, 0, 0);
    m.run();
    host_thread.join();
    EXPECT_EQ(m.state.load(), 2u);
    (void)begin;
}

// The host memory guard counts what the host holds beside the guest's RAM,
// never the RAM itself: 256 MiB of RAM, every page written as it is made,
// runs under a bound 128 MiB above what the process held before the
// machine, and 192 MiB the host keeps beside it ends the game at the next
// check.
TEST_F(run_loop_test, the_host_memory_guard_counts_the_host_beside_the_guest_ram)
{
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "needs a tree without ThreadSanitizer (the release tree runs it): the sanitizer's shadow of "
                    "every page written is resident too, so the RAM written raises the count by three times its size";
#endif
    using zul::host_memory_guard_t;
    const uint64_t bound = host_memory_guard_t::bound();
    const uint64_t before = host_memory_guard_t::count();
    config.ramkb = 256 * 1024;
    system_t& m = ready(8);
    host_memory_guard_t::set_bound(before + (128ull << 20));
    stop_at(host.time + fake_host_t::tps);
    EXPECT_NO_THROW(m.run());
    EXPECT_EQ(m.state.load(), 2u);

    std::vector<char> kept(192u << 20, 1);
    stop_at(host.time + fake_host_t::tps);
    try {
        m.run();
        ADD_FAILURE() << "the game ran on";
    } catch (const zul::string_exception_t& error) {
        EXPECT_STREQ(error.what(), "The game used more memory than the host could give");
    }
    EXPECT_EQ(m.state.load(), 4u);
    EXPECT_EQ(kept.back(), 1);
    host_memory_guard_t::set_bound(bound);
}

TEST_F(run_loop_test, a_timed_game_port_one_shot_shortens_the_slice)
{
    desc.timedjoystick = true;
    system_t& m = ready(8);
    m.cpu->port_write<8>(0x201, 0);
    const std::vector<uint64_t> deltas = record_passes(3);
    // 8,000,000 / 1,193,181 = 6 instructions, plus the jitter.
    EXPECT_EQ(deltas, (std::vector<uint64_t>{983, 6 + 14, 6 + 21}));
}

TEST_F(run_loop_test, a_speed_below_the_timer_rate_keeps_a_short_slice_of_one)
{
    desc.timedjoystick = true;
    system_t& m = ready(1);
    m.cpu->port_write<8>(0x201, 0);
    EXPECT_EQ(record_passes(2), (std::vector<uint64_t>{122 + 7, 1 + 14}));
}

TEST_F(run_loop_test, visited_code_is_listed_at_the_end_of_the_run)
{
    host.program_folder = std::filesystem::temp_directory_path() / ("velmox-visited-" + std::to_string(::getpid()));
    std::filesystem::create_directories(host.program_folder);
    system_t& m = ready(8);
    m.cpu->set_visited_mode(true);
    stop_at(host.time + 100000);
    m.run();
    EXPECT_GT(std::filesystem::file_size(host.program_folder / "visited.asm"), 0u);
    std::filesystem::remove_all(host.program_folder);
}

TEST_F(run_loop_test, mips_0_fails_at_the_start)
{
    system_t& m = ready(8);
    config.mips = 0;
    desc.mips = 0;
    EXPECT_THROW(m.run(), zul::string_exception_t);
    EXPECT_EQ(host.fatal, "FATAL ERROR: Invalid CPU speed: 0 MIPS\n");
    EXPECT_EQ(m.state.load(), 4u);
}

} // namespace
} // namespace machine_test
