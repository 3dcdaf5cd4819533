// The process, file, resource and GDI handle objects.

#include "tests/windows/core/process_fixture.h"
#include "tests/windows/core/recording_handle.h"

#include "windows/core/file.h"
#include "windows/core/resource.h"
#include "windows/core/syncobj.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/palette.h"
#include "windows/gdi/pen.h"

namespace windows_test {
namespace {

using windows::process_t;

// Checks handle-table objects from outside: the text they give for a handle, their category, the
// creation flags a process keeps and when a wait on them succeeds. The first three tests build
// objects on a bare table of their own, mostly with null or 0 for the host side. The last two use
// the fixture's environment and machine, where processes have CPUs and hold references to one
// another. The probe overrides both wait methods with false, so what its rows show comes from
// syncobj_t itself.
struct sync_probe_t : windows::syncobj_t {
    explicit sync_probe_t(handle_table_t& table) : syncobj_t(table, 5, 0) {}
    bool is_signaled() const override { return false; }
    bool acquire(const live_handle_t<windows::thread_t>&) override { return false; }
};

TEST(objects, each_class_describes_itself)
{
    // Declared before the table and the handles, so it is destroyed after them: a recording handle
    // still writes here when it is deleted.
    std::vector<std::string> log;
    handle_table_t table;
    const recording_handle_t plain(table, log, "plain");
    const windows::file_t file(table, nullptr);
    const sync_probe_t sync(table);
    // Letter case differs by class: the base and the brush write lower-case hex, the others upper.
    // The pen drops the top byte of its colour, so 0xFF0000FF reads 0000FF.
    struct row_t {
        zul::string_t<char> text;
        const char* expected;
    } rows[] = {
        {plain.handle_base_t::describe(0x100C04), "100c04h[Unknown]"},
        {plain.handle_base_t::describe(0), "0h[Unknown]"},
        {process_t(table, 1, 0, {}, nullptr).describe(0xC04), "C04h[Process]"},
        {file.describe(0xC04), "C04h[File]"},
        {windows::resource_t(table, nullptr, 0).describe(0xC04), "C04h[Resource]"},
        {windows::brush_t(table, 0, 0xFF8000).describe(0xC04), "c04h[Brush:ff8000]"},
        {windows::brush_t(table, 0, 0).describe(0), "0h[Brush:000000]"},
        {windows::pen_t(table, 0, 1, 0xFF0000FF).describe(0xC08), "C08h[Pen:0000FF]"},
        {windows::palette_t(table, {}).describe(0xC04), "C04h[Palette0]"},
        {windows::palette_t(table, {1, 2, 3}).describe(0xC04), "C04h[Palette3]"},
        {sync.describe(0xABC), "ABCh[Sync]"},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(row.text, row.expected);
    // Every waitable object has the kernel bit, whatever its class passes.
    EXPECT_EQ(sync.category, handle_base_t::kernel);
    EXPECT_EQ(file.category, handle_base_t::kernel);
    EXPECT_EQ(windows::brush_t(table, 0, 0).category, handle_base_t::gdi);
}

TEST(objects, the_first_priority_class_bit_wins)
{
    // First is not lowest: 0x8000 beats 0x80, yet 0x40 beats 0x4000. The losing bit is cleared, no
    // class bit at all stores 0x20, and unrelated bits stay, as in 0x24.
    struct row_t {
        uint32_t flags;
        uint32_t stored;
        uint8_t priority_class;
    } rows[] = {
        {0, 0x20, process_t::normal},         {0x20, 0x20, process_t::normal},
        {0x4040, 0x40, process_t::idle},      {0x8080, 0x8000, process_t::above_normal},
        {0x180, 0x80, process_t::high},       {0x100, 0x100, process_t::realtime},
        {0x4000, 0x4000, process_t::below_normal}, {0x24, 0x24, process_t::normal},
        {0x10084, 0x10084, process_t::high},
    };
    handle_table_t table;
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.flags);
        const process_t process(table, 1, row.flags, {}, nullptr);
        EXPECT_EQ(process.creation_flags, row.stored);
        EXPECT_EQ(process.priority_class, row.priority_class);
    }
}

TEST(objects, files_and_ended_processes_are_always_signalled)
{
    handle_table_t table;
    windows::file_t file(table, nullptr);
    // With null for its running part, the process counts as ended from the start.
    process_t ended(table, 1, 0, {}, nullptr);
    // The second round shows that acquiring does not use up the signal.
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(file.is_signaled());
        EXPECT_TRUE(file.acquire({}));
        EXPECT_TRUE(ended.is_signaled());
        EXPECT_TRUE(ended.acquire({}));
    }
}

struct process_objects_test : process_fixture_t {};

TEST_F(process_objects_test, a_process_destroys_its_own_cpu_but_never_the_machines)
{
    windows::windows_t& w = environment();
    // Passed with false, the machine's CPU is only borrowed and must outlive the process.
    auto on_machine_cpu = std::make_unique<windows::windows_process_t>(w, *machine->cpu, false);
    auto on_machine = std::make_unique<process_t>(*w.handle_table, 1, 0, live_handle_t<process_t>(),
                                                  std::move(on_machine_cpu));
    EXPECT_FALSE(on_machine->is_signaled());
    on_machine.reset();
    // The machine's CPU still works.
    machine->cpu->instruction_count = 5;

    // A CPU of its own goes with the process (ASan sees a leak otherwise).
    live_handle_t<process_t> own = add_process();
    i386::i386_t* const own_cpu = own->process->cpu;
    // If both were the same CPU, the checks below would prove nothing.
    ASSERT_NE(own_cpu, machine->cpu);
    own->end();
    EXPECT_TRUE(own->is_signaled());
    EXPECT_EQ(own->ended, 1);
    EXPECT_EQ(machine->cpu->instruction_count, 5u);
}

TEST_F(process_objects_test, a_process_holds_its_creator_and_closes_its_handles_when_it_goes)
{
    windows::windows_t& w = environment();
    live_handle_t<process_t> parent = add_process();
    // The running process becomes the creator of the next one added.
    w.running_process = parent;
    live_handle_t<process_t> child = add_process();
    EXPECT_EQ(child->creator.object(), parent.object());
    EXPECT_EQ(parent->live_count, 4u);  // here, the list, the running process and the child

    std::vector<std::string> log;
    // The process id sits from bit 20 up, so id 2 gives base 0x200000 and the next handle counts
    // as the child's.
    w.handle_table->base = uint32_t(child->id) << 20;
    allocate_recorded(*w.handle_table, log, "child's");
    w.handle_table->base = 0;
    w.running_process.reset();
    // The child was added last, so this takes it off the list; closing its handle and resetting
    // the local reference then let it go.
    w.processes.pop_back();
    w.handle_table->close(child.handle());
    child.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"close child's", "delete child's"}));
    // Of the four, the running process's reference and the child's are gone.
    EXPECT_EQ(parent->live_count, 2u);
}

} // namespace
} // namespace windows_test
