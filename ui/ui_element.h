#pragma once

#include <cstdint>
#include <memory>

#include "ui/ui_texture.h"

// How the host draws an element.
constexpr uint32_t ui_kind_texture = 0; // stretches its texture over its box
constexpr uint32_t ui_kind_fill = 1;    // fills its box with `colour`

// One piece of the UI: a box in its parent's coordinates (canvas pixels),
// state flags, an optional command id and accelerator, and the texture it
// draws itself into.
//
// Change protocol: a setter stores only a real change, then marks the
// element `changed` and calls its own `update`. Nothing reaches the parent:
// whoever moves, hides or removes a child marks its container changed.
// `refresh` redraws only a changed element and clears `changed` only after
// a redraw that could lock its texture.
class ui_element_t {
public:
    explicit ui_element_t(uint32_t kind) : kind(kind) {}
    virtual ~ui_element_t() = default;
    ui_element_t(const ui_element_t&) = delete;
    ui_element_t& operator=(const ui_element_t&) = delete;

    // Brings the texture up to date; true when it was redrawn.
    virtual bool refresh() = 0;
    // A setter just changed this element; containers lay out again here.
    virtual void update() {}
    // `id` when the point (parent coordinates) is in the box of a visible,
    // enabled element with an id; else -1.
    virtual int32_t hit_test(int32_t px, int32_t py);

    // Sides below 2 become 1.
    ui_element_t& set_size(int32_t new_width, int32_t new_height);
    ui_element_t& set_visible(bool value);
    // Focus, hover and disabling need an id; focus and hover also need the
    // element enabled.
    ui_element_t& set_focused(bool value);
    ui_element_t& set_hover(bool value);
    ui_element_t& set_disabled(bool value);
    // Marks the element changed without a layout pass.
    ui_element_t& set_colour(uint32_t value);

    // The texture, created empty in memory on first use.
    ui_texture_t* get_texture();

    bool changed = true;
    bool visible = true;
    bool focused = false;
    bool hover = false;
    bool disabled = false;
    // The compositor's searches stop below this element.
    bool modal = false;
    int32_t id = -1;
    uint32_t kind;
    uint32_t colour = 0xFFFFFFFF;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    // The host's key code of the accelerator (a letter's lower-case code); 0 = none.
    uint32_t hotkey = 0;
    std::unique_ptr<ui_texture_t> texture;

protected:
    // Stores a flag that changed and runs the change protocol.
    void store_flag(bool& flag, bool value);
};
