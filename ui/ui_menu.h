#pragma once

#include <memory>
#include <vector>

#include "ui/ui_compositor.h"
#include "ui/ui_fill_element.h"
#include "ui/ui_gradient_element.h"
#include "ui/ui_text_element.h"

// One row of a menu: a command item, a heading, a separator, or an item
// with a mark (check box, choice ring or level image) in a column left of
// its label. The focused row draws the selection bar, the hovered row its
// text in yellow.
class ui_menu_item_t : public ui_compositor_t {
public:
    ui_menu_item_t();

    ui_menu_item_t& set_label(const char* text);
    // The mark's text; null clears it.
    ui_menu_item_t& set_shortcut(const char* text);
    int32_t preferred_width();
    bool has_mark() const { return !mark.text.empty(); }

    void update() override;

    // Where the marks of the menu end, set by its layout; 0 centres the label.
    int32_t mark_column = 0;
    bool title = false;
    bool separator = false;
    ui_text_element_t label;
    ui_text_element_t mark;
    ui_fill_element_t highlight{0xFF20207F};
};

// A vertical menu on a gradient, as wide as its widest row (at most 1152)
// and stacked from the top with no gap. It owns its rows.
class ui_menu_t : public ui_compositor_t {
public:
    ui_menu_t();

    ui_menu_item_t& add_item(const char* label, int32_t command, const char* mark = nullptr);
    ui_menu_item_t& add_title(const char* label);
    ui_menu_item_t& add_separator();
    // A check box: U+2611 on, U+2610 off.
    ui_menu_item_t& add_toggle(const char* label, int32_t command, bool on);
    // One choice of a group: a ring with a dot when on, an empty ring when off.
    ui_menu_item_t& add_checkbox(const char* label, int32_t command, bool on);
    // A level image, 0 to 10.
    ui_menu_item_t& add_level(const char* label, int32_t command, int32_t level);
    void show_item(int32_t command, bool shown);
    void remove_item(int32_t command);
    // Destroys every row and empties the child list.
    void clear();
    int32_t item_index(int32_t command) const;
    int32_t item_id(int32_t index) const;
    // The next selectable row from index + step on, by step; -1 past the ends.
    int32_t next_selectable(int32_t index, int32_t step) const;
    // The id `steps` selectable rows away from the row with `command`
    // (+1/-1 with wrap for the arrows, +100/-100 without for End and Home).
    int32_t step_selection(int32_t command, int32_t steps, bool wrap) const;

    void update() override;

    std::vector<std::unique_ptr<ui_menu_item_t>> items;
    ui_gradient_element_t background{0xFF000040, 0xFF101060, ui_gradient_element_t::open_top};

private:
    bool selectable(int32_t index) const;
    // The first selectable index from `from` in direction `d`, or -1.
    int32_t scan(int32_t from, int32_t d) const;
    ui_menu_item_t& add_marked(const char* label, int32_t command, const char* mark);
};
