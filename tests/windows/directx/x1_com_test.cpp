// X1.EXE, a mingw-built guest program, creates DirectDraw objects through
// both ddraw.dll calls, queries the second and fourth interfaces, calls the
// window-free queries through every vtable with its stack checked around
// each call, releases them in any order and runs 5,000 QueryInterface and
// Release cycles; a second run calls AddRef, which has no body.

#include "tests/fs/fs_test_support.h"
#include "tests/machine/machine_fixture.h"
#include "tests/windows/core/reserving_host.h"

#include "windows/core/process.h"
#include "windows/core/windows.h"

#include <gtest/gtest.h>

#include <string>

namespace windows_test {
namespace {

constexpr const char* not_built = "Windows process creation is not built yet (X1.EXE)";

class x1_com_test : public machine_test::machine_fixture_t {
protected:
    ~x1_com_test() override
    {
        if (machine && !machine->windows->processes.empty())
            machine->windows->set_running_process(machine->windows->processes[0]);
        machine.reset();
    }

    void SetUp() override
    {
        config.host = &space_host;
        start(osenv_t::win32);
        const std::string program = fs_test::read_host_file(std::string(VELMOX_PE_FIXTURES) + "/x1.exe");
        auto file = drives.open("C:\\X1.EXE", 2);
        ASSERT_TRUE(file);
        file->write(reinterpret_cast<const uint8_t*>(program.data()), uint32_t(program.size()));
    }

    // Starts X1.EXE with the arguments and runs the machine until the
    // program ends or a minute of machine time has passed; the error that
    // stopped it, "" for none. Skips while processes cannot be created.
    std::string run(const char16_t* arguments)
    {
        try {
            machine->windows->create_process("X1.EXE", arguments, "C:\\", {}, 0);
        } catch (const zul::string_exception_t& error) {
            if (std::string(error.what()) == not_built)
                return not_built;
            throw;
        }
        const timers_t::id_t deadline =
            machine->timers.add_timer("deadline", [this](timers_t::id_t, uint64_t) { machine->state = 2; });
        machine->timers.set_timer(deadline, space_host.time + 60 * machine_test::fake_host_t::tps, 0);
        try {
            machine->run();
        } catch (const zul::string_exception_t&) {
            return space_host.reports.empty() ? "?" : space_host.reports.back();
        }
        return "";
    }

    std::string result_file()
    {
        auto file = drives.open("C:\\X1.TXT", 0);
        if (!file)
            return "";
        std::string text(size_t(file->size()), '\0');
        file->read(reinterpret_cast<uint8_t*>(text.data()), uint32_t(text.size()));
        return text;
    }

    reserving_host_t space_host;
};

TEST_F(x1_com_test, creates_queries_and_releases_through_every_vtable)
{
    const std::string error = run(u"");
    if (error == not_built)
        GTEST_SKIP() << "waits on Windows system start: " << not_built;
    EXPECT_EQ(error, "");
    const std::string caps = " caps=00000000 size=0000017c dwCaps=940804c1 esp ok blank=00000000 in-range esp ok";
    const std::string memory = " memory=00000000 total=02000000 free=02000000 esp ok";
    EXPECT_EQ(result_file(), " create=00000000 createex=00000000 query2=00000000 query4=00000000\r\n"
                             "IDirectDraw" + caps + "\r\n"
                             "IDirectDraw2" + caps + memory + "\r\n"
                             "IDirectDraw4" + caps + memory + "\r\n"
                             "IDirectDraw7" + caps + "\r\n"
                             " release1=00000000 esp ok\r\n"
                             "after" + caps + memory + "\r\n"
                             " cycles=00000000 fresh=00000000 freshcaps=00000000 release=00000000\r\n");
}

TEST_F(x1_com_test, add_ref_has_no_body)
{
    const std::string error = run(u"addref");
    if (error == not_built)
        GTEST_SKIP() << "waits on Windows system start: " << not_built;
    EXPECT_TRUE(error.starts_with("Unimplemented call: IDD_AddRef (called from X1.EXE:")) << error;
    EXPECT_EQ(result_file(), "");
}

} // namespace
} // namespace windows_test
