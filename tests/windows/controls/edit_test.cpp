// The edit control through its user32 row: creation's selection, typing,
// the guest's selections and the messages that stop the machine.

#include "tests/windows/controls/controls_fixture.h"

#include "windows/controls/edit_data.h"

namespace windows_test {
namespace {

constexpr uint32_t em_getsel = 0xB0, em_setsel = 0xB1, em_getlinecount = 0xBA, em_replacesel = 0xC2,
                   em_limittext = 0xC5, wm_char = 0x102, wm_settext = 0x0C;

// A single-line edit holding "abc", fully selected. The tests share guest memory by offset: 100h
// and 104h receive a selection, 200h holds strings passed in and 380h is the CREATESTRUCT.
struct edit : controls_fixture_t {
    void SetUp() override
    {
        controls_fixture_t::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, so it has to be
        // checked here before windows are made.
        if (IsSkipped() || HasFatalFailure())
            return;
        parent = create(0, windows::ws_popup, 0, 0, 300, 200);
        field = control("__EditWndProc", 8, windows::ws_child, parent, 100, 20);
        // Made again with a text, as creation gives it one.
        wnd(field)->set_text(u"abc");
        // The WM_NCCREATE sent by control() met an empty text; this second one is what selects 0
        // ... 3.
        send(field, wm_nccreate, 0, at(0x380));
    }
    // Reads the ends through EM_GETSEL's two pointers, which carry full 32-bit values, so an end
    // of -1 comes back whole.
    std::pair<uint32_t, uint32_t> selection()
    {
        send(field, em_getsel, at(0x100), at(0x104));
        return {word_at(0x100), word_at(0x104)};
    }
    // Requires the window's extra to be an edit_data_t, since the cast result is dereferenced
    // unchecked.
    const windows::edit_data_t& state() { return *dynamic_cast<const windows::edit_data_t*>(wnd(field)->extra.get()); }
    // Copies the text from the window itself and not from the edit state, so a check also proves
    // that the change reached the window.
    std::u16string text() { return std::u16string(wnd(field)->text()); }
    uint32_t parent = 0, field = 0;
};

TEST_F(edit, creation_selects_the_text_and_focus_moves_the_caret)
{
    EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{0, 3}));
    EXPECT_EQ(state().caret, 0);
    send(field, wm_setfocus, 0, 0);
    EXPECT_EQ(state().caret, 3);
    // WM_GETDLGCODE: 89h is DLGC_WANTCHARS 80h, DLGC_HASSETSEL 8 and DLGC_WANTARROWS 1.
    EXPECT_EQ(send(field, 0x87, 0, 0), 0x89u);
    // Both pointers 0: nothing written.
    std::memset(host(at(0x100)), 0xEE, 8);
    EXPECT_EQ(send(field, em_getsel, 0, 0), 0u);
    EXPECT_EQ(word_at(0x100), 0xEEEEEEEEu);
}

TEST_F(edit, typing_replaces_the_selection_up_to_the_limit)
{
    // "abc" is still selected from creation, so the first character replaces all of it.
    send(field, wm_char, 'x', 0);
    EXPECT_EQ(text(), u"x");
    send(field, em_limittext, 2, 0);
    send(field, wm_char, 'y', 0);
    send(field, wm_char, 'z', 0);
    EXPECT_EQ(text(), u"xy");
    send(field, em_limittext, 0, 0);
    send(field, wm_char, 'z', 0);
    EXPECT_EQ(text(), u"xyz");
    // Enter is dropped by a single-line control.
    send(field, wm_char, 0x0D, 0);
    EXPECT_EQ(text(), u"xyz");
    // Nothing is selected and the caret is at 3, so the replacement is a plain insertion that ends
    // at 5.
    send(field, em_replacesel, 0, put(at(0x200), "12"));
    EXPECT_EQ(text(), u"xyz12");
    EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{5, 5}));
    send(field, wm_settext, 0, put(at(0x200), "hello"));
    EXPECT_EQ(text(), u"hello");
    EXPECT_EQ(state().caret, 5);
}

TEST_F(edit, guest_selections_are_stored_and_used_within_the_text)
{
    send(field, em_setsel, 0, 0xFFFFFFFF);
    // The end is stored unresolved; only the Backspace below turns -1 into the text's end.
    EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{0, 0xFFFFFFFF}));
    send(field, wm_keydown, 0x08, 0);
    EXPECT_EQ(text(), u"");
    send(field, wm_settext, 0, put(at(0x200), "abcdef"));
    send(field, em_setsel, 0x80000000, 0x7FFFFFFF);
    send(field, wm_char, 'q', 0);
    EXPECT_EQ(text(), u"q");
    send(field, em_setsel, 0xFFFFFFFF, 9);
    // A start of -1 drops the selection, and the 9 is not kept as its end.
    EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{0, 0}));
    EXPECT_EQ(send(field, em_getlinecount, 0, 0), 1u);
}

TEST_F(edit, unbuilt_messages_stop_the_machine)
{
    const std::pair<uint32_t, const char*> stops[] = {{0xB2, "EM_GETRECT"}, {0xC4, "EM_GETLINE"},
                                                      {0xD9, "EM_GETIMESTATUS"}};
    // The name text hides the fixture's text() inside this loop.
    for (const auto& [msg, text] : stops)
        EXPECT_EQ(fatal_of("__EditWndProc", {field, msg, 0, 0}, "user32.dll"),
                  std::string("FATAL ERROR: ") + text + "\n");
}

} // namespace
} // namespace windows_test
