/*
 * Turns the state flags of push buttons and tab headers into the colours of a single label.
 * Construction and `set_text` both end in `update`, which restyles and resizes the label, marks it
 * and the compositor changed, and makes it the only child. Code that writes a flag or the size
 * directly has to call `update` for the look to follow.
 */
#include "ui/ui_button.h"

namespace {

// Label colours, ARGB.
constexpr uint32_t text_normal = 0xFFFFFFFF;
constexpr uint32_t text_hover = 0xFFFFFF00;
constexpr uint32_t text_disabled = 0xFF404040;
constexpr uint32_t box = 0xFF000040;
constexpr uint32_t focus = 0xFF20207F;
constexpr uint32_t accent = 0xFF4040FF;
constexpr uint32_t dim_border = 0xFF101060;

// One line, centred, in a rounded frame; tabs keep their bottom square.
void set_up_label(ui_text_element_t& label, bool square_bottom)
{
    label.h_align = ui_text_element_t::align_centre;
    label.v_align = ui_text_element_t::align_middle;
    label.wrap_mode = ui_text_element_t::wrap_ellipsis;
    label.wrap_width = 1280;
    label.border_width = 4;
    label.corner_radius = 16;
    label.square_bottom = square_bottom;
    // The fields above are written directly, so the new layout and redraw are requested by hand.
    label.layout_pending = true;
    label.changed = true;
}

} // namespace

ui_button_t::ui_button_t(int32_t command) : ui_compositor_t(100, 64)
{
    id = command;
    set_up_label(label, false);
    update();
}

ui_button_t& ui_button_t::set_text(const char* label_text)
{
    label.set_text(label_text);
    update();
    return *this;
}

void ui_button_t::update()
{
    label.colour = disabled ? text_disabled : hover ? text_hover : text_normal;
    // Disabled wins over hover, and its border takes the box colour, so the frame shows only
    // against the focus background.
    label.border_colour = disabled ? box : hover ? text_hover : accent;
    label.background = focused ? focus : box;
    label.changed = true;
    label.set_size(width, height);
    changed = true;
    children = {&label};
}

ui_tab_t::ui_tab_t(int32_t command) : ui_compositor_t(100, 64)
{
    id = command;
    set_up_label(label, true);
    update();
}

ui_tab_t& ui_tab_t::set_text(const char* label_text)
{
    label.set_text(label_text);
    update();
    return *this;
}

void ui_tab_t::update()
{
    label.colour = disabled ? text_disabled : hover ? text_hover : text_normal;
    label.background = selected ? accent : focused ? focus : 0x00000000;
    // Focus ranks below selection in the background but above it here: a selected, focused tab is
    // an accent box in a focus-coloured frame.
    label.border_colour = disabled ? box : focused ? focus : selected ? accent : dim_border;
    label.changed = true;
    label.set_size(width, height);
    // An unselected header sits 4 pixels lower than the selected one.
    label.x = 0;
    // The label keeps its full height, so in a 64-pixel tab it covers rows 4 to 67 and composition
    // clips the last four.
    label.y = selected ? 0 : 4;
    changed = true;
    children = {&label};
}
