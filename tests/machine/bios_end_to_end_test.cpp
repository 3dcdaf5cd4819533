// A real-mode program on the bare BIOS machine, end to end at 8 MIPS on the
// fake clock: BIOS services through their ROM stubs, the interval timer's
// interrupt driving the BIOS count, and keys from the host through INT 09h
// into INT 16h. The program (programs/bios_end_to_end.asm) reports on two
// ports that only this test maps.

#include "tests/cpu/missing_families.h"
#include "tests/machine/machine_fixture.h"

#include "board/keyboard.h"
#include "programs/bios_end_to_end.h"

#include <span>
#include <vector>

namespace machine_test {
namespace {

class bios_end_to_end_test : public machine_fixture_t {
protected:
    static constexpr uint32_t report_port = 0xE9;
    static constexpr uint32_t mark_port = 0xEA;
    static constexpr uint8_t stop_mark = 0xFF;

    struct mark_t {
        uint8_t value;
        uint64_t time;
    };

    // The bare BIOS machine with the program at its boot address and the
    // two ports it reports on.
    void load(std::span<const uint8_t> program)
    {
        boot(osenv_t::bios, program);
        map_test_port(report_port, [this](uint8_t value) { report.push_back(value); });
        map_test_port(mark_port, [this](uint8_t value) {
            marks.push_back({value, host.time});
            if (value == stop_mark)
                machine->request_stop(2);
        });
    }

    std::vector<uint8_t> report;
    std::vector<mark_t> marks;
};

TEST_F(bios_end_to_end_test, services_timer_and_keys_of_a_bare_program)
{
    const std::string missing = cpu_test::missing_families<i386::block_d>({
        {"MOV",
         {{0xB8, 0x00}, {0xB0, 0x00}, {0xB4, 0xC0}, {0xB9, 0x08}, {0x8E, 0xD8}, {0x8C, 0xC0}, {0x89, 0xD8},
          {0x88, 0xE0}, {0x8A, 0x07}, {0x26, 0x8A}, {0xA1, 0x6C}, {0x8B, 0x16}}},
        {"ADD/CMP/INC", {{0x83, 0xC2}, {0x3B, 0x06}, {0x39, 0xD0}, {0x43}}},
        {"Jcc/JMP/LOOP", {{0x73, 0x02}, {0x74, 0xFA}, {0x75, 0xF9}, {0xEB, 0xFE}, {0xE2, 0xF8}}},
        {"PUSH/POP", {{0x50}, {0x58}, {0x1E}, {0x07}}},
        {"INT/IRET", {{0xCD, 0x11}, {0xCF}}},
        {"IN/OUT", {{0xE4, 0x21}, {0xE6, 0xE9}}},
        {"CLI/STI", {{0xFA}, {0xFB}}},
        {"the hook 0F 0B", {{0x0F, 0x0B}}},
    });
    if (!missing.empty())
        GTEST_SKIP() << "needs the real-mode families: " << missing;

    load(programs::bios_end_to_end);
    // Shift+A is typed before the program starts; A comes long after the
    // program has begun to wait for it in INT 16h.
    keyboard_t& keyboard = *machine->keyboard;
    keyboard.key_down(0x2A);
    keyboard.key_down(0x1E);
    keyboard.key_up(0x1E);
    keyboard.key_up(0x2A);
    const uint64_t begin = host.time;
    const uint64_t second_key_at = begin + 250'000'000;
    const auto typist = machine->timers.add_timer("typist", [&keyboard](timers_t::id_t, uint64_t) {
        keyboard.key_down(0x1E);
        keyboard.key_up(0x1E);
    });
    machine->timers.set_timer(typist, second_key_at, 0);
    machine->run();

    ASSERT_EQ(host.fatal, "");
    EXPECT_EQ(report, (std::vector<uint8_t>{
                          0x00,                                            // PIC mask
                          0x29, 0x10,                                      // INT 11h
                          0x00, 0x00, 0xF0, 0x00, 0xF0,                    // INT 15h C0h: CF, ES, BX
                          0x08, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00,  // the table
                          0x41, 0x1E,                                      // Shift+A
                          0x61, 0x1E,                                      // A
                      }));
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].value, 1);
    EXPECT_EQ(marks[1].value, 2);
    EXPECT_EQ(marks[2].value, stop_mark);
    // The old 18.2 Hz period runs out first (55 ms); then 100 periods of
    // 1193 clocks at 1,193,181 Hz: 99.98 ms.
    EXPECT_NEAR(double(marks[0].time - begin), 54.925e6, 0.5e6);
    EXPECT_NEAR(double(marks[1].time - marks[0].time), 99.984e6, 0.5e6);
    // INT 16h waited for the second key, asleep between timers, and took
    // it within one keyboard delivery period of the key press.
    EXPECT_GT(marks[2].time, second_key_at);
    EXPECT_LT(marks[2].time, second_key_at + fake_host_t::tps / 60);
    EXPECT_FALSE(host.sleeps.empty());
    EXPECT_EQ(machine->state.load(), 2u);
}

} // namespace
} // namespace machine_test
