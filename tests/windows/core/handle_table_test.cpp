// Handle values, slot reuse, duplicates, names, the queue of pending frees
// and the teardown of a process's handles.

#include "tests/windows/core/recording_handle.h"

#include "windows/gdi/brush.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

// Drives the handle table through allocation, duplication, closing, searching and the end of a
// process. A handle value combines a slot with the process bits in table.base, so tests change
// base to act as another process before they allocate or close. Recording objects log their close
// and their deletion, and the tests compare that log with what lookup still finds. The last test
// keeps its table in an inner scope to observe the table's own destruction.
struct handle_table_test : ::testing::Test {
    // The table owns the new object; the pointer stored through object is valid until its "delete"
    // line is logged. A label becomes the object's key in table.names.
    uint32_t add(const std::string& name, recording_handle_t** object = nullptr, const char16_t* label = nullptr)
    {
        return allocate_recorded(table, log, name, object, label);
    }

    // Before the table: its objects write here when the table deletes them.
    std::vector<std::string> log;
    handle_table_t table;
};

TEST_F(handle_table_test, values_count_up_in_fours_under_the_process_base)
{
    EXPECT_EQ(add("a"), 0x0C00u);
    EXPECT_EQ(add("b"), 0x0C04u);
    // The base is added to the slot's value and does not restart the slots: the third slot gives
    // 0C08h, and 0C08h + 100000h = 100C08h.
    table.base = 1 << 20;
    EXPECT_EQ(add("c"), 0x100C08u);
    // Lookups ignore bits 0-1 and the process bits.
    EXPECT_EQ(table.lookup(0x0C03), table.lookup(0x0C00));
    EXPECT_EQ(table.lookup(0x7000C04), table.lookup(0x0C04));
    EXPECT_NE(table.lookup(0x0C08), nullptr);
}

TEST_F(handle_table_test, a_freed_index_comes_back_after_every_other_one)
{
    const uint32_t first = add("first");
    table.close(first);
    // The loop starts at 1 because slot 0 was used and freed before it. Its index went behind the
    // unused ones, so slot k is handed out in round k, and only after the last of them does the
    // first value return.
    for (uint32_t k = 1; k < handle_table_t::slot_count; ++k)
        ASSERT_EQ(add("n"), handle_table_t::first_value + 4 * k);
    EXPECT_EQ(add("again"), first);
    // Every slot is in use now: the next object is deleted, and a duplicate
    // has nowhere to go.
    EXPECT_EQ(add("too many"), 0u);
    EXPECT_EQ(log.back(), "delete too many");
    EXPECT_EQ(table.duplicate(first), 0u);
}

TEST_F(handle_table_test, a_duplicate_is_one_more_open_and_the_free_empties_every_slot)
{
    recording_handle_t* object = nullptr;
    const uint32_t original = add("a", &object);
    const uint32_t copy = table.duplicate(original);
    EXPECT_EQ(copy, 0x0C04u);
    EXPECT_EQ(object->ref_count, 2);
    // Closing through either handle lowers the one count they share, here from 2 to 1, so the
    // object stays open.
    EXPECT_EQ(table.close(copy), 1u);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(table.lookup(copy), object);  // a closed handle of an open object is still found

    // The closed copy's slot still leads to the object, so it can be duplicated again. That brings
    // ref_count back to 2, and the closes of original and second take it to 0.
    const uint32_t second = table.duplicate(copy);
    table.close(original);
    EXPECT_TRUE(log.empty());
    table.close(second);
    EXPECT_EQ(log, (std::vector<std::string>{"close a", "delete a"}));
    for (uint32_t handle : {original, copy, second})
        EXPECT_EQ(table.lookup(handle), nullptr);
}

// Only a closed duplicate's slot is emptied; the object and its own slot,
// which holders and lookups use, stay.
TEST_F(handle_table_test, a_closed_duplicate_slot_can_be_emptied_alone)
{
    recording_handle_t* object = nullptr;
    const uint32_t original = add("a", &object);
    const uint32_t copy = table.duplicate(original);
    // Taken while both slots are in use, so that the later check shows exactly one index coming
    // back.
    const size_t free_slots = table.free_indices.size();
    EXPECT_FALSE(table.free_duplicate_slot(copy));      // still open
    EXPECT_FALSE(table.free_duplicate_slot(original));  // the object's own slot
    table.close(copy);
    EXPECT_TRUE(table.free_duplicate_slot(copy));
    EXPECT_EQ(table.lookup(copy), nullptr);
    EXPECT_EQ(table.lookup(original), object);
    EXPECT_EQ(object->ref_count, 1);
    EXPECT_EQ(table.free_indices.size(), free_slots + 1);
    EXPECT_FALSE(table.free_duplicate_slot(copy));  // already free
    EXPECT_TRUE(log.empty());
}

TEST_F(handle_table_test, a_stock_object_survives_every_close)
{
    auto brush = std::make_unique<windows::brush_t>(table, 0, 0xFF8000);
    windows::brush_t* object = brush.get();
    const uint32_t handle = table.allocate(std::move(brush));
    // Becoming a stock object sets ref_count to closing_mark, which add_ref and release ignore.
    // The closes below therefore report success and change nothing.
    table.set_stock_object(3, live_handle_t<windows::brush_t>(handle, object));
    EXPECT_EQ(table.close(handle), 1u);
    EXPECT_EQ(table.close_category(handle, handle_base_t::gdi), 1u);
    EXPECT_EQ(table.lookup(handle), object);
    EXPECT_EQ(object->ref_count, handle_base_t::closing_mark);
    EXPECT_EQ(table.stock_object(3).handle(), handle);
    EXPECT_FALSE(table.stock_object(2));
    EXPECT_FALSE(table.stock_object(9));
}

TEST_F(handle_table_test, another_processs_handle_is_found_but_not_closed)
{
    table.base = 2 << 20;
    recording_handle_t* object = nullptr;
    const uint32_t handle = add("a", &object);
    // The current process is now 3 while the handle carries process 2. Lookup ignores the process
    // bits, but close and handle_of compare them with the base and give 0.
    table.base = 3 << 20;
    EXPECT_EQ(table.close(handle), 0u);
    EXPECT_EQ(table.lookup(handle), object);
    EXPECT_EQ(table.handle_of(object), 0u);
    table.base = 2 << 20;
    EXPECT_EQ(table.handle_of(object), handle);
    EXPECT_EQ(table.close(handle), 1u);
}

TEST_F(handle_table_test, bad_handles_change_nothing)
{
    recording_handle_t* object = nullptr;
    const uint32_t handle = add("a", &object);
    const uint32_t freed = add("freed");
    table.close(freed);
    const uint32_t kernel_handle =
        table.allocate(std::make_unique<recording_handle_t>(table, log, "kernel", handle_base_t::kernel));
    // Drops the lines written when "freed" was closed, so that an empty log at the end proves the
    // rows closed nothing.
    log.clear();
    // The rows cover both edges of the table: 0BFCh is one step of 4 below the first value 0C00h,
    // and 4C00h is one step past the last slot's 4BFCh. The last row is a good handle with a type
    // that does not match, so close refuses it for the type alone.
    struct row_t {
        uint32_t handle;
        uint8_t type;
    } rows[] = {
        {0, 0}, {1, 0}, {0x0BFC, 0}, {0x4C00, 0}, {0xFFFFFFFF, 0}, {freed, 0}, {handle, 23},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.handle);
        EXPECT_EQ(table.close(row.handle, row.type), 0u);
        // The handle of the last row is valid, so lookup would find it and duplicate would add an
        // open, which would upset the ref_count check at the end.
        if (row.handle != handle) {
            EXPECT_EQ(table.lookup(row.handle), nullptr);
            EXPECT_EQ(table.duplicate(row.handle), 0u);
        }
    }
    // DeleteObject's mask does not take a kernel object.
    EXPECT_EQ(table.close_category(kernel_handle, handle_base_t::gdi), 0u);
    EXPECT_EQ(table.lookup(kernel_handle)->ref_count, 1);
    EXPECT_EQ(object->ref_count, 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(handle_table_test, a_name_follows_the_newest_object)
{
    const uint32_t first = add("first", nullptr, u"Event");
    const uint32_t second = add("second", nullptr, u"Event");
    add("other case", nullptr, u"event");
    EXPECT_EQ(table.names.at(u"Event"), second);
    // The name already leads to the second object, so freeing the first must not remove it. Names
    // are case-sensitive: u"event" is an entry of its own and is the one left at the end.
    table.close(first);
    EXPECT_EQ(table.names.at(u"Event"), second);
    table.close(second);
    EXPECT_EQ(table.names.count(u"Event"), 0u);
    EXPECT_EQ(table.names.size(), 1u);
}

TEST_F(handle_table_test, releases_made_by_a_destructor_are_freed_after_it_in_queue_order)
{
    recording_handle_t* a = nullptr;
    recording_handle_t* b = nullptr;
    recording_handle_t* c = nullptr;
    const uint32_t ha = add("a", &a);
    const uint32_t hb = add("b", &b);
    const uint32_t hc = add("c", &c);
    // Both closes run at once, inside a's destructor, but the deletions they cause are queued
    // until it has finished. They then follow the order of the closes: c before b.
    a->on_destroy = [&] {
        table.close(hc);
        table.close(hb);
    };
    table.close(ha);
    EXPECT_EQ(log, (std::vector<std::string>{"close a", "delete a", "close c", "close b", "delete c", "delete b"}));
}

TEST_F(handle_table_test, searches_stop_at_the_last_slot_and_a_process_goes_newest_first)
{
    // Serials are 64 bits: past 2^32 the newer object still sorts first.
    table.serial_counter = 0xFFFFFFFF;
    table.base = 1 << 20;
    const uint32_t ha = add("a");
    add("b");
    table.base = 2 << 20;
    add("other process");
    table.base = 1 << 20;
    // The search starts after the given handle, and 0 starts it at the first slot. The last
    // argument chooses whether other processes' objects count: after ha + 4 there is nothing more
    // for process 1, but with true the search reaches 200C08h, the third slot under base 2 << 20.
    EXPECT_EQ(table.find_next(recording_handle_t::handle_type, 0, false), ha);
    EXPECT_EQ(table.find_next(recording_handle_t::handle_type, ha, false), ha + 4);
    EXPECT_EQ(table.find_next(recording_handle_t::handle_type, ha + 4, false), 0u);
    EXPECT_EQ(table.find_next(recording_handle_t::handle_type, ha + 4, true), 0x200C08u);
    EXPECT_EQ(table.find_next_category(handle_base_t::gdi, 0, true), 0u);
    // 4BFCh is slot (4BFCh - 0C00h) / 4 = 4095, the last one, so the search has no slot left to
    // look at and must not run past the end.
    EXPECT_EQ(table.find_next(recording_handle_t::handle_type, 0x4BFC, true), 0u);

    // The argument is the process number, the base shifted right by 20 bits. The object of process
    // 2 is left in the table.
    table.close_process_handles(1);
    EXPECT_EQ(log, (std::vector<std::string>{"close b", "delete b", "close a", "delete a"}));
    EXPECT_EQ(table.objects.size(), 1u);
}

TEST_F(handle_table_test, the_dump_lists_each_object_with_its_counts)
{
    table.base = 1 << 20;
    recording_handle_t* object = nullptr;
    const uint32_t handle = add("a", &object);
    live_handle_t<recording_handle_t> holder(handle, object);
    table.base = 2 << 20;
    add("b");
    ::testing::internal::CaptureStdout();
    // The process to list comes from the argument, not from the current base, which is 2 << 20 by
    // now; b is therefore left out.
    table.dump(1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "100c00h[Unknown] - ref 1, live 1\n");
}

// Without the mend the process's teardown deleted the object under the
// holder, whose release then read freed memory and freed whatever had
// reused the slot.
TEST_F(handle_table_test, a_holder_still_out_when_its_process_ends_frees_the_object_itself)
{
    table.base = 1 << 20;
    recording_handle_t* object = nullptr;
    const uint32_t handle = add("held", &object);
    // Gives the object a second slot and a second open. The end of the process must close it once,
    // whatever its count, and later both slots have to be emptied.
    table.duplicate(handle);
    live_handle_t<recording_handle_t> holder(handle, object);
    table.close_process_handles(1);
    EXPECT_EQ(log, std::vector<std::string>{"close held"});
    EXPECT_EQ(object->ref_count, 0);

    table.base = 0;
    // Starts at 2 because the held object still occupies two slots. If either had been released
    // too early, the allocation after the loop would find room.
    for (uint32_t k = 2; k < handle_table_t::slot_count; ++k)
        ASSERT_NE(add("n"), 0u);
    EXPECT_EQ(add("no room"), 0u);
    EXPECT_EQ(table.lookup(handle), object);

    log.clear();
    holder.reset();
    EXPECT_EQ(log, std::vector<std::string>{"delete held"});
    EXPECT_EQ(table.lookup(handle), nullptr);
    EXPECT_EQ(table.lookup(handle + 4), nullptr);
    // With every other slot in use, the two free indices can only be those of the held object and
    // its duplicate.
    EXPECT_EQ(table.free_indices.size(), 2u);
}

TEST_F(handle_table_test, a_typed_lookup_holds_the_value_its_caller_asks_for)
{
    using windows::held_as_t;
    using windows::lookup_as;
    table.base = 1 << 20;
    recording_handle_t* object = nullptr;
    const uint32_t original = add("a", &object);
    const uint32_t copy = table.duplicate(original);
    // The duplicate with bits 0-1 set and another process's bits.
    const uint32_t asked = (copy & 0xFFFF) | 3 | 5 << 20;
    // With copy at 100C04h, asked is 0C04h | 3 | 500000h = 500C07h. By default the holder keeps
    // that value as given; own gives the object's original handle, 100C00h, and slot gives the
    // clean value of the slot that was asked for, 100C04h.
    EXPECT_EQ(lookup_as<recording_handle_t>(table, asked).handle(), asked);
    EXPECT_EQ(lookup_as<recording_handle_t>(table, asked, held_as_t::own).handle(), original);
    EXPECT_EQ(lookup_as<recording_handle_t>(table, asked, held_as_t::slot).handle(), copy);
    EXPECT_EQ(lookup_as<recording_handle_t>(table, asked).object(), object);
    // Another type, or a value outside the table, gives nothing.
    EXPECT_FALSE(lookup_as<windows::brush_t>(table, original));
    EXPECT_FALSE(lookup_as<recording_handle_t>(table, 0x0BFC));

    // Closed but still held: found, unless only open objects are asked for.
    live_handle_t<recording_handle_t> holder(original, object);
    // Two closes match the two opens and take ref_count to 0. The holder above keeps live_count
    // from reaching 0, so the object stays in its slots for the lookups below.
    table.close(copy);
    table.close(original);
    ASSERT_EQ(object->ref_count, 0);
    EXPECT_TRUE(lookup_as<recording_handle_t>(table, original));
    EXPECT_FALSE(lookup_as<recording_handle_t>(table, original, held_as_t::slot, /*open_only=*/true));
    EXPECT_TRUE(log == std::vector<std::string>{"close a"});
}

// Objects whose holders point at each other are never freed by their
// counts; the table's destruction deletes them without the holders touching
// what is already gone.
TEST(handle_table_teardown, objects_holding_each_other_are_deleted_once)
{
    // Declared outside the inner scope because the table's destruction still writes to it, and the
    // final check reads it afterwards.
    std::vector<std::string> log;
    {
        handle_table_t table;
        table.base = 1 << 20;
        recording_handle_t* a = nullptr;
        recording_handle_t* b = nullptr;
        const uint32_t ha = allocate_recorded(table, log, "a", &a);
        const uint32_t hb = allocate_recorded(table, log, "b", &b);
        // Each object now has a live_count of 1 that only the other's destruction would give back,
        // so closing both cannot free either. Both are still in the table after the process has
        // ended.
        a->held = live_handle_t<handle_base_t>(hb, b);
        b->held = live_handle_t<handle_base_t>(ha, a);
        table.close_process_handles(1);
        EXPECT_EQ(log, (std::vector<std::string>{"close b", "close a"}));
        EXPECT_EQ(table.objects.size(), 2u);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"close b", "close a", "delete b", "delete a"}));
}

} // namespace
} // namespace windows_test
