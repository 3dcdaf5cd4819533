// Host-side access to the flat guest space through the committed-page map.

#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "cpu/guarded_access.h"
#include "cpu/guest_access.h"
#include "tests/cpu/flat_fixture.h"

namespace i386::testing {
namespace {

// The cases below rely on this layout: 10000h to 11FFFh is writable, 12000h is a read-only page,
// 13000h was committed and freed, and the space below 10000h is a hole.
class flat_access_test : public ::testing::Test {
protected:
    flat_cpu_t flat;
    // This reference is bound through flat, so flat must stay declared before it.
    i386_t& cpu = *flat.cpu;

    void SetUp() override
    {
        ASSERT_TRUE(map_pages_with_holes(cpu));
        // The fill covers just the two writable pages, giving later reads a known value.
        std::memset(cpu.guest_space() + 0x10000, 0xAA, 0x2000);
    }
};

TEST_F(flat_access_test, ranges_are_checked_whole_before_any_byte_moves)
{
    struct case_t {
        const char* name;
        uint32_t linear;
        uint32_t size;
        bool readable, writable;
        uint32_t failed;  // first inaccessible address, for a write
    };
    // Four bytes at 11FFEh reach into the read-only page: the read succeeds, but the write fails
    // at 12000h and must not store even the first two bytes. At 12FFEh the write already fails on
    // its first byte, the read only at 13000h.
    const case_t cases[] = {
        {"committed", 0x10FF0, 0x20, true, true, 0},
        {"uncommitted", 0x20000, 4, false, false, 0x20000},
        {"freed again", 0x13000, 4, false, false, 0x13000},
        {"read-only", 0x12000, 4, true, false, 0x12000},
        {"straddles into a hole", 0x0FFFE, 4, false, false, 0x0FFFE},
        {"straddles out of committed", 0x11FFE, 4, true, false, 0x12000},
        {"straddles into freed", 0x12FFE, 4, false, false, 0x12FFE},
        {"past 4 GiB", 0xFFFFFFFE, 4, false, false, 0xFFFFFFFE},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<uint8_t, 0x20> buffer;
        buffer.fill(0x55);
        EXPECT_EQ(try_read(cpu, c.linear, buffer.data(), c.size), c.readable);
        if (!c.readable)
            EXPECT_EQ(buffer[0], 0x55);
        const std::array<uint8_t, 0x20> ones = [] {
            std::array<uint8_t, 0x20> a;
            a.fill(0x11);
            return a;
        }();
        EXPECT_EQ(try_write(cpu, c.linear, ones.data(), c.size), c.writable);
        if (!c.writable) {
            // No partial write into the accessible part.
            const uint8_t* states = cpu.committed_pages;
            for (uint32_t i = 0; i < c.size; i++) {
                // The sum is 64 bits wide so that FFFFFFFEh + 2 becomes 4 GiB and is skipped, not
                // wrapped to address 0. The page state is looked up before the byte is loaded,
                // since loading from a hole would fault on the host.
                const uint64_t at = uint64_t(c.linear) + i;
                if (at < (1ull << 32) && (states[at >> cpu.committed_shift] & page_read_only))
                    EXPECT_NE(cpu.guest_space()[at], 0x11) << std::hex << at;
            }
            uint32_t failed = 0;
            EXPECT_FALSE(flat_range_ok(cpu, c.linear, c.size, true, &failed));
            EXPECT_EQ(failed, c.failed);
        }
        EXPECT_EQ(cpu.pending_vector, 0u);
    }
}

TEST_F(flat_access_test, checking_form_on_a_worker_thread_leaves_the_cpu_alone)
{
    cpu.cr[2] = 0x1234;
    // Both flags start at the opposite of what is expected, so a call that never ran would be
    // noticed.
    bool read_hole = true, wrote = false;
    std::thread worker([&] {
        uint32_t value;
        read_hole = try_read(cpu, 0x30000, &value, 4);
        wrote = try_write(cpu, 0x10000, "\x01\x02\x03\x04", 4);
    });
    worker.join();
    EXPECT_FALSE(read_hole);
    EXPECT_TRUE(wrote);
    EXPECT_EQ(cpu.guest_space()[0x10003], 4);
    EXPECT_EQ(cpu.cr[2], 0x1234u);
    EXPECT_EQ(cpu.pending_vector, 0u);
}

TEST_F(flat_access_test, raising_form_throws_a_page_fault)
{
    struct case_t {
        uint32_t linear;
        bool write;
        uint8_t cpl;
        uint32_t cr2, code;
    };
    // In the code, 2 stands for a write and 4 for CPL 3, so the write at 11FFEh from CPL 3 gives
    // 6. CR2 holds the first address that failed, 12000h, not the start of the access.
    const case_t cases[] = {
        {0x20000, false, 0, 0x20000, 0},
        {0x20000, true, 0, 0x20000, 2},
        {0x11FFE, true, 3, 0x12000, 6},
        {0x13000, false, 3, 0x13000, 4},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.linear);
        cpu.cpl = c.cpl;
        cpu.cr[2] = 0;
        ::testing::internal::CaptureStderr();
        try {
            // The cast to void gives both arms of the conditional the same type.
            c.write ? guest_write<32, 4>(cpu, c.linear, 0x11223344) : void(guest_read<32, 4>(cpu, c.linear));
            ADD_FAILURE() << "no fault";
        } catch (const i386_exception_t& fault) {
            EXPECT_EQ(fault.vector, 14);
            EXPECT_EQ(fault.error_code, c.code);
        }
        char line[64];
        std::snprintf(line, sizeof line, "PF Exception: %X (%08X)\n", c.code, c.cr2);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), line);
        EXPECT_EQ(cpu.cr[2], c.cr2);
    }
    // These two bytes end exactly at the read-only page. The three-byte reads below cross a
    // boundary: into the read-only page, which is allowed, and into the freed one, which throws.
    EXPECT_EQ((guest_read<16, 4>(cpu, 0x11FFE)), 0xAAAAu);
    uint8_t bytes[3];
    EXPECT_NO_THROW(read_guarded(cpu, 0x11FFE, bytes, 3));
    EXPECT_THROW(read_guarded(cpu, 0x12FFE, bytes, 3), i386_exception_t);
}

// peek_code returns how many bytes it could read and does not throw: from 12FF8h, 8 bytes remain
// before the freed page at 13000h.
TEST_F(flat_access_test, peek_stops_at_the_first_uncommitted_page)
{
    uint8_t bytes[16];
    EXPECT_EQ(cpu.peek_code(0x11FF8, bytes, 16), 16u);  // the read-only page is readable
    EXPECT_EQ(cpu.peek_code(0x12FF8, bytes, 16), 8u);
    EXPECT_EQ(cpu.peek_code(0x40000, bytes, 16), 0u);
}

} // namespace
} // namespace i386::testing
