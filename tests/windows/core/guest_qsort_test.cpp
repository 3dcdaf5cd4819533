// The guest qsort of the internal code page, run on the process's CPU with
// a compare routine that counts its calls (programs/qsort_compare.asm). The
// result and the number of compares must equal those of the partition
// scheme computed by the test (qsort_reference.h).

#include "tests/windows/core/process_fixture.h"
#include "tests/windows/core/qsort_reference.h"

#include "programs/qsort_compare.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace windows_test {
namespace {

using windows::live_handle_t;
using windows::process_t;
using windows::windows_process_t;

struct guest_qsort_test : process_fixture_t {};

TEST_F(guest_qsort_test, sorts_like_its_partition_scheme)
{
    const std::string missing = missing_qsort_families();
    if (!missing.empty())
        GTEST_SKIP() << "needs " << missing;

    live_handle_t<process_t> process = add_process();
    windows_process_t& p = *process->process;
    p.create_api_stubs();
    p.create_internal_code();
    i386::i386_t& cpu = *p.cpu;
    // Apart, so that a stack overflow faults.
    const windows_process_t::reservation_t code = p.reserve_virtual(0x1000, 0x40000000);
    std::memcpy(code.host, programs::qsort_compare, sizeof programs::qsort_compare);
    const uint8_t* calls = code.host + sizeof programs::qsort_compare - 4;
    const windows_process_t::reservation_t stack = p.reserve_virtual(0x10000, 0x20000000);
    const windows_process_t::reservation_t data = p.reserve_virtual(0x10000, 0x30000000);
    ASSERT_TRUE(code.host && stack.host && data.host);
    // qsort returns to the callback-return hook, which ends the run.
    uint16_t stop = 0;
    cpu_host.on_custom_op = [&](uint16_t operation) {
        stop = operation;
        cpu.keep_running = 0;
    };

    std::mt19937 generator(38);
    for (const qsort_case_t& c : qsort_cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " x " << c.width);
        std::vector<uint8_t> elements = qsort_elements(c, generator);
        if (!elements.empty())
            std::memcpy(data.host, elements.data(), elements.size());
        uint64_t expected_compares = 0;
        reference_sort(elements.data(), c.count, c.width, expected_compares);
        std::memset(code.host + sizeof programs::qsort_compare - 4, 0, 4);

        const uint32_t frame[] = {p.callback_return_stub, data.address, c.count, c.width, code.address};
        // The frame lies wholly inside the reservation: the page above its
        // end is not committed.
        const uint32_t top = stack.end - 32;
        static_assert(sizeof frame <= 32);
        std::memcpy(stack.host + (top - stack.address), frame, sizeof frame);
        const uint32_t kept[] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
        cpu.regs[i386::EBX] = kept[0];
        cpu.regs[i386::ESI] = kept[1];
        cpu.regs[i386::EDI] = kept[2];
        cpu.regs[i386::EBP] = kept[3];
        cpu.regs[i386::EAX] = 0x5A5A5A5A;
        cpu.regs[i386::ESP] = top;
        cpu.eip = p.qsort_code;
        stop = 0;
        for (int slice = 0; slice < 10000 && stop == 0; ++slice)
            ASSERT_EQ(cpu.run(1'000'000), 0u) << "fault at " << std::hex << cpu.eip;
        ASSERT_EQ(stop, 0xEFFF);

        EXPECT_EQ(std::vector<uint8_t>(data.host, data.host + elements.size()), elements);
        uint32_t compares;
        std::memcpy(&compares, calls, 4);
        EXPECT_EQ(compares, expected_compares);
        EXPECT_EQ(cpu.regs[i386::EAX], 0u);
        EXPECT_EQ(cpu.regs[i386::EBX], kept[0]);
        EXPECT_EQ(cpu.regs[i386::ESI], kept[1]);
        EXPECT_EQ(cpu.regs[i386::EDI], kept[2]);
        EXPECT_EQ(cpu.regs[i386::EBP], kept[3]);
        EXPECT_EQ(cpu.regs[i386::ESP], top + 4);  // the caller pops the arguments
    }
}

} // namespace
} // namespace windows_test
