/*
 * Holds one box's state and answers point queries on it. Each setter reduces its request to a
 * legal value, compares that with the stored one and marks the element changed only for a real
 * difference.
 */
#include "ui/ui_element.h"

int32_t ui_element_t::hit_test(int32_t px, int32_t py)
{
    // The far edges lie outside: x = 10 with width = 5 covers 10 to 14, so boxes that touch do not
    // both claim a point.
    if (visible && px >= x && px < x + width && py >= y && py < y + height && id != -1 && !disabled)
        return id;
    return -1;
}

void ui_element_t::store_flag(bool& flag, bool value)
{
    // Stopping on an equal value also lets an `update` override set the same flag again without
    // endless recursion.
    if (flag == value)
        return;
    flag = value;
    changed = true;
    update();
}

ui_element_t& ui_element_t::set_size(int32_t new_width, int32_t new_height)
{
    new_width = new_width < 2 ? 1 : new_width;
    new_height = new_height < 2 ? 1 : new_height;
    if (new_width != width || new_height != height) {
        width = new_width;
        height = new_height;
        changed = true;
        update();
    }
    return *this;
}

ui_element_t& ui_element_t::set_visible(bool value)
{
    store_flag(visible, value);
    return *this;
}

ui_element_t& ui_element_t::set_focused(bool value)
{
    // A request to set the flag on an element that is disabled or has no id is stored as false;
    // clearing goes through.
    store_flag(focused, value && id != -1 && !disabled);
    return *this;
}

ui_element_t& ui_element_t::set_hover(bool value)
{
    store_flag(hover, value && id != -1 && !disabled);
    return *this;
}

ui_element_t& ui_element_t::set_disabled(bool value)
{
    store_flag(disabled, value && id != -1);
    return *this;
}

ui_element_t& ui_element_t::set_colour(uint32_t value)
{
    if (colour != value) {
        colour = value;
        changed = true;
    }
    return *this;
}

ui_texture_t* ui_element_t::get_texture()
{
    if (!texture)
        texture = std::make_unique<ui_bitmap_texture_t>();
    return texture.get();
}
