// The tab control: widths as a model, then through its user32 row: the
// inserts, selection with the parent's veto, keys and clicks, and the
// selected tab merged with the page on the screen.

#include "tests/windows/controls/controls_fixture.h"

#include "windows/controls/tab_data.h"
#include "windows/gdi/font.h"

namespace windows_test {
namespace {

using windows::tab_data_t;

constexpr uint32_t tcm_getitemcount = 0x1304, tcm_insertitema = 0x1307, tcm_getcursel = 0x130B,
                   tcm_setcursel = 0x130C, tcm_setmintabwidth = 0x1331, tcm_insertitemw = 0x133E;
constexpr uint32_t wm_notify = 0x4E, tcn_selchanging = 0xFFFFFDD8, tcn_selchange = 0xFFFFFDD9;

TEST(tab_model, widths_from_the_text_and_the_minimum)
{
    tab_data_t tabs;
    for (const char16_t* text : {u"56", u"32", u"0", u"33"})
        tabs.insert(100, text);
    EXPECT_EQ(tabs.insert(1, u"10"), 1u);
    // The text's width stands in its digits.
    const auto measure = [](const zul::string_t<char16_t>& text) { return std::stoi(std::string(text.begin(), text.end())); };
    tabs.layout(16, measure);
    const int32_t lefts[] = {2, 70, 115, 160, 205}, rights[] = {70, 115, 160, 205, 250};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(tabs.items[i].rect, (wintypes::rect_t{lefts[i], 2, rights[i], 22})) << i;
        EXPECT_EQ(tabs.hit(lefts[i], 2), int32_t(i));
    }
    EXPECT_EQ(tabs.hit(1, 10), -1);
    EXPECT_EQ(tabs.hit(10, 22), -1);
    tabs.min_tab_width = 10;
    tabs.layout(16, measure);
    EXPECT_EQ(tabs.items[2].rect.right - tabs.items[2].rect.left, 44);
}

struct tab : controls_fixture_t {
    void SetUp() override
    {
        controls_fixture_t::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        windows::handle_table_t& table = *process().handles;
        table.set_stock_object(6, table.create<windows::pen_t>(0u, 1, 0xFFFFFFu));
        table.set_stock_object(13, windows::make_font(table, u"system", 16, 700));
        parent = create(0, windows::ws_popup | windows::ws_visible, 100, 100, 300, 100);
        tabs = control("__TabWndProc", 0, windows::ws_child | windows::ws_visible, parent, 300, 100);
        wnd(tabs)->long_entry(windows::gwl_id)[0] = 9;
    }
    // TCM_INSERTITEMA/W of a TCITEM with TCIF_TEXT.
    uint32_t insert(uint32_t index, const std::u16string& text, bool wide)
    {
        const uint32_t item[7] = {1, 0, 0, at(0x240), 0, 0, 0};
        std::memcpy(host(at(0x200)), item, sizeof item);
        if (wide)
            put(at(0x240), text);
        else
            put(at(0x240), std::string(text.begin(), text.end()));
        return send(tabs, wide ? tcm_insertitemw : tcm_insertitema, index, at(0x200));
    }
    // Lines keep the pen's COLORREF top byte, fills the DC's form.
    uint32_t rgb(int32_t x, int32_t y) { return pixel(x, y) & 0xFFFFFF; }
    tab_data_t& state() { return *dynamic_cast<tab_data_t*>(wnd(tabs)->extra.get()); }
    // How many WM_NOTIFY the parent got, and the code of the last, read
    // where its header stood on the stack (nothing is painted after it in
    // a hidden control).
    std::pair<size_t, uint32_t> notifications()
    {
        const auto sent = received(wm_notify);
        if (sent.empty())
            return {0, 0};
        uint32_t header[3];
        std::memcpy(header, process().guest_span(sent.back().second, 12).host, 12);
        EXPECT_EQ(header[0], tabs);
        EXPECT_EQ(header[1], 9u);
        return {sent.size(), header[2]};
    }
    uint32_t parent = 0, tabs = 0;
};

TEST_F(tab, inserts_keep_the_selection_index)
{
    EXPECT_EQ(send(tabs, tcm_getcursel, 0, 0), uint32_t(-1));
    EXPECT_EQ(insert(0, u"General", false), 0u);
    // A sheet's page title, wide and beyond Windows-1252.
    EXPECT_EQ(insert(100, u"\u0393\u03b5\u03bd\u03b9\u03ba\u03ac", true), 1u);
    EXPECT_EQ(state().items[1].text, u"\u0393\u03b5\u03bd\u03b9\u03ba\u03ac");
    EXPECT_EQ(state().items[1].rect.left, state().items[0].rect.right);
    EXPECT_EQ(state().items[0].rect.bottom, 22);
    EXPECT_EQ(send(tabs, tcm_setcursel, 1, 0), 0u);
    EXPECT_EQ(insert(0, u"First", false), 0u);
    EXPECT_EQ(send(tabs, tcm_getitemcount, 0, 0), 3u);
    EXPECT_EQ(send(tabs, tcm_getcursel, 0, 0), 1u);
    EXPECT_EQ(state().items[1].text, u"General");
    send(tabs, tcm_setmintabwidth, 0, 100);
    EXPECT_EQ(state().items[2].rect, (wintypes::rect_t{202, 2, 302, 22}));
    EXPECT_EQ(fatal_of("__TabWndProc", {tabs, 0x1308, 0, 0}, "user32.dll"), "FATAL ERROR: tcm_DELETEITEM\n");
}

TEST_F(tab, the_parent_vetoes_a_change)
{
    wnd(tabs)->set_style(windows::ws_child);
    for (int i = 0; i < 3; ++i)
        insert(100, u"Tab", false);
    send(tabs, tcm_setcursel, 1, 0);
    EXPECT_EQ(notifications(), (std::pair<size_t, uint32_t>{2, tcn_selchange}));
    procedures.clear_log();
    // The same index, or one past the tabs, sends nothing.
    send(tabs, tcm_setcursel, 1, 0);
    send(tabs, tcm_setcursel, 3, 0);
    EXPECT_TRUE(received(wm_notify).empty());
    procedures.answer({{wm_notify, 1}});
    send(tabs, tcm_setcursel, 2, 0);
    EXPECT_EQ(notifications(), (std::pair<size_t, uint32_t>{1, tcn_selchanging}));
    EXPECT_EQ(send(tabs, tcm_getcursel, 0, 0), 1u);
}

TEST_F(tab, keys_and_clicks_select_through_the_message)
{
    for (int i = 0; i < 3; ++i)
        insert(100, u"Tab", false);
    struct {
        uint32_t key, selection;
    } const keys[] = {{0x27, uint32_t(-1)}, {0x25, uint32_t(-1)}, {0x24, 0}, {0x27, 1}, {0x23, 2},
                      {0x27, 2},            {0x25, 1},            {0x26, 1}, {0x28, 1}};
    for (const auto& row : keys) {
        send(tabs, wm_keydown, row.key, 0);
        EXPECT_EQ(send(tabs, tcm_getcursel, 0, 0), row.selection) << row.key;
    }
    procedures.clear_log();
    // The already selected tab, then the strip beside the tabs: no change.
    const wintypes::rect_t second = state().items[1].rect;
    send(tabs, wm_lbuttondown, 1, uint32_t(second.top) << 16 | uint32_t(second.left));
    send(tabs, wm_lbuttondown, 1, 5 << 16 | 290);
    EXPECT_TRUE(received(wm_notify).empty());
    EXPECT_EQ(call("GetFocus", {}), tabs);
    send(tabs, wm_lbuttondown, 1, 5 << 16 | uint32_t(state().items[2].rect.left));
    EXPECT_EQ(send(tabs, tcm_getcursel, 0, 0), 2u);
}

// The page frame's white top edge is broken under the selected tab, which
// reaches 2 pixels out on each side and 2 up.
TEST_F(tab, the_selected_tab_merges_with_the_page)
{
    insert(100, u"A", false);
    insert(100, u"B", false);
    send(tabs, tcm_setcursel, 1, 0);
    send(tabs, wm_paint, 0, 0);
    const wintypes::rect_t first = state().items[0].rect, second = state().items[1].rect;
    const int32_t x = 100, y = 100, page = first.bottom;
    EXPECT_EQ(rgb(x + first.left + 5, y + page), 0xFFFFFFu);
    EXPECT_EQ(rgb(x + second.left + 5, y + page), 0xD4D0C8u);
    EXPECT_EQ(rgb(x + second.right + 4, y + page), 0xFFFFFFu);
    // Its top edge two pixels higher than the other's.
    EXPECT_EQ(rgb(x + second.left + 5, y + second.top - 2), 0xFFFFFFu);
    EXPECT_EQ(rgb(x + first.left + 5, y + first.top), 0xFFFFFFu);
    EXPECT_EQ(rgb(x + first.left + 5, y + first.top - 2), 0xD4D0C8u);
    // Its left edge stands 2 out, where the first tab's right edge is not
    // drawn.
    EXPECT_EQ(rgb(x + second.left - 2, y + 10), 0xFFFFFFu);
    EXPECT_EQ(rgb(x + first.right - 1, y + 10), 0xD4D0C8u);
}

} // namespace
} // namespace windows_test
