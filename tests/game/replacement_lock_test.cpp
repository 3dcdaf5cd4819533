// A game's lock: runs of the game share it, a change holds it alone, and a
// taker kept out learns what keeps it out. Two locks of this process stand
// for two processes: the system locks a file for each opening of it.

#include "game/replacement_lock.h"

#include <gtest/gtest.h>

#include "tests/fs/fs_test_support.h"

namespace {

namespace stdfs = std::filesystem;
using use_t = replacement_lock_t::use_t;

class replacement_lock_test_t : public testing::Test {
protected:
    fs_test::temp_folder_t folder;
    const stdfs::path copy = folder / "install/game/cd";
    const stdfs::path other_copy = folder / "install/game/hd";
};

TEST_F(replacement_lock_test_t, runs_share_the_game_and_a_change_holds_it_alone)
{
    {
        const replacement_lock_t first(copy, use_t::run), second(other_copy, use_t::run);
        EXPECT_TRUE(first.held());
        EXPECT_TRUE(second.held());
        const replacement_lock_t change(copy);
        EXPECT_FALSE(change.held());
        EXPECT_TRUE(change.busy());
        EXPECT_EQ(change.holder(), use_t::run);
    }
    const replacement_lock_t change(copy);
    ASSERT_TRUE(change.held());
    for (const use_t use : {use_t::run, use_t::change}) {
        const replacement_lock_t kept_out(other_copy, use);
        EXPECT_FALSE(kept_out.held());
        EXPECT_TRUE(kept_out.busy());
        EXPECT_EQ(kept_out.holder(), use_t::change);
    }
}

// A run alone with the game ends what a stopped change left while it holds
// it alone, then shares it; a run that joins another calls nothing.
TEST_F(replacement_lock_test_t, a_run_alone_repairs_before_it_shares)
{
    std::optional<replacement_lock_t> first, second;
    std::vector<bool> repairs;
    const auto repair = [&] { repairs.push_back(replacement_lock_t(copy, use_t::run).busy()); };
    ASSERT_TRUE(replacement_lock_t::take(first, copy, use_t::run, repair));
    ASSERT_TRUE(replacement_lock_t::take(second, copy, use_t::run, repair));
    EXPECT_EQ(repairs, std::vector<bool>{true});
    EXPECT_FALSE(first->covers(copy));
    EXPECT_EQ(replacement_lock_t(copy).holder(), use_t::run);
}

// A run tells which copy of the game it runs, however it took the game;
// once the runs have ended, and while a change holds the game, none does.
TEST_F(replacement_lock_test_t, the_copies_that_runs_hold_are_told)
{
    using copies_t = std::vector<stdfs::path>;
    std::optional<replacement_lock_t> taken;
    ASSERT_TRUE(replacement_lock_t::take(taken, copy, use_t::run));
    EXPECT_EQ(replacement_lock_t::running_copies(other_copy), copies_t{copy});
    {
        const replacement_lock_t second(other_copy, use_t::run);
        ASSERT_TRUE(second.held());
        EXPECT_EQ(replacement_lock_t::running_copies(copy), (copies_t{copy, other_copy}));
    }
    EXPECT_EQ(replacement_lock_t::running_copies(copy), copies_t{copy});
    taken.reset();
    const replacement_lock_t change(copy);
    ASSERT_TRUE(change.held());
    EXPECT_EQ(replacement_lock_t::running_copies(copy), copies_t{});
}

} // namespace
