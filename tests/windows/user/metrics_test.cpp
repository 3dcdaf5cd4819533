// Display modes, system metrics, parameters and colours through their
// user32 rows.

#include "tests/windows/user/user_rows_fixture.h"

#include "windows/core/windows.h"
#include "windows/gdi/brush.h"
#include "windows/user/window.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

// Calls the user32 entries for metrics, display modes, parameters and system colours by name, then
// compares return values and the bytes they write to guest memory. The tests steer the answers
// through the environment's display mode, which set_mode replaces whole with a fixed 60 Hz
// refresh. Structures are read back at raw byte offsets, so the ANSI and wide layouts are checked
// separately. Requests the emulation does not support are expected to end in a fatal error with an
// exact text.
class metrics_test : public user_rows_fixture_t {
protected:
    void set_mode(uint32_t width, uint32_t height, uint32_t bits)
    {
        environment().display_mode = {width, height, bits, 60};
    }
    uint16_t get16(uint32_t address) const { return uint16_t(get32(address)); }
};

TEST_F(metrics_test, metrics_follow_the_screen)
{
    // Some rows follow the screen and others are constant. Index 17 is the screen height less the
    // caption height of index 4, 480 - 19 = 461, while index 59 is the width plus 12, 640 + 12 =
    // 652.
    struct {
        uint32_t index;
        int32_t at640, at800;
    } const cases[] = {
        {0, 640, 800},  {1, 480, 600},  {16, 640, 800}, {17, 461, 581}, {59, 652, 812}, {60, 492, 612},
        {61, 648, 808}, {62, 488, 608}, {78, 640, 800}, {79, 480, 600}, {4, 19, 19},    {7, 3, 3},
        {11, 32, 32},   {32, 4, 4},     {28, 112, 112}, {29, 27, 27},   {30, 18, 18},   {45, 2, 2},
        {47, 160, 160}, {53, 15, 15},   {63, 3, 3},     {71, 13, 13},   {18, 0, 0},     {81, 1, 1},
        {82, 0, 0},     {0x80000000, 0, 0},
    };
    for (const auto& c : cases) {
        // Both modes are set inside the loop, so each index must be worked out from the mode at
        // the time of the call and not from one remembered earlier.
        set_mode(640, 480, 32);
        EXPECT_EQ(int32_t(call("GetSystemMetrics", {c.index})), c.at640) << c.index;
        set_mode(800, 600, 16);
        EXPECT_EQ(int32_t(call("GetSystemMetrics", {c.index})), c.at800) << c.index;
    }
}

TEST_F(metrics_test, display_modes_in_table_order)
{
    const uint32_t modes[17][3] = {
        {320, 200, 8},  {320, 240, 8},  {400, 300, 32}, {400, 300, 16}, {400, 300, 8},  {512, 384, 32},
        {512, 384, 16}, {512, 384, 8},  {640, 480, 32}, {640, 480, 16}, {640, 480, 8},  {800, 600, 32},
        {800, 600, 16}, {800, 600, 8},  {1024, 768, 32}, {1024, 768, 16}, {1024, 768, 8},
    };
    const uint32_t a = at(0x100);
    for (uint32_t n = 0; n < 17; ++n) {
        ASSERT_EQ(call("EnumDisplaySettingsA", {0, n, a}), 1u) << n;
        // In the ANSI DEVMODE the colour depth is at 104, width at 108, height at 112 and refresh
        // rate at 120, hence the reordered columns of the table.
        EXPECT_EQ(get32(a + 104), modes[n][2]) << n;
        EXPECT_EQ(get32(a + 108), modes[n][0]) << n;
        EXPECT_EQ(get32(a + 112), modes[n][1]) << n;
        EXPECT_EQ(get32(a + 120), 60u) << n;
    }
    // The 0xEE fill shows that a failed call writes nothing at the start of the buffer. It covers
    // 300 bytes, so it also guards the ends of the 156-byte ANSI and 220-byte wide structures
    // checked below.
    std::memset(host(a), 0xEE, 300);
    EXPECT_EQ(call("EnumDisplaySettingsA", {0, 17, a}), 0u);
    EXPECT_EQ(call("EnumDisplaySettingsA", {0, 1000, a}), 0u);
    EXPECT_EQ(*host(a), 0xEE);

    // The rest of the DEVMODE, in both forms.
    ASSERT_EQ(call("EnumDisplaySettingsA", {0, 8, a}), 1u);
    EXPECT_EQ(text(a), "VELMOX Display");
    EXPECT_EQ(get16(a + 32), 0x0320);
    EXPECT_EQ(get16(a + 34), 0x0100);
    EXPECT_EQ(get16(a + 36), 156);
    EXPECT_EQ(get32(a + 40), 0x007C0000u);
    EXPECT_EQ(get32(a + 56), 1u);
    EXPECT_EQ(get16(a + 60), 2);
    EXPECT_EQ(get16(a + 102), 96);
    EXPECT_EQ(get32(a + 116), 0u);
    // This is the first byte past the 156-byte structure, so it must keep the fill.
    EXPECT_EQ(*host(a + 156), 0xEE);
    ASSERT_EQ(call("EnumDisplaySettingsW", {0, 12, a}), 1u);
    EXPECT_EQ(wide_text(a), u"VELMOX Display");
    // Wide device and form names take 64 bytes instead of 32. Fields after the first name move by
    // 32, so the size goes from 36 to 68, and fields after both move by 64, so the depth goes from
    // 104 to 168.
    EXPECT_EQ(get16(a + 68), 220);
    EXPECT_EQ(get32(a + 72), 0x007C0000u);
    EXPECT_EQ(get16(a + 92), 2);
    EXPECT_EQ(get16(a + 166), 96);
    EXPECT_EQ(get32(a + 168), 16u);
    EXPECT_EQ(get32(a + 172), 800u);
    EXPECT_EQ(get32(a + 176), 600u);
    EXPECT_EQ(get32(a + 184), 60u);
    EXPECT_EQ(*host(a + 220), 0xEE);

    // The current mode and the one the machine started in.
    environment().default_display_mode = {640, 480, 32, 60};
    set_mode(640, 480, 16);
    // Index 0xFFFFFFFF asks for the current mode and 0xFFFFFFFE for the default one. The two
    // differ only in depth here, so 16 against 32 tells them apart.
    ASSERT_EQ(call("EnumDisplaySettingsA", {0, 0xFFFFFFFF, a}), 1u);
    EXPECT_EQ(get32(a + 104), 16u);
    ASSERT_EQ(call("EnumDisplaySettingsA", {0, 0xFFFFFFFE, a}), 1u);
    EXPECT_EQ(get32(a + 104), 32u);
    EXPECT_EQ(fatal_of("EnumDisplaySettingsA", {put(at(0x80), "\\\\.\\DISPLAY1"), 0, a}, "user32.dll"),
              "FATAL ERROR: EnumDisplaySettings called with specific display\n");
}

TEST_F(metrics_test, system_parameters)
{
    const uint32_t p = at(0x100);
    EXPECT_EQ(call("SystemParametersInfoA", {3, 0, p, 0}), 1u);
    EXPECT_EQ(get32(p), 6u);
    EXPECT_EQ(get32(p + 4), 10u);
    EXPECT_EQ(get32(p + 8), 1u);
    EXPECT_EQ(call("SystemParametersInfoW", {4, 0, p, 0}), 0u);
    EXPECT_EQ(call("SystemParametersInfoA", {16, 0, p, 0}), 1u);
    EXPECT_EQ(get32(p), 1u);
    EXPECT_EQ(call("SystemParametersInfoA", {17, 0, 0, 0}), 1u);
    set_mode(1024, 768, 32);
    EXPECT_EQ(call("SystemParametersInfoW", {48, 0, p, 0}), 1u);
    // The work area is a little-endian RECT of 0, 0, 1024, 768: 1024 is 0x400, stored as 0, 4, 0,
    // 0. The explicit length of 16 keeps the string from ending at its first zero.
    EXPECT_EQ(bytes(p, 16), std::string("\0\0\0\0\0\0\0\0\0\4\0\0\0\3\0\0", 16));
    // The expected text names the A form although the W form is called.
    EXPECT_EQ(fatal_of("SystemParametersInfoW", {0x2A, 0, p, 0}, "user32.dll"),
              "FATAL ERROR: Unsupported SystemParametersInfoA action 2Ah\n");
}

TEST_F(metrics_test, colours_and_their_brushes)
{
    EXPECT_EQ(call("GetSysColor", {15}), 0x00C8D0D4u);
    EXPECT_EQ(call("GetSysColor", {24}), 0x00E1FFFFu);
    EXPECT_EQ(call("GetSysColor", {1}), 0x00A56E3Au);
    EXPECT_EQ(call("GetSysColor", {29}), 0u);
    const uint32_t window = call("GetSysColorBrush", {5});
    ASSERT_NE(window, 0u);
    EXPECT_EQ(call("GetSysColorBrush", {5}), window);
    const uint32_t face = call("GetSysColorBrush", {15});
    EXPECT_NE(face, window);
    const live_handle_t<windows::brush_t> brush = windows::lookup_as<windows::brush_t>(*process().handles, face);
    ASSERT_TRUE(brush);
    // GetSysColor gives blue, green, red from the high byte down, while the brush holds opaque
    // ARGB, so 0x00C8D0D4 for index 15 becomes 0xFFD4D0C8.
    EXPECT_EQ(brush->colour, 0xFFD4D0C8u);
    EXPECT_EQ(brush->style, 0u);
    EXPECT_EQ(call("GetSysColorBrush", {29}), 0u);
}

} // namespace
} // namespace windows_test
