// The two counts of a handle object, its holders and the console streams.

#include "tests/windows/core/recording_handle.h"

#include "windows/core/standard_handle.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::handle_allocation_t;

// Checks how a handle object's two counts decide its life: ref_count counts how often it is open,
// live_count counts the holders that point at it. Objects come from allocate_recorded and write
// "close" and "delete" lines into the fixture's log, so a test can check both whether and in which
// order the table closed and freed them. Closing follows the last open and freeing waits for the
// last holder as well. The console stream test stands apart and uses no table.
struct counts_test : ::testing::Test {
    // Before the table: its objects write here when the table deletes them.
    std::vector<std::string> log;
    handle_table_t table;
};

TEST_F(counts_test, a_new_object_is_open_once_and_unheld_and_the_mark_ignores_both_changes)
{
    recording_handle_t* object = nullptr;
    const uint32_t handle = allocate_recorded(table, log, "a", &object);
    EXPECT_EQ(object->ref_count, 1);
    EXPECT_EQ(object->live_count, 0u);

    // The mark is set by hand here. It is the value ref_count has while an object's close runs, so
    // add_ref and release must leave it alone or a close could start a second one.
    object->ref_count = handle_base_t::closing_mark;
    object->add_ref();
    object->release(handle);
    EXPECT_EQ(object->ref_count, handle_base_t::closing_mark);
    EXPECT_TRUE(log.empty());

    // Its first handle owns the first reference: one close closes it.
    object->ref_count = 1;
    EXPECT_EQ(table.close(handle), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"close a", "delete a"}));
    EXPECT_EQ(table.lookup(handle), nullptr);
}

TEST_F(counts_test, an_object_closed_while_held_keeps_its_slot_until_its_last_holder_goes)
{
    recording_handle_t* object = nullptr;
    const uint32_t handle = allocate_recorded(table, log, "a", &object);
    live_handle_t<recording_handle_t> first(handle, object);
    // The copy takes a hold of its own, so live_count goes from 1 to 2. Holders do not add to
    // ref_count, which is why the one close below still closes the object.
    live_handle_t<recording_handle_t> second = first;
    EXPECT_EQ(object->live_count, 2u);

    table.close(handle);
    EXPECT_EQ(log, std::vector<std::string>{"close a"});
    EXPECT_EQ(table.lookup(handle), object);
    first.reset();
    EXPECT_EQ(table.lookup(handle), object);
    second.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"close a", "delete a"}));
    EXPECT_EQ(table.lookup(handle), nullptr);

    // Holders that all go while the object is open do not free it.
    const uint32_t other = allocate_recorded(table, log, "b", &object);
    { live_handle_t<recording_handle_t> brief(other, object); }
    EXPECT_EQ(table.lookup(other), object);
}

TEST_F(counts_test, an_owning_holder_keeps_its_object_open)
{
    recording_handle_t* a = nullptr;
    recording_handle_t* b = nullptr;
    const uint32_t ha = allocate_recorded(table, log, "a", &a);
    const uint32_t hb = allocate_recorded(table, log, "b", &b);
    {
        handle_allocation_t<recording_handle_t> owner;
        // The owner takes an open and a hold: ref_count goes from 1 to 2. The temporary's own hold
        // ends with the statement, which leaves live_count at 1.
        owner = live_handle_t<recording_handle_t>(ha, a);
        EXPECT_EQ(a->ref_count, 2);
        EXPECT_EQ(a->live_count, 1u);

        // The same object again changes no count.
        owner = live_handle_t<recording_handle_t>(ha, a);
        EXPECT_EQ(a->ref_count, 2);
        EXPECT_EQ(a->live_count, 1u);

        // A guest close leaves it open while it is held.
        table.close(ha);
        EXPECT_TRUE(log.empty());

        // Holding another object lets the first go, closed and freed.
        owner = live_handle_t<recording_handle_t>(hb, b);
        EXPECT_EQ(log, (std::vector<std::string>{"close a", "delete a"}));
        EXPECT_EQ(b->ref_count, 2);
    }
    // Leaving the scope gives back the owner's open and its hold. The first open, which belongs to
    // the handle, remains, so b stays open.
    EXPECT_EQ(b->ref_count, 1);
    EXPECT_EQ(b->live_count, 0u);
}

TEST_F(counts_test, a_close_that_releases_its_own_holders_does_not_free_the_object)
{
    recording_handle_t* object = nullptr;
    const uint32_t handle = allocate_recorded(table, log, "a", &object);
    // The object holds itself, so live_count would stay at 1 after a close if the close did not
    // drop this holder.
    object->held = live_handle_t<handle_base_t>(handle, object);
    // The reset takes live_count to 0 in the middle of the close. Freeing at that point would
    // destroy the object under its own running code, so the delete has to wait until the close has
    // returned.
    object->on_close = [object] {
        object->held.reset();
        // Still there while its close runs.
        object->log.push_back("closing, ref " + std::to_string(object->ref_count));
    };
    table.close(handle);
    EXPECT_EQ(log, (std::vector<std::string>{"close a", "closing, ref " + std::to_string(handle_base_t::closing_mark),
                                             "delete a"}));
    EXPECT_EQ(table.lookup(handle), nullptr);
}

TEST_F(counts_test, holders_past_sixteen_bits_keep_a_closed_object_until_the_last_goes)
{
    recording_handle_t* object = nullptr;
    const uint32_t handle = allocate_recorded(table, log, "a", &object);
    // 65537 is 2^16 + 1. A 16-bit count would wrap to 1, and the first holder to go would free the
    // object under the other 65536.
    std::vector<live_handle_t<recording_handle_t>> holders(65537, live_handle_t<recording_handle_t>(handle, object));
    EXPECT_EQ(object->live_count, 65537u);
    table.close(handle);
    holders.resize(1);
    EXPECT_EQ(log, std::vector<std::string>{"close a"});
    EXPECT_EQ(table.lookup(handle), object);
    holders.clear();
    EXPECT_EQ(log, (std::vector<std::string>{"close a", "delete a"}));
}

TEST_F(counts_test, references_past_thirty_one_bits_keep_the_object_open)
{
    recording_handle_t* object = nullptr;
    const uint32_t handle = allocate_recorded(table, log, "a", &object);
    // The count is set directly instead of taking 2^31 references. One more gives 2147483648,
    // which a signed 32-bit count cannot hold; the two releases then bring it to 2147483646, far
    // from a close.
    object->ref_count = INT32_MAX;
    object->add_ref();
    EXPECT_EQ(object->ref_count, int64_t(INT32_MAX) + 1);
    object->release(handle);
    object->release(handle);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(object->ref_count, INT32_MAX - 1);
}

TEST(console_streams, writes_are_taken_whole_and_reads_give_nothing)
{
    windows::standard_out_handle_t out(nullptr, windows::standard_handle_t::output_number);
    windows::standard_out_handle_t error(nullptr, windows::standard_handle_t::standard_error_number);
    windows::standard_in_handle_t in(nullptr);
    uint8_t bytes[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(out.write(bytes, 5), 5u);
    EXPECT_EQ(error.write(bytes, 3), 3u);
    EXPECT_EQ(in.write(bytes, 5), 0u);
    EXPECT_EQ(in.read(bytes, 5), 0u);
    EXPECT_EQ(out.read(bytes, 5), 0u);
    EXPECT_EQ(bytes[0], 1);
    // FFFFFFF6h is -10 as an unsigned 32-bit number, the value Windows uses for STD_INPUT_HANDLE.
    EXPECT_EQ(in.number, 0xFFFFFFF6u);
}

} // namespace
} // namespace windows_test
