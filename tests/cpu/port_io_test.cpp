/*
 * Runs the port input and output operations against a probe device mapped over the whole port
 * range, and checks which accesses reach it. The fixture starts at CPL 3 with a TSS whose I/O
 * bitmap decides permission; tests that are not about the bitmap clear the protection bit in CR0.
 * Refused accesses and errors thrown by the device both end up as a pending fault, which the tests
 * take and clear.
 */
#include <gtest/gtest.h>

#include "tests/cpu/protected_mode.h"

namespace i386 {
namespace {

using namespace testing;

// TSS A has its I/O map at 68h; the bitmap bytes follow inside a TSS limit
// set per case.
struct ports_t : protected_mode_t {
    probe_device_t device;
    ports_t()
    {
        cpu.map_io(0, 0x10000, device.bind(cpu));
        write16(tss_a + 102, 0x68);
        // 2000h bytes hold one bit for each of the 65536 ports. The limit is inclusive, so one
        // more byte after the bitmap is in range.
        set_limit(0x68 + 0x2000);
        enter(code3, data3, 0x8000);
        // Saves again so that restart returns to this CPL 3 setup, not to the base fixture's ring
        // 0.
        save();
    }
    void set_limit(uint32_t limit)
    {
        set(tss_a_sel, segment_descriptor(tss_a, limit, type_tss32_busy, 0, false));
        // TR caches the descriptor, so rewriting the table entry alone would leave the old limit
        // in force.
        cpu.seg[TR] = record(tss_a_sel);
    }
    uint32_t fault() { return take_fault().first; }
};

TEST(port_io, permission_bitmap)
{
    struct {
        const char* name;
        uint32_t eflags, port, width, map_base, limit;
        uint32_t bitmap_offset;
        uint8_t bitmap_value;
        bool allowed;
    } cases[] = {
        {"IOPL 3 at CPL 3 skips the bitmap", 0x3002, 0x3F7, 2, 0x68, 0x68 + 0x2000, 0x7E, 0xFF, true},
        {"word at 3F7h, bit 7 of byte 7Eh", 0x0002, 0x3F7, 2, 0x68, 0x68 + 0x2000, 0x7E, 0x80, false},
        {"word at 3F7h, bit 0 of byte 7Fh", 0x0002, 0x3F7, 2, 0x68, 0x68 + 0x2000, 0x7F, 0x01, false},
        {"word at 3F7h, neighbours set", 0x0002, 0x3F7, 2, 0x68, 0x68 + 0x2000, 0x7E, 0x7F, true},
        {"V86 at IOPL 3 still asks the bitmap", 0x23002, 0x60, 1, 0x68, 0x68 + 0x2000, 0x0C, 0x01, false},
        {"map base 104 with limit 104", 0x0002, 0x00, 1, 104, 104, 0, 0, false},
        {"TSS shorter than 104 bytes", 0x0002, 0x00, 1, 0x68, 102, 0, 0, false},
        {"dword within the bitmap", 0x0002, 0x40, 4, 0x68, 0x68 + 0x2000, 0x09, 0xF0, true},
    };
    ports_t p;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p.restart();
        p.device.accesses.clear();
        p.write16(p.tss_a + 102, uint16_t(c.map_base));
        p.set_limit(c.limit);
        p.write8(p.tss_a + c.map_base + c.bitmap_offset, c.bitmap_value);
        p.cpu.set_eflags(c.eflags);
        // Restart chose the handlers for the saved mode, so setting the V86 flag calls for
        // choosing again.
        if (c.eflags & 0x20000)
            p.cpu.select_handler_table();
        const uint32_t result = c.width == 1 ? p.cpu.op_out8(c.port, 0x5A)
            : c.width == 2                   ? p.cpu.op_out16(c.port, 0x5A5A)
                                             : p.cpu.op_out32(c.port, 0x5A5A5A5A);
        // Output operations return 0 on success and FFFFFFFFh when a fault is pending.
        EXPECT_EQ(result, c.allowed ? 0u : 0xFFFFFFFFu);
        EXPECT_EQ(p.fault(), c.allowed ? 0u : 13u);
        EXPECT_EQ(p.device.accesses.size(), c.allowed ? 1u : 0u);
    }
}

TEST(port_io, accesses_go_whole_to_the_first_port)
{
    ports_t p;
    p.cpu.cr[0] &= ~1u;
    p.device.memory[0x3DA & 0xFFF] = 0x12;
    EXPECT_EQ(p.cpu.op_in32(0x3DA), 0x12u);
    EXPECT_EQ(p.cpu.op_in16(0x3DA), 0x12u);
    // Port numbers wrap at 16 bits, so 103DAh reaches 3DAh.
    EXPECT_EQ(p.cpu.op_in8(0x103DA), 0x12u);
    EXPECT_EQ(p.device.accesses.at(0), (probe_device_t::access_t{"read", 32, 0x3DA, 0x12}));
    EXPECT_EQ(p.device.count(8), 1u);
}

TEST(port_io, device_faults_are_captured)
{
    ports_t p;
    p.cpu.cr[0] &= ~1u;
    p.device.thrower = [] { throw GP(0x99); };
    // The device's exception does not escape the operation: input returns 0, output FFFFFFFFh, and
    // the vector and error code stay pending.
    EXPECT_EQ(p.cpu.op_in8(0x60), 0u);
    EXPECT_EQ(p.take_fault(), std::make_pair(13u, 0x99u));
    EXPECT_EQ(p.cpu.op_out8(0x60, 1), 0xFFFFFFFFu);
    EXPECT_EQ(p.take_fault(), std::make_pair(13u, 0x99u));
}

} // namespace
} // namespace i386
