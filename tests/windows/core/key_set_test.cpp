// The heap's ordered key set against the standard set: runs that split and
// join nodes on every level, and the least key at or above a bound.

#include "windows/core/key_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace windows_test {
namespace {

using windows::key_set_t;

// Keeps the order for_each visits in, so comparing the result also checks that order.
std::vector<uint64_t> listed(const key_set_t& keys)
{
    std::vector<uint64_t> out;
    keys.for_each([&out](uint64_t key) { out.push_back(key); });
    return out;
}

// The model iterates in ascending order, so equality demands the same keys, each once, ascending.
// A failed ASSERT_EQ leaves only this helper; the calling test goes on.
void expect_same(const key_set_t& keys, const std::set<uint64_t>& model)
{
    ASSERT_EQ(keys.size(), model.size());
    EXPECT_EQ(listed(keys), std::vector<uint64_t>(model.begin(), model.end()));
}

TEST(key_set, follows_the_standard_set_through_growth_and_shrinking)
{
    key_set_t keys;
    std::set<uint64_t> model;
    // The fixed seed gives the same keys on every run, so a failure repeats.
    std::mt19937_64 random(7);
    // Three levels of nodes at 64 keys each, then most of them gone again.
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < 40000; ++k) {
            // 40000 draws from 100000 values repeat some keys, so insert must also answer false
            // for a key already held, as erase below must for an absent one.
            const uint64_t key = random() % 100000;
            EXPECT_EQ(keys.insert(key), model.insert(key).second);
        }
        expect_same(keys, model);
        for (int k = 0; k < 80000; ++k) {
            const uint64_t key = random() % 100000;
            EXPECT_EQ(keys.erase(key), model.erase(key) == 1);
        }
        expect_same(keys, model);
    }
    for (int k = 0; k < 2000; ++k) {
        // Bounds run past the largest possible key, 99999, so some searches must find nothing.
        const uint64_t bound = random() % 110000;
        const auto expected = model.lower_bound(bound);
        const auto found = keys.lower_bound(bound);
        // Stops the test on a mismatch, so a found key implies that expected is not end() and may
        // be dereferenced below.
        ASSERT_EQ(found.has_value(), expected != model.end()) << bound;
        if (found)
            EXPECT_EQ(*found, *expected) << bound;
    }
    // The copy must own its nodes: emptying keys afterwards may not change it.
    const key_set_t copy = keys;
    EXPECT_TRUE(copy == keys);
    for (uint64_t key : std::vector<uint64_t>(model.begin(), model.end()))
        EXPECT_TRUE(keys.erase(key));
    EXPECT_EQ(keys.size(), 0u);
    EXPECT_FALSE(keys.lower_bound(0));
    EXPECT_FALSE(copy == keys);
    EXPECT_EQ(copy.size(), model.size());
}

TEST(key_set, ascending_and_descending_runs_and_the_extreme_keys)
{
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending);
        key_set_t keys;
        std::set<uint64_t> model;
        for (uint64_t k = 0; k < 20000; ++k) {
            // Ascending gives 0, 3, ... 59997; descending starts at UINT64_MAX and goes down, so
            // each insert lands at one end of the set.
            const uint64_t key = ascending ? k * 3 : UINT64_MAX - k * 3;
            keys.insert(key);
            model.insert(key);
        }
        EXPECT_FALSE(keys.insert(ascending ? 0 : UINT64_MAX));
        expect_same(keys, model);
        EXPECT_EQ(keys.lower_bound(0), *model.begin());
        EXPECT_EQ(keys.lower_bound(*model.rbegin()), *model.rbegin());
        // The keys lie 3 apart, so a bound one above the least falls in a gap: ascending, 1 must
        // find 3.
        EXPECT_EQ(keys.lower_bound(*model.begin() + 1), *std::next(model.begin()));
    }
}

} // namespace
} // namespace windows_test
