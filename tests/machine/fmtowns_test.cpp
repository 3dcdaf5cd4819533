// The FM Towns machine: what construction leaves in guest memory, the
// constant and CMOS ports, and the BIOS services behind the hook operands.

#include "tests/machine/fmtowns_fixture.h"

#include "dos/dos.h"
#include "machine/fmtowns.h"
#include "board/pic.h"
#include "video/video_system.h"

#include <cstring>
#include <string>

namespace machine_test {
namespace {

// Checks the machine's contract with guest programs: the memory and vectors that construction
// prepares, the ports, and the services behind the hook operands. An operand 0Enn serves interrupt
// nn, and 0Fnn serves a far-call entry of the stub block. The tests run operands directly through
// call(), which gives back the fatal text or an empty string, and then read registers and guest
// memory. The block ties the parts together: redirected vectors lead to its stubs, the stubs run
// the operands, and the interrupt-line services point DS:BX at a data entry whose far pointer the
// stub calls.
class fmtowns_test : public fmtowns_fixture_t {};

TEST_F(fmtowns_test, construction_prepares_what_the_extender_expects)
{
    EXPECT_EQ(word_at(0x4F3), 16384);
    EXPECT_EQ(machine->dos->version[0], 3);
    EXPECT_EQ(machine->dos->version[1], 10);
    EXPECT_EQ(machine->pic->slave.level_mask, 0x20);
    EXPECT_EQ(machine->pic->slave.queue_limit[3], 8);
    EXPECT_EQ(machine->pic->slave.queue_limit[5], 8);
    // The first megabyte above 640 KiB is RAM now.
    cpu().memory_write<0, 8>(0xB8000, 0x5A);
    cpu().memory_write<0, 8>(0xFFFFF, 0xA5);
    EXPECT_EQ(ram()[0xB8000], 0x5A);
    EXPECT_EQ(ram()[0xFFFFF], 0xA5);

    // The CMOS publishes the block, each byte at two ports.
    const uint32_t base = towns().stub_base;
    ASSERT_NE(base, 0u);
    for (uint32_t i = 0; i < 8; i++) {
        // The eight bytes are the block's linear address and then its length, 3000h, low byte
        // first. Byte 5 is 3000h >> 8 = 30h and answers at 3B9Ah and 3B9Bh.
        const uint8_t expected = uint8_t((i < 4 ? base : 0x3000) >> (8 * (i % 4)));
        EXPECT_EQ(cpu().port_read<8>(0x3B90 + 2 * i), expected) << i;
        EXPECT_EQ(cpu().port_read<8>(0x3B91 + 2 * i), expected) << i;
    }
}

TEST_F(fmtowns_test, the_stub_block_holds_identification_entries_and_stubs)
{
    const uint8_t* block = stub_block();
    const uint16_t segment = uint16_t(towns().stub_base >> 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), 32),
              std::string("Vc1L23A\0" "90/09/21" "towns\0\0\0" "tbios\0\0\0", 32));
    // Far-call entries 0 (graphics) and 14, and the pointer at the mouse RETF.
    EXPECT_TRUE(bytes_equal(block + 0x20, {0x30, 0, 0, 0, 0x10, 0x01}));
    // Entry n sits at 20h + 20h * n: a 32-bit offset and selector 0110h, then its code at +10h.
    // The code is 0F 0B, the operand 0F01h + n with its low byte first, and a far return. Entry 14
    // at 1E0h thus ends in operand 0F0Fh.
    EXPECT_TRUE(bytes_equal(block + 0x30, {0x0F, 0x0B, 0x01, 0x0F, 0xCB}));
    EXPECT_TRUE(bytes_equal(block + 0x1E0, {0xF0, 0x01, 0, 0, 0x10, 0x01}));
    EXPECT_TRUE(bytes_equal(block + 0x1F0, {0x0F, 0x0B, 0x0F, 0x0F, 0xCB}));
    EXPECT_TRUE(bytes_equal(block + 0x48, {0x54, 0, 0, 0, 0x10, 0x01}));
    EXPECT_EQ(block[0x54], 0xCB);
    // Data entry 3 points at its own RETF.
    EXPECT_TRUE(bytes_equal(block + 0x230, {0, 0, 0x38, 0x02, uint8_t(segment), uint8_t(segment >> 8)}));
    EXPECT_EQ(block[0x238], 0xCB);
    EXPECT_EQ(towns().irq_handlers[3], 0x0230u << 16 | segment);

    // Line 11 ends both controllers' interrupts, line 3 only the master's.
    EXPECT_TRUE(bytes_equal(block + 0x1000 + 0x20 * 0x4B, {0x60, 0x1E, 0x0F, 0x0B, 0x4B, 0x0E, 0xFF, 0x5F, 0x02, 0xFA,
                                                           0xB0, 0x20, 0xE6, 0x10, 0xE6, 0x00, 0x1F, 0x61, 0xCF}));
    EXPECT_TRUE(bytes_equal(block + 0x1000 + 0x20 * 0x43, {0x60, 0x1E, 0x0F, 0x0B, 0x43, 0x0E, 0xFF, 0x5F, 0x02, 0xFA,
                                                           0xB0, 0x20, 0x90, 0x90, 0xE6, 0x00, 0x1F, 0x61, 0xCF}));
    EXPECT_TRUE(bytes_equal(block + 0x1000 + 0x20 * 0x10, {0x0F, 0x0B, 0x10, 0x0E, 0xCF}));
}

TEST_F(fmtowns_test, only_vectors_into_the_bios_rom_are_redirected)
{
    const uint16_t segment = uint16_t(towns().stub_base >> 4);
    for (uint32_t v : {0x10u, 0x16u, 0x43u, 0x4Bu}) {
        // Vector v leads to offset 1000h + 20h * v of the block; 43h gives 1860h.
        EXPECT_EQ(word_at(4 * v), 0x1000 + 0x20 * v) << v;
        EXPECT_EQ(word_at(4 * v + 2), segment) << v;
    }
    // The DOS kernel's own vectors keep their targets; no stub is written.
    for (uint32_t v : {0x21u, 0x2Fu}) {
        EXPECT_NE(word_at(4 * v + 2), segment) << v;
        EXPECT_NE(word_at(4 * v + 2), 0xF000) << v;
        EXPECT_EQ(stub_block()[0x1000 + 0x20 * v], 0) << v;
    }
}

TEST_F(fmtowns_test, no_room_for_the_stub_block_fails_before_writing)
{
    uint16_t largest = 0;
    // Asking for FFFFh paragraphs cannot succeed but reports the largest free block. Taking that
    // one leaves no room for a second stub block.
    machine->dos->allocate_memory(0xFFFF, &largest);
    ASSERT_NE(machine->dos->allocate_memory(largest, nullptr), 0);
    std::vector<uint8_t> low(ram(), ram() + 0x500);
    // Construction stores the RAM size here, and a second run would store the same value
    // unnoticed. The changed byte makes such a write visible.
    ram()[0x4F3] = 0x12;
    low[0x4F3] = 0x12;
    try {
        fmtowns_t second(*machine);
        ADD_FAILURE() << "constructed without a block";
    } catch (const zul::string_exception_t& error) {
        EXPECT_STREQ(error.what(), "Unable to allocate the FM Towns BIOS block");
    }
    // The failed object is gone, so the machine's own device is made current again before anything
    // uses the pointer.
    machine->video->current = machine->fmtowns;
    EXPECT_TRUE(std::equal(low.begin(), low.end(), ram()));
}

TEST_F(fmtowns_test, ports_answer_constants_and_keep_the_cmos)
{
    struct row_t {
        uint32_t port;
        unsigned bits;
        uint32_t value;
    };
    const row_t rows[] = {
        {0x0020, 16, 0x0000},     {0x0031, 8, 0x01},   {0x0031, 16, 0x0101}, {0x0031, 32, 0x01010101},
        {0x00A7, 8, 0xFF},        {0x0404, 16, 0x8080}, {0x0480, 8, 0x00},    {0x05CA, 8, 0xFF},
        {0x0E6D, 8, 0xFF},        {0x0E71, 8, 0xFF},   {0x04C2, 8, 0xFF},    {0x04DA, 8, 0xFF},
    };
    for (const row_t& row : rows) {
        // These writes must leave no trace: the constants are read after them, in every row. A
        // wide read repeats the byte, so 01h at port 31h becomes 0101h or 01010101h.
        for (uint32_t port : {0x0020u, 0x00A7u, 0x0404u, 0x0480u, 0x0031u})
            cpu().port_write<8>(port, 0x12);
        const uint32_t value = row.bits == 8    ? cpu().port_read<8>(row.port)
                               : row.bits == 16 ? cpu().port_read<16>(row.port)
                                                : cpu().port_read<32>(row.port);
        EXPECT_EQ(value, row.value) << std::hex << row.port << " " << std::dec << row.bits;
    }
    // Two neighbouring ports share one CMOS byte, at index (port - 3000h) / 2. Port 3003h reads
    // what 3002h wrote, and a word read returns it twice.
    cpu().port_write<8>(0x3002, 0x5A);
    EXPECT_EQ(cpu().port_read<8>(0x3003), 0x5A);
    EXPECT_EQ(cpu().port_read<16>(0x3002), 0x5A5A);
    // The second byte of a wide write wins.
    cpu().port_write<16>(0x4FFE, 0x1234);
    EXPECT_EQ(towns().cmos[0xFFF], 0x12);
}

TEST_F(fmtowns_test, unserved_operands_end_the_run_with_their_text)
{
    struct row_t {
        uint16_t operation;
        uint32_t eax;
        const char* text;
    };
    // A far-call text names the entry by its offset, 20h times the low byte of the operand: 07h
    // gives E0h and FFh gives 1FE0h. INT 91h is served and must stay last, since EAX is checked
    // after the loop.
    const row_t rows[] = {
        {0x0E21, 0, "Unimplemented INT 21h call\n"},
        {0x0E10, 0x0300, "Unimplemented INT 10h call\n"},
        {0x0F07, 0x1200, "Unimplemented ???? (E0h) BIOS call: AH=12\n"},
        {0x0FFF, 0x0000, "Unimplemented ???? (1FE0h) BIOS call: AH=00\n"},
        {0x0F03, 0x0A00, "Unimplemented sprite BIOS call: AH=0A\n"},
        {0x0F06, 0x0100, "Unimplemented midi BIOS call: AH=01\n"},
        {0x0F0D, 0x0200, "Unimplemented sound interrupt management BIOS call: AH=02\n"},
        {0x0F0E, 0x0300, "Unimplemented system info BIOS call: AH=03\n"},
        {0x0E8E, 0x0101, "Unimplemented INT 8Eh, AX=101h"},
        {0x0E97, 0x0200, "Unimplemented INT 97h, AH=2h"},
        {0x0EAE, 0x0400, "Unimplemented INT AEh, AH=4h"},
        {0x0EAF, 0x0400, "Unimplemented INT AFh, AH=4h"},
        {0x0E91, 0x1234, ""},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.operation);
        EXPECT_EQ(call(row.operation, row.eax), row.text);
    }
    EXPECT_EQ(cpu().regs[i386::EAX], 0x0034u);  // INT 91h clears AH
}

TEST_F(fmtowns_test, int_8e_returns_with_the_carry_set_in_its_frame)
{
    // The flags lie above IP and CS in the interrupt frame. The carry has to be set in this copy,
    // because IRET would overwrite one set in the live flags.
    const uint32_t frame_flags = 0x30000 + 0xFFF4;
    const struct {
        uint32_t eax, ah;
        bool copied;
    } rows[] = {{0x0000, 0x00, true}, {0xC005, 0x00, false}, {0xC006, 0xC0, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.eax);
        // The table is 128 bytes long; the 129th byte is a guard that must survive.
        std::memset(data(), 0xEE, 129);
        ram()[frame_flags] = 0x02;
        ram()[frame_flags + 1] = 0x02;
        EXPECT_EQ(call(0x0E8E, row.eax), "");
        EXPECT_EQ(ah(), row.ah);
        EXPECT_EQ(word_at(frame_flags), 0x0203);
        EXPECT_EQ(data()[0] == 0x08 && data()[0x1F] == 0x10 && data()[0x7F] == 0x01, row.copied);
        EXPECT_EQ(data()[0x80], 0xEE);
    }
}

TEST_F(fmtowns_test, the_date_record_of_int_97)
{
    std::tm local{};
    local.tm_year = 99;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_wday = 5;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 58;
    const std::array<uint8_t, 10> expected = {0xCF, 0x07, 0x0C, 0x1F, 0x05, 0x17, 0x3B, 0x3A, 0x00, 0x00};
    // tm counts years from 1900 and months from 0, so 99 and 11 become 1999 (07CFh, low byte
    // first) and 12.
    EXPECT_EQ(fmtowns_t::date_record(local), expected);

    std::memset(data(), 0xEE, 12);
    EXPECT_EQ(call(0x0E97, 0x0100), "");
    EXPECT_EQ(ah(), 0x00);
    EXPECT_GE(word_at(data_segment * 16u + data_offset), 2000);
    EXPECT_EQ(data()[8], 0);
    EXPECT_EQ(data()[10], 0xEE);
}

TEST_F(fmtowns_test, int_ae_installs_and_reads_data_entries)
{
    // Lines run from 0 to 15, so 10h is refused with AH=02h for both installing and reading.
    EXPECT_EQ(call(0x0EAE, 0x0000, 0x10), "");
    EXPECT_EQ(ah(), 0x02);
    EXPECT_EQ(call(0x0EAE, 0x0100, 0x10), "");
    EXPECT_EQ(ah(), 0x02);

    cpu().seg[i386::DS].load_real(0x1234);
    cpu().regs[i386::EDI] = 0x0010;
    EXPECT_EQ(call(0x0EAE, 0x0000, 3), "");
    EXPECT_EQ(ah(), 0x00);
    EXPECT_EQ(towns().irq_handlers[3], 0x00101234u);
    // DS and DI are changed first, so the values read back can only come from the stored entry.
    // The upper half of EDI must stay as it is.
    cpu().seg[i386::DS].load_real(0);
    cpu().regs[i386::EDI] = 0xABCD0000;
    EXPECT_EQ(call(0x0EAE, 0x0100, 3), "");
    EXPECT_EQ(ah(), 0x00);
    EXPECT_EQ(cpu().seg[i386::DS].selector, 0x1234);
    EXPECT_EQ(cpu().seg[i386::DS].base, 0x12340u);
    EXPECT_EQ(cpu().regs[i386::EDI], 0xABCD0010u);
}

TEST_F(fmtowns_test, int_ae_sets_the_masks_and_the_controllers_follow_at_once)
{
    pic_t& pic = *machine->pic;
    pic.write_1(0x12, 0xFF);
    pic.write_1(0x02, 0xFF);
    pic.set_irq(8, 1);
    ASSERT_EQ(cpu().intr_line.load(), 0);

    // Line 8 and the cascade line 7 enabled: the waiting request is raised.
    data()[2] = 0x01;
    data()[3] = 0x80;
    EXPECT_EQ(call(0x0EAE, 0x0200), "");
    EXPECT_EQ(pic.slave.imr, 0xFE);
    EXPECT_EQ(pic.master.imr, 0x7F);
    EXPECT_NE(cpu().intr_line.load(), 0);

    data()[2] = 0xFE;
    data()[3] = 0x7F;
    EXPECT_EQ(call(0x0EAE, 0x0200), "");
    EXPECT_EQ(pic.slave.imr, 0x01);
    EXPECT_EQ(pic.master.imr, 0x80);
    EXPECT_EQ(cpu().intr_line.load(), 0);
    std::memset(data(), 0, 4);
    EXPECT_EQ(call(0x0EAE, 0x0300), "");
    EXPECT_EQ(data()[2], 0xFE);
    EXPECT_EQ(data()[3], 0x7F);
    EXPECT_EQ(ah(), 0x03);
}

TEST_F(fmtowns_test, int_af_writes_the_machine_configuration)
{
    // The record is 16 bytes; the 17th is a guard.
    std::memset(data(), 0xEE, 17);
    EXPECT_EQ(call(0x0EAF, 0x0500), "");
    EXPECT_EQ(ah(), 0x00);
    EXPECT_TRUE(bytes_equal(data(), {0x51, 0x05, 0x00, 0x01, 0x02, 0x03, 0x58, 0x00, 0x1F, 0x0A, 0x00, 0x00, 0x10, 0x03,
                                     0x02, 0x00, 0xEE}));
}

TEST_F(fmtowns_test, an_interrupt_line_service_hands_its_data_entry_to_the_stub)
{
    const uint16_t segment = uint16_t(towns().stub_base >> 4);
    const uint16_t ticks = word_at(0x46C);
    // The upper half of EBX is filled to show that the service changes BX alone.
    cpu().regs[i386::EBX] = 0xFFFF0000;
    EXPECT_EQ(call(0x0E40), "");
    EXPECT_EQ(word_at(0x46C), uint16_t(ticks + 1));
    EXPECT_EQ(cpu().seg[i386::DS].selector, segment);
    EXPECT_EQ(cpu().regs[i386::EBX], 0xFFFF0200u);

    towns().irq_handlers[11] = 0x00341234;
    EXPECT_EQ(call(0x0E4B), "");
    EXPECT_EQ(word_at(0x46C), uint16_t(ticks + 1));
    EXPECT_EQ(cpu().seg[i386::DS].base, 0x12340u);
    EXPECT_EQ(cpu().regs[i386::EBX], 0xFFFF0034u);
}

TEST_F(fmtowns_test, vertical_sync_pulses_line_11)
{
    // The falling level must not request the line; the request comes with the start of the pulse.
    towns().vsync(0);
    EXPECT_FALSE(machine->pic->is_requested(11));
    towns().vsync(1);
    EXPECT_TRUE(machine->pic->is_requested(11));
}

} // namespace
} // namespace machine_test
