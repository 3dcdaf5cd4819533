// The holder operations the controls keep their objects with: a typed
// look-up that holds only an object of its type, the move that leaves the
// source empty, and take_value, which lets the object go and gives its
// handle value back.

#include "windows/core/handle_table.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/pen.h"
#include "windows/user/window.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::brush_t;
using windows::live_handle_t;
using windows::lookup_as;
using windows::pen_t;

struct live_handle : ::testing::Test {
    windows::handle_table_t table;
    const uint32_t brush = table.create<brush_t>(0u, 0xFF0000u).handle();
    const uint32_t pen = table.create<pen_t>(0u, 1, 0u).handle();
    brush_t& brush_object() { return *static_cast<brush_t*>(table.lookup(brush)); }
};

TEST_F(live_handle, a_lookup_holds_only_an_object_of_its_type)
{
    live_handle_t<brush_t> held = lookup_as<brush_t>(table, brush);
    EXPECT_EQ(held.handle(), brush);
    EXPECT_EQ(held.object(), &brush_object());
    EXPECT_EQ(brush_object().live_count, 1u);
    // A pen is no brush: nothing is held, and the brush is let go.
    held = lookup_as<brush_t>(table, pen);
    EXPECT_FALSE(held);
    EXPECT_EQ(held.handle(), 0u);
    EXPECT_EQ(brush_object().live_count, 0u);
    EXPECT_FALSE(lookup_as<brush_t>(table, 0x7777));
}

TEST_F(live_handle, a_move_empties_the_source_and_lets_the_target_s_object_go)
{
    live_handle_t<brush_t> target = lookup_as<brush_t>(table, brush);
    const uint32_t other = table.create<brush_t>(0u, 0xFFu).handle();
    live_handle_t<brush_t> source = lookup_as<brush_t>(table, other);
    target = std::move(source);
    EXPECT_EQ(target.handle(), other);
    EXPECT_FALSE(source);
    EXPECT_EQ(source.handle(), 0u);
    EXPECT_EQ(brush_object().live_count, 0u);
    EXPECT_EQ(target->live_count, 1u);
}

TEST_F(live_handle, take_value_gives_the_value_and_frees_a_closed_object)
{
    live_handle_t<brush_t> held = lookup_as<brush_t>(table, brush);
    // Closed by the guest while held: it lives until the holder lets go.
    table.close(brush);
    ASSERT_NE(table.lookup(brush), nullptr);
    EXPECT_EQ(held.take_value(), brush);
    EXPECT_FALSE(held);
    EXPECT_EQ(held.handle(), 0u);
    EXPECT_EQ(table.lookup(brush), nullptr);
    EXPECT_EQ(held.take_value(), 0u);
}

} // namespace
} // namespace windows_test
