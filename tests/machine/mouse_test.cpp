/*
 * Drives the INT 33h mouse driver of a booted machine by loading CPU registers and calling the
 * driver object directly, then checks the registers, guest memory, timer expiry and driver fields
 * it leaves. Input comes from a fake pointer host whose position, motion and buttons the tests set
 * beforehand; the driver picks them up on its next poll or `irq`. Handler calls are observed as a
 * changed CS:EIP, so the CPU is parked at a known address first and put back after each observed
 * call. The detection tests add a small simulated game that reacts to reported motion, which lets
 * the driver find the game's coordinates in RAM.
 */
#include "tests/machine/devices_fixture.h"

#include "dos/dos.h"
#include "video/video_system.h"

namespace machine_test {
namespace {

using i386::EAX;
using i386::EBX;
using i386::ECX;
using i386::EDX;

class mouse_test : public devices_fixture_t {
protected:
    // Host and setting must be in place before `boot`, which builds the machine from them. The
    // fixed 320x200 frame is what the expected mickeys and patched coordinates are computed from,
    // and 1000:0100 is the parked address that means "no handler was called".
    system_t& boot_mouse(const char* relmouse = "capture", osenv_t osenv = osenv_t::dos)
    {
        config.host = &pointer;
        desc.relmouse = relmouse;
        system_t& m = boot(osenv);
        m.video->frame.width = 320;
        m.video->frame.height = 200;
        place(0x1000, 0x0100);
        return m;
    }
    // Assigning 16-bit arguments to the 32-bit registers clears their upper halves. The driver is
    // entered directly, without going through the interrupt vector or running guest code.
    void int33(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
    {
        uint32_t* regs = machine->cpu->regs;
        regs[EAX] = ax;
        regs[EBX] = bx;
        regs[ECX] = cx;
        regs[EDX] = dx;
        machine->mouse->int33();
    }
    uint16_t reg(unsigned r) { return uint16_t(machine->cpu->regs[r]); }
    uint32_t read16(uint32_t linear) { return machine->cpu->memory_read<0, 16>(linear); }
    uint32_t read32(uint32_t linear) { return machine->cpu->memory_read<0, 32>(linear); }
    uint64_t expiry() { return machine->timers.expiry_of(machine->mouse->timer_id); }
    // Where the last handler call went, and resets the CPU to the caller.
    std::pair<uint16_t, uint32_t> take_call()
    {
        // `irq` just points the CPU at the handler; no guest instruction runs here. A selector of
        // 0x1000 therefore means no call was made. Without the reset below, the next check would
        // see the previous target again.
        std::pair<uint16_t, uint32_t> target{machine->cpu->seg[i386::CS].selector, machine->cpu->eip};
        place(0x1000, 0x0100);
        return target;
    }

    pointer_host_t pointer;
};

TEST_F(mouse_test, InstallsTheStubAndAnswersReset)
{
    system_t& m = boot_mouse();
    // The vector is that of interrupt 0Ch: 0x0C x 4 = 0x30, with the offset word there and the
    // segment word at 0x32. The stub starts at offset 0 of its own DOS block, so its bytes lie at
    // segment x 16.
    const uint16_t block = uint16_t(read16(0x32));
    EXPECT_EQ(read16(0x30), 0u);
    EXPECT_NE(block, 0);
    const uint8_t stub[] = {0x50, 0x53, 0x51, 0x52, 0x56, 0x57, 0x0F, 0x0B, 0x0C, 0x00, 0x5F, 0x5E, 0x5A, 0x59, 0x5B, 0x58, 0xCF};
    for (unsigned i = 0; i < sizeof stub; ++i)
        EXPECT_EQ(m.cpu->ram[block * 16u + i], stub[i]);

    // A poll with the pointer at the left edge moves x to 0 before the reset, so a reset that
    // recentred the position would show up as a nonzero x.
    pointer.fx = 0.0f;
    int33(0x0003);
    int33(0x0000);
    EXPECT_EQ(reg(EAX), 0xFFFF);
    EXPECT_EQ(reg(EBX), 0x0002);
    EXPECT_EQ(m.mouse->x, 0);  // the position stays
    pointer.fx = 0.5f;
    int33(0x0003);
    // The default horizontal range is 0 to 639 whatever the frame width, so half way is 320, while
    // half of the 200 lines is 100.
    EXPECT_EQ(reg(ECX), 320);
    EXPECT_EQ(reg(EDX), 100);

    // The limits are passed in reverse order, 200 then 100. The driver has to sort them, so the
    // left edge maps to 100.
    int33(0x0007, 0, 200, 100);
    pointer.fx = 0.0f;
    int33(0x0003);
    EXPECT_EQ(reg(ECX), 100);
}

TEST_F(mouse_test, PressRecordsCountBetweenReads)
{
    boot_mouse();
    int33(0x0005, 0);
    EXPECT_EQ(reg(EBX), 0);
    pointer.buttons = 1;
    pointer.fx = 0.25f;
    int33(0x0003);
    EXPECT_EQ(reg(EBX), 1);
    // The release comes before the query: a press stays recorded until it is read, with the
    // position it happened at (0.25 x 640 = 160), and reading it clears the count.
    pointer.buttons = 0;
    int33(0x0003);
    int33(0x0005, 0);
    EXPECT_EQ(reg(EBX), 1);
    EXPECT_EQ(reg(ECX), 160);
    EXPECT_EQ(reg(EDX), 100);
    int33(0x0005, 0);
    EXPECT_EQ(reg(EBX), 0);
    // A button index without a record answers zero in all three registers. The 7s passed in prove
    // that CX and DX are overwritten rather than left alone.
    int33(0x0005, 2, 7, 7);
    EXPECT_EQ(reg(EBX) | reg(ECX) | reg(EDX), 0);
}

TEST_F(mouse_test, CaptureModeReportsPressesToTheHandler)
{
    system_t& m = boot_mouse();
    m.cpu->seg[i386::ES].load_real(0x1234);
    // Mask 0x02 asks for left presses alone, and ES:DX gives the handler address 1234:0010. The
    // timer then stands at the default 30 interrupts a second.
    int33(0x000C, 0, 0x02, 0x0010);
    EXPECT_EQ(expiry(), pointer.time + fake_host_t::tps / 30);

    pointer.motion_x = 0.1f;
    m.mouse->irq();
    EXPECT_EQ(take_call().first, 0x1000);  // motion alone is not asked for
    pointer.buttons = 1;
    m.mouse->irq();
    EXPECT_EQ(reg(EAX), 0x0002);
    EXPECT_EQ(take_call(), (std::pair<uint16_t, uint32_t>{0x1234, 0x0010}));
    m.mouse->irq();
    EXPECT_EQ(take_call().first, 0x1000);  // still held: no new press

    // Capture motion moves the position by mickeys x 8 / ratio.
    EXPECT_EQ(m.mouse->mickeys_x, 32);  // 8 x 320 x 0.1 / 8
    EXPECT_EQ(m.mouse->x, 320 + 32);
}

TEST_F(mouse_test, AbsoluteModesCalibrateWithTheRangeCorners)
{
    system_t& m = boot_mouse("detect");
    m.cpu->seg[i386::ES].load_real(0x1234);
    int33(0x000C, 0, 0x1F, 0x0010);
    // The corners in calling order: bottom left, top right, top left, bottom right. Sixteen calls
    // go round them four times, each reported as plain motion (AX = 1) whatever the real pointer
    // does.
    const std::pair<uint16_t, uint16_t> corners[4] = {{0, 199}, {639, 0}, {0, 0}, {639, 199}};
    for (int call = 0; call < 16; ++call) {
        m.mouse->irq();
        EXPECT_EQ(reg(EAX), 1);
        EXPECT_EQ(reg(ECX), corners[call % 4].first) << call;
        EXPECT_EQ(reg(EDX), corners[call % 4].second) << call;
        EXPECT_EQ(take_call().first, 0x1234);
    }
    EXPECT_EQ(m.mouse->handler_counter, 0);
    // Pressing the button after the sweep shows that real events resume with the next interrupt.
    pointer.buttons = 1;
    m.mouse->irq();
    EXPECT_EQ(reg(EAX), 0x02);  // the first event after the sweep
}

TEST_F(mouse_test, AHandlerRemovedWithAZeroMaskIsNeverCalled)
{
    system_t& m = boot_mouse("detect");
    m.cpu->seg[i386::ES].load_real(0x0000);
    int33(0x000C, 0, 0x00, 0x0000);
    pointer.buttons = 1;
    // Seventeen interrupts cover the sixteen a calibration sweep would take plus the first real
    // event after it, so neither path may call the null handler at 0000:0000.
    for (int call = 0; call < 17; ++call) {
        m.mouse->irq();
        EXPECT_EQ(take_call().first, 0x1000) << call;
    }
}

TEST_F(mouse_test, InterruptRatesAndSensitivity)
{
    boot_mouse();
    const struct {
        uint16_t bx;
        // Rate code 9 has no rate of its own and falls back to 30 a second; code 0, tested below,
        // disarms the timer.
        uint64_t period;
    } rates[] = {{3, fake_host_t::tps / 100}, {4, fake_host_t::tps / 200}, {9, fake_host_t::tps / 30}};
    for (const auto& rate : rates) {
        int33(0x001C, rate.bx);
        EXPECT_EQ(expiry(), pointer.time + rate.period) << rate.bx;
    }
    int33(0x001C, 0);
    EXPECT_EQ(expiry(), timers_t::never);

    int33(0x000F, 0, 8, 16);
    int33(0x001B);
    EXPECT_EQ(reg(EBX), 8);
    EXPECT_EQ(reg(ECX), 16);
    EXPECT_EQ(reg(EDX), 64);
}

TEST_F(mouse_test, CaptureMotionCountersAreDifferences)
{
    boot_mouse();
    pointer.motion_x = 0.1f;
    pointer.motion_y = -0.1f;
    int33(0x000B);
    EXPECT_EQ(reg(ECX), 32);
    // Mickeys are ratio x frame size x motion / 8. Vertically that is 16 x 200 x -0.1 / 8 = -40,
    // read as signed because the register holds the 16-bit two's complement.
    EXPECT_EQ(int16_t(reg(EDX)), -40);
    int33(0x000B);
    EXPECT_EQ(reg(ECX), 0);
    EXPECT_EQ(reg(EDX), 0);
}

// The guest's largest ratios with a long capture take the mickey totals
// beyond 32 bits; the position still stops at the range.
TEST_F(mouse_test, HugeCaptureMotionStaysInTheRange)
{
    system_t& m = boot_mouse();
    int33(0x000F, 0, 0xFFFF, 0xFFFF);
    // With these ratios the horizontal total is about 65535 x 320 x 1e6 / 8 = 2.6e12 mickeys.
    pointer.motion_x = 1e6f;
    pointer.motion_y = -1e6f;
    int33(0x000B);
    EXPECT_EQ(m.mouse->x, 639);
    EXPECT_EQ(m.mouse->y, 0);
    pointer.motion_x = -1e6f;
    int33(0x000B);
    EXPECT_EQ(m.mouse->x, 0);
}

TEST_F(mouse_test, PatchesWriteTheGameCoordinates)
{
    boot_mouse("0x1000:2,0x1002:2");
    // With patches set, the driver writes frame coordinates into guest memory (0.5 x 320 = 160)
    // and reports no motion. The 5s passed in show that CX and DX are really cleared.
    int33(0x000B, 0, 5, 5);
    EXPECT_EQ(read16(0x1000), 160u);
    EXPECT_EQ(read16(0x1002), 100u);
    EXPECT_EQ(reg(ECX) | reg(EDX), 0);

    // Maxima of 0 give 0, not a fault.
    int33(0x0007, 0, 0, 0);
    int33(0x0008, 0, 0, 0);
    int33(0x000B);
    EXPECT_EQ(read16(0x1000), 0u);
    EXPECT_EQ(read16(0x1002), 0u);
    // Setting the position moves the host pointer to a fraction of the range. With both maxima 0
    // there is nothing to divide by, and the fraction is 0.
    int33(0x0004, 0, 10, 10);
    EXPECT_EQ(pointer.moved_to.back(), (std::pair<float, float>{0.0f, 0.0f}));
}

TEST_F(mouse_test, WideRangesDoNotOverflowThePatch)
{
    system_t& m = boot_mouse("0x1000:4,0x1004:4");
    // A width and a maximum of 65535 multiply to 4294836225, more than a signed 32-bit value
    // holds. The 4-byte patch must still receive the full 65535.
    m.video->frame.width = 65535;
    int33(0x0007, 0, 0, 65535);
    pointer.fx = 1.0f;
    int33(0x000B);
    EXPECT_EQ(read32(0x1000), 65535u);
}

TEST_F(mouse_test, SettingsAreParsed)
{
    mouse_t& mouse = *[&] { boot_mouse("detect"); return machine->mouse; }();
    mouse.apply_setting("0x1A2B:2,0x1A2D:2");
    EXPECT_EQ(mouse.patch_x.address, 0x1A2Bu);
    EXPECT_EQ(mouse.patch_y.address, 0x1A2Du);
    EXPECT_EQ(mouse.patch_x.size, 2);
    // The scale is 8.8 fixed point: 1.0, the default, is 0x0100 and 0.5 is 0x0080. 255.99 x 256 =
    // 65533.44 is cut to 0xFFFD, and 256 is refused below because it would need a 17th bit.
    EXPECT_EQ(mouse.patch_x.scale, 0x0100);
    mouse.apply_setting("6700:4:0.5,6704:4");
    EXPECT_EQ(mouse.patch_x.address, 6700u);
    EXPECT_EQ(mouse.patch_x.scale, 0x0080);
    mouse.apply_setting("6700:4:255.99,6704:4");
    EXPECT_EQ(mouse.patch_x.scale, 0xFFFD);

    const struct {
        const char* setting;
        const char* message;
    } faults[] = {
        {"123", "Expected two relative mouse coordinates"},
        {"12:3,14:2", "Expected 2 or 4 for mouse coordinate size"},
        {"12,14:2", "Expected 2 or 3 parameters for each mouse coordinate"},
        {"zz:2,14:2", "Expected integer for mouse coordinate address"},
        {"12:2:abc,14:2", "Expected number for scale factor"},
        {"12:2:-0.5,14:2", "Expected number for scale factor"},
        {"12:2:256,14:2", "Expected number for scale factor"},
        {"12:2:1e40,14:2", "Expected number for scale factor"},
    };
    for (const auto& fault : faults) {
        try {
            mouse.apply_setting(fault.setting);
            ADD_FAILURE() << fault.setting;
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), fault.message);
        }
    }
}

// A game that reads motion only and keeps its cursor at `x_at` and `y_at`,
// moving it by half of each reported motion.
struct motion_game_t {
    uint32_t x_at, y_at;
    std::vector<std::pair<int16_t, int16_t>> reported;
};

class detection_test : public mouse_test {
protected:
    void play(motion_game_t& game, int calls)
    {
        i386::i386_t& cpu = *machine->cpu;
        for (int call = 0; call < calls; ++call) {
            int33(0x000B);
            const auto dx = int16_t(reg(ECX)), dy = int16_t(reg(EDX));
            game.reported.emplace_back(dx, dy);
            // Half of a negative motion is added modulo 2^32 and the 16-bit write keeps the low
            // word, so the coordinate moves backwards correctly.
            cpu.memory_write<0, 16>(game.x_at, uint32_t(read16(game.x_at) + dx / 2));
            cpu.memory_write<0, 16>(game.y_at, uint32_t(read16(game.y_at) + dy / 2));
        }
    }
    using motions_t = std::vector<std::pair<int16_t, int16_t>>;
};

TEST_F(detection_test, FindsTheGameCoordinatesInOnePass)
{
    // An address of 0 in an explicit setting starts the same search as "detect".
    for (const char* setting : {"detect", "0:2,0:2"}) {
        system_t& m = boot_mouse(setting);
        m.dos->current_psp = 0x2000;
        motion_game_t game{0x2A010, 0x2A012, {}};
        m.cpu->memory_write<0, 16>(game.x_at, 300);
        m.cpu->memory_write<0, 16>(game.y_at, 90);
        play(game, 3);
        // The variables follow as 300, 317, 330 and 90, 109, 120. By the third call both steps
        // have been seen at one place, so the driver takes the addresses and reports zero motion.
        EXPECT_EQ(game.reported, (motions_t{{34, 38}, {26, 22}, {0, 0}})) << setting;
        EXPECT_EQ(m.mouse->patch_x.address, game.x_at) << setting;
        EXPECT_EQ(m.mouse->patch_y.address, game.y_at) << setting;
        EXPECT_TRUE(m.mouse->snapshot_a.empty() && m.mouse->snapshot_b.empty());

        // From now on the driver writes the variables and reports no motion.
        int33(0x000B);
        EXPECT_EQ(read16(game.x_at), 160u) << setting;
        EXPECT_EQ(read16(game.y_at), 100u) << setting;
        EXPECT_EQ(reg(ECX) | reg(EDX), 0);
    }
}

TEST_F(detection_test, TwoFollowingWordsFailThePassAndNegateX)
{
    system_t& m = boot_mouse("detect");
    m.dos->current_psp = 0x2000;
    motion_game_t game{0x30000, 0x30002, {}}, copy{0x40000, 0x40002, {}};
    for (int call = 0; call < 3; ++call) {
        // One call at a time, so the copy is already up to date when the driver next compares
        // memory.
        play(game, 1);
        // A second copy of the cursor follows the same motions.
        for (uint32_t at : {copy.x_at, copy.y_at})
            m.cpu->memory_write<0, 16>(at, read16(at - copy.x_at + game.x_at));
    }
    // Two places match, so neither is taken. The third call opens a new pass with the first motion
    // again, this time with x negated.
    EXPECT_EQ(game.reported, (motions_t{{34, 38}, {26, 22}, {-34, 38}}));
    EXPECT_EQ(m.mouse->detect_phase, 1);
    EXPECT_EQ(m.mouse->patch_x.address, 0u);
}

TEST_F(detection_test, NothingToScanAtOrAboveTheEndOfRam)
{
    config.ramkb = 640;
    // The scan starts at the program's PSP. Segment 0xA000 is linear 0xA0000, exactly the end of
    // 640 KiB, and 0xF000 lies above it; both leave an empty range, so no snapshot is allocated
    // and the state stays 0.
    for (uint16_t psp : {uint16_t(0xA000), uint16_t(0xF000)}) {
        system_t& m = boot_mouse("detect");
        m.dos->current_psp = psp;
        for (int call = 0; call < 3; ++call) {
            int33(0x000B, 0, 5, 5);
            EXPECT_EQ(reg(ECX) | reg(EDX), 0) << psp;
        }
        EXPECT_EQ(m.mouse->snapshot_a.capacity(), 0u);
        EXPECT_EQ(m.mouse->detect_state, 0);
    }
}

TEST_F(mouse_test, WithoutDosThereIsNoDriver)
{
    system_t& m = boot_mouse("capture", osenv_t::bios);
    EXPECT_EQ(m.mouse->timer_id, timers_t::none);
    EXPECT_EQ(read16(0x32), 0xF000u);
    // AX = 0 is the answer for "no driver installed", and BX keeps its value. Show cursor, which
    // throws when the driver is present, is ignored here.
    int33(0x0000, 7);
    EXPECT_EQ(reg(EAX), 0);
    EXPECT_EQ(reg(EBX), 7);
    int33(0x000C, 0, 2, 0x10);
    int33(0x0001);
    EXPECT_TRUE(pointer.reports.empty());
}

TEST_F(mouse_test, NoMemoryForTheStubFailsTheInstallation)
{
    system_t& m = boot_mouse();
    const uint32_t vector = read32(0x30);
    const uint8_t low_memory = m.cpu->ram[0];
    uint16_t largest = 0;
    // The oversized request fails but returns the largest free size, which the next call then
    // takes to use up the memory.
    EXPECT_EQ(m.dos->allocate_memory(0xFFFF, &largest), 0);
    ASSERT_NE(m.dos->allocate_memory(largest, nullptr), 0);
    EXPECT_THROW(mouse_t{m}, std::exception);
    EXPECT_EQ(read32(0x30), vector);
    // A failed allocation returns segment 0. A stub written there regardless would overwrite the
    // interrupt table from its first byte, so that byte and the old vector must both survive.
    EXPECT_EQ(m.cpu->ram[0], low_memory);
}

TEST_F(mouse_test, ShowCursorIsFatal)
{
    boot_mouse();
    EXPECT_THROW(int33(0x0001), std::exception);
    EXPECT_EQ(pointer.reports.back(), "Unimplemented INT 33h, AX=1h");
}

} // namespace
} // namespace machine_test
