// A real-mode program on the FM Towns machine, end to end at 8 MIPS on the
// fake clock. Every FM Towns launch goes through the DOS extender beside the
// game, so the program (programs/fmtowns_probe.asm) is that extender: it
// reports its command tail, the CMOS and the stub block, the disk and date
// BIOS, counts the vertical-sync pulses of line 11 through its own
// interrupt data entry, and reads a key typed on the host through INT 90h.

#include "tests/machine/machine_fixture.h"

#include "machine/fmtowns.h"
#include "board/keyboard.h"
#include "programs/fmtowns_probe.h"

#include <ctime>
#include <string>
#include <vector>

namespace machine_test {
namespace {

class fmtowns_program_test : public machine_fixture_t {
protected:
    static constexpr uint32_t report_port = 0xE9;
    static constexpr uint32_t mark_port = 0xEA;
    static constexpr uint32_t done_port = 0xEB;
    static constexpr uint64_t counting_time = fake_host_t::tps / 10;

    // Reads 0 until the count has run for `counting_time`, then 1.
    struct done_t {
        uint8_t read8(uint32_t) { return done; }
        uint8_t done = 0;
    };

    struct mark_t {
        uint8_t value;
        uint64_t time;
    };

    void run_extender(const char* launch_text)
    {
        config.mips = 8;
        start(osenv_t::fmtowns);
        auto file = drives.open("C:\\RUN386.EXE", 2);
        ASSERT_TRUE(file);
        file->write(programs::fmtowns_probe, uint32_t(sizeof programs::fmtowns_probe));
        file.reset();

        // The count ends with a key press, which the program then reads.
        const auto stop_counting = machine->timers.add_timer("counted", [this](timers_t::id_t, uint64_t) {
            done.done = 1;
            machine->keyboard->key_down(0x1E);
            machine->keyboard->key_up(0x1E);
        });
        map_test_port(report_port, [this](uint8_t value) { report.push_back(value); });
        map_test_port(mark_port, [this, stop_counting](uint8_t value) {
            marks.push_back({value, host.time});
            if (value == 0)
                machine->timers.set_timer(stop_counting, host.time + counting_time, 0);
        });
        i386::i386_handler_t* record = machine->cpu->alloc_handler();
        record->owner = &done;
        record->set_read8_all<done_t, &done_t::read8>();
        machine->cpu->map_io(done_port, 1, record);
        const auto deadline = machine->timers.add_timer("deadline", [this](timers_t::id_t, uint64_t) {
            machine->state = 2;
        });
        machine->timers.set_timer(deadline, host.time + 2 * fake_host_t::tps, 0);
        machine->execute(launch_text);
    }

    std::vector<uint8_t> report;
    std::vector<mark_t> marks;
    done_t done;
};

TEST_F(fmtowns_program_test, the_extender_finds_the_bios_counts_the_retraces_and_reads_a_key)
{
    run_extender("GAME.EXP A");
    ASSERT_EQ(host.fatal, "");
    EXPECT_EQ(machine->state.load(), 3u) << "the program did not end";
    const std::string tail = "GAME.EXP A";
    const uint32_t base = machine->fmtowns->stub_base;
    std::vector<uint8_t> expected = {uint8_t(tail.size())};
    expected.insert(expected.end(), tail.begin(), tail.end());
    expected.push_back(0x0D);
    for (unsigned i = 0; i < 4; i++)
        expected.push_back(uint8_t(base >> (8 * i)));
    expected.insert(expected.end(), {
                                        0x00, 0x30, 0x00, 0x00,  // the block's length
                                        0x01,                    // its identification
                                        0x00, 0x02,              // INT 93h: AH=03h, AH=02h of device 00h
                                        0x00,                    // INT 97h
                                    });
    ASSERT_GE(report.size(), expected.size() + 10 + 6);
    EXPECT_EQ(std::vector<uint8_t>(report.begin(), report.begin() + std::ptrdiff_t(expected.size())), expected);

    // The date record of this very moment: checked for its shape only.
    const uint8_t* date = report.data() + expected.size();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_NEAR(date[0] | date[1] << 8, 1900 + local.tm_year, 1);
    EXPECT_GE(date[2], 1);
    EXPECT_LE(date[2], 12);
    EXPECT_LE(date[4], 6);
    EXPECT_LE(date[5], 23);
    EXPECT_EQ(date[8], 0);
    EXPECT_EQ(date[9], 0);

    // INT AEh installed the entry and enabled lines 11 and 1 and the cascade.
    const uint8_t* rest = date + 10;
    EXPECT_EQ(rest[0], 0x00);
    EXPECT_EQ(rest[1], 0x08);
    EXPECT_EQ(rest[2], 0x82);
    ASSERT_EQ(report.size(), expected.size() + 10 + 6);
    // A: its character and FM Towns key code, through line 1's stub.
    EXPECT_EQ(rest[4], 'a');
    EXPECT_EQ(rest[5], 0x1E);

    // A pulse every sixtieth of a second while the count ran.
    const uint8_t pulses = rest[3];
    ASSERT_EQ(marks.size(), pulses + 1u);
    EXPECT_EQ(marks[0].value, 0);
    EXPECT_GE(pulses, 6);
    EXPECT_LE(pulses, 7);
    for (unsigned i = 1; i < marks.size(); i++) {
        EXPECT_EQ(marks[i].value, i);
        EXPECT_LE(marks[i].time - marks[0].time, counting_time);
        if (i > 1)
            EXPECT_NEAR(double(marks[i].time - marks[i - 1].time), 1e9 / 60, 0.5e6) << i;
    }
}

} // namespace
} // namespace machine_test
