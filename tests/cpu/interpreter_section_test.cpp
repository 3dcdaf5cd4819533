// The entries of the dispatch tables that are not family handlers must lie
// in the interpreter section too: the host fault handler resumes a flat run
// only from code there and treats a fault anywhere else as a crash.

#include <gtest/gtest.h>

#include "cpu/handlers/families.h"
#include "cpu/host_fault.h"
#include "cpu/stubs.h"

namespace i386 {
namespace {

TEST(interpreter_section, holds_the_stubs_of_the_flat_tables)
{
    const struct {
        const char* name;
        run::handler_t entry;
    } stubs[] = {
        {"hook, flat32", &hook_stub<block_e>},
        {"hook, flat16", &hook_stub<block_f>},
        {"unbuilt token", &unimplemented_token<true>},
        {"step", &run::step_stub<true, true>},
        {"visited", &run::visited_stub<false, true>},
        {"history", &run::history_stub<true, true>},
        {"flat dispatch", &run::flat_dispatch_at_eip},
    };
    for (const auto& stub : stubs)
        EXPECT_TRUE(in_interpreter_section(reinterpret_cast<const void*>(stub.entry))) << stub.name;
}

} // namespace
} // namespace i386
