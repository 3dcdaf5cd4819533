// Block routines and the x87 environment on a flat guest space with holes:
// outside the run core a host fault would be a crash, so a hole must come
// back as the guest's #PF with nothing moved.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/cpu/flat_fixture.h"

namespace i386::testing {
namespace {

class flat_blocks_test : public ::testing::Test {
protected:
    flat_cpu_t flat;
    i386_t& cpu = *flat.cpu;

    void SetUp() override
    {
        ASSERT_TRUE(map_pages_with_holes(cpu));
        for (uint32_t i = 0; i < 0x2000; i++)
            cpu.guest_space()[0x10000 + i] = uint8_t(i * 7);
    }

    // The read-write pages and the read-only one.
    std::vector<uint8_t> committed_bytes() const
    {
        const uint8_t* at = flat.cpu->guest_space() + 0x10000;
        return std::vector<uint8_t>(at, at + 0x3000);
    }
};

TEST_F(flat_blocks_test, a_hole_in_either_range_is_a_page_fault_before_any_byte_moves)
{
    std::array<uint8_t, 0x40> buffer;
    struct case_t {
        const char* name;
        std::function<void()> call;
        uint32_t cr2, code;
    };
    const case_t cases[] = {
        {"read into a hole", [&] { cpu.memory_read_block(buffer.data(), 0x12FF0, 0x20, false); }, 0x13000, 0},
        {"read past 4 GiB", [&] { cpu.memory_read_block(buffer.data(), 0xFFFFFFF0, 0x20, false); }, 0xFFFFFFF0, 0},
        {"write onto read-only", [&] { cpu.memory_write_block(0x11FF0, buffer.data(), 0x20, false); }, 0x12000, 2},
        {"fill from below", [&] { cpu.memory_fill(0x0FFF0, 0x99, 0x20, false); }, 0x0FFF0, 2},
        {"move from a hole", [&] { cpu.memory_move(0x10000, 0x12FF0, 0x20, false); }, 0x13000, 0},
        {"move onto read-only", [&] { cpu.memory_move(0x11FF0, 0x10000, 0x20, false); }, 0x12000, 2},
        {"swap with read-only", [&] { cpu.memory_swap(0x10000, 0x12000, 0x20, false); }, 0x12000, 2},
        {"swap into a hole", [&] { cpu.memory_swap(0x12FF0, 0x10000, 0x20, false); }, 0x12FF0, 2},
    };
    const std::vector<uint8_t> before = committed_bytes();
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        buffer.fill(0x55);
        cpu.cr[2] = 0;
        ::testing::internal::CaptureStderr();
        try {
            c.call();
            ADD_FAILURE() << "no fault";
        } catch (const i386_exception_t& fault) {
            EXPECT_EQ(fault.vector, 14);
            EXPECT_EQ(fault.error_code, c.code);
        }
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(cpu.cr[2], c.cr2);
        EXPECT_EQ(committed_bytes(), before);
        EXPECT_EQ(buffer[0], 0x55);
    }

    // Committed ranges still go through, the read-only page as a source.
    cpu.memory_move(0x10000, 0x12000, 0x20, false);
    cpu.memory_swap(0x10000, 0x11000, 0x20, false);
    EXPECT_EQ(0, std::memcmp(cpu.guest_space() + 0x11000, cpu.guest_space() + 0x12000, 0x20));
    EXPECT_EQ(0, std::memcmp(cpu.guest_space() + 0x10000, before.data() + 0x1000, 0x20));
}

TEST_F(flat_blocks_test, x87_images_stop_at_the_faulting_field)
{
    cpu.fpu_cw = 0x027F;
    cpu.fpu_top = 6;
    cpu.fpu_valid = 0xC0;
    cpu.fpu_st[6] = 1.0;
    ::testing::internal::CaptureStderr();
    // FNSAVE: control, status and tag words fit below the read-only page.
    EXPECT_EQ(cpu.op_fnstenv_flat32(0x11FF4, true), 0xFFFFFFFFu);
    EXPECT_EQ(cpu.pending_vector, 14u);
    EXPECT_EQ(cpu.pending_error, 2u);
    EXPECT_EQ(cpu.cr[2], 0x12000u);
    EXPECT_EQ(cpu.guest_space()[0x11FF4], 0x7F);
    EXPECT_EQ(cpu.guest_space()[0x11FFC], 0xFF);  // the tag word
    EXPECT_EQ(cpu.fpu_cw, 0x027F);                // no FNINIT after a fault

    // FRSTOR from a hole takes nothing.
    cpu.pending_vector = cpu.pending_error = 0;
    EXPECT_EQ(cpu.op_fldenv_flat16(0x13000, true), 0xFFFFFFFFu);
    EXPECT_EQ(cpu.pending_vector, 14u);
    EXPECT_EQ(cpu.pending_error, 0u);
    EXPECT_EQ(cpu.cr[2], 0x13000u);
    EXPECT_EQ(cpu.fpu_cw, 0x027F);
    EXPECT_EQ(cpu.fpu_top, 6);

    // A 64-bit significand that straddles into the hole faults at the hole.
    cpu.pending_vector = cpu.pending_error = 0;
    EXPECT_EQ(cpu.op_fldenv_flat32(0x12FE4, true), 0xFFFFFFFFu);
    EXPECT_EQ(cpu.cr[2], 0x13000u);
    ::testing::internal::GetCapturedStderr();
}

} // namespace
} // namespace i386::testing
