// msvcrt.dll's qsort row, whose body calls the guest's comparison on the
// calling thread: the same partitions, compares and order as the guest
// routine that the export points to (qsort_reference.h), with the
// comparison's arguments taken off the stack after each call.

#include "tests/windows/core/qsort_reference.h"
#include "tests/windows/kernel/files_fixture.h"

#include "programs/qsort_compare.h"

namespace windows_test {
namespace {

struct c_sort : files_fixture_t {};

TEST_F(c_sort, the_row_sorts_like_the_guest_routine)
{
    const std::string missing = missing_qsort_families();
    if (!missing.empty())
        GTEST_SKIP() << "needs " << missing;
    const uint32_t code = at(0x1000);
    std::memcpy(host(code), programs::qsort_compare, sizeof programs::qsort_compare);
    const uint32_t calls = code + sizeof programs::qsort_compare - 4;
    const uint32_t data = at(0x10000);

    std::mt19937 generator(43);
    for (const qsort_case_t& c : qsort_cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " x " << c.width);
        std::vector<uint8_t> elements = qsort_elements(c, generator);
        std::copy(elements.begin(), elements.end(), host(data));
        uint64_t expected_compares = 0;
        reference_sort(elements.data(), c.count, c.width, expected_compares);
        put32(calls, 0);
        const uint32_t esp = cpu().regs[i386::ESP];
        EXPECT_EQ(call("qsort", {data, c.count, c.width, code}, "msvcrt.dll").eax, 0u);
        EXPECT_EQ(cpu().regs[i386::ESP], esp);
        EXPECT_EQ(bytes(data, elements.size()), std::string(elements.begin(), elements.end()));
        EXPECT_EQ(get32(calls), expected_compares);
    }
}

} // namespace
} // namespace windows_test
