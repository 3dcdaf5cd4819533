#pragma once

// Menus (handle type 14): items appended in order, measured once in the UI
// font when made, laid out as a bar or a popup column on demand.

#include "lib/shared_budget.h"
#include "lib/string.h"
#include "windows/core/handle_base.h"

#include <cstdint>
#include <vector>

namespace windows {

inline constexpr uint32_t mf_grayed = 1, mf_disabled = 2, mf_bitmap = 4, mf_checked = 8, mf_popup = 0x10,
                          mf_hilite = 0x80, mf_end = 0x80, mf_ownerdraw = 0x100, mf_byposition = 0x400,
                          mf_separator = 0x800;

struct menu_item_t {
    zul::string_t<char16_t> text;
    // The text before its first TAB, and what follows that TAB.
    zul::string_t<char16_t> label;
    zul::string_t<char16_t> shortcut;
    // A single '&' of the label is not counted, a doubled one counts once.
    uint32_t label_width = 0;
    uint32_t shortcut_width = 0;
    // The low byte of the unit after the label's first '&'; 0 for none.
    uint8_t mnemonic = 0;
    uint32_t flags = 0;
    // The command, or an MF_POPUP item's submenu handle.
    uint32_t id = 0;
    // AppendMenu's raw item argument; 0 from a template.
    uint32_t item_data = 0;
    // left, top, right, bottom in the menu's own area.
    int32_t rect[4] = {0, 0, 0, 0};
};

// The host bytes of an item whose text has `characters`: its record, and
// its text twice, whole and as label and shortcut.
constexpr uint64_t menu_item_bytes(size_t characters)
{
    return sizeof(menu_item_t) + uint64_t(characters) * 2 * sizeof(char16_t);
}

class menu_t : public handle_base_t {
public:
    static constexpr uint8_t handle_type = 14;
    // The walks over submenus stop here, so a menu holding itself ends.
    static constexpr uint32_t walk_limit = 4096;

    explicit menu_t(handle_table_t& owner);
    // Closes the submenus of its popup items that are still menus.
    ~menu_t() override;

    zul::string_t<char> describe(uint32_t handle_value) const override
    {
        return zul::string_t<char>().format("%Xh[Menu]", handle_value);
    }

    // The items of all menus draw on the window texts' budget
    // (wnd_t::held_texts), so that a program appending items without end
    // holds a bounded size: what it has left for them now, and the most
    // characters a new item's text may have.
    static uint64_t budget_room();
    static size_t text_room();

    // False, the menu as it was, when the budget has no room for the item.
    bool append_item(uint32_t flags, uint32_t id, uint32_t data, const zul::string_t<char16_t>& text);
    // Every item's rectangle set; the width in the low and the height in
    // the high 32 bits.
    uint64_t layout(bool vertical);
    // The (sub)menu holding the first non-popup item of the command, depth
    // first, in the low 32 bits and the item's index in the high; 0 for
    // none. `handle` is this menu's own.
    uint64_t find_command(uint32_t handle, uint32_t id) const;
    // The first item whose rectangle holds the point (x low, y high, left
    // and top inclusive); FFFFFFFFh for none.
    uint32_t item_at_point(uint64_t point) const;

    std::vector<menu_item_t> items;
    // The widest label of the last popup layout.
    uint32_t label_column_width = 0;

private:
    // menu_item_bytes of every item.
    zul::shared_budget_t::hold_t item_bytes;
};

} // namespace windows
