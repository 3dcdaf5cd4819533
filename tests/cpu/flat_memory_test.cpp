// The host reservation and flat CPU construction.

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cpu/host_fault.h"
#include "tests/cpu/flat_fixture.h"

namespace i386::testing {
namespace {

TEST(flat_memory, reservation_is_whole_pages_of_the_host_page_size)
{
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    // Three pages and one byte round up to four. The page size is asked of the host, so the sums
    // also hold with 16 KiB pages.
    i386_memory_interface_linuxmac_t space(3 * page + 1);
    EXPECT_EQ(space.length(), 4 * page);
    EXPECT_EQ(space.page_size(0, 1), page);
    EXPECT_EQ(space.page_states()[0], page_no_access);
}

TEST(flat_memory, commit_gives_zero_bytes_also_over_written_pages)
{
    i386_memory_interface_linuxmac_t space(1 << 20);
    const uint64_t page = space.page_size(0, 0);
    const auto all_zero = [&](const uint8_t* at) {
        for (uint64_t i = 0; i < 2 * page; i++)
            if (at[i])
                return false;
        return true;
    };
    uint8_t* at = space.commit(page, 2 * page, false);
    ASSERT_EQ(at, space.base() + page);
    EXPECT_EQ(space.page_states()[1], page_read_write);
    // Without this fill the bytes could be zero merely because nobody had written them, and the
    // check after the second commit would prove nothing.
    std::memset(at, 0x5A, 2 * page);
    EXPECT_TRUE(space.decommit(page, 2 * page));
    EXPECT_EQ(space.page_states()[1], page_no_access);
    ASSERT_EQ(space.commit(page, 2 * page, false), at);
    EXPECT_TRUE(all_zero(at));
    // Committed again without a decommit between.
    std::memset(at, 0x5A, 2 * page);
    // Pages that end up read-only must be cleared too. The range starts at page 1, so entry 2 of
    // the state map is its second page.
    ASSERT_EQ(space.commit(page, 2 * page, true), at);
    EXPECT_TRUE(all_zero(at));
    EXPECT_EQ(space.page_states()[2], page_read_only);
}

TEST(flat_memory, commit_of_part_of_a_page_keeps_the_rest_of_it)
{
    i386_memory_interface_linuxmac_t space(1 << 20);
    uint8_t* page = space.commit(0, 4096, false);
    std::memset(page, 0x77, 4096);
    // Access rights go by whole pages, but only bytes 100 to 299 are cleared: 99 and 300 keep 77h.
    // The result points at the first byte asked for, not at the start of its page.
    ASSERT_EQ(space.commit(100, 200, false), page + 100);
    EXPECT_EQ(page[99], 0x77);
    EXPECT_EQ(page[100], 0);
    EXPECT_EQ(page[299], 0);
    EXPECT_EQ(page[300], 0x77);
}

TEST(flat_memory, commit_outside_the_reservation_is_refused)
{
    i386_memory_interface_linuxmac_t space(1 << 16);
    EXPECT_EQ(space.commit(1 << 16, 4096, false), nullptr);
    // The length is chosen to overflow: 4096 + (2^64 - 1) wraps to 4095, which a plain comparison
    // of the end with the 64 KiB size would accept.
    EXPECT_EQ(space.commit(4096, ~0ull, false), nullptr);
}

TEST(flat_memory, reservations_are_released)
{
    // Eight whole 4 GiB spaces in turn would run out of address space if
    // the reservation or its state map leaked.
    for (int i = 0; i < 8; i++) {
        flat_cpu_t flat;
        ASSERT_TRUE(flat.cpu->flat);
        ASSERT_NE(flat.cpu->allocate_linear_memory(0x10000, 0x1000), nullptr);
    }
    // No CPU is built on these spaces, so deleting the interface must give the reservation back by
    // itself.
    for (int i = 0; i < 64; i++)
        delete create_host_memory_interface((1ull << 32) + sizeof(i386_t));
}

TEST(flat_memory, refused_reservation_gives_null)
{
    // 2^62 bytes exceed the user address space of a 64-bit host, so the reservation itself fails.
    EXPECT_EQ(create_host_memory_interface(1ull << 62), nullptr);
}

TEST(flat_create, without_a_memory_interface_falls_back_to_paged_once)
{
    for (const uint32_t ram_size : {0x10000u, 0x100000u}) {
        SCOPED_TRACE(ram_size);
        test_machine_t machine;
        ::testing::internal::CaptureStderr();
        cpu_ptr_t cpu(i386_t::create(&machine, ram_size, true));
        const std::string text = ::testing::internal::GetCapturedStderr();
        // Comparing the whole captured text, not a part of it, also shows that the message is
        // printed only once.
        EXPECT_EQ(text, "Error allocating RAM for flat mode; falling back to paged mode\n");
        ASSERT_NE(cpu, nullptr);
        ASSERT_FALSE(cpu->flat);
        EXPECT_EQ(machine.calls.front().rfind("create_memory_interface ", 0), 0u);
        cpu->memory_write<0, 16>(0x1234, 0xBEEF);
        EXPECT_EQ((cpu->memory_read<0, 16>(0x1234)), 0xBEEFu);
        cpu->memory_write<0, 32>(0x1234, 0xCAFEF00D);
        EXPECT_EQ((cpu->memory_read<0, 32>(0x1234)), 0xCAFEF00Du);
        EXPECT_EQ(cpu->ram_size, ram_size);
    }
}

// A space that can be reserved but never committed. The destructor reports through a pointer, so
// the flag must outlive the space; the test keeps it in the machine.
class refusing_space_t : public i386_memory_interface_t {
public:
    bool* destroyed;
    bool decommit_result;
    refusing_space_t(bool* destroyed, bool decommit_result) : destroyed(destroyed), decommit_result(decommit_result) {}
    ~refusing_space_t() override { *destroyed = true; }
    uint64_t page_size(uint64_t, uint64_t) override { return 4096; }
    uint8_t* commit(uint64_t, uint64_t, bool) override { return nullptr; }
    bool decommit(uint64_t, uint64_t) override { return decommit_result; }
};

// The same error whether or not the space's decommit then succeeds.
TEST(flat_create, refused_object_commit_throws_and_releases_the_reservation)
{
    for (const bool decommit_result : {true, false}) {
        SCOPED_TRACE(decommit_result);
        struct machine_t : test_machine_t {
            bool destroyed = false;
            bool decommit_result;
            explicit machine_t(bool decommit_result) : decommit_result(decommit_result) {}
            i386_memory_interface_t* create_memory_interface(uint64_t) override
            {
                return new refusing_space_t(&destroyed, decommit_result);
            }
        } machine(decommit_result);
        // Caught by hand because the text is compared too. The destroyed flag is read after the
        // throw: create() must delete the space on its way out, even when decommit returns false.
        try {
            i386_t::create(&machine, 0, true);
            FAIL() << "no exception";
        } catch (const zul::string_exception_t& error) {
            EXPECT_STREQ(error.what(), "Failed to map memory for the i386 object");
        }
        EXPECT_TRUE(machine.destroyed);
    }
}

TEST(flat_create, guest_space_follows_the_object_on_a_page_boundary)
{
    flat_cpu_t flat;
    i386_t& cpu = *flat.cpu;
    // Object and guest space share one reservation, the object in front, so linear address L lies
    // at offset object_part_size() + L. The page boundary between them lets guest pages change
    // their access rights without touching the object.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cpu.guest_space()) % uint64_t(sysconf(_SC_PAGESIZE)), 0u);
    EXPECT_EQ(cpu.guest_space(), reinterpret_cast<uint8_t*>(&cpu) + i386_t::object_part_size());
    ASSERT_NE(cpu.committed_pages, nullptr);
}

TEST(flat_create, page_maps_are_fatal)
{
    flat_cpu_t flat;
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { flat.cpu->map_ram(0, 0x1000, 0); }, "map_ram called in flat mode configuration"},
        {[&] { flat.cpu->map_mmio(0, 0x1000, &flat.cpu->handlers[5], 0); }, "map_mmio called in flat mode configuration"},
    };
    for (const auto& [call, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(call(), zul::string_exception_t);
        // The report to the machine has to come before the throw, so it is the last call recorded.
        EXPECT_EQ(flat.machine.calls.back(), std::string("fatal_error ") + text);
    }
}

TEST(flat_create, linear_memory_commits_and_frees_whole_host_pages)
{
    flat_cpu_t flat;
    i386_t& cpu = *flat.cpu;
    const unsigned shift = cpu.committed_shift;
    const auto state = [&](uint32_t linear) { return cpu.committed_pages[linear >> shift]; };
    // With 4 KiB pages, 16 bytes at 1234h commit all of 1000h-1FFFh. The result is the start of
    // that page, so host[0x234] below is linear 1234h.
    uint8_t* host = cpu.allocate_linear_memory(0x1234, 0x10);
    ASSERT_EQ(host, cpu.guest_space() + 0x1000);
    EXPECT_EQ(state(0x1000), page_read_write);
    EXPECT_EQ(state(0x0FFF), page_no_access);
    EXPECT_EQ(state(0x2000), page_no_access);
    host[0x234] = 1;
    // The range covers only 1000h-100Fh, yet the whole page goes, with the byte written at 1234h.
    EXPECT_TRUE(cpu.free_linear_memory(0x1000, 0x10));
    EXPECT_EQ(state(0x1000), page_no_access);
}

TEST(flat_create, registry_finds_each_cpu_until_it_is_destroyed)
{
    // Held by pointer so that it can be destroyed while b lives on; its address is saved before
    // the reset for the last lookups.
    auto a = std::make_unique<flat_cpu_t>();
    flat_cpu_t b;
    uint32_t linear = 0;
    EXPECT_EQ(find_flat_cpu(reinterpret_cast<uintptr_t>(a->cpu->guest_space()) + 0x1234, &linear), a->cpu.get());
    EXPECT_EQ(linear, 0x1234u);
    const uintptr_t b_last = reinterpret_cast<uintptr_t>(b.cpu->guest_space()) + 0xFFFFFFFFu;
    EXPECT_EQ(find_flat_cpu(b_last, &linear), b.cpu.get());
    EXPECT_EQ(linear, 0xFFFFFFFFu);
    EXPECT_EQ(find_flat_cpu(b_last + 1, &linear), nullptr);
    // The byte below the guest space belongs to the object part of the reservation and must not
    // count as a guest address.
    EXPECT_EQ(find_flat_cpu(reinterpret_cast<uintptr_t>(b.cpu->guest_space()) - 1, &linear), nullptr);
    const uintptr_t in_a = reinterpret_cast<uintptr_t>(a->cpu->guest_space());
    a.reset();
    EXPECT_EQ(find_flat_cpu(in_a, &linear), nullptr);
    EXPECT_EQ(find_flat_cpu(b_last, &linear), b.cpu.get());
}

} // namespace
} // namespace i386::testing
