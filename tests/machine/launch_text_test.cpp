// The launch text: words, built-in commands and program starts.

#include "tests/machine/machine_fixture.h"

#include "dos/dos.h"
#include "game/filesystem_load_file.h"
#include "tests/dos/mz_image.h"
#include "tests/fs/fs_test_support.h"
#include "windows/core/process.h"
#include "windows/core/windows.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace machine_test {
namespace {

// C: is a host folder here: the RAM drive has no folders.
class launch_text_test : public machine_fixture_t {
protected:
    launch_text_test()
    {
        drives.mount("C:", folder.root, "", 0, false);
        drives.set_current_directory("C:\\");
    }
    // The machine lets go of the drive before its folder goes.
    ~launch_text_test() override { machine.reset(); }

    void put(const char* path, const std::string& bytes)
    {
        auto file = drives.open(path, 2);
        ASSERT_TRUE(file);
        file->write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    }
    void put_program(const char* path)
    {
        const std::vector<uint8_t> program = dos_test::tiny_mz();
        put(path, std::string(program.begin(), program.end()));
    }
    std::string contents(const char* path)
    {
        const std::vector<uint8_t> bytes = filesystem_load_file(drives, path, 1u << 30);
        return std::string(bytes.begin(), bytes.end());
    }
    // A machine whose programs end after a millisecond of host time.
    system_t& ready(osenv_t osenv = osenv_t::dos)
    {
        config.mips = 8;
        start(osenv);
        if (osenv == osenv_t::win32) {
            // The process's code: NOPs in the flat space.
            uint8_t* code = machine->cpu->allocate_linear_memory(0x400000, 0x10000);
            std::memset(code, 0x90, 0x10000);
            machine->cpu->eip = 0x400000;
            machine->cpu->select_handler_table();
        } else {
            fill_with_nops();
        }
        const auto ender = machine->timers.add_timer("program end", [this](timers_t::id_t, uint64_t) {
            if (machine->running)
                machine->state = end_state;
        });
        machine->timers.set_timer(ender, host.time, 1000000);
        return *machine;
    }

    // The program the kernel loaded last, its command tail and C:'s current
    // directory, read from its PSP and environment: "" when none was loaded.
    std::string launched()
    {
        const dos_t& dos = *machine->dos;
        if (dos.current_psp == dos.root_psp)
            return "";
        const uint8_t* psp = machine->cpu->ram + dos.current_psp * 16u;
        EXPECT_EQ(psp[0x81 + psp[0x80]], 0x0D);
        const std::string tail(reinterpret_cast<const char*>(psp + 0x81), psp[0x80]);
        std::vector<std::string> strings = environment();
        return strings.back() + "|" + tail + "|" + dos.current_directories[2].c_str();
    }
    // The environment's variables, then the program's path.
    std::vector<std::string> environment()
    {
        const uint8_t* ram = machine->cpu->ram;
        const uint8_t* psp = ram + machine->dos->current_psp * 16u;
        const char* at = reinterpret_cast<const char*>(ram + (psp[0x2C] | psp[0x2D] << 8) * 16u);
        std::vector<std::string> strings;
        for (; *at; at += strings.back().size() + 1)
            strings.emplace_back(at);
        EXPECT_EQ(at[1], 1);
        EXPECT_EQ(at[2], 0);
        strings.emplace_back(at + 3);
        return strings;
    }

    fs_test::temp_folder_t folder;
    uint32_t end_state = 3;
};

TEST_F(launch_text_test, commands_and_their_arguments)
{
    struct row_t {
        const char* text;
        const char* launch;  // what the DOS kernel loaded, or null
    };
    const row_t rows[] = {
        {"CD \\GAME && GAME.EXE /X", "GAME.EXE|/X|C:\\GAME"},
        {"CD \\GAME && GAME.EXE \"A B\"", "GAME.EXE|A B|C:\\GAME"},
        {"CD \\GAME && \"GAME.EXE /X", nullptr},
        {"CD \\GAME && GAME.EXE \"A B", "GAME.EXE||C:\\GAME"},
        // Only "&&" separates commands; a line break stays inside its word.
        {"CD \\GAME && GAME.EXE /X\nRM FILE", "GAME.EXE|/X\nRM FILE|C:\\GAME"},
        {"  CD \\GAME \t &&  \\GAME\\GAME.EXE   ", "\\GAME\\GAME.EXE||C:\\GAME"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.text);
        drives.set_current_directory("C:\\");
        drives.make_directory("C:\\GAME");
        put_program("C:\\GAME\\GAME.EXE");
        system_t& m = ready();
        m.execute(row.text);
        EXPECT_EQ(launched(), row.launch ? row.launch : "");
        EXPECT_EQ(drives.current_directory().text(), "C:\\GAME");
    }
}

TEST_F(launch_text_test, built_ins_are_upper_case_only)
{
    system_t& m = ready();
    try {
        m.execute("cd \\GAME");
        ADD_FAILURE() << "cd ran as the built-in";
    } catch (const zul::file_error_t& missing) {
        EXPECT_STREQ(missing.what(), "Failed to open EXE file cd");
    }
    EXPECT_EQ(launched(), "");
}

TEST_F(launch_text_test, md_rm_and_cat)
{
    put("C:\\OLD.TXT", "old");
    put("C:\\A.DAT", "aaa");
    put("C:\\B.DAT", "bb");
    system_t& m = ready();
    m.execute("MD \\NEW && RM \\OLD.TXT && CAT OUT.DAT A.DAT MISSING.DAT B.DAT && RM && CAT && MD");
    EXPECT_TRUE(drives.is_directory("C:\\NEW"));
    EXPECT_FALSE(drives.exists("C:\\OLD.TXT"));
    EXPECT_EQ(contents("C:\\OUT.DAT"), "aaabb");
    EXPECT_EQ(launched(), "");
    // A destination that cannot be opened is skipped.
    m.execute("CAT \\NOWHERE\\OUT.DAT A.DAT && CD \\NEW");
    EXPECT_EQ(drives.current_directory().text(), "C:\\NEW");
}

TEST_F(launch_text_test, cat_takes_at_most_100_mib_of_a_source)
{
    const std::filesystem::path big = folder / "BIG.DAT";
    const int descriptor = ::open(big.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::ftruncate(descriptor, 104857600 + 5), 0);
    ::close(descriptor);
    system_t& m = ready();
    m.execute("CAT C:\\OUT.DAT C:\\BIG.DAT");
    EXPECT_EQ(std::filesystem::file_size(folder / "OUT.DAT"), 104857600u);
}

TEST_F(launch_text_test, the_environment_follows_the_operating_environment)
{
    put_program("C:\\GAME.EXE");
    desc.environment = {{"BLASTER", "A240"}, {"blaster", "x"}};
    ready().execute("GAME.EXE");
    EXPECT_EQ(launched(), "GAME.EXE||C:\\");
    EXPECT_EQ(environment(),
              (std::vector<std::string>{"BLASTER=A240", "COMSPEC=C:\\COMMAND.COM", "blaster=x", "GAME.EXE"}));

    // An FM Towns program starts under the DOS extender beside it.
    desc.environment.clear();
    put_program("C:\\RUN386.EXE");
    ready(osenv_t::fmtowns).execute("GAME.EXP A");
    EXPECT_EQ(launched(), "RUN386.EXE|GAME.EXP A|C:\\");
    EXPECT_EQ(environment().front(), "COMSPEC=C:\\COMMAND.COM");
}

// A bare BIOS has no kernel to start a program with and no bootstrap for
// a disk: its launch fails naming the game rather than end at once as if
// the game had run.
TEST_F(launch_text_test, a_bare_bios_machine_refuses_every_launch_text)
{
    config.definition.name = "Sample Boot Disk";
    for (const char* text : {"", "GAME.EXE && MD \\AFTER"}) {
        SCOPED_TRACE(text);
        system_t& b = ready(osenv_t::bios);
        try {
            b.execute(text);
            ADD_FAILURE() << "the launch went on";
        } catch (const zul::string_exception_t& error) {
            EXPECT_STREQ(error.what(), "Cannot launch 'Sample Boot Disk': a bare BIOS machine has nothing to run");
        }
        EXPECT_FALSE(drives.is_directory("C:\\AFTER"));
    }
}

// The image test needs more than the two bytes there are: the first
// game's start fails with its text and stops the launch text.
TEST_F(launch_text_test, a_windows_program_that_cannot_start_stops_the_launch)
{
    put("C:\\GAME.EXE", "MZ");
    system_t& w = ready(osenv_t::win32);
    try {
        w.execute("GAME.EXE A && MD \\AFTER");
        ADD_FAILURE() << "the launch went on";
    } catch (const zul::string_exception_t& error) {
        EXPECT_STREQ(error.what(), "Out of bounds reading size 2 from offset 24/2");
    }
    EXPECT_FALSE(drives.is_directory("C:\\AFTER"));
    // The system process stays, alone.
    ASSERT_EQ(w.windows->processes.size(), 1u);
    EXPECT_EQ(w.windows->processes[0]->id, 1);
}

TEST_F(launch_text_test, a_program_end_lets_the_next_start_and_a_stop_does_not)
{
    put_program("C:\\ONE.EXE");
    put_program("C:\\TWO.EXE");
    ready().execute("ONE.EXE && TWO.EXE");
    EXPECT_EQ(launched(), "TWO.EXE||C:\\");

    end_state = 2;
    ready().execute("ONE.EXE && TWO.EXE");
    EXPECT_EQ(launched(), "ONE.EXE||C:\\");

    system_t& r = ready();
    r.state = 1;
    r.execute("ONE.EXE");
    EXPECT_EQ(launched(), "");
}

} // namespace
} // namespace machine_test
