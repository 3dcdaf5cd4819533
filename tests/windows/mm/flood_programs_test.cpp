// A guest program that asks waveOut, DirectSound, DirectMusic, the
// multimedia timers and the MCI sequencer for more than the host can give, one way per row: it
// gets its error returns and goes on, and the test process's peak resident
// size stays within a bound while it runs. No audio is pulled, so the mixer
// plays nothing of what is queued: the worst case of a mixer that falls
// behind, and what a host without a sound card does.

#include "tests/windows/host_memory.h"
#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace windows_test {
namespace {

// The most the host may grow above its size when the program starts.
constexpr uint64_t growth_limit = 128ull << 20;

// The rounds of the rows that change sound settings: without folding the
// events they queue pass `growth_limit` by far. A sanitizer's calls are
// twenty times slower, and it holds what is freed for a while, so there
// they show only that the rows run.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FLOOD_ROUNDS " 100000"
#endif
#endif
#ifndef FLOOD_ROUNDS
#define FLOOD_ROUNDS " 2000000"
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The sanitizer holds freed blocks back for reuse, 256 MiB by default: the
// rows that open and close without end would measure them, not the host.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif
#endif

struct flood_row_t {
    const char* argument;
    const char* report;
};

struct flood_programs_test : program_fixture_t, ::testing::WithParamInterface<flood_row_t> {
    flood_programs_test() : program_fixture_t(VELMOX_PE_FIXTURES) {}
};

TEST_P(flood_programs_test, the_guest_gets_its_error_returns_and_the_host_stays_bounded)
{
    std::string error;
    const uint64_t growth = host_memory::peak_growth(
        [&] { error = run_program((std::string("D:\\MMFLOOD.EXE ") + GetParam().argument).c_str()); });
    EXPECT_EQ(error, "");
    EXPECT_EQ(output_file("MMFLOOD.TXT"), GetParam().report);
    EXPECT_LT(growth, growth_limit) << growth / (1 << 20) << " MiB";
}

INSTANTIATE_TEST_SUITE_P(
    rows, flood_programs_test,
    ::testing::Values(
        // MMSYSERR_NOMEM past the headers a device holds.
        flood_row_t{"waveout", " open=00000000 refusal=00000007 accepted ok reset=00000000 write=00000000"
                               " done=00000001 close=00000000\r\n"},
        // MMSYSERR_INVALPARAM, the header untouched.
        flood_row_t{"range", " open=00000000 write=0000000b flags=00000003 close=00000000\r\n"},
        flood_row_t{"dsound", " create=00000000 made=00000064 playing=00000064 stopped=00000064"
                              " release=00000000\r\n"},
        // NULL past the machine's timer slots.
        flood_row_t{"timers", " last=00000000 made ok ticks ok kill=00000000 again ok killed ok\r\n"},
        // Settings and playing that change while nothing pulls the mixer.
        flood_row_t{"settings" FLOOD_ROUNDS, " create=00000000 made=00000000 playing=00000000 failed=00000000"
                                             " stopped=00000000 release=00000000\r\n"},
        flood_row_t{"restarts" FLOOD_ROUNDS, " create=00000000 made=00000000 playing=00000000 failed=00000000"
                                             " stopped=00000000 release=00000000\r\n"},
        flood_row_t{"pauses" FLOOD_ROUNDS, " open=00000000 failed=00000000 close=00000000\r\n"},
        // E_OUTOFMEMORY past 1 MiB a buffer and 16 MiB for all: 256
        // buffers of 64 KiB, 2,048 messages each.
        flood_row_t{"music", " music=00000000 huge=8007000e over=8007000e made=00000100 packed=00000800"
                             " again=00000000 release=00000000\r\n"},
        // MCIERR_OUT_OF_MEMORY past 64 MiB of files and names, and past
        // 1,024 open devices.
        flood_row_t{"sequencers", " made=0000003f error=00000108 made=00000400 error=00000108 closed=00000000"
                                  " again=00000000\r\n"},
        // Once the ids have gone round, those of the devices held are
        // passed over: the held ones still close, and their aliases go.
        flood_row_t{"ids 65536", " held=00000000 cycled=00000000 closed=00000000 again=00000000\r\n"}),
    [](const ::testing::TestParamInfo<flood_row_t>& row) {
        const std::string argument = row.param.argument;
        return argument.substr(0, argument.find(' '));
    });

} // namespace
} // namespace windows_test
