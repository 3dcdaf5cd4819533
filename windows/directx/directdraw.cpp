/*
 * Keeps the list of a DirectDraw object's surfaces, the byte and texture counts that go with it,
 * and the link to its window. Adding and removing a surface pass through the same counting step
 * with opposite signs, so both must see the same height, pitch and caps. Dropping memory is
 * separate: it empties pixel blocks but leaves list and counters alone.
 */
#include "windows/directx/directdraw.h"

#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/directx/dd_surface.h"
#include "windows/user/window.h"

#include <algorithm>
#include <vector>

namespace windows {

zul::string_t<char> directdraw_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[IDirectDraw]", handle_value);
}

void directdraw_t::close(uint32_t) { let_go_of_window(); }

bool directdraw_t::shows_exclusive_screen() const
{
    // Both flags must be set, so the masked value is compared with the whole mask; a test for
    // nonzero would accept either one alone.
    return (cooperative_flags & exclusive_fullscreen) == exclusive_fullscreen && !gdi_visible &&
           primary_surface.object();
}

void directdraw_t::let_go_of_window()
{
    // The window may belong to another DirectDraw object by now; its link is cleared only if it
    // still leads to this one.
    if (cooperative_window && cooperative_window->directdraw.object() == this)
        cooperative_window->directdraw.reset();
    cooperative_window.reset();
}

void directdraw_t::count_surface(const dd_surface_t& surface, int32_t bytes)
{
    // A negative count works through unsigned wraparound: adding uint32_t(-1000) lowers the total
    // by 1000.
    video_bytes += uint32_t(bytes);
    if (surface.caps() & ddscaps_texture) {
        texture_bytes += uint32_t(bytes);
        texture_count += bytes >= 0 ? 1 : -1;
    }
}

void directdraw_t::add_surface(const live_handle_t<dd_surface_t>& surface)
{
    surfaces.push_back(surface);
    if (surface->caps() & ddscaps_primarysurface)
        primary_surface = surface;
    // The pitch counts, not the width: 480 rows of 1280 bytes add 614400.
    count_surface(*surface.object(), int32_t(surface->height() * uint32_t(surface->desc.lPitch)));
}

void directdraw_t::remove_surface(const dd_surface_t& surface)
{
    const auto found = std::find_if(surfaces.begin(), surfaces.end(),
                                    [&surface](const live_handle_t<dd_surface_t>& entry) { return entry.object() == &surface; });
    // A surface that is not listed leaves the counters untouched, so a second removal does not
    // subtract twice.
    if (found == surfaces.end())
        return;
    surfaces.erase(found);
    if (primary_surface.object() == &surface)
        primary_surface.reset();
    count_surface(surface, -int32_t(surface.height() * uint32_t(surface.desc.lPitch)));
}

void directdraw_t::drop_surface_memory()
{
    for (const live_handle_t<dd_surface_t>& surface : surfaces)
        drop_surface_chain_memory(*surface.object());
}

void drop_surface_chain_memory(dd_surface_t& surface)
{
    // A program may attach z buffers to each other, or one to itself, so the
    // chain is walked from a list of its own, a step for each link at most
    // twice round the machine's handles, and never on the host stack.
    std::vector<dd_surface_t*> pending{&surface};
    // The walk marks no visited surfaces, so a z buffer attached to itself would be pushed again
    // at every step; the step limit ends such a loop.
    for (uint32_t step = 0; !pending.empty() && step < 2 * handle_table_t::slot_count; ++step) {
        dd_surface_t* const at = pending.back();
        pending.pop_back();
        // Size 0 is what lost() tests. The surface object and its links stay, which lets the walk
        // go on from it.
        at->pixels.resize(0, true);
        if (at->back_buffer)
            pending.push_back(at->back_buffer.object());
        if (at->zbuffer)
            pending.push_back(at->zbuffer.object());
    }
}

live_handle_t<directdraw_t> windows_process_t::create_directdraw() { return handles->create<directdraw_t>(); }

// Gives a plain pointer, or null when the handle leads to nothing or to an object of another type.
// The type is checked before the cast, which checks nothing itself.
directdraw_t* windows_process_t::directdraw_of(uint32_t self)
{
    handle_base_t* const object = handles->lookup(com_object_handle(self));
    return object && object->type == directdraw_t::handle_type ? static_cast<directdraw_t*>(object) : nullptr;
}

} // namespace windows
