// Menus: the template walk in both layouts, the menu calls through their
// rows, the layouts and the menus of windows and classes.

#include "tests/windows/user/tree_fixture.h"

#include "lib/safe_buffer.h"
#include "windows/core/errors.h"
#include "windows/core/module.h"
#include "windows/gdi/font.h"
#include "windows/user/menu.h"
#include "windows/user/menu_template.h"
#include "windows/user/template_source.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::menu_item_t;
using windows::menu_t;
using windows::menu_template_item_t;

// Tests menus from raw bytes up to whole windows. Hand-made template bytes first go straight to
// read_menu_template, which flattens them into records of flags, id, text and depth. The fixture
// then loads MENUS.EXE, drives the menu calls by name and looks behind the returned handles at
// flags, labels, rectangles and lifetimes. Where a call must fail, the number of live menus is
// often compared before and after, so that a half-built tree would show. Expected layouts are
// built from widths measured with the same font, so they hold whatever its metrics are.
constexpr uint32_t mf_grayed = 1, mf_bitmap = 4, mf_checked = 8, mf_popup = 0x10, mf_end = 0x80,
                   mf_byposition = 0x400, mf_separator = 0x800;

// Template bytes: words, and text in either layout.
struct template_bytes_t {
    explicit template_bytes_t(bool in_ansi) : ansi(in_ansi) {}

    bool ansi;
    std::vector<uint8_t> bytes;

    template_bytes_t& word(uint16_t value)
    {
        bytes.push_back(uint8_t(value));
        bytes.push_back(uint8_t(value >> 8));
        return *this;
    }
    // Writes a byte per character and a zero byte, or a word per character and a zero word: "Go"
    // becomes 47 6F 00 or 47 00 6F 00 00 00.
    template_bytes_t& text(const std::string& value)
    {
        // The cast to uint8_t comes before the widening, since a char from 0x80 up may be negative
        // and would turn into 0xFFxx as a word.
        for (const char c : value)
            ansi ? bytes.push_back(uint8_t(c)) : (void)word(uint8_t(c));
        return ansi ? (bytes.push_back(0), *this) : word(0);
    }
    // A popup has no id word, so its id argument is dropped, and its items must be chained right
    // after it. In the wide layout item(mf_popup, 0, "P") is 10 00 50 00 00 00.
    template_bytes_t& item(uint16_t option, uint16_t id, const std::string& value)
    {
        word(option);
        if (!(option & mf_popup))
            word(id);
        return text(value);
    }
};

using span_t = windows::span_template_source_t;

// Sets no limit on room. The result is checked with EXPECT, so a failed walk still hands back what
// it gathered, for the comparison to show.
std::vector<menu_template_item_t> walk(const template_bytes_t& source)
{
    std::vector<menu_template_item_t> items;
    const zul::safe_buffer_t data(source.bytes.data(), source.bytes.size());
    EXPECT_EQ(windows::read_menu_template(span_t{data}, source.ansi, UINT64_MAX, items),
              windows::menu_template_read_t::items);
    return items;
}

// flags, id, text and depth of each record.
std::string shape(const std::vector<menu_template_item_t>& items)
{
    // Flags are hexadecimal, ids decimal, and a space follows each record: "80/7/Go@0 ". Units
    // from 0x80 up become '?', so text beyond ASCII has to be compared directly.
    std::string out;
    for (const menu_template_item_t& item : items) {
        out += zul::string_t<char>().format("%X/%u/", item.flags, item.id);
        for (const char16_t unit : item.text)
            out += unit < 0x80 ? char(unit) : '?';
        out += zul::string_t<char>().format("@%u ", item.depth);
    }
    return out;
}

// A popup takes the walk one level deeper, and MF_END closes the level it stands on. In the second
// template item 5 closes File, so A is back at depth 0. In the third, P and Q are themselves last
// in their menus, so R closes all three levels. A "never read" item would show up in the string if
// the walk went past the root's end.
TEST(menu_template, walks_both_layouts_to_the_end_of_the_root)
{
    for (const bool ansi : {false, true}) {
        SCOPED_TRACE(ansi);
        // One plain item with MF_END.
        EXPECT_EQ(shape(walk(template_bytes_t{ansi}.word(0).word(0).item(mf_end, 7, "Go"))), "80/7/Go@0 ");
        // A popup in the middle: its items, then the root's again; a
        // separator from option 0, id 0 and no text, a plain item with an
        // id and no text stays one.
        EXPECT_EQ(shape(walk(template_bytes_t{ansi}
                                 .word(0)
                                 .word(0)
                                 .item(mf_popup, 0, "&File")
                                 .item(0, 0, "")
                                 .item(mf_end, 5, "")
                                 .item(0, 9, "A")
                                 .item(mf_end | mf_grayed, 10, "B")
                                 .item(0, 99, "never read"))),
                  "10/0/&File@0 800/0/@1 80/5/@1 0/9/A@0 81/10/B@0 ");
        // A popup ending the root ends everything with its own last item.
        EXPECT_EQ(shape(walk(template_bytes_t{ansi}
                                 .word(0)
                                 .word(0)
                                 .item(mf_popup | mf_end, 0, "P")
                                 .item(mf_popup | mf_end, 0, "Q")
                                 .item(mf_end, 3, "R")
                                 .item(0, 99, "never read"))),
                  "90/0/P@0 90/0/Q@1 80/3/R@2 ");
    }
}

// Byte 0x92 tells the code pages apart: a right single quotation mark in Windows-1252, a control
// character in Latin-1. 0xE9 is the same letter in both.
TEST(menu_template, ansi_text_is_windows_1252)
{
    const std::vector<menu_template_item_t> items =
        walk(template_bytes_t{true}.word(0).word(0).item(mf_end, 1, "\x92\xE9"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, u"\u2019\u00E9");
}

TEST(menu_template, damaged_templates_are_errors)
{
    std::vector<menu_template_item_t> items;
    const template_bytes_t extended = template_bytes_t{false}.word(1).word(4).item(mf_end, 1, "x");
    const zul::safe_buffer_t data(extended.bytes.data(), extended.bytes.size());
    EXPECT_EQ(windows::read_menu_template(span_t{data}, false, UINT64_MAX, items),
              windows::menu_template_read_t::extended);
    // The root never closed: the walk fails at the end of its bytes.
    const template_bytes_t open = template_bytes_t{false}.word(0).word(0).item(0, 1, "x");
    // These are 12 bytes: 4 of header, then option, id, 'x' and its terminator. Without MF_END the
    // walk wants another option at offset 12.
    const zul::safe_buffer_t cut(open.bytes.data(), open.bytes.size());
    EXPECT_THROW(windows::read_menu_template(span_t{cut}, false, UINT64_MAX, items), std::exception);
}

// 65,536 items at most: separators (option, id and text all 0) with the
// last one ending the root, and one more.
TEST(menu_template, a_walk_ends_after_65536_items)
{
    for (const uint32_t count : {65536u, 65537u}) {
        SCOPED_TRACE(count);
        // An empty wide item is three zero words after a header of 4 bytes, so the zeroed vector
        // already holds the items.
        std::vector<uint8_t> bytes(4 + 6 * size_t{count});
        // Marks the low byte of the last option. With 65,537 items that is offset 4 + 6 * 65536 =
        // 393220, in the item the walk must refuse.
        bytes[4 + 6 * size_t{count - 1}] = mf_end;
        const zul::safe_buffer_t data(bytes.data(), bytes.size());
        std::vector<menu_template_item_t> items;
        EXPECT_EQ(windows::read_menu_template(span_t{data}, false, UINT64_MAX, items),
                  count == 65536 ? windows::menu_template_read_t::items : windows::menu_template_read_t::too_many);
        // A walk that gives up leaves the items it had gathered, so callers must go by the result.
        EXPECT_EQ(items.size(), std::min(count, 65536u));
    }
}

// The records' menu items stop the walk once they would take more than the
// room given, before the text that would pass it is read on: a text
// running past the template's bytes is not reached.
TEST(menu_template, a_walk_stops_at_the_room_given)
{
    const template_bytes_t source = template_bytes_t{false}.word(0).word(0).item(0, 1, "ab").item(mf_end, 2, "cd");
    const zul::safe_buffer_t data(source.bytes.data(), source.bytes.size());
    // The exact cost of two texts of two characters: using up the room is allowed, and one byte
    // less must fail.
    const uint64_t both = 2 * windows::menu_item_bytes(2);
    for (const uint64_t room : {both, both - 1}) {
        SCOPED_TRACE(room);
        std::vector<menu_template_item_t> items;
        EXPECT_EQ(windows::read_menu_template(span_t{data}, false, room, items),
                  room == both ? windows::menu_template_read_t::items : windows::menu_template_read_t::no_room);
    }
    // Three characters without a terminator, and room for one. If the text were read to its end
    // before being charged, the walk would throw instead of reporting no_room.
    const template_bytes_t open =
        template_bytes_t{false}.word(0).word(0).word(mf_end).word(1).word('x').word('y').word('z');
    const zul::safe_buffer_t cut(open.bytes.data(), open.bytes.size());
    std::vector<menu_template_item_t> items;
    EXPECT_EQ(windows::read_menu_template(span_t{cut}, false, windows::menu_item_bytes(1), items),
              windows::menu_template_read_t::no_room);
}

// Adds MENUS.EXE and a font to the tree fixture. Tests load menus from that module through
// instance or start from empty_menu, and inspect them through menu().
class menus_test : public tree_fixture_t {
protected:
    menus_test() { drives.mount("D:", VELMOX_USER_PROGRAMS, "", 0, false); }

    void SetUp() override
    {
        tree_fixture_t::SetUp();
        // A skip or fatal failure in the base SetUp merely returns from that function, so it has
        // to be asked for here.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!process().handles->ui_font)
            windows::install_system_fonts(*process().handles);
        windows::module_t* module = process().pe_load(dospath_t("D:\\MENUS.EXE"), 0);
        ASSERT_NE(module, nullptr);
        instance = module->base();
    }

    // Empty when the number names no live menu, so tests also use it to ask whether a menu was
    // destroyed.
    live_handle_t<menu_t> menu(uint32_t handle) { return windows::lookup_as<menu_t>(*process().handles, handle); }
    // Steps through the handle table from 0 until 0 comes back. Comparing two counts also finds
    // menus whose handles the test never received.
    uint32_t menu_count()
    {
        uint32_t count = 0;
        for (uint32_t at = process().handles->find_next(menu_t::handle_type, 0, true); at;
             at = process().handles->find_next(menu_t::handle_type, at, true))
            ++count;
        return count;
    }
    uint32_t width(std::u16string_view text)
    {
        return process().handles->ui_font->text_width(text.data(), uint32_t(text.size()), false);
    }
    uint32_t empty_menu()
    {
        return process().handles->create<menu_t>().handle();
    }

    uint32_t instance = 0;
};

TEST_F(menus_test, load_menu_builds_the_resource_tree)
{
    const uint32_t root = call("LoadMenuA", {instance, 1});
    ASSERT_NE(root, 0u);
    EXPECT_EQ(call("GetMenuItemCount", {root}), 2u);
    const uint32_t file = call("GetSubMenu", {root, 0});
    ASSERT_TRUE(menu(file));
    EXPECT_EQ(call("GetMenuItemID", {root, 0}), 0xFFFFFFFFu);
    EXPECT_EQ(call("GetMenuItemID", {root, 1}), 103u);
    EXPECT_EQ(call("GetMenuItemCount", {file}), 3u);
    EXPECT_EQ(call("GetMenuItemID", {file, 2}), 102u);
    EXPECT_EQ(menu(root)->items[1].flags, mf_end);
    EXPECT_EQ(menu(file)->items[1].flags, mf_separator);

    const menu_item_t& open = menu(file)->items[0];
    EXPECT_EQ(open.label, u"&Open...");
    EXPECT_EQ(open.shortcut, u"Ctrl+O");
    EXPECT_EQ(open.mnemonic, 'O');
    // The label keeps its ampersand for the mnemonic, but the width is that of the text without
    // it.
    EXPECT_EQ(open.label_width, width(u"Open..."));
    EXPECT_EQ(open.shortcut_width, width(u"Ctrl+O"));
    EXPECT_EQ(open.item_data, 0u);

    // Instance 0 is the main module; the wide form reads its name as
    // UTF-16.
    process().main_module = 0x12340000;
    // No module lies at the made-up address, so instance 0 fails until main_module is put back.
    EXPECT_EQ(call("LoadMenuA", {0, 1}), 0u);
    process().main_module = instance;
    EXPECT_NE(call("LoadMenuA", {0, 1}), 0u);
    EXPECT_EQ(call("LoadMenuW", {instance, 77}), 0u);
    EXPECT_NE(call("LoadMenuW", {instance, 1}), 0u);
}

TEST_F(menus_test, damaged_menu_resources_stop_the_machine_and_make_nothing)
{
    const uint32_t before = menu_count();
    EXPECT_EQ(fails("LoadMenuA", {instance, 2}), "Out of bounds reading size 2 from offset 10/10");
    EXPECT_EQ(fatal_of("LoadMenuA", {instance, 3}, "user32.dll"), "FATAL ERROR: Extended menu template\n");
    // A template running into an unmapped page faults before any menu is
    // made.
    const uint32_t end = hole() - 6;
    // The bytes below the hole may be unmapped too, so this part depends on them. They hold two
    // header words and an option of 0; the id would have to come from the hole.
    if (process().guest_span(end, 6).host) {
        const uint16_t words[3] = {0, 0, 0};
        std::memcpy(process().guest_span(end, 6).host, words, 6);
        EXPECT_NE(fails("LoadMenuIndirectA", {end}), "");
    }
    EXPECT_NE(fails("LoadMenuIndirectW", {hole()}), "");
    EXPECT_EQ(menu_count(), before);
}

// Fresh zeros are separators without an end: nothing is made.
TEST_F(menus_test, load_menu_indirect_of_too_many_items_makes_nothing)
{
    // 0x80000 is 524,288 bytes, more than the 4 + 6 * 65537 = 393,226 of one item too many, so the
    // walk meets the item limit before the memory ends.
    const auto zeros = process().reserve_virtual(0x80000, 0);
    ASSERT_NE(zeros.host, nullptr);
    const uint32_t before = menu_count();
    EXPECT_EQ(call("LoadMenuIndirectW", {zeros.address}), 0u);
    EXPECT_EQ(last_error(), windows::error_not_enough_memory);
    EXPECT_EQ(menu_count(), before);
}

// Items take the window texts' budget: past it AppendMenu fails as when
// memory runs out, its text read no further and the menu as it was, and a
// template makes nothing, also when the budget empties between its walk
// and the menus it makes. A destroyed menu gives its bytes back.
TEST_F(menus_test, items_stop_at_the_window_texts_budget)
{
    const uint32_t m = empty_menu(), before = menu_count();
    const uint64_t held = wnd_t::held_texts.held();
    {
        zul::shared_budget_t::hold_t filler(wnd_t::held_texts);
        // Leaves room for exactly one item of four characters. "Fits" uses it up, and then even a
        // separator without text is refused.
        filler.force(wnd_t::held_texts.room() - windows::menu_item_bytes(4));
        EXPECT_EQ(call("AppendMenuA", {m, 0, 1, put(at(0x100), "Fits")}), 1u);
        EXPECT_EQ(call("AppendMenuA", {m, mf_separator, 0, 0}), 0u);
        EXPECT_EQ(last_error(), 8u);
        filler.force(filler.amount() - windows::menu_item_bytes(4));
        const uint32_t past_the_room = put(at(0x200), std::u16string(u"Five?"));
        EXPECT_EQ(call("AppendMenuW", {m, 0, 2, past_the_room}), 0u);
        EXPECT_EQ(last_error(), 8u);
        ASSERT_EQ(menu(m)->items.size(), 1u);

        template_bytes_t source{false};
        source.word(0).word(0).item(mf_popup | mf_end, 0, "P").item(mf_end, 1, "Q");
        std::memcpy(host(at(0x300)), source.bytes.data(), source.bytes.size());
        // The failure before left 8 here as well, so without clearing it the next check could pass
        // on the old value.
        caller->last_error = 0;
        EXPECT_EQ(call("LoadMenuIndirectW", {at(0x300)}), 0u);
        EXPECT_EQ(last_error(), 8u);
        // The room was that of a four-character item and shrinks to one byte less than an empty
        // item takes. build_menu is given finished records, so it has to notice the lack of room
        // itself.
        filler.force(filler.amount() + windows::menu_item_bytes(4) - windows::menu_item_bytes(0) + 1);
        caller->last_error = 0;
        EXPECT_EQ(process().build_menu({{mf_popup | mf_end, 0, u"P", 0}, {mf_end, 1, u"Q", 1}}), 0u);
        EXPECT_EQ(last_error(), 8u);
        EXPECT_EQ(menu_count(), before);
    }
    EXPECT_EQ(call("DestroyMenu", {m}), 1u);
    EXPECT_EQ(wnd_t::held_texts.held(), held);
}

TEST_F(menus_test, load_menu_indirect_reads_guest_memory)
{
    template_bytes_t source{false};
    source.word(0).word(0).item(mf_popup | mf_end, 0, "P").item(mf_end | mf_checked, 42, "&&x");
    std::memcpy(host(at(0x200)), source.bytes.data(), source.bytes.size());
    const uint32_t root = call("LoadMenuIndirectW", {at(0x200)});
    const uint32_t sub = call("GetSubMenu", {root, 0});
    ASSERT_TRUE(menu(sub));
    // The doubled ampersand is shown as one, hence the width of "&x", and the mnemonic is the
    // ampersand itself.
    EXPECT_EQ(menu(sub)->items[0].mnemonic, '&');
    EXPECT_EQ(menu(sub)->items[0].label_width, width(u"&x"));
    EXPECT_EQ(call("CheckMenuItem", {root, 42, 0}), mf_checked);
}

TEST_F(menus_test, append_menu_reads_text_only_for_text_items)
{
    const uint32_t m = empty_menu();
    EXPECT_EQ(call("AppendMenuA", {m, mf_separator, 0, 0}), 1u);
    // Reading this unmapped address as text would fault; a bitmap item just keeps it as its data.
    EXPECT_EQ(call("AppendMenuA", {m, mf_bitmap, 5, hole()}), 1u);
    EXPECT_EQ(call("AppendMenuA", {m, 0, 6, put(at(0x100), "Sa&ve\tF2")}), 1u);
    EXPECT_EQ(call("AppendMenuW", {m, 0, 7, put(at(0x140), std::u16string(u"End&"))}), 1u);
    const live_handle_t<menu_t> made = menu(m);
    ASSERT_EQ(made->items.size(), 4u);
    EXPECT_EQ(made->items[0].text, u"");
    EXPECT_EQ(made->items[0].label_width, 0u);
    EXPECT_EQ(made->items[1].item_data, hole());
    EXPECT_EQ(made->items[1].text, u"");
    EXPECT_EQ(made->items[2].label, u"Sa&ve");
    EXPECT_EQ(made->items[2].shortcut, u"F2");
    EXPECT_EQ(made->items[2].mnemonic, 'v');
    EXPECT_EQ(made->items[2].item_data, at(0x100));
    EXPECT_EQ(made->items[3].mnemonic, 0);
    EXPECT_EQ(call("AppendMenuA", {0x1234, 0, 1, 0}), 0u);
    EXPECT_EQ(last_error(), 87u);
}

TEST_F(menus_test, item_calls_by_command_and_position)
{
    const uint32_t root = empty_menu(), sub = empty_menu();
    call("AppendMenuA", {root, 0, 1, put(at(0x100), "One")});
    call("AppendMenuA", {root, mf_popup, sub, put(at(0x100), "Sub")});
    call("AppendMenuA", {sub, 0, 2, put(at(0x100), "Two")});
    // By command, found inside the submenu; a submenu's handle is no
    // command.
    EXPECT_EQ(call("CheckMenuItem", {root, 2, mf_checked}), 0u);
    EXPECT_EQ(menu(sub)->items[0].flags, mf_checked);
    // The calls give back the state before the change, so the mark set above shows in this result.
    EXPECT_EQ(call("CheckMenuItem", {root, 2, 0}), mf_checked);
    EXPECT_EQ(call("CheckMenuItem", {root, sub, mf_checked}), 0xFFFFFFFFu);
    EXPECT_EQ(last_error(), 87u);
    EXPECT_EQ(call("EnableMenuItem", {root, 0, mf_byposition | mf_grayed}), 0u);
    EXPECT_EQ(call("EnableMenuItem", {root, 0, mf_byposition | mf_grayed}), 1u);
    EXPECT_EQ(call("EnableMenuItem", {root, 2, mf_byposition}), 0xFFFFFFFFu);
    EXPECT_EQ(last_error(), 87u);
    EXPECT_EQ(call("EnableMenuItem", {0x1234, 1, 0}), 0xFFFFFFFFu);
    // The queries' errors differ.
    EXPECT_EQ(call("GetMenuItemID", {root, 1}), 0xFFFFFFFFu);
    EXPECT_EQ(call("GetMenuItemID", {root, 2}), 0xFFFFFFFFu);
    EXPECT_EQ(call("GetSubMenu", {root, 0}), 0u);
    EXPECT_EQ(call("GetSubMenu", {root, 1}), sub);
    EXPECT_EQ(call("GetMenuItemCount", {0x1234}), 0xFFFFFFFFu);
    // A bad handle gives 0 here, while a popup or a position past the end gives 0xFFFFFFFF.
    EXPECT_EQ(call("GetMenuItemID", {0x1234, 0}), 0u);
    EXPECT_EQ(call("GetSystemMenu", {window().handle(), 1}), 0u);
    EXPECT_EQ(call("GetSystemMenu", {window().handle(), 0}), 0u);
}

TEST_F(menus_test, destroy_menu_takes_the_tree_and_ends_on_cycles)
{
    const uint32_t before = menu_count();
    const uint32_t root = empty_menu(), sub = empty_menu(), gone = empty_menu();
    call("AppendMenuA", {root, mf_popup, sub, 0});
    call("AppendMenuA", {root, mf_popup, gone, 0});
    // A popup naming no menu (a window, say) is left alone.
    const live_handle_t<wnd_t> w = window();
    call("AppendMenuA", {root, mf_popup, w.handle(), 0});
    // The root's item still holds this handle afterwards, so destroying the root must pass over it
    // and still take sub.
    EXPECT_EQ(call("DestroyMenu", {gone}), 1u);
    EXPECT_EQ(call("DestroyMenu", {root}), 1u);
    EXPECT_FALSE(menu(root));
    EXPECT_FALSE(menu(sub));
    EXPECT_EQ(call("IsWindow", {w.handle()}), 1u);
    EXPECT_EQ(call("DestroyMenu", {root}), 0u);
    EXPECT_EQ(menu_count(), before);

    // Menus holding themselves, directly and through another.
    const uint32_t a = empty_menu(), b = empty_menu();
    call("AppendMenuA", {a, mf_popup, a, 0});
    call("AppendMenuA", {a, mf_popup, b, 0});
    call("AppendMenuA", {b, mf_popup, a, 0});
    // No item has command 5, so the search goes through every popup it can reach; following them
    // blindly would not end.
    EXPECT_EQ(call("CheckMenuItem", {a, 5, mf_checked}), 0xFFFFFFFFu);
    EXPECT_EQ(call("DestroyMenu", {a}), 1u);
    EXPECT_EQ(menu_count(), before);
}

TEST_F(menus_test, layouts_of_bar_and_popup)
{
    const uint32_t m = empty_menu();
    call("AppendMenuA", {m, 0, 1, put(at(0x100), "&Open\tCtrl+O")});
    call("AppendMenuA", {m, mf_separator, 0, 0});
    call("AppendMenuA", {m, 0, 2, put(at(0x100), "Quit")});
    const live_handle_t<menu_t> made = menu(m);
    const uint32_t open = width(u"Open"), quit = width(u"Quit"), shortcut = width(u"Ctrl+O");
    const int32_t h = process().handles->ui_font->height();

    // Sizes are packed, height in the upper 32 bits and width in the lower. A bar item is its
    // label plus 12, a separator counts as an empty label, and the shortcut is left out: labels of
    // 30 and 24 give 42 + 12 + 36 = 90.
    EXPECT_EQ(made->layout(false), uint64_t(19) << 32 | (open + 12 + 0 + 12 + quit + 12));
    EXPECT_EQ(made->items[2].rect[0], int32_t(open + 24));
    // Points are packed with y above x. This is the separator's first column, since an item's
    // right edge lies outside it, and the last of 19 rows.
    EXPECT_EQ(made->item_at_point(uint64_t(18) << 32 | (open + 12)), 1u);
    EXPECT_EQ(made->item_at_point(uint64_t(19) << 32 | 0), 0xFFFFFFFFu);

    const uint32_t w = std::max(open, quit) + shortcut + 8 + 36;
    // A second layout replaces the bar's rectangles. Text rows are the font height plus 4,
    // separators 9: at height 13 the rows start at 0, 17 and 26, and the total is 43.
    EXPECT_EQ(made->layout(true), uint64_t(2 * (h + 4) + 9) << 32 | w);
    EXPECT_EQ(made->label_column_width, std::max(open, quit));
    EXPECT_EQ(made->items[1].rect[1], h + 4);
    EXPECT_EQ(made->items[2].rect[1], h + 13);
    EXPECT_EQ(made->item_at_point(uint64_t(h + 13) << 32 | (w - 1)), 2u);
    EXPECT_EQ(made->item_at_point(uint64_t(0) << 32 | w), 0xFFFFFFFFu);
}

TEST_F(menus_test, windows_show_their_own_or_their_class_menu)
{
    // A class naming menu 1 of MENUS.EXE: loaded at registration, and
    // again for each top-level window made without a menu.
    const uint32_t record = at(0x300);
    std::memset(host(record), 0, 40);
    put32(record + 4, window_procedure);
    put32(record + 16, instance);
    // A small number in place of a name pointer picks the menu resource by its id.
    put32(record + 32, 1);
    put32(record + 36, put(at(0x380), "menued"));
    ASSERT_NE(call("RegisterClassA", {record}), 0u);
    const uint32_t name = at(0x380);
    const uint32_t first = call("CreateWindowExA", {0, name, 0, 0, 100, 80, 200, 100, 0, 0, instance, 0});
    const uint32_t second = call("CreateWindowExA", {0, name, 0, 0, 100, 80, 200, 100, 0, 0, instance, 0});
    ASSERT_NE(first, 0u);
    const uint32_t shown = call("GetMenu", {first});
    ASSERT_TRUE(menu(shown));
    // The windows must not share a menu, because destroying one of them destroys the menu it
    // shows.
    EXPECT_NE(shown, call("GetMenu", {second}));
    EXPECT_EQ(menu(shown)->items.size(), 2u);
    EXPECT_EQ(menu(shown)->items[1].rect[0], menu(shown)->items[0].rect[2]);
    EXPECT_EQ(menu(shown)->items[1].rect[3], 19);

    // A menu of its own wins; a child's menu argument is its id.
    const uint32_t own = empty_menu();
    const uint32_t third = call("CreateWindowExA", {0, name, 0, 0, 100, 80, 200, 100, 0, own, instance, 0});
    EXPECT_EQ(call("GetMenu", {third}), own);
    // 0x40000000 is WS_CHILD. The class menu is not loaded for a child either, so GetMenu gives 0.
    const uint32_t child = call("CreateWindowExA", {0, name, 0, 0x40000000, 0, 0, 10, 10, first, 5, instance, 0});
    EXPECT_EQ(call("GetMenu", {child}), 0u);
    EXPECT_EQ(call("GetMenu", {0x1234}), 0u);
    EXPECT_EQ(last_error(), 1400u);

    // Destroying a window destroys its menu.
    EXPECT_EQ(call("DestroyWindow", {third}), 1u);
    EXPECT_FALSE(menu(own));
}

} // namespace
} // namespace windows_test
