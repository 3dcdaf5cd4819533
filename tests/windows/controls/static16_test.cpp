// A static made in a 16-bit process takes a CREATESTRUCT hInstance below
// 10000h as a 16-bit instance: the instance map gives its module, and an
// instance the map lacks is entered with module 0.

#include "tests/windows/thunks/bodies16_fixture.h"
#include "tests/windows/user/window_support.h"

#include "windows/user/window.h"

namespace windows_test {
namespace {

struct static16 : bodies16_fixture_t {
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

TEST_F(static16, creation_enters_a_16bit_instance_in_the_map)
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
