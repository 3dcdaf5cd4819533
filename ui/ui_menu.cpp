/*
 * Lays out menus and moves the selection through their rows. A row's `update` finds its own height
 * and places its label and mark; the menu's `update` then measures the visible rows, hands the
 * common width and mark column back to them and stacks them. A row does not tell the menu about a
 * change, so the methods that add, show or remove rows end with the menu's `update`. Selection
 * works on command ids outside and on row indices inside.
 */
#include "ui/ui_menu.h"

#include <algorithm>
#include <string>

#include "lib/utf.h"

namespace {

constexpr int32_t widest_menu = 1152;
constexpr int32_t tallest_menu = 960;
constexpr int32_t label_padding = 48; // around the label of the widest row
constexpr int32_t mark_gap = 19;      // between the mark column and the labels
constexpr uint32_t white = 0xFFFFFFFF;
constexpr uint32_t yellow = 0xFFFFFF00;

std::string utf8(uint32_t code_point)
{
    zul::string_t<char> text;
    zul::append_utf8(text, code_point);
    return std::string(text.c_str());
}

void set_size_at_least_one(ui_element_t& element, int32_t width, int32_t height)
{
    element.set_size(std::max(width, 1), std::max(height, 1));
}

} // namespace

ui_menu_item_t::ui_menu_item_t() : ui_compositor_t(1152, 100)
{
    mark.set_visible(false);
    highlight.set_visible(false);
    update();
}

ui_menu_item_t& ui_menu_item_t::set_label(const char* text)
{
    label.set_text(text);
    update();
    return *this;
}

ui_menu_item_t& ui_menu_item_t::set_shortcut(const char* text)
{
    mark.set_text(text ? text : "");
    update();
    return *this;
}

int32_t ui_menu_item_t::preferred_width()
{
    return label.width + (has_mark() ? mark.width + mark_gap : 0);
}

// Runs after each label, mark or flag change and again when the menu hands down a new width.
// `height` is assigned directly because `set_size` would call this method again. A separator wins
// over a title when both flags are set.
void ui_menu_item_t::update()
{
    int32_t half_width = width / 2;
    if (separator) {
        height = 16;
        label.set_visible(false);
        mark.set_visible(false);
        highlight.set_visible(visible);
        highlight.set_colour(0xFF181860);
        highlight.x = 0;
        // With the height of 16 the line covers rows 6 to 9.
        highlight.y = height / 2 - 2;
        set_size_at_least_one(highlight, width, 4);
    } else if (title) {
        // A label 44 high gives a row of 74 and a band of 68: the label has 12 above and 12 below
        // it in the band, and 6 rows stay free under the band.
        height = label.height + 30;
        label.colour = white;
        // The colour was written without its setter, so the label must be marked by hand or it
        // would keep its old pixels.
        label.changed = true;
        highlight.set_colour(0xFF4040FF);
        highlight.set_visible(visible);
        label.set_visible(visible);
        mark.set_visible(false);
        highlight.x = 0;
        highlight.y = 0;
        set_size_at_least_one(highlight, width, height - 6);
        label.x = half_width - label.width / 2;
        label.y = 12;
    } else {
        bool marked = has_mark();
        // The taller of label and mark decides: 44 and 50 give a height of 62.
        height = (marked && mark.height > label.height ? mark.height : label.height) + 12;
        label.colour = mark.colour = hover ? yellow : white;
        label.changed = mark.changed = true;
        highlight.set_colour(0xFF20207F);
        highlight.set_visible(visible && focused);
        label.set_visible(visible);
        mark.set_visible(visible && marked);
        highlight.x = 0;
        highlight.y = 0;
        set_size_at_least_one(highlight, width, height);
        int32_t half_height = height / 2;
        // With a widest mark of 40 the column is 59. That mark covers 24 to 63 and one 30 wide
        // covers 34 to 63, while every label starts at 83, 19 after the marks.
        if (mark_column != 0 && marked) {
            // Marks end together in one column, right-aligned.
            label.x = mark_column + 24;
            label.y = half_height - label.height / 2;
            mark.x = mark_column - mark.width + 5;
            mark.y = half_height - mark.height / 2;
        } else {
            label.x = half_width - label.width / 2;
            label.y = half_height - label.height / 2;
        }
    }
    changed = true;
    children = {&highlight, &label, &mark};
}

ui_menu_t::ui_menu_t() : ui_compositor_t(1152, 100) {}

// The returned reference stays valid while further rows are added, since the list holds pointers
// to the rows; it ends with `remove_item` or `clear`.
ui_menu_item_t& ui_menu_t::add_item(const char* label, int32_t command, const char* mark)
{
    items.push_back(std::make_unique<ui_menu_item_t>());
    ui_menu_item_t& row = *items.back();
    row.set_label(label);
    row.id = command;
    if (mark)
        row.set_shortcut(mark);
    update();
    return row;
}

ui_menu_item_t& ui_menu_t::add_title(const char* label)
{
    // The id -1 keeps the heading out of reach of `item_index`, and so of `show_item` and
    // `remove_item`.
    ui_menu_item_t& row = add_item(label, -1);
    row.title = true;
    // The row was laid out as a plain item until now. Its own height must be renewed before the
    // menu adds up the heights.
    row.update();
    update();
    return row;
}

ui_menu_item_t& ui_menu_t::add_separator()
{
    ui_menu_item_t& row = add_item("", -1);
    row.separator = true;
    row.update();
    update();
    return row;
}

ui_menu_item_t& ui_menu_t::add_marked(const char* label, int32_t command, const char* mark)
{
    ui_menu_item_t& row = add_item(label, command);
    row.set_shortcut(mark);
    update();
    return row;
}

ui_menu_item_t& ui_menu_t::add_toggle(const char* label, int32_t command, bool on)
{
    return add_marked(label, command, utf8(on ? 0x2611 : 0x2610).c_str());
}

ui_menu_item_t& ui_menu_t::add_checkbox(const char* label, int32_t command, bool on)
{
    return add_marked(label, command, utf8(on ? 0xE001 : 0xE000).c_str());
}

ui_menu_item_t& ui_menu_t::add_level(const char* label, int32_t command, int32_t level)
{
    // Level 3 becomes U+E804, which is image slot 4; levels outside 0 to 10 take the nearest end.
    return add_marked(label, command, utf8(0xE801 + uint32_t(std::clamp(level, 0, 10))).c_str());
}

void ui_menu_t::show_item(int32_t command, bool shown)
{
    int32_t index = item_index(command);
    if (index < 0)
        return;
    items[size_t(index)]->set_visible(shown);
    update();
}

void ui_menu_t::remove_item(int32_t command)
{
    int32_t index = item_index(command);
    if (index < 0)
        return;
    items.erase(items.begin() + index);
    // The child list still points at the destroyed row until this rebuilds it, so nothing may use
    // the list in between.
    update();
}

void ui_menu_t::clear()
{
    // The child list names the rows, so it goes with them.
    children.clear();
    while (!items.empty())
        items.pop_back();
    // Without a layout pass the menu keeps its old size, and the background returns to the child
    // list with the next `update`.
    changed = true;
}

int32_t ui_menu_t::item_index(int32_t command) const
{
    // Headings and separators share -1, so it names no row. Among rows with equal ids the first
    // one wins.
    if (command == -1)
        return -1;
    for (size_t k = 0; k < items.size(); ++k)
        if (items[k]->id == command)
            return int32_t(k);
    return -1;
}

int32_t ui_menu_t::item_id(int32_t index) const
{
    return index < 0 || size_t(index) >= items.size() ? -1 : items[size_t(index)]->id;
}

bool ui_menu_t::selectable(int32_t index) const
{
    // The index is not checked here; callers keep it within the list.
    const ui_menu_item_t& row = *items[size_t(index)];
    return row.visible && !row.disabled && !row.title && !row.separator;
}

int32_t ui_menu_t::next_selectable(int32_t index, int32_t step) const
{
    // `step` must not be 0, or the loop would stay on one unselectable row.
    for (int32_t k = index + step; k >= 0 && size_t(k) < items.size(); k += step)
        if (selectable(k))
            return k;
    return -1;
}

int32_t ui_menu_t::scan(int32_t from, int32_t d) const
{
    for (int32_t k = from; k >= 0 && size_t(k) < items.size(); k += d)
        if (selectable(k))
            return k;
    return -1;
}

// Walks one selectable row at a time. With the rows title, A, hidden B and C, +1 from A gives C,
// and another +1 with wrap gives A again. From A, +100 without wrap stops at C. The result is -1
// when no row can be selected.
int32_t ui_menu_t::step_selection(int32_t command, int32_t steps, bool wrap) const
{
    int32_t count = int32_t(items.size());
    int32_t d = steps >= 0 ? 1 : -1;
    int32_t current = item_index(command);
    // No movement only confirms that a row has this id, even if that row is not selectable.
    if (steps == 0)
        return current >= 0 ? command : -1;
    int32_t remaining = steps >= 0 ? steps : -steps;
    int32_t start = d > 0 ? 0 : count - 1;
    if (current < 0) {
        // From nowhere, the first step lands on the first row in the direction.
        current = scan(start, d);
        if (current < 0)
            return -1;
        --remaining;
    }
    for (; remaining > 0; --remaining) {
        int32_t next = scan(current + d, d);
        if (next < 0) {
            // Past the end, scanning back from the outermost row finds the last selectable one,
            // however many steps remain.
            if (!wrap)
                return item_id(scan(d > 0 ? count - 1 : 0, -d));
            next = scan(start, d);
            if (next < 0)
                return -1;
        }
        current = next;
    }
    return item_id(current);
}

// Two passes are needed, because a row can only be placed once the widest label and mark of all
// visible rows are known.
void ui_menu_t::update()
{
    int32_t label_column = 0, mark_width = 0, total = 0;
    for (const auto& row : items) {
        if (!row->visible)
            continue;
        // The padding leaves 24 on both sides. A label of 200 and a mark of 40 make 248 + 59 =
        // 307; the label then runs from 83 to 283.
        label_column = std::max(label_column, row->label.width + label_padding);
        if (row->has_mark())
            mark_width = std::max(mark_width, row->mark.width);
        total += row->height;
    }
    // Without marks the column is 0, which makes the rows centre their labels.
    int32_t mark_column = mark_width ? mark_width + mark_gap : 0;
    width = std::min(label_column + mark_column, widest_menu);
    height = std::min(total + 4, tallest_menu);

    // Rows too many for the height still stack below it: there is no scrolling.
    int32_t y = 0;
    children = {&background};
    for (const auto& row : items) {
        // Hidden rows take no space and may keep an old width; they receive the current one here
        // once they are shown again.
        if (!row->visible)
            continue;
        // Reading the height before the row's `update` is sound, as neither width nor mark column
        // enters into it.
        int32_t row_height = row->height;
        if (row->width != width || row->mark_column != mark_column) {
            row->width = width;
            row->mark_column = mark_column;
            row->changed = true;
            row->update();
        }
        row->x = 0;
        row->y = y;
        y += row_height;
        children.push_back(row.get());
    }
    background.x = 0;
    background.y = 0;
    set_size_at_least_one(background, width, height);
    changed = true;
}
