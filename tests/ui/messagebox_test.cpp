/*
 * Checks how the message box lays itself out from its title, body text and number of buttons, and
 * what it finally draws. The tests set the texts first and the button count last, then read sizes
 * and positions straight from the box's child elements. Expected values are rebuilt from a few
 * fixed sizes: 44 for a text line, 24 for margins and gaps, 64 for a button and 36 above the
 * button row. The picture test also focuses a button and refreshes before it samples single
 * pixels.
 */
#include "ui/ui_messagebox.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"

namespace {

TEST(ui_messagebox, narrow_content_takes_the_minimum_width)
{
    ui_messagebox_t box;
    box.set_title("");
    box.set_text("Hi");
    box.buttons[0].set_text("*_O_*K");
    box.set_button_count(1);
    EXPECT_EQ(box.width, 384);
    // 384 - 2 * 24: the body wraps inside a margin on either side.
    EXPECT_EQ(box.body.wrap_width, 336u);
    EXPECT_FALSE(box.title.visible);
    EXPECT_EQ(box.background.open_edges, 0);
    EXPECT_EQ(box.body.y, 24);
    EXPECT_EQ(box.button_count(), 1);
    // One button, centred, as wide as its label + 104.
    int32_t b0 = box.buttons[0].width;
    EXPECT_EQ(b0, box.buttons[0].label.pixel_size().first + 104);
    EXPECT_EQ(box.buttons[0].x, 192 + b0 / 2 - b0);
    // One text line, two margins, the button and the gap above it give 192. Without buttons the
    // last two terms go, which leaves 92.
    EXPECT_EQ(box.height, 44 + 48 + 64 + 36);
    EXPECT_EQ(box.children.size(), 6u);

    box.set_button_count(0);
    EXPECT_EQ(box.height, 44 + 48);
    EXPECT_EQ(box.button_count(), 0);
}

TEST(ui_messagebox, title_band_and_two_buttons)
{
    ui_messagebox_t box;
    box.set_title("Delete Game");
    box.set_text("Do you really want to delete this game? Its saved games are kept.");
    box.buttons[0].set_text("*_Y_*es");
    box.buttons[1].set_text("*_N_*o");
    box.set_button_count(2);
    EXPECT_TRUE(box.title.visible);
    EXPECT_EQ(box.background.open_edges, 1);
    int32_t band = 44 + 24;
    EXPECT_EQ(box.title.height, band);
    EXPECT_EQ(box.title.width, box.width);
    EXPECT_EQ(box.body.y, band + 24);
    // Both buttons share the widest label's width; button 0 is on the right.
    EXPECT_EQ(box.buttons[0].width, box.buttons[1].width);
    EXPECT_EQ(box.buttons[1].x, box.buttons[0].x - 24 - box.buttons[1].width);
    int32_t row = 2 * box.buttons[0].width + 24;
    // The row is centred as a whole, so its left end, button 1, starts half a row left of the
    // middle.
    EXPECT_EQ(box.buttons[1].x, box.width / 2 + row / 2 - row);
    EXPECT_EQ(box.buttons[0].y, band + 24 + box.body.height + 36);
    EXPECT_EQ(box.height, box.body.height + band + 48 + 64 + 36);
    EXPECT_LE(box.body.width, box.width - 48);
    EXPECT_EQ(box.body.x, box.width / 2 - box.body.width / 2);

    // Its own text again: nothing changes.
    int32_t width = box.width;
    // Cleared by hand so that a new change would show. The argument below points into the body's
    // own string.
    box.changed = false;
    box.set_text(box.body.text.c_str());
    EXPECT_FALSE(box.changed);
    EXPECT_EQ(box.width, width);

    // Button 1 was not hidden, yet the count drops to 0: it is not simply the number of visible
    // buttons.
    box.buttons[0].set_visible(false);
    EXPECT_EQ(box.button_count(), 0);
}

TEST(ui_messagebox, long_texts_are_balanced_and_titles_cut)
{
    ui_messagebox_t box;
    std::string title(80, 'W');
    box.set_title(title.c_str());
    box.set_text("This body is long enough to need more than one line at the widest box, so it is wrapped into "
                 "lines of about the same length, each no wider than the box allows.");
    box.set_button_count(1);
    EXPECT_EQ(box.width, 1024);
    ASSERT_EQ(box.title.lines.size(), 1u);
    EXPECT_TRUE(box.title.lines[0].ellipsis);
    ASSERT_GE(box.body.lines.size(), 2u);
    for (const auto& line : box.body.lines)
        EXPECT_LE(line.width, 1024 - 48);
}

TEST(ui_messagebox, preferred_width)
{
    ui_messagebox_t box;
    box.set_text("x");
    box.set_button_count(3);
    int32_t b = box.buttons[0].width;
    EXPECT_EQ(box.button_count(), 3);
    // Three equal buttons need two gaps of 24 between them, hence 48; the wider of row and body
    // decides.
    EXPECT_EQ(box.preferred_width(), std::max(3 * b + 48, box.body.width) + 104);
    box.set_button_count(0);
    EXPECT_EQ(box.preferred_width(), 0);
}

// The box as a user sees it; box.png stays in the test's folder.
TEST(ui_messagebox, composed_picture)
{
    ui_messagebox_t box;
    box.set_title("Delete Installed Game");
    box.set_text("Do you really want to remove this copy of the game? Saved games stay in the user folder, see "
                 "*[the help page~https://example.org/help]* for more.");
    box.buttons[0].set_text("*_D_*elete");
    box.buttons[1].set_text("*_C_*ancel");
    box.set_button_count(2);
    box.set_focus(box.buttons[0].id);
    ASSERT_TRUE(box.refresh());
    keep_picture(box, "box");

    EXPECT_EQ(pixel_at(box, 4, 4), 0xFF4040FFu); // the title band
    ASSERT_EQ(box.body.link_areas.size(), 1u);
    const auto& link = box.body.link_areas[0];
    // Link areas are relative to the body, so its position is added. Row 39 of a text line is part
    // of the underline.
    EXPECT_EQ(pixel_at(box, uint32_t(box.body.x + link.left + 2), uint32_t(box.body.y + link.top + 39)), 0xFFFFFFFFu);
    const ui_button_t& chosen = box.buttons[0];
    EXPECT_EQ(pixel_at(box, uint32_t(chosen.x + chosen.width / 2), uint32_t(chosen.y + 1)), 0xFF4040FFu);
    // Eight pixels in is past the border but still left of the label, so only the button's fill is
    // sampled.
    EXPECT_EQ(pixel_at(box, uint32_t(chosen.x + 8), uint32_t(chosen.y + 32)), 0xFF20207Fu); // focused
    const ui_button_t& other = box.buttons[1];
    EXPECT_EQ(pixel_at(box, uint32_t(other.x + 8), uint32_t(other.y + 32)), 0xFF000040u);
    EXPECT_LT(other.x + other.width, chosen.x);
}

} // namespace
