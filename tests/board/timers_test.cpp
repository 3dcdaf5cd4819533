// The timer list: order of firing, the cached soonest timer, catch-up and
// resynchronisation.

#include "tests/machine/machine_fixture.h"

namespace machine_test {
namespace {

class timers_test : public machine_fixture_t {
protected:
    timers_test() : list(make(osenv_t::bios), 1000) {}

    // A timer that records (name, scheduled time) on every call.
    timers_t::id_t add(const char* name)
    {
        return list.add_timer(name, [this, name](timers_t::id_t, uint64_t at) {
            fired.push_back(std::string(name) + "@" + std::to_string(at));
        });
    }

    timers_t list;
    std::vector<std::string> fired;
};

TEST_F(timers_test, ties_fire_in_id_order_and_one_shots_disarm)
{
    const auto a = add("a"), b = add("b"), c = add("c");
    list.set_timer(c, 50, 0);
    list.set_timer(b, 50, timers_t::never);  // all ones is a one-shot too
    list.set_timer(a, 50, 0);
    EXPECT_FALSE(list.fire(49));
    EXPECT_TRUE(list.fire(50));
    EXPECT_EQ(fired, (std::vector<std::string>{"a@50", "b@50", "c@50"}));
    EXPECT_EQ(list.soonest, timers_t::none);
    EXPECT_FALSE(list.fire(1000));
}

TEST_F(timers_test, the_cache_follows_arming_and_disarming)
{
    const auto a = add("a"), b = add("b");
    list.set_timer(a, 100, 0);
    list.set_timer(b, 200, 0);
    EXPECT_EQ(list.soonest, a);
    // Earlier than the soonest: taken over without a scan.
    list.set_timer(b, 50, 0);
    EXPECT_EQ(list.soonest, b);
    EXPECT_EQ(list.soonest_expiry, 50u);
    // The soonest moved later: the rescan finds the other one.
    list.set_timer(b, 300, 0);
    EXPECT_EQ(list.soonest, a);
    // Disarmed but registered.
    list.set_timer(a, timers_t::never, 0);
    EXPECT_EQ(list.soonest, b);
    list.remove_timer(b);
    EXPECT_EQ(list.soonest, timers_t::none);
    EXPECT_EQ(list.soonest_expiry, timers_t::never);
}

TEST_F(timers_test, a_late_periodic_timer_catches_up_with_each_scheduled_time)
{
    const auto a = add("a");
    list.set_timer(a, 100, 30);
    // Three whole periods and a remainder behind, under the threshold.
    EXPECT_TRUE(list.fire(100 + 3 * 30 + 7));
    EXPECT_EQ(fired, (std::vector<std::string>{"a@100", "a@130", "a@160", "a@190"}));
    EXPECT_EQ(list.expiry_of(a), 220u);
    EXPECT_EQ(list.fell_behind, 0);
    EXPECT_EQ(host.console, "");
}

TEST_F(timers_test, a_timer_far_behind_jumps_ahead_keeping_its_phase)
{
    const auto a = add("a");
    list.set_timer(a, 100, 30);
    EXPECT_FALSE(list.fire(100 + 5000 + 1));
    EXPECT_EQ(host.console, "Timers got behind; adjusting all into the future\n");
    EXPECT_EQ(list.fell_behind, 1);
    EXPECT_EQ(list.expiry_of(a), 100u + 167 * 30);
    // Landing exactly on a point of the schedule fires in the same call.
    list.set_timer(a, 100, 30);
    EXPECT_TRUE(list.fire(100 + 170 * 30));
    EXPECT_EQ(fired, std::vector<std::string>{"a@" + std::to_string(100 + 170 * 30)});
}

TEST_F(timers_test, an_empty_list_is_never_behind)
{
    EXPECT_FALSE(list.fire(5000000));
    const auto a = add("a");
    EXPECT_FALSE(list.fire(9000000));
    list.set_timer(a, timers_t::never, 0);
    EXPECT_FALSE(list.fire(9000000));
    EXPECT_EQ(host.console, "");
}

TEST_F(timers_test, callbacks_may_rearm_or_remove_themselves)
{
    uint32_t calls = 0;
    timers_t::id_t self = timers_t::none;
    self = list.add_timer("self", [&](timers_t::id_t id, uint64_t at) {
        EXPECT_EQ(id, self);
        if (++calls < 3)
            list.set_timer(id, at + 5, 0);
        else
            list.remove_timer(id);
    });
    list.set_timer(self, 10, 0);
    EXPECT_TRUE(list.fire(40));
    EXPECT_EQ(calls, 3u);
    // The freed slot is handed out again, unarmed.
    const auto next = add("next");
    EXPECT_EQ(next, self);
    EXPECT_EQ(list.expiry_of(next), timers_t::never);
    EXPECT_FALSE(list.fire(1000));
}

TEST_F(timers_test, a_256th_timer_is_fatal)
{
    for (int k = 0; k < 255; ++k)
        list.add_timer("t", [](timers_t::id_t, uint64_t) {});
    EXPECT_THROW(list.add_timer("one too many", [](timers_t::id_t, uint64_t) {}), zul::string_exception_t);
    EXPECT_EQ(host.fatal, "FATAL ERROR: Too many timers: cannot register \"one too many\"\n");
}

} // namespace
} // namespace machine_test
