// The host thread's requests while a guest starts and ends 200 processes
// and as many windows: the renderer statistics walk the process list under
// the environment's lock, and a close request only leaves a flag that the
// next retrace serves on the emulation thread.

#include "tests/windows/user/program_fixture.h"

#include "windows/core/windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace windows_test {
namespace {

struct host_threads : program_fixture_t {
    host_threads() : program_fixture_t(VELMOX_PE_FIXTURES) {}
    ~host_threads() override { stop_host(); }

    // The host side starts once the environment is made.
    void program_starting() override
    {
        windows::windows_t* const environment = machine->windows;
        host = std::thread([this, environment] {
            while (!done.load()) {
                environment->collect_renderer_stats();
                if (environment->host_close_request())
                    requests.fetch_add(1);
                std::this_thread::yield();
            }
        });
    }
    void stop_host()
    {
        done = true;
        if (host.joinable())
            host.join();
    }

    std::thread host;
    std::atomic<bool> done{false};
    std::atomic<uint32_t> requests{0};
};

TEST_F(host_threads, statistics_and_close_requests_while_processes_and_windows_come_and_go)
{
    config.win32crop = true;
    const std::string error = run_program("D:\\CHURN.EXE");
    stop_host();
    EXPECT_EQ(error, "");
    EXPECT_GT(requests.load(), 0u);
    const std::filesystem::path report = output / "CHURN.TXT";
    ASSERT_TRUE(std::filesystem::exists(report));
    // Every child that started ended, whatever the host thread did meanwhile.
    const std::string text = fs_test::read_host_file(report);
    ASSERT_EQ(text.size(), std::string(" started=00000000 ended=00000000 windows=00000000").size()) << text;
    const uint32_t started = uint32_t(std::stoul(text.substr(9, 8), nullptr, 16));
    EXPECT_GT(started, 0u) << text;
    EXPECT_EQ(text.substr(24, 8), text.substr(9, 8)) << text;
    EXPECT_NE(text.substr(41, 8), "00000000") << text;
}

} // namespace
} // namespace windows_test
