// The progress bar and the animation control through their user32 rows.

#include "tests/windows/controls/controls_fixture.h"

#include "windows/controls/progress_data.h"

namespace windows_test {
namespace {

// Each test sends messages to a new hidden bar and compares the answers, which are mostly the
// value before the change, so the state afterwards is read separately. Only the last test shows a
// window, as it checks pixels. Within a test the order matters, since a message works on what the
// earlier ones left.
constexpr uint32_t pbm_setrange = 0x401, pbm_setpos = 0x402, pbm_deltapos = 0x403, pbm_setstep = 0x404,
                   pbm_stepit = 0x405, pbm_setrange32 = 0x406, pbm_getrange = 0x407, pbm_getpos = 0x408,
                   pbm_setbarcolor = 0x409, pbm_setbkcolor = 0x2001, clr_default = 0xFF000000;

struct progress : controls_fixture_t {
    void SetUp() override
    {
        controls_fixture_t::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked before windows are created.
        if (IsSkipped() || HasFatalFailure())
            return;
        parent = create(0, windows::ws_popup, 0, 0, 200, 100);
        bar = control("__ProgressWndProc", 24, windows::ws_child, parent, 104, 20);
    }
    uint32_t parent = 0, bar = 0;
};

TEST_F(progress, messages_and_their_answers)
{
    // One sequence, not independent cases: the bar starts at 0 in a range of 0 to 100 with a step
    // of 10. Stepping from 95 would give 105 and stops at 100, the largest delta must not overflow
    // past the limit, and a step of -30 then leads to 70. The 16-bit range message answers the old
    // limits as high << 16 | low.
    struct {
        uint32_t msg, wparam, lparam, answer, position;
    } const rows[] = {
        {pbm_getrange, 0, 0, 100, 0},
        {pbm_getrange, 1, 0, 0, 0},
        {pbm_setpos, 150, 0, 0, 100},
        {pbm_setpos, uint32_t(-5), 0, 100, 0},
        {pbm_setpos, 95, 0, 0, 95},
        {pbm_stepit, 0, 0, 95, 100},
        {pbm_stepit, 0, 0, 100, 100},
        {pbm_setstep, uint32_t(-30), 0, 10, 100},
        {pbm_deltapos, 0x7FFFFFFF, 0, 100, 100},
        {pbm_stepit, 0, 0, 100, 70},
        // A range change keeps the position, even outside it.
        {pbm_setrange, 0, 0xFFFF0000, 100 << 16, 70},
        {pbm_setrange, 0, 60 << 16 | 50, 0xFFFF0000, 70},
        {pbm_setrange32, uint32_t(-2), 0x12345, 60 << 16 | 50, 70},
        {pbm_getrange, 1, 0, uint32_t(-2), 70},
        {pbm_getpos, 0, 0, 70, 70},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.msg << " " << row.wparam);
        EXPECT_EQ(send(bar, row.msg, row.wparam, row.lparam), row.answer);
        EXPECT_EQ(send(bar, pbm_getpos, 0, 0), row.position);
    }
    // Wparam 0 asks for the high limit, and the structure at lparam gets low, then high, both in
    // full 32 bits.
    EXPECT_EQ(send(bar, pbm_getrange, 0, at(0x100)), 0x12345u);
    EXPECT_EQ(word_at(0x100), uint32_t(-2));
    EXPECT_EQ(word_at(0x104), 0x12345u);
}

TEST_F(progress, colours_answer_the_previous_one)
{
    for (uint32_t msg : {pbm_setbarcolor, pbm_setbkcolor}) {
        EXPECT_EQ(send(bar, msg, 0, clr_default), clr_default);
        EXPECT_EQ(send(bar, msg, 0, 0x000000FF), clr_default);
        EXPECT_EQ(send(bar, msg, 0, 0x00123456), 0x000000FFu);
        // Back to the default, so each colour ends as it began.
        EXPECT_EQ(send(bar, msg, 0, clr_default), 0x00123456u);
    }
    const auto* state = dynamic_cast<const windows::progress_data_t*>(wnd(bar)->extra.get());
    ASSERT_NE(state, nullptr);
    send(bar, pbm_setbarcolor, 0, 0x000000FF);
    // The message takes red in the lowest byte, but the state holds it in bits 16 to 23, the order
    // of the screen's pixels.
    EXPECT_EQ(state->bar_color, 0x00FF0000u);
}

TEST_F(progress, a_second_nccreate_starts_afresh)
{
    send(bar, pbm_setpos, 40, 0);
    send(bar, wm_nccreate, 0, 0);
    // The 40 set before is gone, as the message replaces the bar's data.
    EXPECT_EQ(send(bar, pbm_getpos, 0, 0), 0u);
    const uint32_t panel = control("__AnimateWndProc", 24, windows::ws_child, parent, 50, 50);
    EXPECT_NE(dynamic_cast<const windows::animate_data_t*>(wnd(panel)->extra.get()), nullptr);
    EXPECT_EQ(send(panel, 0x87, 0, 0), 0u);
}

// A visible bar on the screen: the sunken panel and 12 blocks of the bar's
// colour, the last ending at 97.
TEST_F(progress, blocks_on_the_screen)
{
    const uint32_t shown = create(0, windows::ws_popup | windows::ws_visible, 100, 100, 200, 100);
    const uint32_t visible = control("__ProgressWndProc", 24, windows::ws_child | windows::ws_visible, shown, 104, 20);
    // WM_ENABLE paints the whole bar, PBM_SETPOS its inside.
    send(visible, windows_test::wm_enable, 1, 0);
    send(visible, pbm_setpos, 100, 0);
    const int32_t x = 100, y = 100;
    // The sunken edge: grey at the top left corner, white at the bottom right one.
    EXPECT_EQ(pixel(x, y), 0xFF808080u);
    EXPECT_EQ(pixel(x + 103, y + 19), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(x + 1, y + 1), 0xFFD4D0C8u);
    EXPECT_EQ(pixel(x + 3, y + 10), 0xFF000080u);
    // The gap after the first block.
    EXPECT_EQ(pixel(x + 9, y + 10), 0xFFD4D0C8u);
    EXPECT_EQ(pixel(x + 96, y + 10), 0xFF000080u);
    // Even at the full position of 100 the room behind the last block stays in the face colour.
    EXPECT_EQ(pixel(x + 97, y + 10), 0xFFD4D0C8u);
    EXPECT_EQ(pixel(x + 99, y + 10), 0xFFD4D0C8u);
}

} // namespace
} // namespace windows_test
