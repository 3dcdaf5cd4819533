// The kernel's guest data and the memory control block chain.

#include "tests/dos/dos_fixture.h"

#include <functional>

namespace dos_test {
namespace {

class memory_test : public dos_fixture_t {};

TEST_F(memory_test, construction_builds_the_chain_stub_block_and_vectors)
{
    dos_t& kernel = boot_dos();
    // The kernel's block, its stub block, the CD-ROM driver header, the
    // mouse driver's block, then free memory up to A000h.
    EXPECT_EQ(chain(), "0800:0008:0100 0901:0008:0026 0928:0902:0002 092B:0902:0002 092E:0000:96D1");
    EXPECT_EQ(kernel.stub_block[0], 0x0902);
    EXPECT_EQ(kernel.current_psp, 0x0902);
    EXPECT_EQ(kernel.root_psp, 0x0902);
    EXPECT_EQ(word(0x84), 0x0110);
    EXPECT_EQ(word(0x86), 0x0902);
    const uint8_t entry[] = {0x2E, 0xC6, 0x06, 0x2F, 0x01, 0x01, 0xFB, 0x0F, 0x0B, 0x21, 0x00,
                             0x2E, 0xC6, 0x06, 0x2F, 0x01, 0x00, 0xCF};
    for (unsigned k = 0; k < sizeof entry; ++k)
        EXPECT_EQ(byte(0x9020 + 0x110 + k), entry[k]) << k;
    EXPECT_EQ(word(0x67 * 4), 0x0018);
    EXPECT_EQ(word(0x67 * 4 + 2), 0x0922);
    std::string name;
    for (unsigned k = 0; k < 8; ++k)
        name += char(byte(0x9220 + 0x0A + k));
    EXPECT_EQ(name, "EMMXXXX0");
    const struct {
        uint8_t vector;
        uint16_t offset;
    } vectors[] = {{0x20, 0x100}, {0x22, 0x130}, {0x23, 0x140}, {0x24, 0x150}, {0x28, 0x160}, {0x2E, 0x170}, {0x2F, 0x180}};
    for (const auto& v : vectors) {
        EXPECT_EQ(word(v.vector * 4u), v.offset) << int(v.vector);
        EXPECT_EQ(word(v.vector * 4u + 2), 0x0902) << int(v.vector);
    }
    EXPECT_EQ(byte(0x9020 + 0x240 + 0x16), 0xF8);  // C:'s media byte in its parameter block

    EXPECT_FALSE(call21(0x5200));
    EXPECT_EQ(seg(i386::ES), 0x0902);
    EXPECT_EQ(reg(EBX) & 0xFFFF, 0x01B0u);
    EXPECT_EQ(word(0x9020 + 0x1AE), 0x0800);
    EXPECT_EQ(byte(0x9020 + 0x1B0 + 0x21), 0x44);
}

TEST_F(memory_test, allocate_free_and_resize)
{
    boot_dos();
    reg(EBX) = 0xFFFF;
    EXPECT_EQ(failure_code(0x4800), 8u);
    EXPECT_EQ(reg(EBX) & 0xFFFF, 0x96D1u);

    // A request of no paragraphs still gets one: its segment is its own
    // memory, not the control block of the free rest.
    reg(EBX) = 0;
    EXPECT_FALSE(call21(0x4800));
    const uint16_t tiny = uint16_t(reg(EAX));
    EXPECT_EQ(tiny, 0x092F);
    EXPECT_EQ(chain(), "0800:0008:0100 0901:0008:0026 0928:0902:0002 092B:0902:0002 092E:0902:0001 0930:0000:96CF");

    reg(EBX) = 0x10;
    EXPECT_FALSE(call21(0x4800));
    const uint16_t block = uint16_t(reg(EAX));
    EXPECT_EQ(block, 0x0931);
    EXPECT_EQ(word(0x0931 * 16u + 0x10 * 16u + 3), 0x96CF - 0x11);  // the split-off rest, 17 paragraphs on

    // An exact grow into the free block after it, then BX = 0 asks for
    // FFFFh and is refused with the largest size reachable.
    seg(i386::ES, block);
    reg(EBX) = 0x10 + 1 + 0x96BE;
    EXPECT_FALSE(call21(0x4A00));
    EXPECT_EQ(byte((block - 1) * 16u), 'Z');
    EXPECT_EQ(word((block - 1) * 16u + 3), 0x96CF);
    reg(EBX) = 0;
    EXPECT_EQ(failure_code(0x4A00), 8u);
    EXPECT_EQ(reg(EBX) & 0xFFFF, 0x96CFu);
    // Shrink, and the freed tail is a free block of its own.
    reg(EBX) = 0x20;
    reg(EAX) = 0x4A00;
    EXPECT_FALSE(call21());
    EXPECT_EQ(reg(EAX) & 0xFFFF, 0x4A00u);
    EXPECT_EQ(chain(), "0800:0008:0100 0901:0008:0026 0928:0902:0002 092B:0902:0002 092E:0902:0001 0930:0902:0020 0951:0000:96AE");

    // Freeing merges with free neighbours on both sides.
    seg(i386::ES, tiny);
    EXPECT_FALSE(call21(0x4900));
    EXPECT_EQ(reg(EAX) & 0xFFFF, 1u);
    seg(i386::ES, block);
    EXPECT_FALSE(call21(0x4900));
    EXPECT_EQ(chain(), "0800:0008:0100 0901:0008:0026 0928:0902:0002 092B:0902:0002 092E:0000:96D1");

    // A segment with no control block in front of it.
    seg(i386::ES, 0x5000);
    EXPECT_EQ(failure_code(0x4900), 9u);
    EXPECT_EQ(failure_code(0x4A00), 9u);
}

TEST_F(memory_test, growing_the_last_block_or_into_a_used_one_fails)
{
    boot_dos();
    reg(EBX) = 0x96D1;
    EXPECT_FALSE(call21(0x4800));
    const uint16_t whole = uint16_t(reg(EAX));
    EXPECT_EQ(byte((whole - 1) * 16u), 'Z');
    seg(i386::ES, whole);
    reg(EBX) = 0x96D2;
    EXPECT_TRUE(call21(0x4A00));
    EXPECT_EQ(reg(EBX) & 0xFFFF, 0x96D1u);

    seg(i386::ES, 0x0929);  // the CD-ROM driver header's block, then the mouse driver's
    reg(EBX) = 3;
    EXPECT_TRUE(call21(0x4A00));
    EXPECT_EQ(reg(EBX) & 0xFFFF, 2u);
}

TEST_F(memory_test, a_damaged_chain_ends_the_run_when_checks_are_on)
{
    boot_dos();
    machine->cpu->memory_write<0, 8>(0x0928 * 16u, 'X');
    reg(EBX) = 1;
    // Without checks the first walk still finds the bad signature.
    EXPECT_THROW(call21(0x4800), zul::string_exception_t);
    EXPECT_EQ(fatal_message(), "Corrupt memory block list");

    boot_dos();
    machine->logger("dos-memory")->level = 2;
    machine->cpu->memory_write<0, 8>(0x092B * 16u, 'X');
    seg(i386::ES, 0x0929);
    reg(EBX) = 1;
    EXPECT_THROW(call21(0x4A00), zul::string_exception_t);
    EXPECT_EQ(fatal_message(), "Corrupt memory block list");

    boot_dos();
    machine->cpu->memory_write<0, 8>(0x092B * 16u, 'X');
    seg(i386::ES, 0x0929);
    reg(EBX) = 3;
    EXPECT_THROW(call21(0x4A00), zul::string_exception_t);
    EXPECT_EQ(fatal_message(), "Corrupt memory list");
}

// A chain that closes on itself, through one block or two, ends every walk
// as a corrupt chain does: allocating, freeing and its merge, freeing a
// program's blocks, and the checks.
TEST_F(memory_test, a_chain_that_closes_on_itself_ends_every_walk)
{
    const struct {
        const char* name;
        std::function<void(uint16_t first, uint16_t second)> close;
    } loops[] = {
        {"one block", [this](uint16_t first, uint16_t) { set_word((first - 1) * 16u + 3, 0xFFFF); }},
        {"two blocks", [this](uint16_t first, uint16_t second) {
             set_word((second - 1) * 16u + 3, uint16_t(first - second - 1));
         }},
    };
    const struct {
        const char* name;
        std::function<void(uint16_t first)> walk;
    } walks[] = {
        {"allocate", [this](uint16_t) {
             reg(EBX) = 0x200;
             call21(0x4800);
         }},
        {"free and merge", [this](uint16_t first) {
             seg(i386::ES, first);
             call21(0x4900);
         }},
        {"free a program's blocks", [this](uint16_t) { dos().free_owned_memory(dos().current_psp); }},
        {"check", [this](uint16_t) {
             machine->logger("dos-memory")->level = 2;
             dos().check_memory_chain();
         }},
    };
    for (const auto& loop : loops) {
        for (const auto& walk : walks) {
            SCOPED_TRACE(std::string(loop.name) + ", " + walk.name);
            boot_dos();
            reg(EBX) = 0x10;
            ASSERT_FALSE(call21(0x4800));
            const uint16_t first = uint16_t(reg(EAX));
            ASSERT_FALSE(call21(0x4800));
            const uint16_t second = uint16_t(reg(EAX));
            loop.close(first, second);
            expect_run_ended([&] { walk.walk(first); }, "Corrupt memory block list");
        }
    }
}

} // namespace
} // namespace dos_test
