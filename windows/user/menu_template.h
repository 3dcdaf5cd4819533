#pragma once

// Menu templates (the two-word header, then a flat run of items) read into
// host records before any menu is made, so that a template that cannot be
// read leaves nothing behind.

#include "lib/string.h"
#include "windows/core/cp1252.h"
#include "windows/user/menu.h"

#include <cstdint>
#include <vector>

namespace windows {

struct menu_template_item_t {
    uint32_t flags;
    uint32_t id;
    zul::string_t<char16_t> text;
    // 0 for the root menu, one more inside each popup.
    uint32_t depth;
};

// What read_menu_template found.
enum class menu_template_read_t {
    items,
    // The version word is not 0.
    extended,
    // More than max_menu_template_items before the root closed.
    too_many,
    // Records that would take more than the room given.
    no_room,
};

// A template's host records take several times its guest bytes: a bound
// keeps a walk over fresh zeros (separators without an end) small.
inline constexpr uint32_t max_menu_template_items = 65536;

// The items up to the MF_END that closes the root. `source` gives
// `u8(offset)` and `u16(offset)` from the template's start and fails as it
// must past its end; `ansi` templates (16-bit programs) hold Windows-1252
// text. The walk stops, its text read no further, once the menu items of
// the records would take more than `room` bytes (menu_item_bytes each).
template <class Source>
menu_template_read_t read_menu_template(const Source& source, bool ansi, uint64_t room,
                                        std::vector<menu_template_item_t>& items)
{
    if (source.u16(0) != 0)
        return menu_template_read_t::extended;
    uint64_t at = 4;
    // menu_item_bytes of the records read.
    uint64_t held = 0;
    // One ending flag per open menu, the root's first.
    std::vector<bool> ending{false};
    while (!ending.empty()) {
        if (items.size() == max_menu_template_items)
            return menu_template_read_t::too_many;
        menu_template_item_t item{source.u16(at), 0, {}, uint32_t(ending.size() - 1)};
        at += 2;
        if (!(item.flags & mf_popup)) {
            item.id = source.u16(at);
            at += 2;
        }
        for (;;) {
            if (held + menu_item_bytes(item.text.size()) > room)
                return menu_template_read_t::no_room;
            const char16_t unit = ansi ? cp1252_to_unicode(source.u8(at)) : source.u16(at);
            at += ansi ? 1 : 2;
            if (!unit)
                break;
            item.text.push_back(unit);
        }
        held += menu_item_bytes(item.text.size());
        if (item.text.empty() && item.flags == 0 && item.id == 0)
            item.flags = mf_separator;
        // MF_END marks the menu being filled, before a popup opens its own.
        if (item.flags & mf_end)
            ending.back() = true;
        if (item.flags & mf_popup)
            ending.push_back(false);
        items.push_back(std::move(item));
        while (!ending.empty() && ending.back())
            ending.pop_back();
    }
    return menu_template_read_t::items;
}

} // namespace windows
