// The controls' USER.EXE entries as a 32-bit process meets them: no Win16
// renumbering, the messages no conversion knows stopping the machine, and
// the 32-bit side of the 16-bit branches (a read-only edit's static colour,
// an instance left out of the 16-bit instance map). CONTROLS16.EXE
// (controls16_program_test.cpp) has the 16-bit side.

#include "tests/windows/controls/controls_fixture.h"

#include "lib/exception.h"

#include <functional>

namespace windows_test {
namespace {

constexpr uint32_t wm_ctlcoloredit = 0x133, wm_ctlcolorstatic = 0x138, es_readonly = 0x800, ss_icon = 3,
                   bs_autocheckbox = 3;

struct controls16 : controls_fixture_t {
    void SetUp() override
    {
        controls_fixture_t::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        parent = create(0, windows::ws_popup | windows::ws_visible, 0, 0, 300, 200);
    }
    uint32_t make(const char* row_name, uint32_t style, bool nccreate = true)
    {
        return control(row_name, 8, windows::ws_child | windows::ws_visible | style, parent, 100, 20, nccreate);
    }
    std::string fatal_text(const std::function<uint32_t()>& body)
    {
        space_host.fatal.clear();
        EXPECT_THROW(body(), zul::string_exception_t);
        return space_host.fatal;
    }
    windows::windows_process_t& p() { return process(); }
    uint32_t parent = 0;
};

TEST_F(controls16, a_32bit_process_passes_win16_control_numbers_unchanged)
{
    const uint16_t box = uint16_t(make("__ButtonWndProc", bs_autocheckbox, false));
    const uint16_t field = uint16_t(make("__EditWndProc", 0));
    const uint16_t bar = uint16_t(make("__ScrollbarWndProc", 0));
    const struct {
        std::function<uint32_t()> body;
        const char* name;
    } rows[] = {
        {[&] { return p().__BUTTONWNDPROC(box, 0x400, 0, 0, 0); }, "WM_USER:400h"},
        {[&] { return p().__EDITWNDPROC(field, 0x401, 0, 4, 2); }, "WM_USER:401h"},
        // SBM_GETRANGE takes two pointers no conversion knows.
        {[&] { return p().__SCROLLBARWNDPROC(bar, 0xE3, 0, 0, 0); }, "SBM_GETRANGE"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(fatal_text(row.body),
                  std::string("FATAL ERROR: call_wndproc32_from_16 unsupported message ") + row.name + "\n");
}

TEST_F(controls16, a_read_only_edit_of_a_32bit_process_asks_for_the_static_colour)
{
    const uint32_t field = make("__EditWndProc", es_readonly);
    procedures.clear_log();
    send(field, 0xB1, 0, 1);
    EXPECT_EQ(received(wm_ctlcolorstatic).size(), 1u);
    EXPECT_TRUE(received(wm_ctlcoloredit).empty());
}

TEST_F(controls16, a_32bit_static_takes_its_instance_as_it_is)
{
    const uint32_t label = make("__StaticWndProc", ss_icon, false);
    // CREATESTRUCT: hInstance 777h, lpszName the icon 1.
    uint32_t record[12] = {0, 0x777};
    record[9] = 1;
    std::memcpy(host(at(0x380)), record, sizeof record);
    send(label, wm_nccreate, 0, at(0x380));
    EXPECT_FALSE(p().instance_map16.contains(0x777));
}

} // namespace
} // namespace windows_test
