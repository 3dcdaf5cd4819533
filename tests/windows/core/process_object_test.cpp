// The emulated process object: its trace channels and first values, its
// shutdown, what its destruction frees, and segment loads from its
// descriptor tables.

#include "tests/windows/core/process_fixture.h"

#include "board/system.h"
#include "windows/core/ldt.h"
#include "windows/core/mm_timer.h"

#include <cstring>

namespace windows_test {
namespace {

using windows::live_handle_t;
using windows::process_t;
using windows::windows_process_t;

// Checks a process object from its first values to its destruction, and the segment loads it
// performs. The tests reach into its fields directly, filling in modules, timers and descriptor
// tables by hand where they need them. Shutdown and destruction are separate steps: shutdown marks
// the process as stopping and leaves its modules alive, and ending the process object frees them
// with the timers. Segment loads depend on the descriptor tables being in place first.
struct process_object_test : process_fixture_t {};

TEST_F(process_object_test, channels_and_first_values)
{
    live_handle_t<process_t> process = add_process();
    windows_process_t& p = *process->process;
    zul::logger_t* const channels[] = {p.log_api,      p.log_msg,          p.log_memory, p.log_sound,
                                       p.log_longcall, p.log_rendertiming, p.log_patches};
    const char* const names[] = {"win32",          "win32-msg",          "win32-memory", "win32-sound",
                                 "win32-longcall", "win32-rendertiming", "win32-patches"};
    // The two arrays pair up by index, so they must keep the same order. The null check stands
    // apart because two null pointers would compare equal.
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_NE(channels[i], nullptr) << names[i];
        EXPECT_EQ(channels[i], machine->find_logger(names[i])) << names[i];
    }
    EXPECT_EQ(p.next_tls_index, 12u);
    EXPECT_EQ(p.next_thread_id, 0x1001u);
    EXPECT_EQ(p.cursor_clip[0], 0);
    EXPECT_EQ(p.cursor_clip[1], 0);
    EXPECT_EQ(p.cursor_clip[2], 640);
    EXPECT_EQ(p.cursor_clip[3], 480);
    EXPECT_EQ(p.aux_volume, 0xFFFFFFFFu);
    EXPECT_EQ(p.mm_timer_id, 255);
    EXPECT_EQ(p.mci_next_id, 1000u);
    EXPECT_EQ(p.cd_volume_left, 256);
    EXPECT_EQ(p.cd_volume_right, 256);
    EXPECT_EQ(p.first_activation, 1);
    EXPECT_EQ(p.stopping, 0);
    EXPECT_EQ(p.va.granule_shift, 12u);
    EXPECT_TRUE(p.modules.empty());
}

// A module that tells when it goes.
class watched_module_t : public windows::module_t {
public:
    // The counter is held by reference and must outlive the module. In the test below, end()
    // destroys the modules while the local counter still exists.
    watched_module_t(int& count) : module_t("C:\\WATCHED.DLL", windows::guest_block_t()), destroyed(count) {}
    ~watched_module_t() override { ++destroyed; }
    int& destroyed;
};

TEST_F(process_object_test, shutdown_runs_once_and_destruction_frees_modules_and_timers)
{
    live_handle_t<process_t> process = add_process();
    windows_process_t& p = *process->process;
    int destroyed = 0;
    p.modules[0x10000] = std::make_unique<watched_module_t>(destroyed);
    p.modules[0x20000] = std::make_unique<watched_module_t>(destroyed);
    timers_t& timers = machine->timers;
    const timers_t::id_t id = timers.add_timer("mm", [](timers_t::id_t, uint64_t) {});
    timers.set_timer(id, 1000, 0);
    p.mm_timers.push_back(std::make_unique<windows::mm_timer_t>(machine.get(), id));
    // This entry has no machine timer behind it, so its destruction has to cope with having
    // nothing to remove.
    p.mm_timers.push_back(std::make_unique<windows::mm_timer_t>(machine.get(), windows::mm_timer_t::no_timer));

    p.shutdown();
    EXPECT_EQ(p.stopping, 1);
    p.stopping = 2;  // a second call must not start over
    // Starting over would set the field back to 1, so the 2 that stays shows the early return.
    p.shutdown();
    EXPECT_EQ(p.stopping, 2);
    EXPECT_EQ(destroyed, 0);

    // The emulated process goes here, so p is not used afterwards; the machine's timers remain and
    // can still be asked about the id.
    process->end();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(timers.name_of(id), nullptr);
}

TEST_F(process_object_test, segment_loads_read_the_ldt_or_the_gdt)
{
    live_handle_t<process_t> process = add_process();
    windows_process_t& p = *process->process;
    const windows_process_t::reservation_t tables = p.reserve_virtual(73132, 0);
    p.descriptor_tables = tables.host;
    const uint32_t gdt_code[2] = {0x0000FFFF, 0x00CFFB00};  // entry 5: flat ring-3 code
    // Entry 5 lies at 5 * 8 = 0x28 from the start of the tables.
    std::memcpy(tables.host + 0x28, gdt_code, 8);
    // Allocates in the same memory that the process reads. Selector 0x8007 is index 0x1000 with
    // the table bit (4) set for the LDT and ring 3 in the low two bits.
    const uint16_t selector = windows::ldt_t(tables.host).allocate(0x123400, 0x100, false);
    ASSERT_EQ(selector, 0x8007);

    i386::i386_registers_t registers;
    // 0x2B is 0x28 plus ring 3 with the table bit clear, so the GDT is read. The descriptor's
    // limit 0xFFFFF counts 4 KiB pages, which makes the last readable offset 0xFFFFFFFF.
    p.load_segment(registers, i386::CS, 0x2B);
    EXPECT_EQ(registers.seg[i386::CS], i386::segment_cache_t(0x2B, gdt_code[0], gdt_code[1]));
    EXPECT_EQ(registers.seg[i386::CS].read_hi, 0xFFFFFFFFu);
    p.load_segment(registers, i386::DS, selector);
    EXPECT_EQ(registers.seg[i386::DS].selector, selector);
    EXPECT_EQ(registers.seg[i386::DS].base, 0x123400u);
    // The bound is the last valid offset, so a size of 0x100 gives 0xFF.
    EXPECT_EQ(registers.seg[i386::DS].write_hi, 0xFFu);
    // Selector 0 loads a fixed record, and which one depends on the register: LDTR gets an empty
    // table, DS the null segment.
    p.load_segment(registers, i386::DS, 0);
    EXPECT_EQ(registers.seg[i386::DS], i386::null_segment_record);
    p.load_segment(registers, i386::LDTR, 0);
    EXPECT_EQ(registers.seg[i386::LDTR], i386::empty_ldt_record);
}

} // namespace
} // namespace windows_test
