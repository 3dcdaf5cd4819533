/*
 * Searches a tree of elements, moves focus and hover through it, and composes it into one texture.
 * The searches walk the children from last to first, so the topmost answers first, and recurse
 * into nested compositors; drawing walks them from first to last, so later children cover earlier
 * ones. Focus and hover live as flags on the elements themselves. A change of flag marks the child
 * changed and calls its `update`, and the next `refresh` picks that up and redraws.
 */
#include "ui/ui_compositor.h"

#include <algorithm>

namespace {

// Null for a plain element, which is how the walks below decide whether to recurse.
ui_compositor_t* as_compositor(ui_element_t* element)
{
    return dynamic_cast<ui_compositor_t*>(element);
}

// Copies the child's memory texture into the rectangle (cx, cy, cw, ch) of
// the destination, starting at (sx, sy) of the child's box, with the single
// alpha test of the composition. A texture of another size than the box is
// sampled nearest-neighbour over the box, as the host stretches it.
void copy_texture(const ui_element_t& child, const ui_bitmap_texture_t& texture, uint32_t* destination,
                  uint32_t pitch, int32_t cx, int32_t cy, int32_t cw, int32_t ch, int32_t sx, int32_t sy)
{
    const zul::argb_bitmap_t& source = texture.bitmap;
    // When the sizes differ, each box position is scaled to the texture: with a source 32 wide in
    // a box 64 wide, column 10 reads 10 * 32 / 64 = 5. The 64-bit product cannot overflow, and
    // clipping has already dropped empty boxes, so the divisor is not zero.
    bool same_size = int64_t{source.width} == child.width && int64_t{source.height} == child.height;
    for (int32_t r = 0; r < ch; ++r) {
        uint32_t source_row = same_size ? uint32_t(sy + r) : uint32_t(int64_t(sy + r) * source.height / child.height);
        const uint32_t* in = source.row(source_row);
        uint32_t* out = destination + size_t(cy + r) * pitch + cx;
        for (int32_t k = 0; k < cw; ++k) {
            uint32_t column = same_size ? uint32_t(sx + k) : uint32_t(int64_t(sx + k) * source.width / child.width);
            uint32_t s = in[column];
            // Nothing is blended: a pixel with alpha 0 leaves the destination alone, and one with
            // any other alpha replaces it whole, alpha included.
            if (s >= 0x01000000)
                out[k] = s;
        }
    }
}

// Clips a span (start, size) to 0 .. limit; `skip` is how much of it was
// cut at the start. False when nothing is left.
bool clip(int32_t& start, int32_t& size, int32_t& skip, int32_t limit)
{
    // With start -5, size 20 and limit 10, this leaves start 0, size 15 and skip 5, and the next
    // test cuts the size to 10. `skip` is written only here, so the caller must set it to 0 first.
    if (start < 0) {
        size += start;
        skip = -start;
        start = 0;
    }
    if (start + size > limit)
        size = limit - start;
    return size > 0;
}

} // namespace

ui_compositor_t::ui_compositor_t(int32_t width, int32_t height) : ui_element_t(ui_kind_texture)
{
    // Alpha 0, so that areas no child covers fail the alpha test when a parent composes this
    // texture.
    colour = 0;
    this->width = width;
    this->height = height;
}

ui_element_t* ui_compositor_t::find_element(int32_t wanted)
{
    // The own id comes first, which is also how a nested compositor is found by its parent's
    // search. Disabled elements are found too.
    if (id == wanted)
        return this;
    for (auto c = children.rbegin(); c != children.rend(); ++c) {
        if (ui_compositor_t* nested = as_compositor(*c)) {
            if (ui_element_t* found = nested->find_element(wanted))
                return found;
        } else if ((*c)->id == wanted) {
            return *c;
        } else if ((*c)->modal) {
            return nullptr;
        }
    }
    return nullptr;
}

int32_t ui_compositor_t::find_hotkey(uint32_t key)
{
    if (hotkey == key)
        return id;
    for (auto c = children.rbegin(); c != children.rend(); ++c) {
        if (ui_compositor_t* nested = as_compositor(*c)) {
            int32_t found = nested->find_hotkey(key);
            // A nested -1 counts as no match, so the search goes on with the siblings below.
            if (found != -1)
                return found;
        } else if ((*c)->hotkey == key) {
            return (*c)->id;
        } else if ((*c)->modal) {
            return -1;
        }
    }
    return -1;
}

// The walk has no early exit: after a match it goes on, so that lower elements lose an old focus.
// Passing -1 only clears, because an element with id -1 never takes the focus.
int32_t ui_compositor_t::set_focus(int32_t wanted)
{
    int32_t result = -1;
    bool passed_modal = false;
    for (auto c = children.rbegin(); c != children.rend(); ++c) {
        ui_element_t& child = **c;
        if (child.id != -1 && !child.disabled && child.id == wanted && !passed_modal) {
            // `update` runs only when the flag really flips, so focusing the same element again
            // causes no redraw.
            if (!child.focused) {
                child.focused = true;
                child.changed = true;
                child.update();
            }
            result = wanted;
        } else if (child.modal) {
            passed_modal = true;
        } else {
            if (child.focused) {
                child.focused = false;
                child.changed = true;
                child.update();
            }
            if (ui_compositor_t* nested = as_compositor(&child)) {
                // Below a modal child the nested compositor is given -1, so it can lose the focus
                // but not gain it. It is called even when a result exists, and the first result is
                // kept.
                int32_t nested_result = nested->set_focus(passed_modal ? -1 : wanted);
                if (result == -1)
                    result = nested_result;
            }
        }
    }
    return result;
}

ui_element_t* ui_compositor_t::find_flagged(bool ui_element_t::*flag)
{
    for (auto c = children.rbegin(); c != children.rend(); ++c) {
        ui_element_t& child = **c;
        // Elements with id -1 are passed over, so the -1 from `focused_id` and `hovered_id` can
        // only mean that none was found.
        if (child.id != -1 && !child.disabled && child.*flag)
            return &child;
        if (child.modal)
            return nullptr;
        if (ui_compositor_t* nested = as_compositor(&child))
            if (ui_element_t* found = nested->find_flagged(flag))
                return found;
    }
    return nullptr;
}

ui_element_t* ui_compositor_t::focused_element()
{
    return find_flagged(&ui_element_t::focused);
}

int32_t ui_compositor_t::focused_id()
{
    ui_element_t* found = focused_element();
    return found ? found->id : -1;
}

ui_element_t* ui_compositor_t::hovered_element()
{
    return find_flagged(&ui_element_t::hover);
}

int32_t ui_compositor_t::hovered_id()
{
    ui_element_t* found = hovered_element();
    return found ? found->id : -1;
}

int32_t ui_compositor_t::update_hover(int32_t px, int32_t py)
{
    // No box contains this point, so it clears every hover flag below.
    constexpr int32_t nowhere = -10000;
    int32_t result = -1;
    bool passed_modal = false;
    for (auto c = children.rbegin(); c != children.rend(); ++c) {
        ui_element_t& child = **c;
        bool hit = false;
        bool hovered = false;
        if (result == -1 && !passed_modal) {
            int32_t answer = child.hit_test(px, py);
            if (answer != -1) {
                result = answer;
                hit = true;
                // A disabled child, or one with id -1, can still answer the hit test: it takes the
                // point from everything below it without being highlighted.
                hovered = child.id != -1 && !child.disabled;
            }
        }
        if (child.hover != hovered) {
            child.hover = hovered;
            child.changed = true;
            child.update();
        }
        if (child.modal)
            passed_modal = true;
        if (ui_compositor_t* nested = hit ? nullptr : as_compositor(&child)) {
            // The point is moved into the nested compositor's own coordinates: (110, 70) over one
            // placed at (100, 64) becomes (10, 6).
            if (result == -1 && !passed_modal)
                result = nested->update_hover(px - child.x, py - child.y);
            else
                nested->update_hover(nowhere, nowhere);
        }
    }
    return result;
}

bool ui_compositor_t::refresh()
{
    // Without a texture there is nothing to keep, so the first call draws whatever the flag says.
    bool redraw = texture ? changed : true;
    for (ui_element_t* child : children)
        if (child->visible && child->refresh())
            redraw = true;
    if (!redraw)
        return false;

    // A box of negative size has no pixels, like an empty one.
    ui_texture_t::lock_t lock(*get_texture(), uint32_t(std::max(width, 0)), uint32_t(std::max(height, 0)));
    if (!lock.pixels)
        return false;
    // Cleared only after a successful lock, so that a failed one leaves the request standing.
    changed = false;

    // The whole area is repainted first, which removes what children that moved or were hidden had
    // left behind.
    fill_pixels(lock.pixels, lock.pitch, width, height, colour);

    for (ui_element_t* child : children) {
        if (!child->visible)
            continue;
        // Clip the child's box to ours; (sx, sy) is where the visible part
        // starts inside the child.
        int32_t cx = child->x, cy = child->y, cw = child->width, ch = child->height, sx = 0, sy = 0;
        if (!clip(cx, cw, sx, width) || !clip(cy, ch, sy, height))
            continue;

        if (child->kind == ui_kind_fill) {
            // A fill needs no texture: its colour goes straight into the clipped rectangle.
            fill_pixels(lock.pixels + size_t(cy) * lock.pitch + cx, lock.pitch, cw, ch, child->colour);
            continue;
        }
        // Only memory textures can be read back; a renderer texture adds nothing.
        auto* source = dynamic_cast<ui_bitmap_texture_t*>(child->get_texture());
        if (!source)
            continue;
        ui_texture_t::lock_t child_lock(*source);
        if (child_lock.pixels)
            copy_texture(*child, *source, lock.pixels, lock.pitch, cx, cy, cw, ch, sx, sy);
    }
    return true;
}
