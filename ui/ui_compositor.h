#pragma once

#include <vector>

#include "ui/ui_element.h"

// The container element: children in drawing order, bottom first. It does
// not own them; owners append, clear and position them directly.
//
// Every search runs from the top child down and stops below a child whose
// `modal` flag is set, so a modal backdrop shuts off what lies under it.
// The keyboard searches do not look at `visible`: owners keep hidden
// elements out of the list or give them no accelerator.
class ui_compositor_t : public ui_element_t {
public:
    ui_compositor_t(int32_t width, int32_t height);

    // Composes the children into the compositor's own texture when itself
    // or a visible child changed. The host draws the tree itself; this is
    // the in-memory rendering of a subtree.
    bool refresh() override;

    // The compositor itself or a descendant with that id, or null.
    ui_element_t* find_element(int32_t wanted);
    // The id of the element with that accelerator, or -1. The
    // compositor's own accelerator answers with its own id, whatever it is.
    int32_t find_hotkey(uint32_t key);
    // Focuses every element with that id above the first modal child and
    // takes the focus from every other one; the id, or -1 when none took it.
    int32_t set_focus(int32_t wanted);
    ui_element_t* focused_element();
    int32_t focused_id();
    // Hovers the topmost element that answers the hit test at the point
    // (own coordinates) and clears every other hover flag; its answer or -1.
    int32_t update_hover(int32_t px, int32_t py);
    ui_element_t* hovered_element();
    int32_t hovered_id();

    std::vector<ui_element_t*> children;

private:
    ui_element_t* find_flagged(bool ui_element_t::*flag);
};
