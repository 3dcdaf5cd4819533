#include "windows/user/window.h"

#include "lib/utf.h"
#include "windows/directx/directdraw.h"
#include "windows/user/window_class.h"

#include <algorithm>

namespace windows {

constinit zul::shared_budget_t wnd_t::held_texts{wnd_t::text_budget};

wnd_t::wnd_t(handle_table_t& owner, uint32_t instance, const live_handle_t<thread_t>& owner_thread,
             uint32_t window_class, const zul::string_t<char16_t>& initial_text,
             zul::shared_budget_t::hold_t* reserved)
    : handle_base_t(owner, handle_type, 0), class_handle(window_class), thread(owner_thread), window_text(initial_text)
{
    if (reserved)
        text_hold = std::move(*reserved);
    text_hold.force(new_text_bytes(window_text.size()));
    const live_handle_t<windowclass_t> found = lookup_as<windowclass_t>(owner, window_class);
    if (!found)
        return;
    const windowclass_t& c = *found.object();
    // Registration refuses extra counts above 64 KiB; a negative one gives
    // no longs at all rather than a short standard block.
    const int64_t extra = c.window_extra;
    longs.assign(extra < 0 ? 0 : size_t((extra + 27) / 4), 0);
    if (uint32_t* entry = long_entry(gwl_hinstance))
        *entry = instance;
    if (uint32_t* entry = long_entry(gwl_wndproc))
        *entry = c.wndproc;
    if (c.style & windowclass_t::cs_owndc) {
        // Held by the window alone: the creation's open reference goes back.
        dc = owner.create<dc_t>(0u, true);
        if (dc)
            dc->release(dc.handle());
    } else {
        dc = c.class_dc;
    }
    icon = c.icon;
    small_icon = c.small_icon;
    cursor = c.cursor;
    background = c.background;
    class_style = c.style;
    wide = c.unicode;
}

wnd_t::~wnd_t() = default;

bool wnd_t::set_text(zul::string_t<char16_t> new_text)
{
    if (!text_hold.resize(uint64_t(new_text.size()) * text_cost))
        return false;
    window_text = std::move(new_text);
    return true;
}

bool wnd_t::set_text_cost(uint32_t bytes_per_character)
{
    if (!text_hold.resize(uint64_t(window_text.size()) * bytes_per_character))
        return false;
    text_cost = bytes_per_character;
    return true;
}

size_t wnd_t::text_room() const
{
    const uint64_t all = held_texts.held();
    const uint64_t others = all - std::min(all, text_hold.amount());
    return std::max(window_text.size(), size_t((text_budget - std::min(others, text_budget)) / text_cost));
}

size_t wnd_t::new_text_room() { return size_t(held_texts.room() / sizeof(char16_t)); }

uint64_t wnd_t::text_bytes() { return held_texts.held(); }

zul::string_t<char> wnd_t::describe(uint32_t handle_value) const
{
    zul::string_t<char> name;
    zul::utf16_to_utf8(name, window_text.substr(0, 20));
    return zul::string_t<char>().format("%Xh[Wnd:%s]", handle_value, name.c_str());
}

void wnd_t::close(uint32_t)
{
    // The DirectDraw object working with this window loses it and its level;
    // one that has moved on to another window keeps that.
    if (directdraw && directdraw->cooperative_window.object() == this) {
        directdraw->cooperative_window.reset();
        directdraw->cooperative_flags = 0;
    }
    directdraw.reset();
    // The DirectInput links hold their devices, which hold the window back.
    di_mouse.reset();
    di_keyboard.reset();
    unlink_window();
    detach_from_thread();
}

live_handle_t<wnd_t> wnd_t::previous_sibling() const
{
    const live_handle_t<wnd_t> up = parent();
    if (!up)
        return {};
    uint32_t step = 0;
    for (live_handle_t<wnd_t> at = lookup_as<wnd_t>(*table, up->first_child); at && step < most_tree_steps; ++step) {
        if (at->next_sibling == handle)
            return at;
        at = lookup_as<wnd_t>(*table, at->next_sibling);
    }
    return {};
}

void wnd_t::unlink_window()
{
    const live_handle_t<wnd_t> up = parent();
    if (!up)
        return;
    invalidate_visible_regions(false);
    if (up->first_child == handle) {
        up->first_child = next_sibling;
        return;
    }
    if (const live_handle_t<wnd_t> before = previous_sibling())
        before->next_sibling = next_sibling;
}

// A loop over an explicit list, not recursion: API calls run on 64 KiB
// cothread stacks. The order of the visits does not matter, since a window
// is reached only through its parent or as a lower sibling of this one. A
// window appears once in a sound tree, so more visits than the table has
// slots means a cycle, and the walk stops.
void wnd_t::invalidate_visible_regions(bool force)
{
    if (visrgn_stale && !force)
        return;
    std::vector<wnd_t*> pending{this};
    uint32_t step = 0;
    for (live_handle_t<wnd_t> lower = lookup_as<wnd_t>(*table, next_sibling); lower && step < most_tree_steps;
         lower = lookup_as<wnd_t>(*table, lower->next_sibling), ++step)
        if (lower->style() & ws_clipsiblings)
            pending.push_back(lower.object());
    for (uint32_t visits = 0; !pending.empty() && visits < handle_table_t::slot_count; ++visits) {
        wnd_t* const window = pending.back();
        pending.pop_back();
        if (window->visrgn_stale && !force)
            continue;
        window->visrgn_stale = 1;
        for (const handle_allocation_t<wnd_t>* bar : {&window->vscroll, &window->hscroll})
            if (bar->object())
                pending.push_back(bar->object());
        for (live_handle_t<wnd_t> child = lookup_as<wnd_t>(*table, window->first_child);
             child && pending.size() < handle_table_t::slot_count;
             child = lookup_as<wnd_t>(*table, child->next_sibling))
            pending.push_back(child.object());
    }
}

} // namespace windows
