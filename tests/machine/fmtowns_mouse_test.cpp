// The FM Towns mouse BIOS and pad port: the position sampled at each
// retrace, the program's range, and the sweep through the screen corners.

#include "tests/machine/fmtowns_fixture.h"

#include <utility>

namespace machine_test {
namespace {

class fmtowns_mouse_test : public fmtowns_fixture_t {
protected:
    std::string mouse(uint8_t ah, uint16_t dx = 0, uint16_t bx = 0)
    {
        cpu().regs[i386::EBX] = bx;
        return call(0x0F02, uint32_t(ah) << 8, dx);
    }
    // AH=0Ah: the motion since the last report.
    std::pair<int16_t, int16_t> motion()
    {
        EXPECT_EQ(mouse(0x0A), "");
        return {int16_t(reg(i386::EDX)), int16_t(reg(i386::EBX))};
    }
    void point_at(float x, float y, uint32_t buttons = 0)
    {
        pointer.fx = x;
        pointer.fy = y;
        pointer.buttons = buttons;
        towns().vsync(1);
    }
    fmtowns_mouse_t& state() { return towns().mouse; }
};

TEST_F(fmtowns_mouse_test, the_screen_mode_sweeps_the_corners_then_the_host_moves_it_again)
{
    point_at(0.25f, 0.5f);
    EXPECT_EQ(std::make_pair(state().mouse_x, state().mouse_y), std::make_pair(uint16_t(80), uint16_t(120)));
    EXPECT_EQ(mouse(0x04), "");
    EXPECT_EQ(mouse(0x0D, 3), "");
    EXPECT_EQ(ah(), 0x00);
    // Sweep values 16 down to 1: bit 0 set puts x at 0, bit 1 puts y at 0.
    int x = 80, y = 120;
    for (int sweep = 16; sweep >= 1; --sweep) {
        SCOPED_TRACE(sweep);
        const int to_x = (sweep & 1) ? 0 : 640, to_y = (sweep & 2) ? 0 : 480;
        EXPECT_EQ(motion(), std::make_pair(int16_t(to_x - x), int16_t(to_y - y)));
        x = to_x;
        y = to_y;
    }
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 480));
    // The faked corner lasts until the next retrace.
    EXPECT_EQ(motion(), std::make_pair(int16_t(0), int16_t(0)));
    point_at(0.5f, 0.5f);
    EXPECT_EQ(motion(), std::make_pair(int16_t(320), int16_t(-240)));

    // A mode outside 1-18 keeps the extent but still sweeps.
    EXPECT_EQ(mouse(0x0D, 19), "");
    EXPECT_EQ(state().mouse_width, 640);
    EXPECT_EQ(state().mouse_sweep, 16);
    EXPECT_EQ(mouse(0x0D, 10), "");
    EXPECT_EQ(std::make_pair(state().mouse_width, state().mouse_height), std::make_pair(uint16_t(320), uint16_t(240)));
}

TEST_F(fmtowns_mouse_test, the_position_is_limited_to_the_programs_range)
{
    point_at(1.0f, 1.0f, 2);
    state().mouse_x = 400;
    // The range starts at 0-0.
    EXPECT_EQ(mouse(0x03), "");
    EXPECT_EQ(reg(i386::EDX), 0);
    EXPECT_EQ(reg(i386::EBX), 0);
    EXPECT_EQ(mouse(0x07, 0, 319), "");
    EXPECT_EQ(mouse(0x08, 0, 199), "");
    EXPECT_EQ(mouse(0x03), "");
    EXPECT_EQ(reg(i386::EDX), 319);
    EXPECT_EQ(reg(i386::EBX), 199);
    EXPECT_EQ(uint8_t(cpu().regs[i386::ECX] >> 8), 2);
    EXPECT_EQ(ah(), 0x00);
    EXPECT_EQ(mouse(0x07, 20, 319), "");
    state().mouse_x = 5;
    EXPECT_EQ(mouse(0x03), "");
    EXPECT_EQ(reg(i386::EDX), 20);
}

TEST_F(fmtowns_mouse_test, the_pad_port_shows_the_buttons_as_zeros)
{
    const struct {
        uint32_t buttons;
        uint8_t pad;
    } rows[] = {{0, 0x7F}, {1, 0x6F}, {2, 0x5F}, {3, 0x4F}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.buttons);
        point_at(0.5f, 0.5f, row.buttons);
        EXPECT_EQ(cpu().port_read<8>(0x04D0), row.pad);
        EXPECT_EQ(cpu().port_read<8>(0x04D2), 0x7F);
    }
    point_at(0.5f, 0.5f, 1);
    EXPECT_EQ(cpu().port_read<16>(0x04D0), 0x7F6F);
}

TEST_F(fmtowns_mouse_test, unknown_functions_end_the_run)
{
    for (uint8_t ah : {0x02, 0x05, 0x06, 0x09, 0x0B, 0x0C, 0x0E, 0xFF}) {
        char text[64];
        std::snprintf(text, sizeof text, "Unimplemented mouse BIOS call: AH=%02X\n", ah);
        EXPECT_EQ(mouse(ah), text);
    }
    EXPECT_EQ(mouse(0x00), "");
    EXPECT_EQ(mouse(0x01), "");
}

} // namespace
} // namespace machine_test
