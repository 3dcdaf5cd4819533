#pragma once

#include "ui/ui_compositor.h"
#include "ui/ui_text_element.h"

// A push button: a compositor whose only child is its label, drawn inside a
// rounded, bordered box in the colours of the button's state. The owner
// sets the accelerator in `hotkey` and runs the command when `id` is
// activated; there is no pressed state.
class ui_button_t : public ui_compositor_t {
public:
    explicit ui_button_t(int32_t command);

    // The label in the UI markup ("*_L_*aunch Game" marks the L).
    ui_button_t& set_text(const char* label_text);
    void update() override;

    ui_text_element_t label;
};

// The header of a tab page, square at the bottom, whose look also shows
// whether its page is the current one. Owners write `selected` and call
// `update`.
class ui_tab_t : public ui_compositor_t {
public:
    explicit ui_tab_t(int32_t command);

    ui_tab_t& set_text(const char* label_text);
    void update() override;

    ui_text_element_t label;
    bool selected = false;
};
