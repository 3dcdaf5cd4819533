// regsize.exe stores a game's setting, then REG_BINARY values until the
// registry file would be larger than the next start reads: those are
// refused and change nothing, and the next machine on the same C: reads
// the setting and every value stored back. It also opens keys of paths
// too long to keep, and stores one value whose file text would be six
// times its size.

#include "tests/windows/host_memory.h"
#include "tests/windows/user/program_fixture.h"

#include "board/timers.h"
#include "windows/kernel/registry.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace windows_test {
namespace {

struct registry_size_program_test : program_fixture_t {
    registry_size_program_test() : program_fixture_t(VELMOX_KERNEL_PE_FIXTURES) {}

    // The saves format and write tens of megabytes while the program waits
    // for them, and the idle machine moves the fake clock on to its next
    // timer meanwhile: the run is held to the real clock instead.
    std::string run(const char* command)
    {
        config.mips = 8;
        start(osenv_t::win32);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const timers_t::id_t limit = machine->timers.add_timer("Test limit", [this, deadline](timers_t::id_t, uint64_t) {
            if (std::chrono::steady_clock::now() > deadline)
                machine->request_stop(2);
        });
        machine->timers.set_timer(limit, config.host->now(), machine_test::fake_host_t::tps / 10);
        try {
            machine->execute(command);
        } catch (const zul::string_exception_t& error) {
            return error.what();
        }
        machine.reset();
        return std::chrono::steady_clock::now() > deadline ? "the program ran past 60 s" : "";
    }
};

TEST_F(registry_size_program_test, a_value_the_file_cannot_hold_is_refused_and_the_rest_reads_back)
{
    ASSERT_EQ(run("D:\\REGSIZE.EXE write"), "");
    // A 2 MiB value takes about 13.6 MB of the file's text: four fit.
    EXPECT_EQ(fs_test::read_host_file(output / "REGSIZE.TXT"),
              " setting=00000000 stored=00000004 refusal=000005aa huge=000005aa missing=00000002"
              " after=00000000\r\n");
    EXPECT_LE(std::filesystem::file_size(output / "REGISTRY.REG"), windows::registry_t::max_file_size);

    ASSERT_EQ(run("D:\\REGSIZE.EXE read"), "");
    EXPECT_EQ(fs_test::read_host_file(output / "REGSIZE.TXT"),
              " setting=000004d2 kept=00000004 after=0000162e\r\n");
    EXPECT_TRUE(host.warnings.empty()) << host.warnings.front();
}

// An open key keeps its path while it is open: paths too long to keep are
// refused with ERROR_INVALID_PARAMETER, and the host stays within a bound
// while the program asks for 300 of 1 MiB.
TEST_F(registry_size_program_test, a_key_path_too_long_to_keep_is_refused)
{
    const uint64_t growth = host_memory::peak_growth([&] { ASSERT_EQ(run("D:\\REGSIZE.EXE keys"), ""); });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(fs_test::read_host_file(output / "REGSIZE.TXT"), " short=00000000 refused=0000012c error=00000057\r\n");
    EXPECT_LT(growth, 128ull << 20) << growth / (1 << 20) << " MiB";
}

// The value's text, six times its size, is never built to be measured:
// beside the program's 32 MiB and a page the host holds its one copy of
// them, made at its size at once, while the store is refused. A copy grown
// by doubling would have held its first 32 MiB twice as it grew past them.
TEST_F(registry_size_program_test, a_value_too_large_for_the_file_is_refused_without_its_text)
{
    constexpr uint64_t value_bytes = (32ull << 20) + 4096;
    const uint64_t growth = host_memory::peak_growth([&] { ASSERT_EQ(run("D:\\REGSIZE.EXE big"), ""); });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(fs_test::read_host_file(output / "REGSIZE.TXT"), " big=000005aa\r\n");
    // The machine's own run, and with the sanitizers the shadow of the
    // program's pages and of the copy.
    constexpr uint64_t slack = 24ull << 20;
    EXPECT_LT(growth, 2 * value_bytes + slack) << growth / (1 << 20) << " MiB";
}

} // namespace
} // namespace windows_test
