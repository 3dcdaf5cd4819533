// The controls' USER.EXE rows in a 16-bit process, through their thunks:
// each entry renumbers its Win16 range and nothing past it, which the
// conversion's fatal text names; and a static made there takes a
// CREATESTRUCT hInstance below 10000h as a 16-bit instance, the instance
// map giving its module and entering an instance it lacks with module 0.

#include "tests/windows/thunks/bodies16_fixture.h"
#include "tests/windows/user/window_support.h"

#include "lib/exception.h"
#include "windows/user/window.h"

namespace windows_test {
namespace {

struct entries16 : bodies16_fixture_t {
    std::string fatal_text(const char* row_name, uint16_t msg)
    {
        try {
            call(row_name, {0, msg, 0, 0, 0});
        } catch (const zul::string_exception_t& error) {
            return error.what();
        }
        return "";
    }
    // WM_NCCREATE of a plain static with the instance in its CREATESTRUCT
    // at data:0000h.
    uint32_t create_with(uint32_t instance)
    {
        const live_handle_t<wnd_t> label = make_window(
            p(), {}, make_class(p(), p().get_proc_address("USER.EXE", "__STATICWNDPROC"), 8), windows::ws_child);
        uint32_t record[12] = {0, instance};
        put(0, record, sizeof record);
        return p().__StaticWndProc(label.handle(), 0x81, 0, linear(0));
    }
};

TEST_F(entries16, each_entry_renumbers_its_range_only)
{
    const struct {
        const char* row_name;
        uint16_t msg;
        const char* reaching;
    } rows[] = {
        {"__STATICWNDPROC", 0x401, "STM_GETICON"},   {"__STATICWNDPROC", 0x402, "WM_USER:402h"},
        {"__LISTBOXWNDPROC", 0x40B, "LB_GETCOUNT"},  {"__LISTBOXWNDPROC", 0x423, "WM_UNKNOWN:1A3h"},
        {"__LISTBOXWNDPROC", 0x424, "WM_USER:424h"}, {"__BUTTONWNDPROC", 0x405, "WM_USER:405h"},
        {"__EDITWNDPROC", 0x423, "WM_USER:423h"},    {"__SCROLLBARWNDPROC", 0x400, "WM_USER:400h"},
    };
    for (const auto& row : rows)
        EXPECT_NE(fatal_text(row.row_name, row.msg)
                      .find(std::string("call_wndproc32_from_16 unsupported message ") + row.reaching + "\n"),
                  std::string::npos)
            << row.row_name << " " << std::hex << row.msg;
    // BM_GETCHECK (WM_USER + 0) needs no conversion: a handle that is no
    // window gets the default procedure's 0.
    EXPECT_EQ(call("__BUTTONWNDPROC", {0, 0x400, 0, 0, 0}), 0u);
}

TEST_F(entries16, a_static_enters_its_16bit_instance_in_the_map)
{
    p().instance_map16[0x123] = 0x00123000;
    EXPECT_EQ(create_with(0x123), 1u);
    EXPECT_EQ(p().instance_map16.at(0x123), 0x00123000u);
    EXPECT_EQ(create_with(0x777), 1u);
    ASSERT_TRUE(p().instance_map16.contains(0x777));
    EXPECT_EQ(p().instance_map16.at(0x777), 0u);
    // A module handle is no 16-bit instance.
    const size_t entries = p().instance_map16.size();
    EXPECT_EQ(create_with(0x00400000), 1u);
    EXPECT_EQ(p().instance_map16.size(), entries);
}

} // namespace
} // namespace windows_test
