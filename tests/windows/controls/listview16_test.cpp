// The list view in a 16-bit process: the USER.EXE row joins lParam and
// reaches the 32-bit procedure, and the control's own sends go to a list
// view directly, past the 16-bit thunk.

#include "tests/windows/thunks/thunk16_fixture.h"

#include "windows/controls/listview_data.h"
#include "windows/user/window.h"
#include "windows/user/window_class.h"

namespace windows_test {
namespace {

using windows::live_handle_t;

struct listview16 : thunk16_fixture_t {
    // A window of the class name with the list view's state holding
    // `items` items, and no procedure of its own.
    uint32_t window_of(const char16_t* class_name, int items)
    {
        windows::handle_table_t& table = *p().handles;
        const live_handle_t<windows::windowclass_t> kind =
            table.create<windows::windowclass_t>(windows::wndclass_record_t(), zul::string_t<char16_t>(class_name), 0u,
                                                 uint8_t(0));
        const live_handle_t<windows::wnd_t> window = table.create<windows::wnd_t>(
            0x400000u, live_handle_t<windows::thread_t>(), kind.handle(), zul::string_t<char16_t>());
        auto state = std::make_unique<windows::listview_data_t>();
        for (int i = 0; i < items; ++i)
            state->insert({}, nullptr, 0);
        window->extra = std::move(state);
        kept.push_back(kind);
        kept_windows.push_back(window);
        return window.handle();
    }
    std::vector<live_handle_t<windows::windowclass_t>> kept;
    std::vector<live_handle_t<windows::wnd_t>> kept_windows;
};

TEST_F(listview16, the_row_reaches_the_procedure)
{
    const uint32_t list = window_of(u"SysListView32", 2);
    EXPECT_EQ(call("__LISTVIEWWNDPROC", {uint16_t(list), 0x87, 0, 0, 0}), 0x81u);
    // WM_VSCROLL's Win16 position comes from lParam's low word: in a
    // client with no room for a row the thumb at 1 scrolls to item 1.
    kept_windows.back()->client[3] = 0;
    EXPECT_EQ(call("__LISTVIEWWNDPROC", {uint16_t(list), 0x115, 5, 0, 1}), 0u);
    const auto* state = dynamic_cast<const windows::listview_data_t*>(kept_windows.back()->extra.get());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->top_index, 1);
    // Win16 has no list view messages: the thunk has no conversion for
    // their structures and stops.
    EXPECT_THROW(call("__LISTVIEWWNDPROC", {uint16_t(list), 0x1004, 0, 0, 0}), std::exception);
}

TEST_F(listview16, sends_to_a_list_view_go_directly)
{
    // The class name compares without case; any other class is sent to.
    const uint32_t list = window_of(u"syslistVIEW32", 3);
    EXPECT_EQ(p().listview_send(list, 0x1004, 0, 0), 3u);
    const uint32_t other = window_of(u"ListBox", 3);
    EXPECT_EQ(p().listview_send(other, 0x1004, 0, 0), 0u);
}

} // namespace
} // namespace windows_test
