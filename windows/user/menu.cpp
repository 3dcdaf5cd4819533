// The menu object: item measuring, the two layouts and the searches.

#include "windows/user/menu.h"

#include "windows/core/handle_table.h"
#include "windows/gdi/font.h"
#include "windows/user/window.h"

#include <algorithm>
#include <set>
#include <utility>

namespace windows {

namespace {

// Builds a menu's items, lays them out and searches them. append_item charges the shared text
// budget, then splits and measures the text once, so layout works from stored widths and needs no
// text. layout writes the rectangles that item_at_point later tests, so it has to run first and
// again after an append. find_command walks into submenus through the handle table, since a popup
// item keeps only its submenu's handle.
constexpr char16_t tab = u'\t';

const menu_t* menu_at(const handle_table_t& table, uint32_t handle)
{
    const handle_base_t* object = table.lookup(handle);
    return object && object->type == menu_t::handle_type ? static_cast<const menu_t*>(object) : nullptr;
}

} // namespace

menu_t::menu_t(handle_table_t& owner) : handle_base_t(owner, handle_type, 0), item_bytes(wnd_t::held_texts) {}

menu_t::~menu_t()
{
    if (releases_suspended)
        return;
    for (const menu_item_t& item : items)
        if (item.flags & mf_popup)
            table->close(item.id, handle_type);
}

uint64_t menu_t::budget_room() { return wnd_t::held_texts.room(); }

size_t menu_t::text_room()
{
    // Each character costs 4 bytes, as the text is held twice in 2-byte units: 40 bytes left after
    // the item's record allow 10 characters.
    const uint64_t room = budget_room();
    return size_t(room < menu_item_bytes(0) ? 0 : (room - menu_item_bytes(0)) / (2 * sizeof(char16_t)));
}

bool menu_t::append_item(uint32_t flags, uint32_t id, uint32_t data, const zul::string_t<char16_t>& text)
{
    // Charged before anything is built, so a refusal leaves the items untouched.
    if (!item_bytes.resize(item_bytes.amount() + menu_item_bytes(text.size())))
        return false;
    menu_item_t item;
    item.text = text;
    // "Open\tCtrl+O" splits into "Open" and "Ctrl+O"; without a TAB, npos makes the whole text the
    // label.
    const size_t split = text.find(tab);
    item.label = text.substr(0, split);
    if (split != text.npos)
        item.shortcut = text.substr(split + 1);
    // With no UI font the widths stay 0, and no later step measures them again.
    if (const font_t* font = table->ui_font.object()) {
        item.label_width = font->text_width(item.label.data(), uint32_t(item.label.size()), true);
        item.shortcut_width = font->text_width(item.shortcut.data(), uint32_t(item.shortcut.size()), false);
    }
    const size_t prefix = item.label.find(u'&');
    if (prefix != item.label.npos && prefix + 1 < item.label.size())
        item.mnemonic = uint8_t(item.label[prefix + 1]);
    item.flags = flags;
    item.id = id;
    item.item_data = data;
    items.push_back(std::move(item));
    return true;
}

uint64_t menu_t::layout(bool vertical)
{
    if (!vertical) {
        int32_t x = 0;
        for (menu_item_t& item : items) {
            // Labels 20 and 30 wide give 0-32 and 32-74, so the bar is 74 wide.
            const int32_t right = x + int32_t(item.label_width) + 12;
            item.rect[0] = x, item.rect[1] = 0, item.rect[2] = right, item.rect[3] = 19;
            x = right;
        }
        return uint64_t(19) << 32 | uint32_t(x);
    }
    const int32_t height = table->ui_font ? table->ui_font->height() : 0;
    uint32_t label = 0, shortcut = 0;
    for (const menu_item_t& item : items) {
        label = std::max(label, item.label_width);
        shortcut = std::max(shortcut, item.shortcut_width);
    }
    // A label of 40 and a shortcut of 30 give 40 + 38 + 36 = 114; with no shortcuts it is 76.
    const int32_t width = int32_t(label + (shortcut ? shortcut + 8 : 0) + 36);
    int32_t y = 0;
    for (menu_item_t& item : items) {
        const int32_t bottom = y + ((item.flags & mf_separator) ? 9 : height + 4);
        item.rect[0] = 0, item.rect[1] = y, item.rect[2] = width, item.rect[3] = bottom;
        y = bottom;
    }
    label_column_width = label;
    return uint64_t(uint32_t(y)) << 32 | uint32_t(width);
}

// Each menu is searched once: a menu met again, also one holding itself,
// has nothing new to give.
uint64_t menu_t::find_command(uint32_t handle, uint32_t id) const
{
    struct level_t {
        const menu_t* menu;
        uint32_t handle;
        size_t next;
    };
    std::set<uint32_t> visited{handle & 0xFFFC};
    std::vector<level_t> path{{this, handle, 0}};
    while (!path.empty()) {
        level_t& level = path.back();
        if (level.next == level.menu->items.size()) {
            path.pop_back();
            continue;
        }
        // Advanced before descending, so the parent resumes at its next item. The push below may
        // move the levels, so `level` must not be used after it.
        const size_t index = level.next++;
        const menu_item_t& item = level.menu->items[index];
        if (!(item.flags & mf_popup)) {
            // Popup items never match here, because their id is a submenu handle.
            if (item.id == id)
                return uint64_t(index) << 32 | level.handle;
            continue;
        }
        const menu_t* submenu = menu_at(*table, item.id);
        if (submenu && visited.size() < walk_limit && visited.insert(item.id & 0xFFFC).second)
            path.push_back({submenu, item.id, 0});
    }
    return 0;
}

uint32_t menu_t::item_at_point(uint64_t point) const
{
    const int32_t x = int32_t(uint32_t(point)), y = int32_t(uint32_t(point >> 32));
    for (size_t i = 0; i < items.size(); ++i) {
        const int32_t* r = items[i].rect;
        // Right and bottom are exclusive, so a shared edge belongs to the later item, and an item
        // not yet laid out holds no point.
        if (x >= r[0] && y >= r[1] && x < r[2] && y < r[3])
            return uint32_t(i);
    }
    return 0xFFFFFFFF;
}

} // namespace windows
