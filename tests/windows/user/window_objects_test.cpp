// Window and class objects through their user32 rows: the longs and their
// index rule, the style protocol, class registration and lookup, window
// text, properties, registered messages, the tree walks and the dump.

#include "tests/windows/user/user_fixture.h"

#include "windows/user/message_names.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::ws_child;
using windows::ws_popup;
using windows::ws_minimize;
using windows::ws_visible;
using windows::ws_disabled;
using windows::ws_clipsiblings;
using windows::ws_caption;
using windows::normalize_style;


// Checks the stored state of windows and classes, mixing two ways in: rows called as a guest would
// call them, with records and strings placed in guest memory, and host objects built directly by
// make_window and make_class. The direct way skips the creation messages and takes a style as
// given, so a test can set up states such as a window without a thread or a looped list. Results
// are read back both through the rows and from the objects' fields. Handles link the two views,
// since a registered class and a window are both looked up in the process's handle table.
struct window_objects : user_fixture_t {
    // A WNDCLASS at at(0) named by the text at at(0x100), or by an atom.
    uint32_t register_class(int32_t extra, uint32_t style = 0, const char* name = "Test", uint32_t atom = 0)
    {
        // Ten dwords in WNDCLASS order: the extra window bytes are the fourth, the instance the
        // fifth and the name the last. An atom goes into the name field as a plain integer, and
        // then the name argument is not read, so it may be null.
        const uint32_t record[10] = {style, window_procedure, 0, uint32_t(extra), 0x400000, 0, 0, 0, 0,
                                     atom ? atom : put(at(0x100), name)};
        std::memcpy(host(at(0)), record, sizeof record);
        return call("RegisterClassA", {at(0)});
    }
    live_handle_t<windowclass_t> class_of(uint32_t atom)
    {
        // The value RegisterClassA returns is itself a handle in the process's table, so the class
        // object can be fetched with it.
        return windows::lookup_as<windowclass_t>(*process().handles, atom);
    }
};

TEST_F(window_objects, the_longs_are_sized_from_the_extra_count)
{
    struct row_t {
        int32_t extra;
        size_t longs;
    };
    // Six fixed longs come first, then the extra bytes rounded up to whole longs: 30 bytes need 8,
    // which gives 14, and 65536 bytes need 16384, which gives 16390. A negative count leaves no
    // longs at all, not even the fixed six.
    for (const row_t& row : {row_t{0, 6}, {1, 7}, {4, 7}, {30, 14}, {-1, 0}, {-70000, 0}, {65536, 16390}}) {
        SCOPED_TRACE(row.extra);
        const uint32_t atom = register_class(row.extra);
        ASSERT_NE(atom, 0u);
        EXPECT_EQ(make_window(process(), caller, class_of(atom), 0)->longs.size(), row.longs);
    }
    // One guest value would size every window's longs.
    for (int32_t refused : {65537, 70000, 0x7FFFFFFF}) {
        // 65536 is the largest count accepted; one byte more already fails with error 87.
        EXPECT_EQ(register_class(refused), 0u) << refused;
        EXPECT_EQ(last_error(), 87u);
    }
}

TEST_F(window_objects, own_and_class_dcs)
{
    // Class style 20h gives each window a DC of its own, so two windows of one class must differ.
    const live_handle_t<windowclass_t> own = class_of(register_class(0, 0x20, "Own"));
    const live_handle_t<wnd_t> first = make_window(process(), caller, own, 0);
    const live_handle_t<wnd_t> second = make_window(process(), caller, own, 0);
    ASSERT_TRUE(first->dc);
    ASSERT_TRUE(second->dc);
    EXPECT_NE(first->dc.handle(), second->dc.handle());
    // Class style 40h puts one DC on the class at registration, and the windows created later hand
    // out that same handle.
    const live_handle_t<windowclass_t> shared = class_of(register_class(0, 0x40, "Shared"));
    ASSERT_TRUE(shared->class_dc);
    EXPECT_EQ(make_window(process(), caller, shared, 0)->dc.handle(), shared->class_dc.handle());
    EXPECT_EQ(make_window(process(), caller, shared, 0)->dc.handle(), shared->class_dc.handle());
    // The fixture's plain class has neither style, so its window holds no DC.
    EXPECT_FALSE(window()->dc);
}

TEST_F(window_objects, a_long_index_picks_entry_i_plus_24_over_4)
{
    // Four extra bytes add one long to the fixed six, so the valid entries are 0 to 6.
    const live_handle_t<wnd_t> w = window(0, 0, 4);
    const uint32_t h = w.handle();
    // Index -21 gives (-21 + 24) / 4 = 0. The division truncates toward zero, so -27, which gives
    // -3 / 4, also lands on entry 0, and so do -25 and -24.
    EXPECT_EQ(call("SetWindowLongA", {h, uint32_t(-21), 5}), 0u);
    for (int32_t index : {-27, -25, -24, -21})
        EXPECT_EQ(call("GetWindowLongA", {h, uint32_t(index)}), 5u) << index;
    // GWL_HWNDPARENT reaches the instance, not the parent link.
    EXPECT_EQ(call("GetWindowLongA", {h, uint32_t(-8)}), 0x400000u);
    // -8 gives 16 / 4 and -6 gives 18 / 4, both entry 4, where the instance is kept.
    EXPECT_EQ(call("GetWindowLongA", {h, uint32_t(-6)}), 0x400000u);
    call("SetWindowLongA", {h, 0, 0x77});
    // Index 2 gives 26 / 4 = 6, the same entry as index 0: an unaligned index reads the whole
    // long, not bytes from its middle.
    EXPECT_EQ(call("GetWindowLongA", {h, 2}), 0x77u);
    // Outside the vector: reads 0, writes nothing, also where i + 24 would
    // overflow 32 bits.
    for (uint32_t index : {uint32_t(-28), 4u, 0x7FFFFFF0u, 0x7FFFFFFFu, 0x80000000u}) {
        // -28 gives entry -1 and 4 gives entry 7, the nearest misses on either side of the seven
        // longs.
        EXPECT_EQ(call("SetWindowLongA", {h, index, 9}), 0u) << index;
        EXPECT_EQ(call("GetWindowLongA", {h, index}), 0u) << index;
    }
    // The full vector shows that none of the refused writes landed. Entry 2, the style, is still 0
    // because make_window does not normalise what it is given.
    EXPECT_EQ(w->longs, (std::vector<uint32_t>{5, 0, 0, 0, 0x400000, window_procedure, 0x77}));
    EXPECT_EQ(call("GetWindowLongA", {0x1234, uint32_t(-16)}), 0u);
    EXPECT_EQ(last_error(), 1400u);
}

TEST_F(window_objects, style_rule)
{
    // With the child bit set, the popup and minimise bits are dropped.
    EXPECT_EQ(normalize_style(ws_child | ws_popup | ws_minimize), ws_child);
    // A style that is neither child nor popup gets a caption, and a window that is not a child
    // also gets sibling clipping.
    EXPECT_EQ(normalize_style(0), ws_caption | ws_clipsiblings);
    // Bit 20000h is removed from a popup without a caption, yet the next line shows that a child
    // keeps it.
    EXPECT_EQ(normalize_style(ws_popup | ws_minimize | 0x20000), ws_popup | ws_clipsiblings);
    EXPECT_EQ(normalize_style(ws_child | 0x20000), ws_child | 0x20000);
}

TEST_F(window_objects, a_style_change_is_offered_normalised_and_reported)
{
    const live_handle_t<wnd_t> w = window(ws_visible);
    const uint32_t h = w.handle();
    // The call returns the style before the change. The value stored is the normalised one, so
    // popup and minimise are gone, and visible goes too because the new style replaces the old one
    // entirely.
    EXPECT_EQ(call("SetWindowLongA", {h, uint32_t(-16), ws_child | ws_popup | ws_minimize}), ws_visible);
    EXPECT_EQ(w->style(), ws_child);
    std::vector<logged_call_t> log = procedures.log();
    ASSERT_EQ(log.size(), 2u);
    // 7Ch is WM_STYLECHANGING, sent before the change, and 7Dh is WM_STYLECHANGED, sent after it.
    // Both carry the index in wparam, which is checked on the first.
    EXPECT_EQ(log[0].msg, 0x7Cu);
    EXPECT_EQ(log[0].wparam, uint32_t(-16));
    EXPECT_EQ(log[1].msg, 0x7Du);
    // The same value again sends nothing.
    procedures.clear_log();
    EXPECT_EQ(call("SetWindowLongA", {h, uint32_t(-16), ws_child}), ws_child);
    EXPECT_TRUE(procedures.log().empty());
    // A handler that puts styleOld back into styleNew vetoes the change.
    procedures.answer({{0x7C, ws_child, 0xFFFFFFFF, 4}});
    EXPECT_EQ(call("SetWindowLongA", {h, uint32_t(-16), 0}), ws_child);
    EXPECT_EQ(w->style(), ws_child);
    // Only the offer was sent. Since the handler left the style as it was, no report of a change
    // follows.
    ASSERT_EQ(procedures.log().size(), 1u);
}

TEST_F(window_objects, a_new_procedure_takes_the_next_message)
{
    const uint32_t h = window().handle();
    // Each call returns the procedure it replaces, so setting the same one twice proves that the
    // first call stored it.
    EXPECT_EQ(call("SetWindowLongA", {h, uint32_t(-4), callback_procedure}), window_procedure);
    EXPECT_EQ(call("SetWindowLongA", {h, uint32_t(-4), callback_procedure}), callback_procedure);
    // The answer and the log entry's kind both show that callback_procedure ran and
    // window_procedure did not.
    EXPECT_EQ(call("SendMessageA", {h, 0x400, 1, 2}), callback_answer);
    ASSERT_EQ(procedures.log().size(), 1u);
    EXPECT_EQ(procedures.log()[0].kind, 1u);
}

TEST_F(window_objects, classes_are_found_by_handle_or_folded_name)
{
    // The two classes share a name and differ in style, 1 and 2, so the style read back tells
    // which one a lookup found.
    const uint32_t first = register_class(0, 1, "Dup");
    const uint32_t second = register_class(0, 2, "Dup");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, first);
    // Class values are handles, which advance in steps of four from C00h.
    EXPECT_EQ((first - 0xC00) % 4, 0u);
    // By name the lower slot wins; a longer name does not match.
    EXPECT_EQ(call("GetClassInfoA", {0, put(at(0x200), "DUP"), at(0x300)}), 1u);
    // The style is the first dword of the WNDCLASS written at 300h.
    EXPECT_EQ(get32(at(0x300)), 1u);
    EXPECT_EQ(call("GetClassInfoW", {0, put(at(0x200), u"dup"), at(0x300)}), 1u);
    EXPECT_EQ(get32(at(0x300)), 1u);
    EXPECT_EQ(call("GetClassInfoA", {0, put(at(0x200), "Dupe"), at(0x300)}), 0u);
    EXPECT_EQ(last_error(), 1407u);
    // MAKEINTATOM finds the class itself; the class keeps its own copy of
    // the name.
    EXPECT_EQ(call("GetClassInfoA", {0, second, at(0x300)}), 1u);
    EXPECT_EQ(get32(at(0x300)), 2u);
    // The class name is the tenth dword, at offset 36. It must not point at 100h, a buffer that
    // later registrations overwrite.
    EXPECT_NE(get32(at(0x300 + 36)), at(0x100));
    EXPECT_EQ(text(get32(at(0x300 + 36))), "Dup");
    // A value that is no handle is an integer name: 8002h is "#32770".
    const uint32_t dialog = register_class(30, 0x808, nullptr, 0x8002);
    // 8002h is 32770 in decimal, and the integer name is stored as that number behind a hash sign.
    EXPECT_EQ(class_of(dialog)->name, u"#32770");
    EXPECT_EQ(call("GetClassInfoA", {0, 0x8002, at(0x300)}), 1u);
    EXPECT_EQ(get32(at(0x300)), 0x808u);
    // A class registered by integer gives the integer back in the name field, not a pointer to the
    // text.
    EXPECT_EQ(get32(at(0x300 + 36)), 0x8002u);
    // Ex records need their size.
    const uint32_t record[12] = {40, 0, window_procedure, 0, 0, 0, 0, 0, 0, 0, put(at(0x100), "Ex"), 0};
    std::memcpy(host(at(0)), record, sizeof record);
    // The record is twelve dwords, 48 bytes, but its size field says 40, so it is refused before a
    // class is made.
    EXPECT_EQ(call("RegisterClassExA", {at(0)}), 0u);
    EXPECT_EQ(last_error(), 87u);
}

TEST_F(window_objects, class_values_follow_the_window)
{
    const uint32_t atom = register_class(12, 0x8);
    const uint32_t h = make_window(process(), caller, class_of(atom), 0).handle();
    // The queries cover the atom at -32, the style at -26 and the extra window bytes at -18, each
    // matching what was registered. -34, the small icon, is 0 because a plain WNDCLASS has no
    // field for it.
    EXPECT_EQ(call("GetClassLongA", {h, uint32_t(-32)}), atom);
    EXPECT_EQ(call("GetClassLongA", {h, uint32_t(-26)}), 8u);
    EXPECT_EQ(call("GetClassLongA", {h, uint32_t(-18)}), 12u);
    EXPECT_EQ(call("GetClassLongA", {h, uint32_t(-34)}), 0u);
    EXPECT_EQ(call("GetClassNameA", {h, at(0x300), 16}), 4u);
    EXPECT_EQ(text(at(0x300)), "Test");
    // The class can be removed while a window of it is alive, and the name is matched without
    // regard to case.
    EXPECT_EQ(call("UnregisterClassA", {put(at(0x200), "TEST"), 0}), 1u);
    // The window handle is still there, but with its class gone the name query fails with 1400,
    // the error for a bad window. Removing the class again fails with 1407, class not found.
    EXPECT_EQ(call("GetClassNameA", {h, at(0x300), 16}), 0u);
    EXPECT_EQ(last_error(), 1400u);
    EXPECT_EQ(call("UnregisterClassA", {put(at(0x200), "TEST"), 0}), 0u);
    EXPECT_EQ(last_error(), 1407u);
}

TEST_F(window_objects, window_text_comes_from_wm_gettext_cut_at_509)
{
    const uint32_t h = window().handle();
    // The handler claims 600 characters, more than the limit, so the result has to be cut by the
    // row and not by the handler.
    procedures.answer({{0x0D, 600}});
    EXPECT_EQ(call("GetWindowTextA", {h, at(0x400), 1000}), 509u);
    EXPECT_EQ(call("GetWindowTextW", {h, at(0x400), 1000}), 509u);
    // The handler is offered 510 characters, 509 and a terminator, although the caller's buffer
    // holds 1000.
    EXPECT_EQ(procedures.log()[0].wparam, 510u);
    procedures.answer({{0x0E, 42}, {0x0C, 0}});
    EXPECT_EQ(call("GetWindowTextLengthA", {h}), 42u);
    // SetWindowText reports success even though the handler answered 0 to WM_SETTEXT.
    EXPECT_EQ(call("SetWindowTextA", {h, put(at(0x200), "x")}), 1u);
    // A window without an owner thread shows its stored text when it has
    // a caption.
    const live_handle_t<wnd_t> orphan = make_window(process(), {}, make_class(process(), window_procedure), ws_caption,
                                                    0, u"Hello");
    // With no thread there is no procedure to ask, so the text comes straight from the window
    // object.
    EXPECT_EQ(call("GetWindowTextA", {orphan.handle(), at(0x400), 16}), 5u);
    EXPECT_EQ(text(at(0x400)), "Hello");
    *orphan->long_entry(-16) = 0x400000;
    // 400000h is only one of the two bits of WS_CAPTION. Both are needed, so the text is no longer
    // given out, while the description below still shows it.
    EXPECT_EQ(call("GetWindowTextA", {orphan.handle(), at(0x400), 16}), 0u);
    EXPECT_EQ(orphan->describe(orphan.handle()), zul::string_t<char>().format("%Xh[Wnd:Hello]", orphan.handle()));
}

TEST_F(window_objects, the_owner_thread_and_process)
{
    const uint32_t h = window().handle();
    // Clearing the slot first makes sure that the process id read back was written by the call.
    put32(at(0x200), 0);
    EXPECT_EQ(call("GetWindowThreadProcessId", {h, at(0x200)}), caller->thread_id);
    EXPECT_EQ(get32(at(0x200)), uint32_t(holder->id));
    // The process id pointer is optional: null skips the write and the thread id is still
    // returned.
    EXPECT_EQ(call("GetWindowThreadProcessId", {h, 0}), caller->thread_id);
    EXPECT_EQ(call("GetWindowThreadProcessId", {0x1234, 0}), 0u);
    EXPECT_EQ(last_error(), 1400u);
}

TEST_F(window_objects, property_and_message_keys)
{
    const uint32_t h = window().handle();
    // The integer 5 and the string "#5" are the same key, and the A and W rows share one set of
    // properties.
    EXPECT_EQ(call("SetPropA", {h, 5, 0x55}), 1u);
    EXPECT_EQ(call("GetPropA", {h, put(at(0x200), "#5")}), 0x55u);
    call("SetPropW", {h, put(at(0x200), u"#6"), 0x66});
    EXPECT_EQ(call("GetPropA", {h, 6}), 0x66u);
    // Name 0 is the empty key to SetProp and RemoveProp, "#0" to GetProp.
    call("SetPropA", {h, 0, 0x11});
    EXPECT_EQ(call("GetPropA", {h, 0}), 0u);
    // RemoveProp hands back the stored value once; the second call finds nothing and returns 0.
    EXPECT_EQ(call("RemovePropA", {h, 0}), 0x11u);
    EXPECT_EQ(call("RemovePropA", {h, 0}), 0u);
    call("SetPropA", {h, put(at(0x200), "Name"), 1});
    // Property names are compared with case, unlike class names.
    EXPECT_EQ(call("GetPropA", {h, put(at(0x200), "name")}), 0u);
    EXPECT_EQ(call("GetPropA", {0x1234, 5}), 0u);
    EXPECT_EQ(last_error(), 1400u);

    // New names are numbered upward from C000h. The wide row finds the number the ANSI row gave to
    // the same text, and a different case counts as a new name.
    EXPECT_EQ(call("RegisterWindowMessageA", {put(at(0x200), "Alpha")}), 0xC000u);
    EXPECT_EQ(call("RegisterWindowMessageA", {put(at(0x200), "Beta")}), 0xC001u);
    EXPECT_EQ(call("RegisterWindowMessageW", {put(at(0x200), u"Alpha")}), 0xC000u);
    EXPECT_EQ(call("RegisterWindowMessageA", {put(at(0x200), "alpha")}), 0xC002u);
}

TEST_F(window_objects, upward_walks_end_on_a_cycle)
{
    const live_handle_t<wnd_t> top = window(ws_visible);
    const live_handle_t<wnd_t> child = window(ws_child | ws_visible, top.handle());
    EXPECT_EQ(call("IsWindowVisible", {child.handle()}), 1u);
    EXPECT_EQ(call("IsWindowEnabled", {child.handle()}), 1u);
    *top->long_entry(-16) = ws_disabled;
    // The child's own style has not changed. Both answers turn to 0 because the walk also looks at
    // the parent, which has lost its visible bit and gained the disabled one.
    EXPECT_EQ(call("IsWindowVisible", {child.handle()}), 0u);
    EXPECT_EQ(call("IsWindowEnabled", {child.handle()}), 0u);
    // A child whose parent link comes back to itself never reaches the
    // desktop.
    child->parent_or_owner = child.handle();
    // The child itself is visible and enabled, so the 0 comes from the walk not ending at the
    // desktop, and it must stop instead of circling.
    EXPECT_EQ(call("IsWindowVisible", {child.handle()}), 0u);
    EXPECT_EQ(call("IsWindowEnabled", {child.handle()}), 0u);
    EXPECT_EQ(call("IsWindowEnabled", {0x1234}), 0u);
    EXPECT_EQ(last_error(), 1400u);
}

TEST_F(window_objects, stale_marking_walks_the_subtree_and_clipped_siblings_once)
{
    const live_handle_t<wnd_t> parent = window();
    // The child list is c, b, a: a lies lowest.
    const live_handle_t<wnd_t> a = window(ws_child | ws_clipsiblings, parent.handle());
    const live_handle_t<wnd_t> b = window(ws_child, parent.handle());
    const live_handle_t<wnd_t> c = window(ws_child, parent.handle());
    const live_handle_t<wnd_t> grandchild = window(ws_child, c.handle());
    // The flags are cleared by hand so that each mark found later comes from the calls below.
    for (wnd_t* w : {parent.object(), a.object(), b.object(), c.object(), grandchild.object()})
        w->visrgn_stale = 0;
    // Marking c takes in its subtree and those siblings below it that clip against siblings. So a
    // is marked, b is not because it lacks the style, and nothing is passed up to the parent.
    c->invalidate_visible_regions(false);
    EXPECT_EQ(c->visrgn_stale, 1);
    EXPECT_EQ(grandchild->visrgn_stale, 1);
    EXPECT_EQ(b->visrgn_stale, 0);
    EXPECT_EQ(a->visrgn_stale, 1);
    EXPECT_EQ(parent->visrgn_stale, 0);
    // Already stale: only a forced marking walks on.
    grandchild->visrgn_stale = 0;
    c->invalidate_visible_regions(false);
    EXPECT_EQ(grandchild->visrgn_stale, 0);
    c->invalidate_visible_regions(true);
    EXPECT_EQ(grandchild->visrgn_stale, 1);
    // A child list closed into a loop ends the walk.
    grandchild->next_sibling = grandchild.handle();
    // The grandchild is now its own next sibling, so the check is simply that this call returns.
    c->invalidate_visible_regions(true);
}

TEST_F(window_objects, a_closed_window_leaves_its_list_and_its_thread)
{
    const live_handle_t<thread_t> owner = make_thread();
    const live_handle_t<windowclass_t> c = make_class(process(), window_procedure);
    const live_handle_t<wnd_t> parent = make_window(process(), owner, c, 0);
    // Each new child goes to the front of the list, which therefore reads third, second, first.
    const live_handle_t<wnd_t> first = make_window(process(), owner, c, ws_child, parent.handle());
    const live_handle_t<wnd_t> second = make_window(process(), owner, c, ws_child, parent.handle());
    const live_handle_t<wnd_t> third = make_window(process(), owner, c, ws_child, parent.handle());
    EXPECT_EQ(second->previous_sibling().handle(), third.handle());
    process().handles->close(second.handle());
    // Closing the middle window joins its neighbours. The test's holder keeps the object alive,
    // but its thread link is cleared and three windows stay on the thread.
    EXPECT_EQ(third->next_sibling, first.handle());
    EXPECT_FALSE(second->thread);
    EXPECT_EQ(owner->thread_windows.size(), 3u);
    // The thread's end takes the procedures and then the windows.
    owner->finish();
    // finish() already clears the procedures, while closing the thread empties its window list and
    // drops the windows' links to it.
    EXPECT_EQ(first->wndproc(), 0u);
    owner->close(owner.handle());
    EXPECT_TRUE(owner->thread_windows.empty());
    EXPECT_FALSE(first->thread);
}

TEST_F(window_objects, the_dump_indents_children_by_four)
{
    const live_handle_t<wnd_t> parent = make_window(process(), caller, make_class(process(), 0), ws_visible, 0, u"Top");
    window(ws_child, parent.handle());
    window(ws_child, parent.handle());
    testing::internal::CaptureStdout();
    // The second argument is the indent of the first line, so the top window starts after 2 spaces
    // and its children after 2 + 4 = 6.
    process().dump_window_tree(parent.handle(), 2);
    process().dump_window_tree(0x1234, 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string top = zul::string_t<char>().format("  HWND %Xh (0,0) 100x100 10000000 00000000 \"Top\"\n",
                                                          parent.handle());
    EXPECT_EQ(printed.substr(0, top.size()), top);
    // Four lines: the top window, its two children, and the one line that reports the bad handle.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 4);
    EXPECT_NE(printed.find("\n      HWND "), std::string::npos);
    EXPECT_NE(printed.find("HWND 1234h -- invalid!\n"), std::string::npos);
}

TEST_F(window_objects, message_names)
{
    // A message with a name of its own is given plainly; others get the name of their range and
    // the number in hex. 3FFh is the last value before the WM_USER range begins at 400h.
    EXPECT_EQ(windows::message_name(0x0F), "WM_PAINT");
    EXPECT_EQ(windows::message_name(0x3D7), "MM_STREAM_ERROR");
    EXPECT_EQ(windows::message_name(0x401), "WM_USER:401h");
    EXPECT_EQ(windows::message_name(0xC123), "WM_APP:C123h");
    EXPECT_EQ(windows::message_name(0x365), "WM_AFX:365h");
    EXPECT_EQ(windows::message_name(0x3FF), "WM_UNKNOWN:3FFh");
    EXPECT_EQ(windows::message_name(0x19), "WM_UNKNOWN:19h");
    EXPECT_EQ(windows::message_name(0x231), "WM_UNKNOWN:231h");
}

TEST_F(window_objects, records_in_unmapped_memory_fault_in_the_guest)
{
    // fails() returns the text of the fault, so a string that is not empty means the guest faulted
    // instead of getting an error code back.
    EXPECT_NE(fails("RegisterClassA", {hole()}), "");
    EXPECT_NE(fails("RegisterClassExA", {hole()}), "");
    // The class exists, so the lookup succeeds and the fault comes from writing the result.
    EXPECT_NE(fails("GetClassInfoA", {0, register_class(0), hole()}), "");
}

} // namespace
} // namespace windows_test
