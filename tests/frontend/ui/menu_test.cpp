/*
 * Checks the layout and navigation of a menu that is built row by row. Each added, hidden or
 * removed row changes the menu's size and the positions of the others, so sizes are compared with
 * the rows' own measurements and not with fixed pixels of text. The later tests move the
 * selection, focus and hover over such rows and check that headings, separators and disabled,
 * hidden or removed rows are never chosen.
 */
#include "frontend/ui/ui_menu.h"

#include <gtest/gtest.h>

#include "tests/frontend/ui/ui_test_support.h"

namespace {

TEST(ui_menu, separator_and_heading_geometry)
{
    ui_menu_t menu;
    // The references are used after more rows have been added, so adding a row must not move the
    // earlier ones in memory.
    ui_menu_item_t& heading = menu.add_title("OPTIONS");
    ui_menu_item_t& item = menu.add_item("*_R_*esume", 1);
    ui_menu_item_t& separator = menu.add_separator();
    EXPECT_EQ(separator.height, 16);
    // The line is 4 high in a row of 16, so 6 above and 6 below centre it.
    EXPECT_EQ(separator.highlight.y, 6);
    EXPECT_EQ(separator.highlight.height, 4);
    EXPECT_EQ(separator.highlight.width, menu.width);
    EXPECT_EQ(separator.highlight.colour, 0xFF181860u);
    EXPECT_FALSE(separator.label.visible);

    EXPECT_EQ(heading.height, 44 + 30);
    EXPECT_EQ(heading.highlight.height, heading.height - 6);
    EXPECT_EQ(heading.highlight.colour, 0xFF4040FFu);
    EXPECT_EQ(heading.label.y, 12);
    EXPECT_EQ(heading.label.x, menu.width / 2 - heading.label.width / 2);

    EXPECT_EQ(item.height, 44 + 12);
    // The widest label sets the width, with 24 on each side.
    EXPECT_EQ(menu.width, std::max(heading.label.width, item.label.width) + 48);
    // The rows stack without gaps: 74 for the heading, 56 for the item and 16 for the separator,
    // plus 4, make 150.
    EXPECT_EQ(menu.height, heading.height + item.height + 16 + 4);
    EXPECT_EQ(item.y, heading.height);
    EXPECT_EQ(separator.y, heading.height + item.height);
    EXPECT_EQ(menu.children.front(), &menu.background);
    EXPECT_EQ(menu.background.width, menu.width);
}

TEST(ui_menu, marks_end_in_one_column)
{
    ui_menu_t menu;
    ui_menu_item_t& plain = menu.add_item("Plain item", 1);
    ui_menu_item_t& toggle = menu.add_toggle("Full screen", 2, true);
    ui_menu_item_t& choice = menu.add_checkbox("VGA", 3, false);
    ui_menu_item_t& wide = menu.add_item("Wide", 4, "WWW");
    int32_t widest_mark = std::max({toggle.mark.width, choice.mark.width, wide.mark.width});
    // If the widest mark were 30 wide, g would be 49. All marks would then end at 54, the widest
    // would start at 24 and the labels at 73. A row without a mark ignores this column and stays
    // centred.
    int32_t g = widest_mark + 19;
    for (ui_menu_item_t* row : {&toggle, &choice, &wide}) {
        EXPECT_EQ(row->mark_column, g);
        EXPECT_EQ(row->mark.x + row->mark.width, g + 5);
        EXPECT_EQ(row->label.x, g + 24);
    }
    EXPECT_EQ(wide.mark.x, 24);
    EXPECT_EQ(plain.label.x, menu.width / 2 - plain.label.width / 2);
    EXPECT_EQ(toggle.mark.text, "\xE2\x98\x91");
    EXPECT_EQ(choice.mark.text, "\xEE\x80\x80");
    // Levels outside the range are held at its ends: -3 and 12 lie 15 apart, but their marks only
    // 10.
    EXPECT_EQ(menu.add_level("Volume", 5, -3).mark.text, "\xEE\xA0\x81");
    EXPECT_EQ(menu.add_level("Volume", 6, 12).mark.text, "\xEE\xA0\x8B");
    EXPECT_EQ(toggle.preferred_width(), toggle.label.width + toggle.mark.width + 19);
}

TEST(ui_menu, show_remove_and_clear)
{
    ui_menu_t menu;
    menu.add_item("One", 1);
    ui_menu_item_t& two = menu.add_item("Two", 2);
    int32_t height = menu.height;
    menu.show_item(2, false);
    EXPECT_EQ(menu.height, height - two.height);
    // A hidden row leaves the children, so only the background and the first row remain. It stays
    // in the items, which is why it can be shown again.
    EXPECT_EQ(menu.children.size(), 2u);
    EXPECT_EQ(menu.update_hover(10, height - 10), -1); // a hidden row is not hit
    menu.show_item(-1, true);
    EXPECT_EQ(menu.item_index(-1), -1);
    menu.show_item(2, true);
    EXPECT_EQ(menu.height, height);
    menu.remove_item(1);
    EXPECT_EQ(menu.items.size(), 1u);
    EXPECT_EQ(menu.item_id(0), 2);
    EXPECT_EQ(menu.item_id(1), -1);

    menu.clear();
    EXPECT_TRUE(menu.items.empty());
    // Clearing must also forget the hovered and focused rows, since both calls would otherwise
    // reach rows that no longer exist.
    EXPECT_EQ(menu.update_hover(5, 5), -1); // no destroyed row is touched
    EXPECT_EQ(menu.set_focus(2), -1);
    EXPECT_TRUE(menu.refresh());
}

TEST(ui_menu, step_selection)
{
    ui_menu_t menu;
    // By index the rows are 0 heading, 1 A, 2 separator, 3 B, 4 C disabled, 5 D and 6 E hidden, so
    // only ids 10, 11 and 13 can be selected.
    menu.add_title("HEADING");
    menu.add_item("A", 10);
    menu.add_separator();
    menu.add_item("B", 11);
    menu.add_item("C", 12).set_disabled(true);
    menu.add_item("D", 13);
    menu.add_item("E", 14);
    menu.show_item(14, false);
    // Steps count selectable rows only: two from 11 with wrapping go to 13 and then 10. Without
    // wrapping a large step stops at the end. An unknown id such as 99 enters from outside, so +1
    // gives the first row, +2 the second and -1 the last. Zero steps return a known id even if it
    // is disabled, and -1 for an unknown one.
    struct row_t {
        int32_t id, steps;
        bool wrap;
        int32_t answer;
    } rows[] = {
        {10, 1, true, 11},   {11, 1, true, 13},   {13, 1, true, 10},  {13, 1, false, 13},
        {10, -1, true, 13},  {10, -1, false, 10}, {10, 100, false, 13}, {13, -100, false, 10},
        {99, 1, true, 10},   {99, -1, true, 13},  {99, 2, true, 11},  {12, 0, true, 12},
        {99, 0, true, -1},   {-1, 1, true, 10},   {11, 2, true, 10},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(menu.step_selection(row.id, row.steps, row.wrap), row.answer)
            << row.id << " " << row.steps << " " << row.wrap;
    // This works on row indexes, not ids, and does not wrap: after 5 only the hidden row is left,
    // so the answer is -1.
    EXPECT_EQ(menu.next_selectable(1, 1), 3);
    EXPECT_EQ(menu.next_selectable(5, 1), -1);

    // With nothing to select, even a wrapping search of 100 steps must end and answer -1.
    ui_menu_t headings;
    headings.add_title("ONLY");
    headings.add_separator();
    for (int32_t steps : {1, -1, 100, -100})
        EXPECT_EQ(headings.step_selection(-1, steps, true), -1);
}

TEST(ui_menu, focus_and_hover_draw_the_row_states)
{
    ui_menu_t menu;
    ui_menu_item_t& row = menu.add_item("Item", 3);
    menu.set_focus(3);
    EXPECT_TRUE(row.highlight.visible);
    EXPECT_EQ(menu.update_hover(menu.width / 2, 20), 3);
    EXPECT_EQ(row.label.colour, 0xFFFFFF00u);
    // A point far outside the menu ends the hover, and the label goes back from yellow to white.
    menu.update_hover(-10000, -10000);
    EXPECT_EQ(row.label.colour, 0xFFFFFFFFu);
}

} // namespace
