// Hostile DOS programs (programs/*.asm) launched through the machine on the
// fake clock: whatever they forge, the host leaves its own code, so that a
// stop request ends the run, and holds no more than its bounds.

#include "tests/dos/dos_fixture.h"

#include "fs/filesystem_collection.h"
#include "fs/filesystem_diskpath.h"

#include "programs/deep_path.h"
#include "programs/hold_loop.h"
#include "programs/key_ring.h"
#include "programs/memory_loop.h"
#include "programs/write_loop.h"

#include <span>
#include <stdexcept>

namespace dos_test {
namespace {

class hostile_programs_test : public dos_fixture_t {
protected:
    // Runs the program until it ends, or until the stop asked for after two
    // seconds of fake time.
    void run_until_stopped(const char* file, std::span<const uint8_t> program)
    {
        fs_test::write_host_file(folder / file, std::string(program.begin(), program.end()));
        config.mips = 8;
        boot_dos();
        restore_interrupt_masks();
        const auto stop = machine->timers.add_timer("stop", [this](timers_t::id_t, uint64_t) { machine->state = 2; });
        machine->timers.set_timer(stop, host.time + 2 * machine_test::fake_host_t::tps, 0);
        machine->execute(file);
    }
    filesystem_diskpath_t& c_drive_folder()
    {
        for (const auto& location : drives.resolve_all("C:\\X", false))
            if (auto* disk = dynamic_cast<filesystem_diskpath_t*>(drives.find_filesystem(location.fsid)))
                return *disk;
        throw std::logic_error("C: has no host folder");
    }
};

// The control block of an allocated block rewritten as 'M' of FFFFh
// paragraphs is followed by itself: the next allocation's walk meets a
// corrupt chain and ends the run.
TEST_F(hostile_programs_test, a_memory_chain_that_closes_on_itself_ends_the_run)
{
    EXPECT_THROW(run_until_stopped("LOOP.EXE", programs::memory_loop), zul::string_exception_t);
    EXPECT_EQ(fatal_message(), "Corrupt memory block list");
}

TEST_F(hostile_programs_test, a_forged_keyboard_buffer_is_passed_once_and_the_key_wait_ends_when_asked)
{
    run_until_stopped("RING.EXE", programs::key_ring);
    EXPECT_EQ(machine->state.load(), 2u) << "stopped in the wait for a key";
    EXPECT_EQ(fs_test::read_host_file(folder / "RING.BIN"), std::string(1, '\1')) << "AH=01h found no key";
}

TEST_F(hostile_programs_test, a_path_of_five_thousand_folders_fails_and_leaves_the_name_cache_bounded)
{
    run_until_stopped("DEEP.EXE", programs::deep_path);
    EXPECT_EQ(machine->state.load(), 3u);
    EXPECT_EQ(dos().exit_code, 0) << "each call failed with error 3";
    EXPECT_LE(c_drive_folder().cache_size(), filesystem_diskpath_t::cache_budget);
}

// The drives may grow by 4 MiB here: 64 writes of 65,535 bytes fit, the
// 65th puts out the 64 bytes left and fails as on a full disk, and the
// delete gives the room back for the result.
TEST_F(hostile_programs_test, writes_without_end_meet_a_full_disk_at_the_growth_bound)
{
    drives.growth_budget().set_limits({.growth = 4 << 20, .host_reserve = 0, .check_step = 1 << 20});
    run_until_stopped("GROW.EXE", programs::write_loop);
    EXPECT_EQ(machine->state.load(), 3u);
    EXPECT_EQ(dos().exit_code, 0);
    EXPECT_EQ(fs_test::read_host_file(folder / "GROW.RES"), std::string("\x40\0\x40\0", 4));
}

// Each file holds 1 MiB, half of it written after its delete; the drives
// may grow by 4 MiB: four files fit, the fifth's first write puts out
// nothing, and once the handles close their room comes back.
TEST_F(hostile_programs_test, files_deleted_while_open_count_until_their_handles_close)
{
    drives.growth_budget().set_limits({.growth = 4 << 20, .host_reserve = 0, .check_step = 1 << 20});
    run_until_stopped("HOLD.EXE", programs::hold_loop);
    EXPECT_EQ(machine->state.load(), 3u);
    EXPECT_EQ(dos().exit_code, 0);
    EXPECT_EQ(fs_test::read_host_file(folder / "HOLD.RES"), std::string("\5\0\x80\0\0\0\0\x80", 8));
    EXPECT_EQ(drives.growth_budget().grown(), 0x8000 + 8);
}

} // namespace
} // namespace dos_test
