// The controls that track the mouse take the capture on the button press
// and give it back on the release and on WM_CANCELMODE; a release that
// comes without the capture changes nothing.

#include "tests/windows/controls/controls_fixture.h"

#include "windows/controls/listbox_data.h"

namespace windows_test {
namespace {

constexpr uint32_t sbs_vert = 1;

struct mouse_capture : controls_fixture_t {
    void SetUp() override
    {
        controls_fixture_t::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        parent = create(0, windows::ws_popup, 0, 0, 300, 300);
    }
    uint32_t make(const char* row_name)
    {
        const bool list = std::string_view(row_name) == "__ListboxWndProc";
        const bool bar = std::string_view(row_name) == "__ScrollbarWndProc";
        const uint32_t made = control(row_name, 80, windows::ws_child | (bar ? sbs_vert : 0), parent, 40, 100, !list);
        if (list) {
            // Creation's default WM_NCCREATE leaves the state to WM_CREATE.
            wnd(made)->extra = std::make_unique<windows::listbox_data_t>();
            send(made, 0x180, 0, put(at(0x500), "row"));
        }
        if (bar)
            send(made, 0x47, 0, 0);
        return made;
    }
    uint32_t capture() { return call("GetCapture", {}); }
    uint32_t parent = 0;
};

TEST_F(mouse_capture, release_and_cancel_mode_give_the_capture_back)
{
    // (5, 5): the button's face, the edit's text, the list's first row and
    // the bar's first arrow.
    const uint32_t point = 5 << 16 | 5;
    for (const char* row_name : {"__ButtonWndProc", "__EditWndProc", "__ListboxWndProc", "__ScrollbarWndProc"})
        for (const uint32_t release : {wm_lbuttonup, uint32_t(0x1F)}) {
            SCOPED_TRACE(std::string(row_name) + (release == wm_lbuttonup ? " up" : " cancel"));
            const uint32_t control = make(row_name);
            send(control, wm_lbuttondown, 1, point);
            EXPECT_EQ(capture(), control);
            send(control, release, 0, point);
            EXPECT_EQ(capture(), 0u);
            // Another window's capture is left alone.
            call("SetCapture", {parent});
            EXPECT_EQ(send(control, release, 0, point), 0u);
            EXPECT_EQ(capture(), parent);
            call("ReleaseCapture", {});
            call("DestroyWindow", {control});
        }
}

} // namespace
} // namespace windows_test
