// ShellExecuteEx with a verb it cannot carry out, on a desktop: the
// "Can't launch program" box, owned by no window whatever the structure's
// hwnd, runs on the caller until it is answered, and the call then fails
// with the structure and the stack as they were.

#include "tests/windows/user/dialog_fixture.h"

namespace windows_test {
namespace {

constexpr uint32_t info_address = 0x200;

class shell_box : public dialog_fixture_t {
protected:
    // A SHELLEXECUTEINFO with the verb and file in the form's width, the
    // fields not set here patterned.
    void execute_info(bool wide, const std::u16string& verb, const std::u16string& file, uint32_t hwnd)
    {
        std::memset(host(at(info_address)), 0xA5, 60);
        put32(at(info_address), 60);
        put32(at(info_address + 4), 0);
        put32(at(info_address + 8), hwnd);
        put32(at(info_address + 12), place_text(at(0x300), verb, wide));
        put32(at(info_address + 16), place_text(at(0x400), file, wide));
        put32(at(info_address + 20), 0);
    }
    uint32_t place_text(uint32_t address, const std::u16string& value, bool wide)
    {
        return wide ? put(address, value) : put(address, std::string(value.begin(), value.end()));
    }
    uint32_t wait_for_box()
    {
        for (int slice = 0; slice < 200 && caller->modal_dialogs.empty(); ++slice)
            settle(10);
        return caller->modal_dialogs.empty() ? 0 : caller->modal_dialogs.back().handle();
    }
};

TEST_F(shell_box, another_verb_says_it_cannot_launch_the_file)
{
    const uint32_t top = create(0, windows::ws_popup | windows::ws_visible, 100, 50, 400, 300);
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        execute_info(wide, u"PRINT", u"Readme.txt", top);
        const std::string before = bytes(at(info_address), 60);
        uint32_t esp = 0;
        const uint32_t address = at(info_address);
        start(caller, [this, address, wide, &esp] {
            esp = cpu().regs[i386::ESP];
            const uint32_t made = wide ? process().ShellExecuteExAW<true>(address)
                                       : process().ShellExecuteExAW<false>(address);
            return cpu().regs[i386::ESP] == esp ? made : 0xE5Bu;
        });
        const uint32_t box = wait_for_box();
        ASSERT_NE(box, 0u);
        {
            const live_handle_t<wnd_t> window = wnd(box);
            EXPECT_EQ(window->text(), u"Can't launch program");
            EXPECT_EQ(window->parent_or_owner, 0u);
            EXPECT_FALSE(wnd(top)->style() & windows::ws_disabled);
            const live_handle_t<wnd_t> icon = wnd(window->first_child);
            ASSERT_TRUE(icon);
            EXPECT_EQ(icon->text(), u"#103");
            const live_handle_t<wnd_t> shown = wnd(icon->next_sibling);
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->text(), u"Unable to print \"Readme.txt\".");
        }
        const live_handle_t<thread_t> other = make_thread();
        start(other, [this, box] { return process().PostMessageAW<false>(box, wm_command, 1, 0); });
        ASSERT_TRUE(settle());
        EXPECT_EQ(result(caller), 0u);
        EXPECT_TRUE(caller->modal_dialogs.empty());
        EXPECT_EQ(bytes(at(info_address), 60), before);
    }
}

} // namespace
} // namespace windows_test
