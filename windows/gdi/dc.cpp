/*
 * Keeps a device context's selected objects, clip region and drawing state, and picks the drawing
 * routines that fit its surface. Objects sit in slots that hold a reference while selected; saving
 * copies slots and state onto a stack, and restoring puts them back through the same setters.
 * Whenever the surface may have changed, the operation row has to be chosen again, or drawing
 * would treat the pixels as another depth.
 */
#include "windows/gdi/dc.h"

#include "windows/core/handle_table.h"
#include "windows/gdi/font.h"

#include <utility>

namespace windows {

namespace {

// The stock object at the index when it is a T.
template <class T>
live_handle_t<T> stock(const handle_table_t& table, uint32_t index)
{
    const live_handle_t<gdiobj_t> object = table.stock_object(index);
    // The type byte is what makes the downcast below valid; another type gives an empty handle,
    // and the slot set from it ends up without an object.
    if (!object || object->type != T::handle_type)
        return {};
    return live_handle_t<T>(object.handle(), static_cast<T*>(object.object()));
}

// The slot takes over the creation reference of an object made for it.
template <class T>
void adopt(handle_allocation_t<T>& slot, const live_handle_t<T>& made)
{
    // Assigning first gives the slot its own reference, so the release cannot drop the last one.
    // An object that could not be created just leaves the slot empty.
    slot = made;
    if (made)
        made->release(made.handle());
}

// The old object is held before the slot lets go of it, so the caller gets back a handle to an
// object that still exists.
template <class T>
live_handle_t<T> swap_slot(handle_allocation_t<T>& slot, const live_handle_t<T>& object)
{
    live_handle_t<T> previous = slot.holder();
    slot = object;
    return previous;
}

} // namespace

dc_t::dc_t(handle_table_t& owner, uint32_t window_handle, bool is_owned)
    : handle_base_t(owner, handle_type, 0), window(window_handle), owned(is_owned)
{
    // The surface and the clip slot come before reset(), which clears the region and chooses the
    // operations from the bitmap.
    bitmap = owner.desktop_bitmap;
    adopt(clip, gdirgn_t::create(owner));
    reset();
}

// Saved states are not taken over, and the origin keeps its default of zero.
dc_t::dc_t(handle_table_t& owner, const dc_t& source, memory_copy_t)
    : handle_base_t(owner, handle_type, 0),
      memory(1),
      window(source.window),
      text_color(source.text_color),
      text_align(source.text_align),
      bk_color(source.bk_color),
      bk_mode(source.bk_mode),
      stretch_mode(source.stretch_mode),
      position(source.position)
{
    // A slot's object stays open while the source holds it, so its handle
    // still names an object of the slot's type.
    palette = source.palette.holder();
    font = source.font.holder();
    brush = source.brush.holder();
    pen = source.pen.holder();
    adopt(bitmap, bitmap_t::create(owner, 1, 1, 1, guest_block_t(), false));
    live_handle_t<gdirgn_t> region = gdirgn_t::create(owner);
    // The clip matches the 1x1 surface, so drawing before a bitmap is selected touches at most
    // that pixel.
    if (region)
        region->set_rect({0, 0, 1, 1});
    adopt(clip, region);
    choose_ops();
}

live_handle_t<dc_t> dc_t::dc_t_memory(const dc_t& source)
{
    return source.table->create<dc_t>(source, memory_copy_t{});
}

zul::string_t<char> dc_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[DC]", handle_value);
}

void dc_t::reset()
{
    // The numbers are stock object indexes.
    set_palette(stock<palette_t>(*table, 15));
    set_brush(stock<brush_t>(*table, 0));
    set_pen(stock<pen_t>(*table, 7));
    set_font(stock<font_t>(*table, 13));
    if (gdirgn_t* region = clip.object())
        region->clear();
    text_color = 0xFF000000;
    text_align = 0;
    bk_color = 0xFFFFFFFF;
    bk_mode = 2;
    stretch_mode = 1;
    origin = {};
    position = {};
    choose_ops();
}

void dc_t::choose_ops()
{
    const bitmap_t* surface = bitmap.object();
    // depth_row turns a bit count into a row number: 1 gives 0, 8 gives 3, 24 gives 5. A DC
    // without a surface gets row 0, so ops is never null.
    ops = &depth_ops[surface ? depth_row[surface->header.biBitCount] : 0];
}

live_handle_t<palette_t> dc_t::swap_palette(const live_handle_t<palette_t>& object)
{
    return swap_slot(palette, object);
}

live_handle_t<font_t> dc_t::swap_font(const live_handle_t<font_t>& object) { return swap_slot(font, object); }

live_handle_t<brush_t> dc_t::swap_brush(const live_handle_t<brush_t>& object) { return swap_slot(brush, object); }

live_handle_t<pen_t> dc_t::swap_pen(const live_handle_t<pen_t>& object) { return swap_slot(pen, object); }

live_handle_t<bitmap_t> dc_t::select_bitmap(const live_handle_t<bitmap_t>& object)
{
    live_handle_t<bitmap_t> previous = bitmap.holder();
    // A window DC ignores the request and returns its current bitmap.
    if (!memory)
        return previous;
    // The slot is set first, as choose_ops() and the clip below read the new surface from it.
    set_bitmap(object);
    choose_ops();
    if (gdirgn_t* region = clip.object()) {
        const bitmap_t* surface = bitmap.object();
        // A bitmap header may give a negative height for top-down rows, so the field is only
        // tested for zero and the extent comes from height(). Any clip set earlier is replaced.
        if (surface && surface->header.biWidth > 0 && surface->header.biHeight != 0)
            region->set_rect({0, 0, surface->header.biWidth, int32_t(surface->height())});
        else
            region->clear();
    }
    return previous;
}

uint32_t dc_t::save()
{
    if (saved.size() >= most_saved)
        return 0;
    auto state = std::make_unique<saved_state_t>();
    state->palette = palette.holder();
    state->font = font.holder();
    state->brush = brush.holder();
    state->pen = pen.holder();
    state->bitmap = bitmap.holder();
    state->text_color = text_color;
    state->text_align = text_align;
    state->bk_color = bk_color;
    state->bk_mode = bk_mode;
    state->stretch_mode = stretch_mode;
    state->origin = origin;
    state->position = position;
    saved.push_back(std::move(state));
    // The new state's level, counted from 1, which restore() accepts as is.
    return uint32_t(saved.size());
}

bool dc_t::restore(int32_t level)
{
    const int64_t count = int64_t(saved.size());
    // With three states saved, -1 means level 3 and -3 level 1, while -4 gives 0 and is refused.
    // In 64 bits the sum cannot overflow for any level.
    const int64_t wanted = level > 0 ? level : count + 1 + level;
    if (level == 0 || wanted < 1 || wanted > count)
        return false;
    // States newer than the wanted one are thrown away, and the wanted one is removed as well:
    // restoring level 2 of 3 leaves one.
    while (int64_t(saved.size()) > wanted)
        saved.pop_back();
    const std::unique_ptr<saved_state_t> state = std::move(saved.back());
    saved.pop_back();
    set_palette(state->palette);
    set_font(state->font);
    set_brush(state->brush);
    set_pen(state->pen);
    // Goes through select_bitmap() so that the operations follow the surface. In a memory DC this
    // also resets the clip to the whole bitmap; a window DC keeps its surface.
    select_bitmap(state->bitmap);
    text_color = state->text_color;
    text_align = state->text_align;
    bk_color = state->bk_color;
    bk_mode = state->bk_mode;
    stretch_mode = state->stretch_mode;
    origin = state->origin;
    position = state->position;
    return true;
}

void dc_t::fill_rect(const rect_t& rect, const brush_handle_t& with)
{
    // Style 1 is the hollow brush.
    if (!with || with->style == 1)
        return;
    (this->*ops->fill_rect)(rect, with->colour);
}

const int32_t* dc_t::clip_bands() const
{
    const gdirgn_t* region = clip.object();
    // Null also stands for an empty region, and the clip walk draws nothing for null, so no clip
    // never means unlimited drawing. The pointer is good only until the region's bands change.
    return region && !region->bands.empty() ? region->bands.data() : nullptr;
}

dc_t::rect_t dc_t::moved_by_origin(const rect_t& rect) const
{
    // Wraps instead of overflowing, as guest coordinates can be any 32-bit value.
    auto add = [](int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); };
    return {add(rect.left, origin.x), add(rect.top, origin.y), add(rect.right, origin.x), add(rect.bottom, origin.y)};
}

} // namespace windows
