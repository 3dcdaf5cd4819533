#pragma once

// The shape of the transfer tests' fault tables: each row a set-up and the
// fault it must raise, changing nothing.

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

#include "tests/cpu/protected_mode.h"

namespace i386::testing {

// Runs a table of faulting rows in both configurations, one CPU each. Every
// row starts from the saved state, `prepare(p)` and the row's `mutate` (if
// any) set it up, and `attempt(p, row)` runs the transfer and gives its
// fault as (vector, error): the row's fault, with every register and the
// RAM left as they were.
template <class fixture_t = protected_mode_t, class row_t, size_t n, class prepare_t, class attempt_t>
void expect_faults_change_nothing(const row_t (&rows)[n], prepare_t&& prepare, attempt_t&& attempt)
{
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "paged");
        fixture_t p(flat);
        for (const row_t& row : rows) {
            SCOPED_TRACE(row.name);
            p.restart();
            prepare(p);
            if (row.mutate)
                row.mutate(p);
            const cpu_state_t before = p.state();
            EXPECT_EQ(attempt(p, row), std::make_pair(row.vector, row.error));
            EXPECT_EQ(p.state(), before);
        }
    }
}

template <class fixture_t = protected_mode_t, class row_t, size_t n, class attempt_t>
void expect_faults_change_nothing(const row_t (&rows)[n], attempt_t&& attempt)
{
    expect_faults_change_nothing<fixture_t>(rows, [](fixture_t&) {}, attempt);
}

} // namespace i386::testing
