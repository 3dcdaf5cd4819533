// The static control through its user32 row: its answers by kind, the
// icon handle it keeps, clicks, its non-client size and creation's sizing.

#include "tests/windows/controls/controls_fixture.h"

namespace windows_test {
namespace {

constexpr uint32_t stm_seticon = 0x170, stm_geticon = 0x171, wm_command = 0x111, wm_nchittest = 0x84,
                   wm_getdlgcode = 0x87;
constexpr uint32_t ss_icon = 3, ss_grayframe = 8, ss_etchedhorz = 16, ss_etchedframe = 18, ss_notify = 0x100,
                   ss_sunken = 0x1000;

struct static_control : controls_fixture_t {
    void SetUp() override
    {
        controls_fixture_t::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        parent = create(0, windows::ws_popup, 0, 0, 300, 200);
    }
    uint32_t make(uint32_t style)
    {
        const uint32_t made = control("__StaticWndProc", 8, windows::ws_child | style, parent, 60, 20);
        if (uint32_t* entry = wnd(made)->long_entry(windows::gwl_id))
            *entry = 12;
        return made;
    }
    uint32_t parent = 0;
};

TEST_F(static_control, icon_handles_are_kept_as_given)
{
    const uint32_t label = make(ss_icon);
    EXPECT_EQ(send(label, stm_geticon, 0, 0), 0u);
    // A value naming no icon is kept but holds nothing.
    EXPECT_EQ(send(label, stm_seticon, parent, 0), 0u);
    EXPECT_EQ(send(label, stm_seticon, 0x4321, 0), parent);
    EXPECT_EQ(send(label, stm_geticon, 0, 0), 0x4321u);
    EXPECT_EQ(send(label, wm_getdlgcode, 0, 0), 0x100u);
}

TEST_F(static_control, clicks_notify_only_when_asked)
{
    send(make(0), wm_lbuttondown, 1, 0);
    EXPECT_TRUE(received(wm_command).empty());
    const uint32_t notifying = make(ss_notify);
    EXPECT_EQ(send(notifying, wm_lbuttondown, 1, 0), 0u);
    EXPECT_EQ(received(wm_command), (std::vector<std::pair<uint32_t, uint32_t>>{{12, notifying}}));
}

TEST_F(static_control, frames_are_transparent_to_the_mouse)
{
    EXPECT_EQ(send(make(ss_grayframe), wm_nchittest, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(send(make(ss_etchedframe), wm_nchittest, 0, 0), 0xFFFFFFFFu);
    EXPECT_NE(send(make(ss_etchedhorz), wm_nchittest, 0, 0), 0xFFFFFFFFu);
}

TEST_F(static_control, non_client_size_by_style)
{
    struct {
        uint32_t style;
        int32_t rect[4];
    } const cases[] = {
        {ss_sunken, {1, 1, 99, 49}},
        {ss_sunken | windows::ws_border, {2, 2, 98, 48}},
        {windows::ws_dlgframe | windows::ws_border | windows::ws_vscroll | windows::ws_hscroll, {5, 5, 79, 29}},
        {0, {0, 0, 100, 50}},
    };
    for (const auto& c : cases) {
        const uint32_t label = make(c.style);
        const int32_t rect[4] = {0, 0, 100, 50};
        std::memcpy(host(at(0x100)), rect, sizeof rect);
        EXPECT_EQ(send(label, wm_nccalcsize, 0, at(0x100)), 0u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(int32_t(word_at(0x100 + 4 * i)), c.rect[i]) << c.style << " " << i;
    }
    EXPECT_EQ(fatal_of("__StaticWndProc", {make(0), wm_nccalcsize, 1, at(0x100)}, "user32.dll"),
              "FATAL ERROR: WM_NCCALCSIZE called with wparam != 0\n");
    // The guest's own fault for a structure on an unmapped page.
    EXPECT_NE(fails("__StaticWndProc", {make(0), wm_nccalcsize, 0, hole()}), "");
    EXPECT_NE(fails("__StaticWndProc", {make(0), wm_nccreate, 0, hole()}), "");
}

// Creation sizes an etched vertical line to 2 pixels wide plus its frame,
// its height as made; kinds without a picture keep their size.
TEST_F(static_control, creation_sizes_by_kind)
{
    constexpr uint32_t ss_etchedvert = 17;
    struct {
        uint32_t style;
        int32_t width, height;
    } const cases[] = {
        {ss_etchedvert, 2, 20},
        {ss_etchedvert | windows::ws_border | ss_sunken, 2 + 2 * (1 + 1), 0},
        {ss_etchedvert | windows::ws_dlgframe, 2 + 2 * 3, 0},
        // No icon of that name: nothing to size to.
        {ss_icon, 60, 20},
        {0, 60, 20},
    };
    for (const auto& c : cases) {
        const uint32_t label = make(c.style);
        call("GetWindowRect", {label, at(0x100)});
        EXPECT_EQ(int32_t(word_at(0x108) - word_at(0x100)), c.width) << c.style;
        if (c.height)
            EXPECT_EQ(int32_t(word_at(0x10C) - word_at(0x104)), c.height) << c.style;
    }
}

} // namespace
} // namespace windows_test
