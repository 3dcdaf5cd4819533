// A guest program (programs/critical_thread.asm) that holds a critical
// section while its second thread waits for it, run on the scheduler until
// both threads are done.

#include "tests/cpu/missing_families.h"
#include "tests/windows/core/thread_fixture.h"

#include "programs/critical_thread.h"

#include <cstring>

namespace windows_test {
namespace {

// The program ends with its tables: seven stub slots, the critical
// section, the counter, the thread handle, the exit code and the done flag.
constexpr uint32_t program_base = 0x00500000;
constexpr uint32_t program_size = sizeof programs::critical_thread;
constexpr uint32_t stub_slots = program_size - 68;
constexpr uint32_t counter = program_size - 16;
constexpr uint32_t exit_code = program_size - 8;
constexpr uint32_t done = program_size - 4;

struct critical_thread : thread_fixture_t {};

TEST_F(critical_thread, the_thread_waits_for_the_section_and_returns_5)
{
    const std::string missing = cpu_test::missing_families<i386::block_e>({
        {"Handler families: control transfers, stack, prefixes and string operations, all six blocks",
         {{0x68, 0x00}, {0x6A, 0x00}, {0xFF, 0x15}, {0xFF, 0x35}, {0xEB, 0xFE}, {0xC2, 0x04}, {0xE8, 0x00},
          {0xFF, 0xD3}, {0x50}, {0xC3}}},
        {"Handler families: operand decoding and data moves, all six blocks",
         {{0xA3, 0x00}, {0xA1, 0x00}, {0x8D, 0x40}, {0xB8, 0x05}, {0xC7, 0x05}}},
        {"the hook 0F 0B", {{0x0F, 0x0B}}},
    });
    if (!missing.empty())
        GTEST_SKIP() << "needs " << missing;

    thread_process_t& p = process();
    const windows_process_t::reservation_t code = p.reserve_virtual(0x1000, program_base);
    ASSERT_EQ(code.address, program_base);
    std::memcpy(code.host, programs::critical_thread, program_size);
    const char* rows[] = {"InitializeCriticalSection", "EnterCriticalSection", "LeaveCriticalSection", "CreateThread",
                          "Sleep", "WaitForSingleObject", "GetExitCodeThread"};
    for (uint32_t k = 0; k < 7; ++k) {
        const uint32_t stub = p.get_proc_address("kernel32.dll", rows[k]);
        std::memcpy(code.host + stub_slots + 4 * k, &stub, 4);
    }
    const live_handle_t<thread_t> main = make_thread();
    main->saved_registers.eip = program_base;
    environment().switch_thread(main.handle());

    uint32_t finished = 0;
    for (int slice = 0; slice < 2000 && finished == 0; ++slice) {
        run(1000);
        ASSERT_TRUE(cpu().error_text.empty()) << cpu().error_text.c_str();
        tick();
        std::memcpy(&finished, code.host + done, 4);
    }
    ASSERT_EQ(finished, 1u);
    uint32_t count, code5;
    std::memcpy(&count, code.host + counter, 4);
    std::memcpy(&code5, code.host + exit_code, 4);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(code5, 5u);
}

} // namespace
} // namespace windows_test
