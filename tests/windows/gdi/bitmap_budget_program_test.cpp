// bmbudget.exe asks for host-memory bitmaps until one is refused, as a
// program that leaks them would: the bitmaps stop at their shared budget,
// and so does the host's memory, while the program gets the refusal it has
// for a bitmap too large.

#include "tests/windows/host_memory.h"
#include "tests/windows/user/program_fixture.h"

#include "windows/gdi/bitmap.h"

#include <string>

namespace windows_test {
namespace {

struct bitmap_budget_program_test : program_fixture_t {
    bitmap_budget_program_test() : program_fixture_t(VELMOX_GDI_PROGRAMS) {}
};

TEST_F(bitmap_budget_program_test, bitmaps_stop_at_their_budget_and_give_it_back)
{
    struct case_t {
        const char* argument;
        uint32_t tries, height;
    };
    const case_t cases[] = {{"bitmap", 11, 8192}, {"compatible", 750, 1024}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.argument);
        const uint64_t growth = host_memory::peak_growth(
            [&] { ASSERT_EQ(run_program((std::string("D:\\BMBUDGET.EXE ") + c.argument).c_str()), ""); });
        if (HasFatalFailure())
            return;
        machine.reset();
        uint32_t made = 0, stride = 0, again = 0, emptied = 0;
        const std::string report = fs_test::read_host_file(output / "BMBUDGET.TXT");
        ASSERT_EQ(std::sscanf(report.c_str(), " made=%x stride=%x again=%x emptied=%x", &made, &stride, &again,
                              &emptied),
                  4)
            << report;
        const uint64_t each = uint64_t(stride) * c.height;
        EXPECT_LT(made, c.tries);
        EXPECT_GT(made, 0u);
        EXPECT_LE(made * each, windows::bitmap_t::host_budget);
        EXPECT_GT((made + 1) * each, windows::bitmap_t::host_budget - (16u << 20));
        // A deleted bitmap's bytes go back to the budget.
        EXPECT_EQ(again, 1u);
        EXPECT_EQ(emptied, 1u);
        EXPECT_EQ(windows::bitmap_t::host_bytes(), 0u);
        EXPECT_LT(growth, windows::bitmap_t::host_budget + (128u << 20));
    }
}

} // namespace
} // namespace windows_test
