/*
 * Checks the table of handler records that carries port and device-memory accesses to their
 * owners. Each test builds a CPU over a test machine, binds devices to records taken with
 * alloc_handler, maps those records into port or physical space, and then drives accesses through
 * the CPU's own read and write methods. The results are judged by what the devices logged, what
 * the machine was told, and the CPU's pending fault state. A record gets its owner right after it
 * is allocated and before it is mapped.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/cpu/test_machine.h"

namespace i386 {
namespace {

using testing::make_paged_cpu;
using testing::probe_device_t;
using testing::test_machine_t;

// A device with one byte register per port, bound byte-composed.
struct byte_device_t {
    std::vector<std::pair<uint32_t, int>> reads;  // (port, value written: -1 for a read)
    uint8_t read(uint32_t port)
    {
        // The returned value is the low byte of the port, so a composed wide read shows which port
        // supplied which byte.
        reads.push_back({port, -1});
        return uint8_t(port);
    }
    void write(uint32_t port, uint8_t value) { reads.push_back({port, value}); }
    i386_handler_t* bind(i386_t& cpu)
    {
        // The record keeps a bare pointer to this device, so the device has to outlive the
        // accesses made through the CPU.
        i386_handler_t* record = cpu.alloc_handler();
        record->owner = this;
        return record->set_read8_all<byte_device_t, &byte_device_t::read>()
            ->set_write8_all<byte_device_t, &byte_device_t::write>();
    }
};

// Records below index 6 are not handed out. The index is the distance from the start of the
// handlers array.
TEST(handler_records, allocation_starts_at_six_and_runs_out)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine, 0x10000);
    i386_handler_t* first = cpu->alloc_handler();
    EXPECT_EQ(first - cpu->handlers, 6);
    first->owner = first;
    // With the first record this makes 250 allocations, which fill indexes 6 to 255. The next
    // request has nothing left to take.
    for (int i = 2; i <= 250; i++)
        cpu->alloc_handler()->owner = cpu.get();
    EXPECT_THROW(cpu->alloc_handler(), zul::string_exception_t);
    EXPECT_EQ(machine.calls.back(), "fatal_error Out of handlers!");
}

TEST(handler_records, fresh_records_are_an_open_bus)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine, 0x10000);
    // The indexes stand for the last reserved record, the first that can be allocated, and the
    // last of the table. They share the open bus reads, but only the reserved one already has an
    // owner.
    for (unsigned index : {5u, 6u, 255u}) {
        const i386_handler_t& r = cpu->handlers[index];
        EXPECT_EQ(r.read8(&r, 0), 0xFF);
        EXPECT_EQ(r.read16(&r, 0), 0xFFFF);
        EXPECT_EQ(r.read32(&r, 0), 0xFFFFFFFFu);
        EXPECT_EQ(r.cpu, cpu.get());
        EXPECT_EQ(r.owner != nullptr, index < 6);
    }
}

TEST(handler_records, map_io_cuts_off_at_the_last_port)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine, 0x10000);
    probe_device_t probe;
    i386_handler_t* record = probe.bind(*cpu);
    // Four ports from FFFEh would reach 10001h. Only FFFEh and FFFFh exist, and the rest must not
    // wrap round to ports 0 and 1.
    cpu->map_io(0xFFFE, 4, record);
    EXPECT_EQ(cpu->port_map[0xFFFE], 6);
    EXPECT_EQ(cpu->port_map[0xFFFF], 6);
    EXPECT_EQ(cpu->port_map[0x0000], record_unmapped_port);
    EXPECT_EQ(cpu->port_map[0x0001], record_unmapped_port);
}

// The record of the first port serves the whole width, even when a later byte falls on a port
// mapped to another record.
TEST(handler_records, wide_port_access_goes_to_the_first_ports_record)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine, 0x10000);
    byte_device_t keyboard;
    probe_device_t other;
    cpu->map_io(0x60, 1, keyboard.bind(*cpu));
    cpu->map_io(0x61, 1, other.bind(*cpu));
    // Port 60h gives 60h as the low byte and port 61h gives 61h as the high byte, hence 6160h.
    EXPECT_EQ(cpu->port_read<16>(0x60), 0x6160u);
    EXPECT_EQ(keyboard.reads, (std::vector<std::pair<uint32_t, int>>{{0x60, -1}, {0x61, -1}}));
    EXPECT_TRUE(other.accesses.empty());

    keyboard.reads.clear();
    // The value is split from its low byte up: 11h goes to port 60h and 44h to port 63h.
    cpu->port_write<32>(0x60, 0x44332211);
    EXPECT_EQ(keyboard.reads, (std::vector<std::pair<uint32_t, int>>{{0x60, 0x11}, {0x61, 0x22}, {0x62, 0x33}, {0x63, 0x44}}));
    EXPECT_EQ(cpu->port_read<8>(0x61), 0u);  // the probe's memory
    // One access in total, the byte read just made, shows that neither wide access reached the
    // second device.
    EXPECT_EQ(other.accesses.size(), 1u);
}

TEST(handler_records, unmapped_ports)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine, 0x10000);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cpu->port_read<8>(0x3E0), 0xFFu);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unmapped in from 3E0h\n");
    ::testing::internal::CaptureStderr();
    // An unmapped wide read is composed of byte reads too, so it logs one line per port and joins
    // four FFh bytes.
    EXPECT_EQ(cpu->port_read<32>(0x3E0), 0xFFFFFFFFu);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Unmapped in from 3E0h\nUnmapped in from 3E1h\nUnmapped in from 3E2h\nUnmapped in from 3E3h\n");
    ::testing::internal::CaptureStderr();
    cpu->port_write<16>(0x3F8, 0x1234);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unmapped out to 3F8h\nUnmapped out to 3F9h\n");
    // An access to an unmapped port is only logged; it raises no fault.
    EXPECT_EQ(cpu->pending_vector, 0u);
}

TEST(handler_records, ram_record_stops_at_ram_size)
{
    test_machine_t machine;
    const uint32_t size = 0x10000;
    auto cpu = make_paged_cpu(machine, size);
    i386_t& c = *cpu;
    // A write that starts at the RAM size is dropped, and reads from there give ones.
    c.ram_write8(size, 0x12);
    EXPECT_EQ(c.ram_read8(size), 0xFF);
    EXPECT_EQ(c.ram_read32(size), 0xFFFFFFFFu);
    // Only the first byte is checked; the host slack takes the rest.
    c.ram_write32(size - 1, 0x44332211);
    EXPECT_EQ(c.ram_read32(size - 1), 0x44332211u);
    EXPECT_EQ(c.ram_read8(size - 1), 0x11);
    // The word at size - 2 ends exactly on the last byte of RAM.
    c.ram_write16(size - 2, 0xBEEF);
    EXPECT_EQ(c.ram_read16(size - 2), 0xBEEF);
}

// A CPU exception keeps its own vector and error code and leaves the run going. Anything else
// becomes vector 2 with an error text and stops the run.
TEST(handler_records, capture_turns_exceptions_into_pending_faults)
{
    struct case_t {
        const char* name;
        std::function<void()> thrower;
        uint32_t vector, error_code;
        const char* text;  // null: no error text and keep_running unchanged
    };
    const case_t cases[] = {
        {"GP(0)", [] { throw GP(0); }, 13, 0, nullptr},
        {"NP(1234h)", [] { throw NP(0x1234); }, 11, 0x1234, nullptr},
        {"runtime_error", [] { throw std::runtime_error("x"); }, 2, 0, "x"},
        {"empty text", [] { throw std::runtime_error(""); }, 2, 0, "Unexpected exception"},
        {"not standard", [] { throw 42; }, 2, 0, "Unexpected exception"},
    };
    for (const case_t& c : cases) {
        for (bool port : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.name << (port ? " from a port read" : " from a memory write"));
            test_machine_t machine;
            auto cpu = make_paged_cpu(machine, 0x10000);
            probe_device_t probe;
            probe.thrower = c.thrower;
            i386_handler_t* record = probe.bind(*cpu);
            cpu->map_io(0x300, 1, record);
            cpu->map_mmio(0xA0000, 0x1000, record, 1);
            // Starting from 1 makes it visible whether the capture cleared it.
            cpu->keep_running = 1;
            if (port)
                EXPECT_EQ(cpu->port_read<8>(0x300), 0u);
            else
                cpu->memory_write<0, 32>(0xA0000, 1);
            EXPECT_EQ(cpu->pending_vector, c.vector);
            EXPECT_EQ(cpu->pending_error, c.error_code);
            EXPECT_EQ(cpu->error_text, c.text ? c.text : "");
            EXPECT_EQ(cpu->keep_running, c.text ? 0 : 1);
        }
    }
}

TEST(handler_records, unmapped_mmio_becomes_pending_error)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine, 0x10000);
    cpu->keep_running = 1;
    EXPECT_EQ((cpu->memory_read<0, 32>(0xC0000)), 0u);
    EXPECT_EQ(cpu->pending_vector, 2u);
    EXPECT_EQ(cpu->error_text, "Unmapped MMIO read from C0000h");
    EXPECT_EQ(cpu->keep_running, 0);
    // The first byte ends a composed access: one fatal error only.
    EXPECT_EQ(std::count(machine.calls.begin(), machine.calls.end(), "fatal_error Unmapped MMIO read from C0000h"), 1);

    // The earlier error is still pending here, and its text is replaced by the new one.
    cpu->memory_write<0, 8>(0xD0001, 0);
    EXPECT_EQ(cpu->error_text, "Unmapped MMIO write to D0001h");
}

} // namespace
} // namespace i386
