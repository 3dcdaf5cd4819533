/*
 * Builds menus row by row and checks their layout, their keyboard and pointer behaviour and the
 * finished picture. Adding, hiding or removing a row lays out the whole menu again, so widths and
 * positions are read after the last such call. Rows are addressed in two ways, by the id given
 * when they are added and by their index in items, where headings and separators count too. The
 * picture test draws a full menu with one focused and one hovered row and reads single pixels from
 * it.
 */
#include "ui/ui_menu.h"

#include "ui/ui_images.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/ui/ui_test_support.h"

namespace {

TEST(ui_menu, separator_and_heading_geometry)
{
    ui_menu_t menu;
    ui_menu_item_t& heading = menu.add_title("OPTIONS");
    ui_menu_item_t& item = menu.add_item("*_R_*esume", 1);
    ui_menu_item_t& separator = menu.add_separator();
    // The bar is centred in the row: 6 above, 4 for the bar and 6 below make 16.
    EXPECT_EQ(separator.height, 16);
    EXPECT_EQ(separator.highlight.y, 6);
    EXPECT_EQ(separator.highlight.height, 4);
    EXPECT_EQ(separator.highlight.width, menu.width);
    EXPECT_EQ(separator.highlight.colour, 0xFF181860u);
    EXPECT_FALSE(separator.label.visible);

    // The text line of 44 plus 30 gives 74, and the band behind it stops 6 short of the row's end,
    // at 68.
    EXPECT_EQ(heading.height, 44 + 30);
    EXPECT_EQ(heading.highlight.height, heading.height - 6);
    EXPECT_EQ(heading.highlight.colour, 0xFF4040FFu);
    EXPECT_EQ(heading.label.y, 12);
    EXPECT_EQ(heading.label.x, menu.width / 2 - heading.label.width / 2);

    EXPECT_EQ(item.height, 44 + 12);
    // The widest label sets the width, with 48 added for the margins. The separator has no label
    // to count.
    EXPECT_EQ(menu.width, std::max(heading.label.width, item.label.width) + 48);
    // Row heights plus 4 at the end: 74 + 56 + 16 + 4 = 150. Each row starts where the one before
    // it ends.
    EXPECT_EQ(menu.height, heading.height + item.height + 16 + 4);
    EXPECT_EQ(item.y, heading.height);
    EXPECT_EQ(separator.y, heading.height + item.height);
    // Children are drawn in list order, so the background must come first or it would cover the
    // rows.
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
    // Rows with a mark share one column, set by the widest mark. Marks end at g + 5 and labels
    // start at g + 24, which leaves 19 between them. With a widest mark of 40, g is 59, the mark
    // runs from 24 to 64 and the label starts at 83.
    int32_t g = widest_mark + 19;
    for (ui_menu_item_t* row : {&toggle, &choice, &wide}) {
        EXPECT_EQ(row->mark_column, g);
        EXPECT_EQ(row->mark.x + row->mark.width, g + 5);
        EXPECT_EQ(row->label.x, g + 24);
    }
    EXPECT_EQ(wide.mark.x, 24);
    // A row without a mark ignores that column and stays centred.
    EXPECT_EQ(plain.label.x, menu.width / 2 - plain.label.width / 2);
    // The marks are single characters in UTF-8: U+2611 for a toggle that is on and U+E000 for a
    // checkbox that is off.
    EXPECT_EQ(toggle.mark.text, "\xE2\x98\x91");
    EXPECT_EQ(choice.mark.text, "\xEE\x80\x80");
    // A level is clamped to 0 to 10 and added to U+E801, so -3 gives U+E801 and 12 gives U+E80B.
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
    // The background and the first row remain. A hidden row leaves the list of children but stays
    // in items.
    EXPECT_EQ(menu.children.size(), 2u);
    EXPECT_EQ(menu.update_hover(10, height - 10), -1); // a hidden row is not hit
    // No row has the id -1, so this call must find nothing to show.
    menu.show_item(-1, true);
    EXPECT_EQ(menu.item_index(-1), -1);
    menu.show_item(2, true);
    EXPECT_EQ(menu.height, height);
    menu.remove_item(1);
    EXPECT_EQ(menu.items.size(), 1u);
    EXPECT_EQ(menu.item_id(0), 2);
    // An index past the end answers -1 instead of reading beyond the list.
    EXPECT_EQ(menu.item_id(1), -1);

    menu.clear();
    EXPECT_TRUE(menu.items.empty());
    EXPECT_EQ(menu.update_hover(5, 5), -1); // no destroyed row is touched
    EXPECT_EQ(menu.set_focus(2), -1);
    // Clearing marks the menu as changed, so the old rows disappear from its picture.
    EXPECT_TRUE(menu.refresh());
}

TEST(ui_menu, step_selection)
{
    ui_menu_t menu;
    menu.add_title("HEADING");
    menu.add_item("A", 10);
    menu.add_separator();
    menu.add_item("B", 11);
    menu.add_item("C", 12).set_disabled(true);
    menu.add_item("D", 13);
    menu.add_item("E", 14);
    // The rows that can be chosen are now 10, 11 and 13, as the heading, the separator, the
    // disabled C and the hidden E are all passed over.
    menu.show_item(14, false);
    // Without wrap a long step stops at the last or first choice. An unknown id such as 99 starts
    // outside the list, so one step forward gives 10, two give 11 and one back gives 13. With
    // wrap, two steps from 11 pass 13 and reach 10. Zero steps return a known id even when its row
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
    // This works on indices, not ids: from A at 1 it skips the separator and finds B at 3. Nothing
    // can be chosen after D at 5, and it does not wrap.
    EXPECT_EQ(menu.next_selectable(1, 1), 3);
    EXPECT_EQ(menu.next_selectable(5, 1), -1);

    // With no row to choose, even a wrapping search has to end and answer -1.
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
    // Focus shows as the band behind the row, while hover shows in the label's colour, so a row
    // can carry both at once.
    EXPECT_TRUE(row.highlight.visible);
    EXPECT_EQ(menu.update_hover(menu.width / 2, 20), 3);
    EXPECT_EQ(row.label.colour, 0xFFFFFF00u);
    menu.update_hover(-10000, -10000);
    EXPECT_EQ(row.label.colour, 0xFFFFFFFFu);
}

// The menu as a user sees it; menu.png stays in the test's folder.
TEST(ui_menu, composed_picture)
{
    // A level image in the slot of level 7: seven lit columns of ten.
    zul::argb_bitmap_t level(110, 24);
    // Each column takes 11 pixels, 9 drawn and 2 clear. x / 11 is the column's number, so numbers
    // 0 to 6 are white and 7 to 9 grey.
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 110; ++x)
            level.row(y)[x] = x % 11 < 9 ? (x / 11 < 7 ? 0xFFFFFFFF : 0xFF404040) : 0;
    std::vector<uint8_t> png = png_bytes(level);
    // Level 7 is drawn from slot 8, because slot 0 holds the logo. The slot is filled before the
    // row is added, since the mark takes its width from the image.
    ui_images[8] = std::make_unique<zul::png_bitmap_t>(zul::safe_buffer_t(png.data(), png.size()));
    ui_menu_t menu;
    menu.add_title("OPTIONS");
    menu.add_item("*_R_*esume Game", 1);
    menu.add_toggle("*_F_*ull Screen", 2, true);
    menu.add_toggle("*_S_*can Lines", 3, false);
    menu.add_separator();
    menu.add_checkbox("*_V_*GA", 4, true);
    menu.add_checkbox("*_E_*GA", 5, false);
    menu.add_level("*_M_*usic Volume", 6, 7);
    menu.add_item("*_B_*ack", 999);
    menu.set_focus(2);
    // items[0] is the title, so index 1 is the first real row. Hover goes there while focus stays
    // on the row with id 2, which keeps the two effects apart.
    menu.update_hover(menu.width / 2, menu.items[1]->y + 20);
    ASSERT_TRUE(menu.refresh());
    keep_picture(menu, "menu");

    EXPECT_EQ(pixel_at(menu, 2, 2), 0xFF4040FFu); // the heading band
    const ui_menu_item_t& focused = *menu.items[2];
    EXPECT_EQ(pixel_at(menu, 2, uint32_t(focused.y + 2)), 0xFF20207Fu);
    const ui_menu_item_t& separator = *menu.items[4];
    EXPECT_EQ(pixel_at(menu, 10, uint32_t(separator.y + 7)), 0xFF181860u);
    // The hovered row's label is yellow; the others are white.
    std::set<uint32_t> resume, back;
    // Gathers the colours inside each label's box. A label's y is relative to its row, so the
    // row's y is added. Alpha is masked off before a colour is stored.
    for (const auto& [row, found] : {std::pair{menu.items[1].get(), &resume}, std::pair{menu.items[8].get(), &back}})
        for (int32_t y = row->label.y; y < row->label.y + row->label.height; ++y)
            for (int32_t x = row->label.x; x < row->label.x + row->label.width; ++x)
                if (uint32_t p = pixel_at(menu, uint32_t(x), uint32_t(row->y + y)); p >> 24 == 0xFF)
                    found->insert(p & 0xFFFFFF);
    EXPECT_TRUE(resume.count(0xFFFF00));
    EXPECT_FALSE(resume.count(0xFFFFFF));
    EXPECT_TRUE(back.count(0xFFFFFF));
    const ui_menu_item_t& volume = *menu.items[7];
    EXPECT_EQ(volume.mark.width, 110);
    // One pixel into the mark and halfway down its 24 rows lies the first column, which is lit at
    // level 7.
    EXPECT_EQ(pixel_at(menu, uint32_t(volume.mark.x + 1), uint32_t(volume.y + volume.mark.y + 12)), 0xFFFFFFFFu);
    // The slots are global, so the image is removed for the tests that expect an empty one.
    ui_images[8].reset();
}

} // namespace
