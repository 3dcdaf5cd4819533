// The host memory guard's bound from the environment, read once at its first
// use (so each row runs in a process of its own), and its count of the
// guest memory it is told of.

#include "lib/host_memory_error.h"
#include "lib/host_memory_guard.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using zul::host_memory_guard_t;

TEST(host_memory_guard_death_test, the_environment_sets_the_bound_in_mib_and_nothing_else_does)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct row_t {
        const char* value;  // null: unset
        const char* bound;
    };
    const row_t rows[] = {
        {nullptr, "4096"}, {"300", "300"}, {"1", "1"}, {"0", "4096"}, {"", "4096"}, {"64k", "4096"}, {"-5", "4096"},
        {"99999999999999999999", "4096"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "(unset)");
        if (row.value)
            setenv("VELMOX_HOST_MEMORY_MIB", row.value, 1);
        else
            unsetenv("VELMOX_HOST_MEMORY_MIB");
        const auto report = [] {
            std::fprintf(stderr, "bound=%llu MiB\n", static_cast<unsigned long long>(host_memory_guard_t::bound() >> 20));
            std::_Exit(0);
        };
        EXPECT_EXIT(report(), ::testing::ExitedWithCode(0), std::string("bound=") + row.bound + " MiB\n");
    }
    unsetenv("VELMOX_HOST_MEMORY_MIB");
}

// Past the bound, the resident pages of a guest span leave the count: a
// span written through counts as the guest's, and once taken out, as the
// host's again.
TEST(host_memory_guard, guest_spans_leave_the_count)
{
    const uint64_t bound = host_memory_guard_t::bound();
    constexpr size_t bytes = size_t(64) << 20;
    void* span = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(span, MAP_FAILED);
    std::memset(span, 1, bytes);
    host_memory_guard_t::set_bound(1);
    const uint64_t with_host = host_memory_guard_t::count();
    host_memory_guard_t::add_guest_span(span, bytes);
    const uint64_t with_guest = host_memory_guard_t::count();
    host_memory_guard_t::remove_guest_span(span);
    EXPECT_GE(with_host, with_guest + bytes - (bytes >> 4));
    EXPECT_GE(host_memory_guard_t::count(), with_guest + bytes - (bytes >> 4));
    EXPECT_THROW(host_memory_guard_t::check(), zul::host_memory_error_t);
    host_memory_guard_t::set_bound(bound);
    munmap(span, bytes);
}

// Bulk copies inside a call are seen once a step: no look before the
// copies reach check_step, a look when they do.
TEST(host_memory_guard, bulk_copies_are_checked_once_a_step)
{
    const uint64_t bound = host_memory_guard_t::bound();
    host_memory_guard_t::set_bound(~uint64_t{0});
    // Whatever was noted before: the copies start again from nothing.
    host_memory_guard_t::note_copied(host_memory_guard_t::check_step);
    host_memory_guard_t::set_bound(1);
    EXPECT_NO_THROW(host_memory_guard_t::note_copied(host_memory_guard_t::check_step - 1));
    EXPECT_THROW(host_memory_guard_t::note_copied(1), zul::host_memory_error_t);
    EXPECT_NO_THROW(host_memory_guard_t::note_copied(4096));
    host_memory_guard_t::set_bound(bound);
}

} // namespace
