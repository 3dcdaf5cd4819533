// A budget that machines of one process draw on at once: takings racing at
// the bound never hold more than it, and holds give back what they held.

#include "lib/shared_budget.h"
#include "tests/lib/race_rounds.h"

#include <gtest/gtest.h>

#include <atomic>

namespace zul {
namespace {

TEST(shared_budget, takers_racing_at_the_bound_never_pass_it)
{
    // Each round every taker takes units until refused, all starting at
    // once: together they get the bound, and not one unit more.
    constexpr uint64_t bound = 1000;
    shared_budget_t budget(bound);
    std::atomic<uint64_t> taken{0};
    const int broken = race_test::race_rounds(
        6, 300,
        [&](int) {
            while (budget.take(1))
                ++taken;
        },
        [&] {
            const bool kept = taken == bound && budget.held() == bound;
            budget.give(budget.held());
            taken = 0;
            return kept;
        });
    EXPECT_EQ(broken, 0);
}

TEST(shared_budget, holds_grow_within_the_room_and_give_back_what_they_hold)
{
    shared_budget_t budget(100);
    {
        shared_budget_t::hold_t first(budget), second(budget);
        EXPECT_TRUE(first.resize(60));
        EXPECT_FALSE(second.resize(41));
        EXPECT_EQ(second.amount(), 0u);
        EXPECT_TRUE(second.resize(40));
        EXPECT_EQ(budget.room(), 0u);
        // A growth past the bound leaves the hold as it was; a shrink
        // always goes through.
        EXPECT_FALSE(first.resize(61));
        EXPECT_EQ(first.amount(), 60u);
        EXPECT_TRUE(first.resize(10));
        EXPECT_EQ(budget.held(), 50u);
        // What is forced counts past the bound, and nothing is taken until
        // the total is below it again.
        first.force(90);
        EXPECT_EQ(budget.held(), 130u);
        EXPECT_EQ(budget.room(), 0u);
        EXPECT_FALSE(budget.take(1));
        EXPECT_TRUE(second.resize(40));
        // A moved hold is the new holder's alone.
        shared_budget_t::hold_t moved(std::move(first));
        EXPECT_EQ(first.amount(), 0u);
        EXPECT_EQ(budget.held(), 130u);
        second = std::move(moved);
        EXPECT_EQ(budget.held(), 90u);
    }
    EXPECT_EQ(budget.held(), 0u);
}

} // namespace
} // namespace zul
