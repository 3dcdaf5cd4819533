/*
 * Drives a button and a tab through tables of state flags and compares the colours their label
 * ends up with. A helper writes the flags into the widget and runs its layout pass, after which
 * each test reads the result from the label rather than from the widget. Other cases cover default
 * sizes, the clamping of a zero size, and a label's new text. One button is also drawn, so that
 * single pixels of its border can be read.
 */
#include "ui/ui_button.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"

namespace {

struct state_t {
    // The initializer belongs to selected alone, so the three-value rows of the button table leave
    // it false.
    bool disabled, hover, focused, selected = false;
};

// Copies three of the four flags. selected is not copied, so the tab test has to set it on the tab
// before calling.
void apply(ui_compositor_t& widget, const state_t& state)
{
    // Flags written directly, as they may stand after a change of state.
    widget.disabled = state.disabled;
    widget.hover = state.hover;
    widget.focused = state.focused;
    // Plain writes to the fields run no layout, so the label keeps its old colours until this
    // call.
    widget.update();
}

TEST(ui_button, colour_table)
{
    // Hover turns text and border yellow, and focus changes the background alone. Disabled
    // outranks hover, as the fourth row keeps grey text, but it does not hide the focus background
    // in the fifth.
    struct row_t {
        state_t state;
        uint32_t text, background, border;
    } rows[] = {
        {{false, false, false}, 0xFFFFFFFF, 0xFF000040, 0xFF4040FF},
        {{false, true, false}, 0xFFFFFF00, 0xFF000040, 0xFFFFFF00},
        {{false, false, true}, 0xFFFFFFFF, 0xFF20207F, 0xFF4040FF},
        {{true, true, false}, 0xFF404040, 0xFF000040, 0xFF000040},
        {{true, false, true}, 0xFF404040, 0xFF20207F, 0xFF000040},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.state.disabled << row.state.hover << row.state.focused);
        ui_button_t button(1000);
        apply(button, row.state);
        EXPECT_EQ(button.label.colour, row.text);
        EXPECT_EQ(button.label.background, row.background);
        EXPECT_EQ(button.label.border_colour, row.border);
    }
}

TEST(ui_button, new_button_and_sizes)
{
    ui_button_t button(7);
    EXPECT_EQ(button.id, 7);
    EXPECT_EQ(button.width, 100);
    EXPECT_EQ(button.height, 64);
    EXPECT_EQ(button.label.width, 100);
    EXPECT_EQ(button.label.height, 64);
    EXPECT_EQ(button.label.x, 0);
    EXPECT_EQ(button.label.y, 0);
    EXPECT_EQ(button.children, std::vector<ui_element_t*>{&button.label});
    EXPECT_EQ(button.label.wrap_mode, ui_text_element_t::wrap_ellipsis);
    EXPECT_FALSE(button.label.square_bottom);

    // A size of zero is raised to one, and the label follows the button down to 1 by 1.
    button.set_size(0, 0);
    EXPECT_EQ(button.label.width, 1);
    EXPECT_EQ(button.label.height, 1);

    ui_button_t labelled(8);
    labelled.set_size(360, 64);
    labelled.set_text("*_L_*aunch Game");
    EXPECT_EQ(labelled.label.width, 360); // the label keeps the button's box
    // The last pixel inside a 360 by 64 box, since both far edges are exclusive.
    EXPECT_EQ(labelled.hit_test(359, 63), 8);
    // Pixels exist once the button is drawn, so this must succeed before they are read.
    ASSERT_TRUE(labelled.refresh());
    EXPECT_EQ(pixel_at(labelled, 0, 0), 0u); // a rounded corner
    EXPECT_EQ(pixel_at(labelled, 180, 1), 0xFF4040FFu);
    keep_picture_on_failure(labelled, "button");
}

TEST(ui_tab, colour_table_and_offset)
{
    // A selected tab sits at y 0 and any other at y 4. When a tab is both selected and focused,
    // the selected background stays and focus shows in the border. Hover changes the text but
    // leaves the border alone, unlike on a button.
    struct row_t {
        state_t state;
        uint32_t text, background, border;
        int32_t label_y;
    } rows[] = {
        {{false, false, false, false}, 0xFFFFFFFF, 0x00000000, 0xFF101060, 4},
        {{false, false, false, true}, 0xFFFFFFFF, 0xFF4040FF, 0xFF4040FF, 0},
        {{false, false, true, true}, 0xFFFFFFFF, 0xFF4040FF, 0xFF20207F, 0},
        {{false, true, true, false}, 0xFFFFFF00, 0xFF20207F, 0xFF20207F, 4},
        {{true, false, false, true}, 0xFF404040, 0xFF4040FF, 0xFF000040, 0},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.state.disabled << row.state.hover << row.state.focused
                                          << row.state.selected);
        ui_tab_t tab(1120);
        tab.selected = row.state.selected;
        apply(tab, row.state);
        EXPECT_EQ(tab.label.colour, row.text);
        EXPECT_EQ(tab.label.background, row.background);
        EXPECT_EQ(tab.label.border_colour, row.border);
        EXPECT_EQ(tab.label.y, row.label_y);
        EXPECT_TRUE(tab.label.square_bottom);
    }

    ui_tab_t tab(1);
    tab.selected = true; // no effect until `update`
    EXPECT_EQ(tab.label.background, 0u);
    // Setting the text runs the layout pass, which picks up the flag written above.
    tab.set_text("STATUS");
    EXPECT_EQ(tab.label.background, 0xFF4040FFu);
}

} // namespace
