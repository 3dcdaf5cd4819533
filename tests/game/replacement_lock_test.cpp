// A game's lock: runs of the game share it, a change holds it alone, and a
// taker kept out learns what keeps it out. Two locks of this process stand
// for two processes: the system locks a file for each opening of it.

#include "game/replacement_lock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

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

// A change of two games takes both or neither, in the order of their lock
// files' names whichever is named first: kept out of either, it holds none
// and names the one kept out; two copies of one game take it once.
TEST(replacement_lock_pair, two_games_are_taken_both_or_neither)
{
    fs_test::temp_folder_t folder;
    const stdfs::path apple = folder / "install/apple/one", pear = folder / "install/pear/one";
    for (const bool apple_first : {true, false})
        for (const char* kept : {"none", "apple", "pear"}) {
            SCOPED_TRACE(std::string(apple_first ? "apple first, " : "pear first, ") + kept + " kept");
            std::optional<replacement_lock_t> holder;
            if (std::string_view(kept) != "none")
                holder.emplace(std::string_view(kept) == "apple" ? apple : pear, use_t::run);
            const stdfs::path& first = apple_first ? apple : pear;
            const stdfs::path& second = apple_first ? pear : apple;
            std::optional<replacement_lock_t> first_lock, second_lock;
            const replacement_lock_t* busy = replacement_lock_t::take_both(first_lock, first, second_lock, second);
            if (!holder) {
                EXPECT_EQ(busy, nullptr);
                EXPECT_TRUE(first_lock->covers(first));
                EXPECT_TRUE(second_lock->covers(second));
                continue;
            }
            ASSERT_NE(busy, nullptr);
            EXPECT_EQ(busy->holder(), use_t::run);
            EXPECT_FALSE(busy->held());
            EXPECT_TRUE(busy == &*first_lock || busy == &*second_lock);
            EXPECT_EQ(busy == &*first_lock ? first : second, std::string_view(kept) == "apple" ? apple : pear);
            // Neither game stays held: both are free to another change.
            holder.reset();
            EXPECT_TRUE(replacement_lock_t(apple).held());
            EXPECT_TRUE(replacement_lock_t(pear).held());
        }
    std::optional<replacement_lock_t> first_lock, second_lock;
    EXPECT_EQ(replacement_lock_t::take_both(first_lock, apple, second_lock, folder / "install/apple/two"), nullptr);
    EXPECT_TRUE(first_lock->covers(apple));
    EXPECT_FALSE(second_lock);
}

} // namespace
