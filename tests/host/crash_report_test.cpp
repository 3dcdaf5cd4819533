#include "host_fixture.h"
#include "loopback_server.h"

#include "host/os_interface_sdl_linuxmac.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <regex>

namespace {

// While set, the program's operator new refuses every allocation, as a host
// with no memory left does.
std::atomic<bool> refuse_new{false};

} // namespace

void* operator new(size_t size)
{
    if (!refuse_new.load(std::memory_order_relaxed))
        if (void* block = std::malloc(size ? size : 1))
            return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

#if __has_feature(thread_sanitizer)
// Why the cases with a server skip in this tree; the case without one runs.
constexpr const char* forks_beside_a_thread =
    "needs a tree without ThreadSanitizer (the release tree runs it): the case forks the test process while its "
    "server thread runs, and the sanitizer ends a child forked from a threaded process once it starts a thread of "
    "its own";
#endif

using linux_host_t = os_interface_sdl_linuxmac_t;

// The faulting child is forked, so it shares the parent's listening socket
// and the parent's server takes its report; the parent itself never builds
// a host, so each child installs the handler and its reporter afresh.
class crash_report_test : public host_fixture_t {
protected:
    crash_report_test() { GTEST_FLAG_SET(death_test_style, "fast"); }
    [[noreturn]] void crash(const std::string& endpoint, bool memory_left = true)
    {
        {
            config_section_t global(settings);
            global.set_string("lastversion", "2.1.1");
        }
        make_host<linux_host_t>(endpoint.c_str());
        refuse_new = !memory_left;
        *reinterpret_cast<volatile int*>(uintptr_t{16}) = 1;
        std::abort();
    }
};

TEST_F(crash_report_test, a_fault_outside_guest_memory_is_reported_and_ends_the_process)
{
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << forks_beside_a_thread;
#endif
    loopback_server_t server({200});
    EXPECT_EXIT(crash(server.url()), ::testing::ExitedWithCode(1),
                "Unhandled access violation at PC=0x[0-9a-f]+, address=0x10 \\(write\\)\n(.|\n)*Done");
    ASSERT_TRUE(server.wait_for(1));
    const std::string request = server.requests()[0];
    const std::string body = request.substr(request.find("\r\n\r\n") + 4);
    EXPECT_TRUE(std::regex_search(body, std::regex("\"msg\": \"Unhandled access violation at PC=[0-9a-f]{16} "
                                                   "address=0000000000000010 \\(write\\)\\\\n"
                                                   "RAX=[0-9a-f]{16} RCX=[0-9a-f]{16} RDX=[0-9a-f]{16} RBX=[0-9a-f]{16}\\\\n"
                                                   "RSP=(.|\n)*\\\\nR8=(.|\n)*\\\\nR12=[0-9a-f]{16} R13=[0-9a-f]{16} "
                                                   "R14=[0-9a-f]{16} R15=[0-9a-f]{16}\\\\n 0: ")))
        << body;
}

TEST_F(crash_report_test, without_an_endpoint_the_process_ends_at_once)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(crash(""), ::testing::ExitedWithCode(1), "\\(write\\)\n(.|\n)*Done                 \n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// A report the host has no memory left to build is not sent, and the
// process ends as after any report, not on the library's abort.
TEST_F(crash_report_test, a_report_without_memory_to_build_it_ends_the_process_alike)
{
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << forks_beside_a_thread;
#endif
    loopback_server_t server({200});
    EXPECT_EXIT(crash(server.url(), false), ::testing::ExitedWithCode(1),
                "Unhandled access violation at PC=0x[0-9a-f]+, address=0x10 \\(write\\)\n");
}

}
