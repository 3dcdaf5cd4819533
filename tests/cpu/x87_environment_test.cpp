/*
 * Checks the memory images that FNSTENV, FNSAVE, FLDENV and FRSTOR handlers write and read, in the
 * 16-bit and 32-bit layouts. A sample FPU state is stored, the bytes are compared, and the image
 * is loaded back; the boolean argument selects whether the eight registers follow the environment.
 * Further tests cover tag words, the order of the accesses on a device page, faults partway
 * through an image, and agreement between a paged and a flat CPU. Registers live in fixed slots,
 * while images list them in stack order from TOP.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "cpu/x87_convert.h"
#include "tests/cpu/test_machine.h"

namespace i386 {
namespace {

using testing::make_paged_cpu;
using testing::page_tables_t;
using testing::probe_device_t;
using testing::test_machine_t;

// The address is an offset into RAM, with no translation and no bounds check, so callers pass
// physical addresses.
std::vector<uint8_t> ram_bytes(const i386_t& cpu, uint32_t at, size_t n)
{
    return std::vector<uint8_t>(cpu.ram + at, cpu.ram + at + n);
}

// TOP 6 with ST0 = 1.0 and ST1 = -2.0; the other slots hold stale values.
void load_sample_state(i386_t& cpu)
{
    cpu.fpu_cw = 0x027F;
    cpu.fpu_sw = 0x4100;
    // TOP is kept outside fpu_sw; only a stored status word has it in bits 11 to 13.
    cpu.fpu_top = 6;
    // One bit per slot, not per stack position: C0h marks slots 6 and 7, which are ST0 and ST1
    // while TOP is 6.
    cpu.fpu_valid = 0xC0;
    for (unsigned slot = 0; slot < 6; slot++)
        cpu.fpu_st[slot] = 0.5 * slot;
    cpu.fpu_st[6] = 1.0;
    cpu.fpu_st[7] = -2.0;
}

TEST(x87_environment, images_are_byte_exact_in_both_layouts)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine);
    load_sample_state(*cpu);
    // The filler makes a write past the end of the image visible.
    std::memset(cpu->ram + 0x1000, 0xEE, 0x100);
    ASSERT_EQ(cpu->op_fnstenv_o32a32(0x1000, false), 0u);
    // The status word is 4100h with TOP 6 merged in, 4100h + 3000h = 7100h. The tag word has two
    // bits per slot: 00 for slots 6 and 7, 11 for the six empty ones, hence 0FFFh. The closing EEh
    // is the untouched byte after the 28 of the environment.
    const std::vector<uint8_t> env32 = {0x7F, 0x02, 0, 0, 0x00, 0x71, 0, 0, 0xFF, 0x0F, 0, 0, 0, 0,
                                        0,    0,    0, 0, 0,    0,    0, 0, 0,    0,    0, 0, 0, 0, 0xEE};
    EXPECT_EQ(ram_bytes(*cpu, 0x1000, 29), env32);
    EXPECT_EQ(cpu->fpu_cw, 0x027F);  // FNSTENV changes nothing
    EXPECT_EQ(cpu->fpu_valid, 0xC0);

    // The 16-bit environment is 14 bytes long, so the registers start at offset 14, ten bytes
    // each.
    ASSERT_EQ(cpu->op_fnstenv_o16a16(0x2000, true), 0u);
    const std::vector<uint8_t> env16 = {0x7F, 0x02, 0x00, 0x71, 0xFF, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ram_bytes(*cpu, 0x2000, 14), env16);
    const std::vector<uint8_t> st0 = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    const std::vector<uint8_t> st1 = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0};
    EXPECT_EQ(ram_bytes(*cpu, 0x2000 + 14, 10), st0);
    EXPECT_EQ(ram_bytes(*cpu, 0x2000 + 24, 10), st1);
    // ST2 is slot 0's stale 0.0, written although empty.
    EXPECT_EQ(ram_bytes(*cpu, 0x2000 + 34, 10), std::vector<uint8_t>(10, 0));
    // FNSAVE ends as FNINIT, the doubles left in place.
    EXPECT_EQ(cpu->fpu_cw, 0x037F);
    EXPECT_EQ(cpu->fpu_sw, 0);
    EXPECT_EQ(cpu->fpu_top, 0);
    EXPECT_EQ(cpu->fpu_valid, 0);
    // Only the valid bits say that the register is empty now; its value stays in the slot.
    EXPECT_EQ(cpu->fpu_st[6], 1.0);

    // FRSTOR of the 16-bit image brings the state back.
    ASSERT_EQ(cpu->op_fldenv_o16a32(0x2000, true), 0u);
    EXPECT_EQ(cpu->fpu_cw, 0x027F);
    // Loading splits the stored 7100h again into 4100h and TOP 6.
    EXPECT_EQ(cpu->fpu_sw, 0x4100);
    EXPECT_EQ(cpu->fpu_top, 6);
    EXPECT_EQ(cpu->fpu_valid, 0xC0);
    EXPECT_EQ(cpu->fpu_st[6], 1.0);
    EXPECT_EQ(cpu->fpu_st[7], -2.0);
    // Slot 1 is ST3, empty in the image, yet its stale value makes the round trip too.
    EXPECT_EQ(cpu->fpu_st[1], 0.5);
}

TEST(x87_environment, tag_words)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine);
    EXPECT_EQ(i386_t::fpu_tag_word(*cpu), 0xFFFF);
    cpu->fpu_valid = 0x80;
    cpu->fpu_st[7] = -0.0;
    // A zero has tag 01, and slot 7 owns the top two bits: 01 followed by fourteen ones is 7FFFh.
    EXPECT_EQ(i386_t::fpu_tag_word(*cpu), 0x7FFF);
    cpu->fpu_valid = 0x01;
    cpu->fpu_st[0] = std::bit_cast<double>(0x7FF0000000000000ull);
    // Infinity has tag 10 in the lowest two bits, so FFFFh becomes FFFEh.
    EXPECT_EQ(i386_t::fpu_tag_word(*cpu), 0xFFFE);
    cpu->fpu_st[0] = std::bit_cast<double>(1ull);  // denormals are valid
    EXPECT_EQ(i386_t::fpu_tag_word(*cpu), 0xFFFC);
}

TEST(x87_environment, frstor_of_empty_tags_loads_values_but_leaves_registers_empty)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine);
    // The size is 28 bytes of environment plus 8 registers of 10 bytes.
    uint8_t image[108] = {};
    image[8] = image[9] = 0xFF;  // tag word FFFFh, TOP 0
    for (unsigned i = 0; i < 8; i++) {
        const f80_t value = f80_t::from_double(10.0 + i);
        std::memcpy(image + 28 + 10 * i, &value.significand, 8);
        std::memcpy(image + 36 + 10 * i, &value.sign_exponent, 2);
    }
    std::memcpy(cpu->ram + 0x3000, image, sizeof image);
    // Every register starts out valid, so the 0 expected below has to come from the image's tags.
    cpu->fpu_valid = 0xFF;
    ASSERT_EQ(cpu->op_fldenv_o32a32(0x3000, true), 0u);
    EXPECT_EQ(cpu->fpu_valid, 0);
    for (unsigned i = 0; i < 8; i++)
        EXPECT_EQ(cpu->fpu_st[i], 10.0 + i);
}

TEST(x87_environment, fields_go_in_order_and_a_crossing_field_through_record_zero)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine, 4u << 20);
    probe_device_t probe;
    cpu->map_mmio(0x00201000, 0x1000, probe.bind(*cpu), 1);
    load_sample_state(*cpu);
    // The 32-bit save area from FF2h: its fourth field straddles the page
    // end, everything after it lands on the device.
    ASSERT_EQ(cpu->op_fnstenv_o32a32(0x00200FF2, true), 0u);
    using access_t = probe_device_t::access_t;
    // The fourth field starts at FF2h + 12 = FFEh, so two of its bytes go to RAM and two to the
    // device. The registers begin at FF2h + 28, which is offset 0Eh on the device page.
    std::vector<access_t> expected = {
        {"write", 16, 0x00201000, 0},  // upper half of the crossing field
        {"write", 32, 0x00201002, 0},
        {"write", 32, 0x00201006, 0},
        {"write", 32, 0x0020100A, 0},
    };
    for (uint32_t i = 0; i < 8; i++) {
        // After ST0 and ST1 the stack wraps from slot 7 to slot 0, so ST(i) is slot i - 2, which
        // holds 0.5 * (i - 2).
        const f80_t value = f80_t::from_double(i < 2 ? (i == 0 ? 1.0 : -2.0) : 0.5 * (i - 2));
        const uint32_t at = 0x0020100E + 10 * i;
        expected.push_back({"write", 32, at, uint32_t(value.significand)});
        expected.push_back({"write", 32, at + 4, uint32_t(value.significand >> 32)});
        expected.push_back({"write", 16, at + 8, value.sign_exponent});
    }
    // Comparing the whole list fixes the order and the width of the accesses as well as their
    // values.
    EXPECT_EQ(probe.accesses, expected);
    EXPECT_EQ(ram_bytes(*cpu, 0x00200FF2, 4), (std::vector<uint8_t>{0x7F, 0x02, 0, 0}));
}

// A linear page at 400000h in RAM followed by a page that is not present.
struct faulting_layout_t {
    test_machine_t machine;
    // Declared after the machine it uses, so that it is destroyed first.
    testing::cpu_ptr_t cpu = make_paged_cpu(machine);
    faulting_layout_t()
    {
        page_tables_t tables(*cpu, 0x10000, 0x11000);
        tables.map(0x00400000, 0x00100000);
        tables.map(0x00401000, 0x00101000, 0);
        tables.enable();
    }
};

TEST(x87_environment, a_fault_stops_at_the_field_and_keeps_what_went_before)
{
    {
        SCOPED_TRACE("FNSAVE, last field on the missing page");
        faulting_layout_t layout;
        i386_t& cpu = *layout.cpu;
        load_sample_state(cpu);
        // The image has 108 bytes and 106 of them fit, so only the sign and exponent of ST7 fall
        // on the page that is not present.
        const uint32_t image = 0x00401000 - 106;
        EXPECT_EQ(cpu.op_fnstenv_o32a32(image, true), 0xFFFFFFFFu);
        EXPECT_EQ(cpu.pending_vector, 14u);
        EXPECT_EQ(cpu.cr[2], 0x00401000u);
        const f80_t st7 = f80_t::from_double(cpu.fpu_st[(6 + 7) & 7]);
        uint64_t significand;
        // Linear 400000h maps to physical 100000h; ST7 starts at image offset 28 + 70 = 98, and
        // its significand ends just at the page end.
        std::memcpy(&significand, cpu.ram + 0x00100000 + 0x1000 - 106 + 98, 8);
        EXPECT_EQ(significand, st7.significand);
        // The initialisation that ends FNSAVE must come after the last write, or a restarted
        // instruction would store an already cleared state.
        EXPECT_EQ(cpu.fpu_cw, 0x027F);  // not initialised
        EXPECT_EQ(cpu.fpu_valid, 0xC0);
    }
    {
        SCOPED_TRACE("FRSTOR, register 5 on the missing page");
        faulting_layout_t layout;
        i386_t& cpu = *layout.cpu;
        // 78 bytes are the environment and registers 0 to 4, so register 5 begins exactly at the
        // page boundary.
        const uint32_t base = 0x00100000 + 0x1000 - 78;
        uint8_t* image = cpu.ram + base;
        // The zeroed tag word marks all eight registers as valid, which gives the FFh expected
        // below.
        std::memset(image, 0, 78);
        image[0] = 0x7F;
        image[1] = 0x03;
        image[5] = 0x10;  // TOP 2
        for (unsigned i = 0; i < 5; i++) {
            const f80_t value = f80_t::from_double(100.0 + i);
            std::memcpy(image + 28 + 10 * i, &value.significand, 8);
            std::memcpy(image + 36 + 10 * i, &value.sign_exponent, 2);
        }
        // The marker tells slots that were never loaded from those that were.
        for (unsigned slot = 0; slot < 8; slot++)
            cpu.fpu_st[slot] = -1.0;
        EXPECT_EQ(cpu.op_fldenv_o32a32(0x00401000 - 78, true), 0xFFFFFFFFu);
        EXPECT_EQ(cpu.pending_vector, 14u);
        EXPECT_EQ(cpu.fpu_top, 2);
        EXPECT_EQ(cpu.fpu_valid, 0xFF);
        // Five registers were loaded before the fault, into slots 2 to 6; slots 7, 0 and 1 keep
        // the marker.
        for (unsigned i = 0; i < 8; i++)
            EXPECT_EQ(cpu.fpu_st[(2 + i) & 7], i < 5 ? 100.0 + i : -1.0) << "register " << i;
    }
}

using testing::committed_space_t;

class flat_machine_t : public test_machine_t {
public:
    // Supplies the memory in which the flat CPU below is created.
    i386_memory_interface_t* create_memory_interface(uint64_t size) override { return new committed_space_t(size); }
};

TEST(x87_environment, flat_images_match_the_paged_ones)
{
    test_machine_t paged_machine;
    auto paged = make_paged_cpu(paged_machine);
    flat_machine_t flat_machine;
    testing::cpu_ptr_t flat{i386_t::create(&flat_machine, 0, true)};
    // The comparison means nothing unless the CPU really is flat, so the test ends here otherwise.
    ASSERT_TRUE(flat->flat);
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "32-bit layout" : "16-bit layout");
        // Reloaded for each layout, because the save below leaves both CPUs initialised.
        load_sample_state(*paged);
        load_sample_state(*flat);
        const size_t size = wide ? 108 : 94;
        ASSERT_EQ(wide ? paged->op_fnstenv_o32a32(0x1000, true) : paged->op_fnstenv_o16a32(0x1000, true), 0u);
        ASSERT_EQ(wide ? flat->op_fnstenv_flat32(0x401000, true) : flat->op_fnstenv_flat16(0x401000, true), 0u);
        // The flat handlers write straight into the guest space, so the image is read from there
        // and not through cpu.ram.
        const std::vector<uint8_t> flat_image(flat->guest_space() + 0x401000, flat->guest_space() + 0x401000 + size);
        EXPECT_EQ(flat_image, ram_bytes(*paged, 0x1000, size));
        EXPECT_EQ(flat->fpu_cw, 0x037F);
        EXPECT_EQ(flat->fpu_valid, 0);

        ASSERT_EQ(wide ? flat->op_fldenv_flat32(0x401000, true) : flat->op_fldenv_flat16(0x401000, true), 0u);
        EXPECT_EQ(flat->fpu_cw, 0x027F);
        EXPECT_EQ(flat->fpu_top, 6);
        EXPECT_EQ(flat->fpu_valid, 0xC0);
        EXPECT_EQ(flat->fpu_st[7], -2.0);
    }
}

} // namespace
} // namespace i386
