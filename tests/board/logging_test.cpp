// Log channels, the ports that only log, and the fatal error's dump.

#include "tests/machine/machine_fixture.h"

#include "startup/command_line.h"
#include "windows/core/windows.h"

namespace machine_test {
namespace {

// Exercises logging from channel lookup to the host's console. The logger call makes a channel on
// first use, find_logger leaves unknown names unmade, and apply_log_options changes levels through
// a small adapter. Port accesses are then logged according to the level of the ports channel. A
// fatal error writes its message, dumps the history if instructions were recorded, and throws.
class logging_test : public machine_fixture_t {};

TEST_F(logging_test, channels_are_made_once_and_found_without_making)
{
    system_t& m = make();
    zul::logger_t* pic = m.logger("pic");
    pic->level = 3;
    EXPECT_EQ(m.logger("pic"), pic);
    EXPECT_EQ(pic->level, 3);
    EXPECT_STREQ(pic->name, "pic");
    EXPECT_EQ(m.find_logger("nothing"), nullptr);
    EXPECT_EQ(m.loggers.count("nothing"), 0u);
    EXPECT_EQ(m.find_logger("joystick")->level, 1);
    // A channel's lines go to the console.
    pic->output("hello\n");
    EXPECT_EQ(host.console, "hello\n");
}

// What the launcher hands the command line's -log option.
class log_options_t : public machine_options_t {
public:
    explicit log_options_t(system_t& machine) : machine(machine) {}
    // Looks up without making, so a mistyped name on the command line is reported and does not
    // become a new channel.
    zul::logger_t* find_logger(const char* name) override { return machine.find_logger(name); }
    int32_t* windows_worker_count() override { return nullptr; }

private:
    system_t& machine;
};

TEST_F(logging_test, the_log_option_sets_existing_channels)
{
    system_t& m = start();
    log_options_t options(m);
    const char* first[] = {"velmox", "-log", "joystick++,spinloop---,ports--"};
    apply_log_options(command_line_t(3, first), options);
    // A bare name means level 2, each plus adds one and each minus takes one away: joystick++
    // gives 4, ports-- gives 0 and spinloop--- gives -1.
    EXPECT_EQ(m.find_logger("joystick")->level, 4);
    EXPECT_EQ(m.find_logger("spinloop")->level, -1);
    EXPECT_EQ(m.find_logger("ports")->level, 0);
    m.cpu->port_read<8>(0x70);
    // The ports channel is now at level 0, so the read leaves no line.
    EXPECT_EQ(host.console, "");

    const char* second[] = {"velmox", "-log", "x,,joystick"};
    ::testing::internal::CaptureStderr();
    apply_log_options(command_line_t(3, second), options);
    // The empty name between the two commas gets its own warning, and the names after it are still
    // handled.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Log type 'x' not present\nWarning: Log type '' not present\n");
    // The level is set and not added to: joystick goes from 4 back to 2.
    EXPECT_EQ(m.find_logger("joystick")->level, 2);
    EXPECT_EQ(m.find_logger("x"), nullptr);
}

TEST_F(logging_test, a_16_bit_out_logs_both_ports_low_byte_first)
{
    system_t& m = start();
    m.cpu->port_write<16>(0x70, 0x1234);
    EXPECT_EQ(host.console, "Port 70h = 34h\nPort 71h = 12h\n");
    host.console.clear();
    // Each half of the wide read finds nothing to answer it and gives FFh.
    EXPECT_EQ(m.cpu->port_read<16>(0x76), 0xFFFFu);
    EXPECT_EQ(host.console, "Port 76h read\nPort 77h read\n");
}

TEST_F(logging_test, a_polled_port_stays_bounded_at_level_1)
{
    system_t& m = start();
    for (int k = 0; k < 1000000; ++k)
        m.cpu->port_read<8>(0x71);
    for (int k = 0; k < 20; ++k)
        m.cpu->port_write<8>(0x71, 0);
    // Reads and writes have separate allowances of 16 lines, but the closing notice appears once
    // for the port. The 20 writes therefore add 16 lines and no second notice.
    std::string expected;
    for (int k = 0; k < 16; ++k)
        expected += "Port 71h read\n";
    expected += "Port 71h: further accesses not logged\n";
    for (int k = 0; k < 16; ++k)
        expected += "Port 71h = 0h\n";
    EXPECT_EQ(host.console, expected);
}

TEST_F(logging_test, the_ports_level_chooses_how_much_is_logged)
{
    struct row_t {
        int8_t level;
        size_t lines;
    };
    // Level 2 lifts the limit of 16, so all 40 reads show; 0 and below log nothing.
    for (const row_t& row : {row_t{2, 40}, row_t{0, 0}, row_t{-1, 0}}) {
        SCOPED_TRACE(int(row.level));
        host.console.clear();
        system_t& m = start();
        m.find_logger("ports")->level = row.level;
        for (int k = 0; k < 40; ++k)
            m.cpu->port_read<8>(0x92);
        EXPECT_EQ(static_cast<size_t>(std::count(host.console.begin(), host.console.end(), '\n')), row.lines);
    }
}

TEST_F(logging_test, the_fatal_error_dumps_history_oldest_first)
{
    system_t& m = start();
    fill_with_nops();
    // The history has room for eight entries and five instructions run, so none is overwritten.
    m.cpu->set_history_mode(8, false);
    m.cpu->execute_inner<0>(5);
    EXPECT_THROW(m.fatal_error("Broken %d", 1), zul::string_exception_t);
    // The prefix and the newline go into the fatal text, while the report carries the bare
    // message.
    EXPECT_EQ(host.fatal, "FATAL ERROR: Broken 1\n");
    EXPECT_EQ(host.reports, std::vector<std::string>{"Broken 1"});
    // Five instructions, then the register dump.
    std::vector<std::string> lines;
    // Takes complete lines; text after the last newline would be left out.
    for (size_t at = 0, next; (next = host.console.find('\n', at)) != std::string::npos; at = next + 1)
        lines.push_back(host.console.substr(at, next - at));
    // Five history entries and one register line. This stops the test before the lines are
    // indexed.
    ASSERT_EQ(lines.size(), 6u) << host.console;
    // Real-mode entries are kept by IP: 0 to 4, the oldest first.
    for (uint32_t k = 0; k < 5; ++k)
        EXPECT_EQ(lines[k].rfind("0000000" + std::to_string(k) + ":", 0), 0u) << lines[k];
    EXPECT_NE(lines[5].find("EAX="), std::string::npos);
}

TEST_F(logging_test, a_fatal_error_before_the_first_instruction_dumps_nothing)
{
    system_t& m = start();
    m.cpu->set_history_mode(8, false);
    EXPECT_THROW(m.fatal_error("Stop\n"), zul::string_exception_t);
    // History is on but holds nothing, and then the register line is left out as well.
    EXPECT_EQ(host.console, "");
    // The message already ends in a newline, so no second one is added.
    EXPECT_EQ(host.fatal, "FATAL ERROR: Stop\n");
}

TEST_F(logging_test, windows_reaches_the_fatal_error_through_the_cpu_interface)
{
    system_t& m = start(osenv_t::win32);
    EXPECT_THROW(m.custom_op(0x0123), zul::string_exception_t);
    EXPECT_EQ(host.fatal, "FATAL ERROR: Unexpected custom op 0x0123\n");
}

} // namespace
} // namespace machine_test
