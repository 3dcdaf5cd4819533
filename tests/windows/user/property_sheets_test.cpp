// Property sheets in-process, on the real tab control: the sheet's
// geometry, the page records and their callbacks, page switching, the
// buttons and closing, and the PSM_ messages. Pages are NASM dialog
// procedures answering through SetWindowLongA(DWL_MSGRESULT).

#include "tests/windows/user/dialog_fixture.h"

#include "windows/user/property_sheet_data.h"

#include "programs/sheet_procedures.h"

namespace windows_test {
namespace {

// Builds property sheets in guest memory, opens them through PropertySheetA or PropertySheetW and
// checks windows, notifications and host-side state. SetUp places guest code at a fixed address,
// together with a table of answers and a log that the tests read back. A test usually calls sheet,
// clears the log, sends the sheet a message and compares the rows that message added. The answers
// stay in force until the next call of answers, so the order of steps within a test matters.
constexpr uint32_t page_procedure = 0x620000, page_callback = 0x620100;
constexpr uint32_t wm_notify = 0x4E, wm_syscommand = 0x112;
constexpr uint32_t psm_setcursel = 0x465, psm_apply = 0x46E, psm_getcurrentpagehwnd = 0x476;
constexpr uint32_t psn_setactive = uint32_t(-200), psn_killactive = uint32_t(-201), psn_apply = uint32_t(-202),
                   psn_help = uint32_t(-205), psn_querycancel = uint32_t(-209),
                   psn_queryinitialfocus = uint32_t(-213);
constexpr uint32_t tcn_selchange = uint32_t(-551);
constexpr uint32_t tcm_getitemcount = 0x1304, tcm_getcursel = 0x130B;
constexpr uint32_t pspcb_release = 1, pspcb_create = 2;
// Both bits of modeless are needed: 0x8 without 0x400 is refused in the flags test, as is a page
// with 0x1 alone instead of 0x81.
constexpr uint32_t modeless = 0x408, has_help = 0x200, page_flags = 0x81;
// Offsets for at(). The 52-byte header ends at 0x134, short of the caption; the page records start
// at 0x200 and their templates at 0x2000.
constexpr uint32_t header_at = 0x100, caption_at = 0x180, pages_at = 0x200;

// One row of the sheet procedures' log.
struct sheet_row_t {
    // kind tells how to read a row. 0 is a notification: page, code, then the sender's handle, its
    // identifier and the lParam in c. 1 is a page callback: what is the PSPCB_ code, a the
    // record's address and b its lParam. 3 is WM_INITDIALOG, with the program's record address in
    // b.
    uint32_t hwnd, what, a, b, c, kind, unused[2];
};
// log() lays this struct over guest bytes, so its size has to match the row stride there.
static_assert(sizeof(sheet_row_t) == 32);

// A page to build: its template size in dialog units, the PROPSHEETPAGE
// dwSize and lParam (the callback's answer to PSPCB_CREATE).
struct page_spec_t {
    uint16_t cx, cy;
    // Also the distance to the next record. With 40 the next page starts inside this one's 56
    // bytes and overwrites the last four values.
    uint32_t size = 56;
    // 0 makes the callback refuse the page, so the sheet opens without it.
    uint32_t lparam = 1;
    uint32_t flags = page_flags;
    std::string title = "Page";
};

struct property_sheets : dialog_fixture_t {
    void SetUp() override
    {
        dialog_fixture_t::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be looked for here before the process is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        windows_process_t& p = process();
        // The sheet's font, DEFAULT_GUI_FONT, is one whose base units (8 x
        // 13) reach the page sizes the tests ask for exactly.
        p.handles->set_stock_object(17, windows::make_font(*p.handles, u"courier", 12, 400));
        windows::wndclass_record_t record;
        record.style = 0x400B;
        record.window_extra = 4;
        record.wndproc = p.get_proc_address("user32.dll", "__TabWndProc");
        // The sheet creates its tab control by class name, so the class has to be registered
        // before a test opens a sheet.
        p.class_handles.push_back(p.new_window_class(*p.handles, record, zul::string_t<char16_t>(u"SysTabControl32")));
        const windows_process_t::reservation_t page = p.reserve_virtual(0x1000, base);
        // page_procedure and page_callback are fixed addresses inside this page, so the code must
        // land at base and nowhere else.
        ASSERT_EQ(page.address, base);
        code = page.host;
        std::memcpy(code, programs::sheet_procedures, sizeof programs::sheet_procedures);
        set(0x400, p.get_proc_address("user32.dll", "SetWindowLongA"));
    }
    // Writes one 32-bit value at an offset into the guest page; the code sees it at base + offset.
    void set(uint32_t offset, uint32_t value) { std::memcpy(code + offset, &value, 4); }

    // Rows {page or 0 for any, code, answer} for the pages' notifications.
    void answers(std::initializer_list<std::array<uint32_t, 3>> rows)
    {
        // Drops the rows of the previous call, so answers({}) goes back to no refusals. The table
        // holds 16 rows of 12 bytes; a longer list would run past it.
        std::memset(code + 0x410, 0xFF, 16 * 12);
        if (rows.size())
            std::memcpy(code + 0x410, rows.begin(), rows.size() * 12);
    }
    std::vector<sheet_row_t> log() const
    {
        uint32_t count;
        std::memcpy(&count, code + 0x404, 4);
        // The rows start at 0x600, which leaves room for 80 of 32 bytes in the 0x1000-byte page.
        // They are copied out, so a result stays valid after clear_log.
        const auto* first = reinterpret_cast<const sheet_row_t*>(code + 0x600);
        return std::vector<sheet_row_t>(first, first + count);
    }
    // Only the count goes back to 0; the old rows stay in memory but are no longer read.
    void clear_log() { set(0x404, 0); }
    // The notifications logged, as (page, code), the log emptied.
    std::vector<std::pair<uint32_t, uint32_t>> notified()
    {
        // Callback and WM_INITDIALOG rows are skipped yet cleared too, so a test that needs them
        // has to call log() first.
        std::vector<std::pair<uint32_t, uint32_t>> found;
        for (const sheet_row_t& row : log())
            if (row.kind == 0)
                found.push_back({row.hwnd, row.what});
        clear_log();
        return found;
    }

    // The pages' records and templates and the header in guest memory;
    // the header's address.
    uint32_t prepare(const std::vector<page_spec_t>& pages, uint32_t flags = modeless, uint32_t parent = 0,
                     uint32_t start = 0)
    {
        uint32_t address = at(pages_at);
        for (size_t i = 0; i < pages.size(); ++i) {
            const page_spec_t& spec = pages[i];
            dialog_bytes_t t(false);
            // The item count is 0, so the page is an empty form and its size comes from cx and cy
            // alone.
            t.d(0x80C80080).d(0).w(0).w(0).w(0).w(spec.cx).w(spec.cy).w(0).w(0).text(spec.title);
            const uint32_t form_at = place(t, 0x2000 + 0x400 * uint32_t(i));
            // Fourteen values, 56 bytes. Index 7 is the lParam; 0xD1 to 0xD5 at 9 to 13 are
            // markers that show how far a record was read.
            const uint32_t record[14] = {spec.size, spec.flags, 0x400000, form_at, 0, 0, page_procedure,
                                         spec.lparam, page_callback, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5};
            // Copies all 56 bytes whatever spec.size says; the next round then writes over the
            // part beyond it.
            std::memcpy(host(address), record, sizeof record);
            addresses.push_back(address);
            address += spec.size;
        }
        // The last four of the 13 values are not listed and so are 0.
        const uint32_t header[13] = {52, flags, parent, 0x400000, 0, put(at(caption_at), std::string("Sheet")),
                                     uint32_t(pages.size()), start, at(pages_at)};
        std::memcpy(host(at(header_at)), header, sizeof header);
        return at(header_at);
    }
    uint32_t sheet(const std::vector<page_spec_t>& pages, uint32_t flags = modeless, uint32_t parent = 0,
                   uint32_t start = 0)
    {
        // A modeless sheet's handle comes back at once and the test goes on to drive it; 0 means
        // that no sheet was made.
        return files_fixture_t::call("PropertySheetA", {prepare(pages, flags, parent, start)}, "comctl32.dll").eax;
    }
    windows::property_sheet_data_t& state(uint32_t sheet_handle)
    {
        // Refers to the sheet's own data and not to a copy, so the handle must be that of a sheet
        // window that still exists.
        return *windows::property_sheet_data_of(wnd(sheet_handle));
    }
    // i counts the pages the sheet kept. After a refused page it no longer matches the index in
    // the specs or in addresses.
    uint32_t page(uint32_t sheet_handle, size_t i) { return state(sheet_handle).pages.at(i).window.handle(); }
    // Asks by message instead of reading the data; the answer is 0 when no page is current, as
    // after a close.
    uint32_t current(uint32_t sheet_handle) { return send(sheet_handle, psm_getcurrentpagehwnd, 0, 0); }

    static constexpr uint32_t base = 0x620000;
    uint8_t* code = nullptr;
    // One record address for each page asked for, refused ones included.
    std::vector<uint32_t> addresses;
};

// The template units that make a page of the pixel size in the sheet's
// font, when the font's base units reach it.
std::pair<uint16_t, uint16_t> units_for(windows_process_t& p, int32_t width, int32_t height)
{
    const live_handle_t<windows::font_t> font =
        windows::lookup_as<windows::font_t>(*p.handles, p.handles->stock_object(17).handle());
    static constexpr char16_t letters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The base units are the average width of the 52 letters and the font's height.
    const int32_t bx = int32_t(font->text_width(letters, 52, false) / 52), by = font->height();
    uint16_t cx = 0, cy = 0;
    // Finds the smallest unit count that reaches the size, with the rounding of the dialog unit
    // conversion. At 8 x 13, width 200 gives 100, as (100 * 8 + 2) / 4 = 200, and height 150 gives
    // 92, as (92 * 13 + 4) / 8 = 150. Widths move in steps of 2, so 201 would give a page of 202.
    while ((cx * bx + 2) / 4 < width)
        ++cx;
    while ((cy * by + 4) / 8 < height)
        ++cy;
    return {cx, cy};
}

TEST_F(property_sheets, the_sheet_is_sized_from_its_largest_page)
{
    const auto [cx1, cy1] = units_for(process(), 200, 150);
    const auto [cx2, cy2] = units_for(process(), 220, 140);
    const uint32_t made = sheet({{cx1, cy1}, {cx2, cy2}});
    ASSERT_NE(made, 0u);
    const live_handle_t<wnd_t> window = wnd(made);
    const int32_t w1 = wnd(page(made, 0))->rect[2], h1 = wnd(page(made, 0))->rect[3];
    const int32_t w2 = wnd(page(made, 1))->rect[2], h2 = wnd(page(made, 1))->rect[3];
    // The numbers below hold only if the font reached these sizes exactly, so the test stops here
    // otherwise.
    ASSERT_EQ(std::vector<int32_t>({w1, h1, w2, h2}), (std::vector<int32_t>{200, 150, 220, 140}));
    // Width and height are taken from different pages: 220 from the second and 150 from the first.
    EXPECT_EQ(window->rect[2], 246);
    EXPECT_EQ(window->rect[3], 242);
    EXPECT_EQ(window->style(), 0x84C800CCu);
    EXPECT_EQ(window->get_long(windows::dwl_dlgproc),
              process().get_proc_address("user32.dll", "__PropertySheetDialogProc"));
    // Without an owner it is centred on the screen.
    EXPECT_EQ(window->rect[0], int32_t(process().owner->display_mode.width - window->rect[2]) / 2);
    EXPECT_EQ(window->rect[1], int32_t(process().owner->display_mode.height - window->rect[3]) / 2);

    const live_handle_t<wnd_t> tab = state(made).tab_control;
    ASSERT_TRUE(tab);
    // The tab control surrounds the largest page: 220 + 4 on both sides is 228, and 22 above + 150
    // + 4 below is 176. That puts the pages at 6 + 4 = 10 and 6 + 22 = 28.
    EXPECT_EQ(std::vector<int32_t>(tab->rect, tab->rect + 4), (std::vector<int32_t>{6, 6, 228, 176}));
    EXPECT_EQ(send(tab.handle(), tcm_getitemcount, 0, 0), 2u);
    EXPECT_EQ(send(tab.handle(), tcm_getcursel, 0, 0), 0u);
    for (const size_t i : {0u, 1u}) {
        const live_handle_t<wnd_t> p = wnd(page(made, i));
        EXPECT_EQ(p->rect[0], 10);
        EXPECT_EQ(p->rect[1], 28);
        EXPECT_TRUE(p->exstyle() & ws_ex_controlparent);
        EXPECT_EQ(bool(p->style() & windows::ws_visible), i == 0) << i;
        // A hidden page is disabled as well.
        EXPECT_EQ(bool(p->style() & windows::ws_disabled), i != 0) << i;
    }
    const std::pair<uint32_t, uint32_t> ids[] = {{1, 0x50030001}, {2, 0x50030000}, {0x3021, 0x50030000}};
    for (size_t k = 0; k < 3; ++k) {
        const live_handle_t<wnd_t> button = wnd(item(made, ids[k].first));
        ASSERT_TRUE(button) << k;
        // The row is aligned to the right: the third button starts at 159 and ends at 234, the tab
        // control's right edge (6 + 228). Three buttons of 75 with gaps of 6 need 237, so the
        // first begins at -3.
        EXPECT_EQ(button->rect[0], -3 + 81 * int32_t(k));
        EXPECT_EQ(button->rect[1], 188);
        EXPECT_EQ(button->rect[2], 75);
    }
    EXPECT_FALSE(item(made, 9));

    // PSPCB_CREATE with the copy, which keeps what the callback wrote;
    // WM_INITDIALOG with the program's own page; the first page activated
    // by the sheet.
    const std::vector<sheet_row_t> rows = log();
    std::vector<std::array<uint32_t, 3>> seen;
    for (const sheet_row_t& row : rows)
        seen.push_back({row.kind, row.what, row.kind == 3 ? row.b : row.hwnd});
    EXPECT_EQ(seen, (std::vector<std::array<uint32_t, 3>>{{1, pspcb_create, 0}, {3, 0x110, addresses[0]},
                                                          {1, pspcb_create, 0}, {3, 0x110, addresses[1]},
                                                          {0, psn_setactive, page(made, 0)},
                                                          {0, psn_queryinitialfocus, page(made, 0)}}));
    // The callback is handed the sheet's copy of the record and not the program's own.
    EXPECT_NE(rows[0].a, addresses[0]);
    // Index 7 is the lParam, 1 in the program's record; the callback's new value has to survive in
    // the copy.
    EXPECT_EQ(state(made).pages[0].copy[7], 0xC0FFEEu);
    // The notification names the sheet as its sender, with the sheet's own identifier.
    EXPECT_EQ(rows[4].a, made);
    EXPECT_EQ(rows[4].b, wnd(made)->get_long(windows::gwl_id));
    EXPECT_EQ(current(made), page(made, 0));
}

TEST_F(property_sheets, help_adds_a_button_and_an_owner_centres_the_sheet)
{
    const uint32_t owner = create(0, windows::ws_popup, 100, 50, 600, 400);
    // The example's pages: the first button 81 further left.
    const uint32_t made = sheet({{100, 92}, {110, 86}}, modeless | has_help, owner);
    ASSERT_NE(made, 0u);
    const live_handle_t<wnd_t> window = wnd(made);
    // Centred on the owner and not on the screen: 100 + 177 = 277 across and 50 + 79 = 129 down.
    EXPECT_EQ(window->rect[0], 100 + (600 - 246) / 2);
    EXPECT_EQ(window->rect[1], 50 + (400 - 242) / 2);
    const uint32_t ids[] = {1, 2, 0x3021, 9};
    // The last button keeps its place at 159, so a fourth one pushes the first from -3 to -84.
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(wnd(item(made, ids[k]))->rect[0], -84 + 81 * k) << k;
    send(made, wm_command, 9, 0);
    EXPECT_EQ(notified().back(), (std::pair<uint32_t, uint32_t>{page(made, 0), psn_help}));
}

TEST_F(property_sheets, short_pages_and_a_refused_page)
{
    // The first page is refused by its callback; the second is 40 bytes,
    // read no further, with the third right after it.
    const uint32_t made = sheet({{50, 40, 56, 0}, {60, 40, 40}, {70, 40}});
    ASSERT_NE(made, 0u);
    windows::property_sheet_data_t& data = state(made);
    // Three pages were asked for; the refused one leaves no empty place behind.
    ASSERT_EQ(data.pages.size(), 2u);
    EXPECT_EQ(data.pages[0].address, addresses[1]);
    // 40 bytes are ten values, so index 9 is the last one read.
    EXPECT_EQ(data.pages[0].copy[9], 0xD1u);
    // Guest memory holds the third page's record at this point, so zeros show that the copy
    // stopped at dwSize.
    EXPECT_EQ(std::vector<uint32_t>(data.pages[0].copy + 10, data.pages[0].copy + 14),
              (std::vector<uint32_t>{0, 0, 0, 0}));
    // The next record is found by adding this one's dwSize, 40, and not the full 56.
    EXPECT_EQ(data.pages[1].address, addresses[1] + 40);
    EXPECT_EQ(send(data.tab_control.handle(), tcm_getitemcount, 0, 0), 2u);
    EXPECT_EQ(current(made), page(made, 0));
}

TEST_F(property_sheets, flags_outside_the_accepted_ones_stop_the_machine)
{
    const uint32_t header[13] = {52, 0x8, 0, 0x400000, 0, 0, 0, 0, 0};
    std::memcpy(host(at(header_at)), header, sizeof header);
    EXPECT_EQ(fatal_of("PropertySheetA", {at(header_at)}, "comctl32.dll"),
              "FATAL ERROR: Unexpected PropertySheet flags: 8h\n");
    const uint32_t record[14] = {56, 0x1};
    std::memcpy(host(at(pages_at)), record, sizeof record);
    // The header's flags are accepted here, so the page's flags are what stops the machine.
    const uint32_t one_page[13] = {52, modeless | has_help, 0, 0x400000, 0, 0, 1, 0, at(pages_at)};
    std::memcpy(host(at(header_at)), one_page, sizeof one_page);
    EXPECT_EQ(fatal_of("PropertySheetW", {at(header_at)}, "comctl32.dll"),
              "FATAL ERROR: Unexpected PropertySheet page flags: 1h\n");
}

TEST_F(property_sheets, a_page_that_cannot_be_made_takes_the_sheet)
{
    // Counted before the call, so that a leftover frame, tab control or first page would show up
    // in the comparison below.
    const size_t before = caller->thread_windows.size();
    const uint32_t header = prepare({{40, 40}, {40, 40}});
    // The second page's template has an item of a class no one registered.
    dialog_bytes_t t(false);
    t.d(0x80C80080).d(0).w(1).w(0).w(0).w(40).w(40).w(0).w(0).w(0);
    // Items start on a 4-byte boundary, hence align() before the first one.
    t.align().d(0x50000000).d(0).w(0).w(0).w(10).w(10).w(5).text("NoSuchClass").w(0).w(0);
    // 0x2400 is where prepare put the second page's template, so this has to come after prepare.
    place(t, 0x2400);
    EXPECT_EQ(files_fixture_t::call("PropertySheetA", {header}, "comctl32.dll").eax, 0u);
    EXPECT_EQ(caller->thread_windows.size(), before);
}

TEST_F(property_sheets, ok_applies_every_page_then_closes_at_the_next_retrieval)
{
    const uint32_t made = sheet({{40, 40}, {40, 40}});
    ASSERT_NE(made, 0u);
    // Read while the sheet is open, for comparison with the rows logged during the close.
    const uint32_t p0 = page(made, 0), p1 = page(made, 1);
    clear_log();
    send(made, wm_command, 1, 0);
    std::vector<std::array<uint32_t, 4>> seen;
    for (const sheet_row_t& row : log())
        seen.push_back({row.kind, row.hwnd, row.what, row.kind == 0 ? row.c : row.b});
    // Only the current page is asked to give up activation, but both pages are told to apply. The
    // 1 is the notification's lParam; the releases carry the lParam that the callback stored in
    // the copy.
    EXPECT_EQ(seen, (std::vector<std::array<uint32_t, 4>>{{0, p0, psn_killactive, 0},
                                                          {0, p0, psn_apply, 1},
                                                          {0, p1, psn_apply, 1},
                                                          {1, 0, pspcb_release, 0xC0FFEE},
                                                          {1, 0, pspcb_release, 0xC0FFEE}}));
    // Gone only at the next retrieval; the current page is none from the
    // close on, which a modeless program polls.
    EXPECT_EQ(current(made), 0u);
    EXPECT_EQ(call("IsWindow", {made}), 1u);
    // Called only for its effect: retrieving messages is what finally destroys the closed sheet.
    call("PeekMessageA", {at(0x40), 0, 0, 0, 0});
    EXPECT_EQ(call("IsWindow", {made}), 0u);
}

TEST_F(property_sheets, a_page_refusing_apply_keeps_the_sheet)
{
    const uint32_t made = sheet({{40, 40}, {40, 40}});
    ASSERT_NE(made, 0u);
    const uint32_t p1 = page(made, 1);
    struct {
        uint32_t answer;
        uint32_t current_after;
    } const cases[] = {{2, 0}, {1, 1}};
    // With answer 2 the current page stays, and with 1 the sheet turns to the refusing page. The
    // order matters: the second case leaves page 1 current, which the PSN_KILLACTIVE check below
    // relies on.
    for (const auto& c : cases) {
        answers({{p1, psn_apply, c.answer}});
        EXPECT_EQ(send(made, psm_apply, 0, 0), 0u) << c.answer;
        // The OK button meets the same refusal as PSM_APPLY and must not close the sheet.
        send(made, wm_command, 1, 0);
        EXPECT_EQ(call("IsWindow", {made}), 1u);
        EXPECT_EQ(current(made), page(made, c.current_after)) << c.answer;
        EXPECT_EQ(send(state(made).tab_control.handle(), tcm_getcursel, 0, 0), c.current_after);
    }
    // A refused PSN_KILLACTIVE stops before any PSN_APPLY.
    answers({{0, psn_killactive, 1}});
    clear_log();
    EXPECT_EQ(send(made, psm_apply, 0, 0), 0u);
    EXPECT_EQ(notified(), (std::vector<std::pair<uint32_t, uint32_t>>{{p1, psn_killactive}}));
    answers({});
    EXPECT_EQ(send(made, psm_apply, 0, 0), 1u);
}

TEST_F(property_sheets, cancel_and_the_close_box_ask_the_current_page)
{
    const uint32_t made = sheet({{40, 40}});
    ASSERT_NE(made, 0u);
    clear_log();
    // The 0 matches any page; an answer of 1 refuses the cancel.
    answers({{0, psn_querycancel, 1}});
    send(made, wm_command, 2, 0);
    send(made, wm_syscommand, 0xF060, 0);
    EXPECT_EQ(current(made), page(made, 0));
    // One question for the button and one for the close box; neither released a page or closed the
    // sheet.
    EXPECT_EQ(notified(), (std::vector<std::pair<uint32_t, uint32_t>>{{page(made, 0), psn_querycancel},
                                                                      {page(made, 0), psn_querycancel}}));
    answers({});
    send(made, wm_syscommand, 0xF060, 0);
    EXPECT_EQ(current(made), 0u);
    const std::vector<sheet_row_t> rows = log();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().what, pspcb_release);
    call("PeekMessageA", {at(0x40), 0, 0, 0, 0});
    EXPECT_EQ(call("IsWindow", {made}), 0u);
}

TEST_F(property_sheets, switching_pages_through_the_tab_control)
{
    const uint32_t made = sheet({{40, 40}, {40, 40}, {40, 40}});
    ASSERT_NE(made, 0u);
    // Handles are taken once, since the sheet stays open for the whole test.
    const uint32_t p0 = page(made, 0), p2 = page(made, 2);
    const uint32_t tab = state(made).tab_control.handle();
    clear_log();
    // The current index and one past the end send nothing.
    EXPECT_EQ(send(made, psm_setcursel, 0, 0), 1u);
    // Valid indexes are 0 to 2. The result is 1 even though nothing changes, so it does not tell
    // whether a switch happened.
    EXPECT_EQ(send(made, psm_setcursel, 3, 0), 1u);
    EXPECT_TRUE(notified().empty());
    // By the page's handle, which replaces the index.
    EXPECT_EQ(send(made, psm_setcursel, 0, p2), 1u);
    // The old page is asked first; the new one is activated only after it agrees. The page in
    // between hears nothing.
    EXPECT_EQ(notified(), (std::vector<std::pair<uint32_t, uint32_t>>{
                              {p0, psn_killactive}, {p2, psn_setactive}, {p2, psn_queryinitialfocus}}));
    EXPECT_EQ(current(made), p2);
    EXPECT_TRUE(wnd(p2)->style() & windows::ws_visible);
    EXPECT_FALSE(wnd(p0)->style() & windows::ws_visible);
    EXPECT_TRUE(wnd(p0)->style() & windows::ws_disabled);

    // Refused by the old page, then by the new one: the tab shows the new
    // tab, the current page stays.
    answers({{p2, psn_killactive, 1}});
    // Only PSN_KILLACTIVE goes out, as the refusal comes before the new page is involved.
    send(made, psm_setcursel, 1, 0);
    EXPECT_EQ(send(tab, tcm_getcursel, 0, 0), 1u);
    EXPECT_EQ(current(made), p2);
    // Replaces the whole table, so p2 no longer refuses to be left.
    answers({{p0, psn_setactive, 1}});
    send(made, psm_setcursel, 0, 0);
    // Covers both attempts. Neither reaches PSN_QUERYINITIALFOCUS, and p2 gets no second
    // PSN_SETACTIVE after the refusal.
    EXPECT_EQ(notified(), (std::vector<std::pair<uint32_t, uint32_t>>{
                              {p2, psn_killactive}, {p2, psn_killactive}, {p0, psn_setactive}}));
    EXPECT_EQ(current(made), p2);
    EXPECT_TRUE(wnd(p2)->style() & windows::ws_visible);
}

TEST_F(property_sheets, a_selection_the_pages_cannot_match_changes_nothing)
{
    // A start page past the end: no page is ever current.
    const uint32_t made = sheet({{40, 40}, {40, 40}}, modeless, 0, 5);
    // Start page 5 of 2 does not make the call fail.
    ASSERT_NE(made, 0u);
    EXPECT_EQ(current(made), 0u);
    const uint32_t tab = state(made).tab_control.handle();
    EXPECT_EQ(send(tab, tcm_getcursel, 0, 0), 0xFFFFFFFFu);
    clear_log();
    // A made-up selection change from the tab control, which has nothing selected: its index of -1
    // fits no page.
    const uint32_t header[3] = {tab, 0x3020, tcn_selchange};
    std::memcpy(host(at(0x40)), header, sizeof header);
    EXPECT_EQ(send(made, wm_notify, 0, at(0x40)), 0u);
    EXPECT_TRUE(notified().empty());
    EXPECT_EQ(current(made), 0u);
    for (const size_t i : {0u, 1u})
        EXPECT_FALSE(wnd(page(made, i))->style() & windows::ws_visible);
}

TEST_F(property_sheets, the_unbuilt_psm_messages_stop_the_machine)
{
    const uint32_t made = sheet({{40, 40}});
    ASSERT_NE(made, 0u);
    // In message order, with the handled numbers left out: 0x466 is the first entry, and SETTITLEA
    // at index 8 belongs to 0x46F because 0x46E is skipped.
    static const char* const names[] = {
        "REMOVEPAGE",      "ADDPAGE",         "CHANGED",          "RESTARTWINDOWS",     "REBOOTSYSTEM",
        "CANCELTOCLOSE",   "QUERYSIBLINGS",   "UNCHANGED",        "SETTITLEA",          "SETWIZBUTTONS",
        "PRESSBUTTON",     "SETCURSELID",     "SETFINISHTEXTA",   "GETTABCONTROL",      "ISDIALOGMESSAGE",
        "INSERTPAGE",      "SETTITLEW",       "SETFINISHTEXTW",   "SETHEADERTITLEA",    "SETHEADERTITLEW",
        "SETHEADERSUBTITLEA", "SETHEADERSUBTITLEW", "HWNDTOINDEX", "INDEXTOHWND",       "PAGETOINDEX",
        "INDEXTOPAGE",     "IDTOINDEX",       "INDEXTOID",        "GETRESULT",          "RECALCPAGESIZES",
        "SETNEXTTEXTW",    "SHOWWIZBUTTONS",  "ENABLEWIZBUTTONS", "SETBUTTONTEXTW"};
    // Moves on only for messages that stop the machine, which keeps names in step with msg.
    size_t n = 0;
    for (uint32_t msg = 0x465; msg <= 0x48C; ++msg) {
        if (msg == psm_setcursel || msg == psm_apply || msg == psm_getcurrentpagehwnd)
            continue;
        // These three numbers lie in the range but have no name in the list; the procedure answers
        // them with 0.
        if (msg >= 0x47A && msg <= 0x47C) {
            EXPECT_EQ(call("__PropertySheetDialogProc", {made, msg, 0, 0}), 0u) << msg;
            continue;
        }
        // Stops the test before names is read past its end.
        ASSERT_LT(n, std::size(names));
        EXPECT_EQ(fatal_of("__PropertySheetDialogProc", {made, msg, 0, 0}, "user32.dll"),
                  std::string("FATAL ERROR: psm_") + names[n++] + " called\n")
            << msg;
    }
    // 40 numbers less 3 handled and 3 answered with 0; a smaller count would mean names left over.
    EXPECT_EQ(n, 34u);
}

} // namespace
} // namespace windows_test
