// The list box through its user32 row: its item messages, keys and
// notifications and the messages that stop the machine.

#include "tests/windows/controls/controls_fixture.h"

#include "windows/controls/listbox_data.h"

namespace windows_test {
namespace {

// Sends list box messages to the control's user32 procedure and checks the answers, the strings
// written to guest memory and the WM_COMMANDs logged for the parent. The fixture creates a popup
// parent, make hangs a child with a fresh listbox_data_t under it, and add and text_of pass
// strings through two fixed scratch buffers. The message log is shared by all sends in a test, so
// a test clears it just before the part it counts.
constexpr uint32_t lb_addstring = 0x180, lb_insertstring = 0x181, lb_deletestring = 0x182,
                   lb_resetcontent = 0x184, lb_setcursel = 0x186, lb_getcursel = 0x188, lb_gettext = 0x189,
                   lb_gettextlen = 0x18A, lb_getcount = 0x18B, lb_findstring = 0x18F, lb_getitemdata = 0x199,
                   lb_setitemdata = 0x19A, lb_findstringexact = 0x1A2, wm_command = 0x111;
constexpr uint32_t lbs_notify = 1, lbs_sort = 2;
// The same value is also index -1 on the way in: append for LB_INSERTSTRING, start at item 0 for
// LB_FINDSTRING, clear for LB_SETCURSEL, every item for LB_SETITEMDATA.
constexpr uint32_t err = 0xFFFFFFFF;

struct listbox : controls_fixture_t {
    void SetUp() override
    {
        controls_fixture_t::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before create uses the process.
        if (IsSkipped() || HasFatalFailure())
            return;
        parent = create(0, windows::ws_popup, 0, 0, 300, 300);
    }
    // No font in the fixture: rows are one pixel high, all 200 visible.
    // WM_NCCREATE goes on to the default procedure, so the state is put in
    // as it would make it.
    uint32_t make(uint32_t style)
    {
        const uint32_t made = control("__ListboxWndProc", 8, windows::ws_child | style, parent, 100, 200, false);
        wnd(made)->extra = std::make_unique<windows::listbox_data_t>();
        // The id 5 comes back as the low word of wParam in every WM_COMMAND the key test expects.
        if (uint32_t* entry = wnd(made)->long_entry(windows::gwl_id))
            *entry = 5;
        return made;
    }
    // Each call overwrites the text at 0x500, so the control has to take its copy during the send.
    // LB_ADDSTRING is sent with the default index 0, which does not decide the position.
    uint32_t add(uint32_t list, const char* text, uint32_t msg = lb_addstring, uint32_t index = 0)
    {
        return send(list, msg, index, put(at(0x500), text));
    }
    std::string text_of(uint32_t list, uint32_t index)
    {
        // The answer is dropped here, so pass only the index of an existing item; bad indexes are
        // tested with a direct send.
        send(list, lb_gettext, index, at(0x600));
        // The string is copied out at once because the next call reuses 0x600; the sorted test
        // joins three results in one expression.
        return reinterpret_cast<const char*>(host(at(0x600)));
    }
    uint32_t parent = 0;
};

TEST_F(listbox, sorted_adds_inserts_and_deletes)
{
    const uint32_t list = make(lbs_sort);
    EXPECT_EQ(add(list, "b"), 0u);
    EXPECT_EQ(add(list, "A"), 0u);
    EXPECT_EQ(add(list, "a"), 1u);
    EXPECT_EQ(text_of(list, 0) + text_of(list, 1) + text_of(list, 2), "Aab");
    // Insertion ignores the sort; -1 appends.
    EXPECT_EQ(add(list, "z", lb_insertstring, 0), 0u);
    EXPECT_EQ(add(list, "y", lb_insertstring, err), 4u);
    EXPECT_EQ(send(list, lb_getcount, 0, 0), 5u);
    // Without a buffer the answer for the one-character "z" is 2, one more than LB_GETTEXTLEN
    // gives for the equally long "A".
    EXPECT_EQ(send(list, lb_gettext, 0, 0), 2u);
    EXPECT_EQ(send(list, lb_gettextlen, 1, 0), 1u);
    EXPECT_EQ(send(list, lb_gettextlen, 5, 0), err);
    EXPECT_EQ(send(list, lb_gettext, 5, at(0x600)), err);
    EXPECT_EQ(send(list, lb_deletestring, 9, 0), err);
    // A successful delete answers the number of items left, here 5 - 1.
    EXPECT_EQ(send(list, lb_deletestring, 0, 0), 4u);
    EXPECT_EQ(text_of(list, 0), "A");
    EXPECT_EQ(send(list, lb_resetcontent, 0, 0), 0u);
    EXPECT_EQ(send(list, lb_getcount, 0, 0), 0u);
}

TEST_F(listbox, search_selection_and_data)
{
    const uint32_t list = make(0);
    for (const char* text : {"Apple", "banana", "APRICOT", "apple"})
        add(list, text);
    EXPECT_EQ(send(list, lb_findstring, err, put(at(0x500), "ap")), 0u);
    EXPECT_EQ(send(list, lb_findstring, 3, put(at(0x500), "AP")), 0u);
    EXPECT_EQ(send(list, lb_findstring, 0, put(at(0x500), "ap")), 2u);
    EXPECT_EQ(send(list, lb_findstringexact, 0, put(at(0x500), "APPLE")), 3u);
    // "ban" is only a prefix of "banana", which the exact search refuses.
    EXPECT_EQ(send(list, lb_findstringexact, 0, put(at(0x500), "ban")), err);

    EXPECT_EQ(send(list, lb_getcursel, 0, 0), err);
    EXPECT_EQ(send(list, lb_setcursel, 2, 0), 2u);
    EXPECT_EQ(send(list, lb_getcursel, 0, 0), 2u);
    // Clearing the selection answers the error value even though it takes effect, as the next line
    // shows.
    EXPECT_EQ(send(list, lb_setcursel, err, 0), err);
    EXPECT_EQ(send(list, lb_getcursel, 0, 0), err);

    // Index -1 sets all items: item 0 reads back 77 below without having been set by itself, while
    // item 1 has its own 88.
    EXPECT_EQ(send(list, lb_setitemdata, err, 77), 0u);
    EXPECT_EQ(send(list, lb_setitemdata, 1, 88), 0u);
    EXPECT_EQ(send(list, lb_setitemdata, 4, 99), err);
    EXPECT_EQ(send(list, lb_getitemdata, 0, 0), 77u);
    EXPECT_EQ(send(list, lb_getitemdata, 1, 0), 88u);
    EXPECT_EQ(send(list, lb_getitemdata, 4, 0), err);
}

TEST_F(listbox, keys_move_the_selection_and_notify)
{
    const uint32_t list = make(lbs_notify);
    for (const char* text : {"a", "b", "c"})
        add(list, text);
    procedures.clear_log();
    // From no selection the keys lead to 0, 1, 2, 2, 1, 0, then stay at 0.
    const uint32_t keys[] = {0x28, 0x28, 0x23, 0x28, 0x26, 0x24, 0x22, 0x1B};
    for (uint32_t key : keys)
        send(list, wm_keydown, key, 0);
    EXPECT_EQ(send(list, lb_getcursel, 0, 0), 0u);
    // Down, down, End, Up and Home change it; a second Down at the end and
    // Page Down do not; Escape cancels.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {5 | 1 << 16, list}, {5 | 1 << 16, list}, {5 | 1 << 16, list},
        {5 | 1 << 16, list}, {5 | 1 << 16, list}, {5 | 3 << 16, list}};
    // wParam holds the id in the low word and the notification in the high word, 1 for a changed
    // selection and 3 for a cancel; lParam is the list's handle.
    EXPECT_EQ(received(wm_command), expected);

    // Without LBS_NOTIFY only the cancel is told.
    const uint32_t quiet = make(0);
    // The item is needed so that Down really changes the selection and the missing notification
    // means something.
    add(quiet, "x");
    procedures.clear_log();
    send(quiet, wm_keydown, 0x28, 0);
    send(quiet, wm_keydown, 0x1B, 0);
    EXPECT_EQ(received(wm_command), (std::vector<std::pair<uint32_t, uint32_t>>{{5 | 3 << 16, quiet}}));
}

TEST_F(listbox, unbuilt_messages_stop_the_machine)
{
    const uint32_t list = make(0);
    // Each of these messages ends in a fatal error that carries its name, so a program relying on
    // one stops visibly instead of getting a made-up answer.
    const std::pair<uint32_t, const char*> stops[] = {{0x185, "lb_SETSEL"}, {0x18E, "lb_GETTOPINDEX"},
                                                      {0x1A9, "lb_ITEMFROMPOINT"}, {0x183, "lb_SELITEMRANGEEX"}};
    for (const auto& [msg, text] : stops)
        EXPECT_EQ(fatal_of("__ListboxWndProc", {list, msg, 0, 0}, "user32.dll"),
                  std::string("FATAL ERROR: ") + text + "\n");
}

} // namespace
} // namespace windows_test
