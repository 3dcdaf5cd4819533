// The FM Towns keyboard BIOS: PC scan codes arriving on line 1 become key
// entries in scan or character mode, which INT 90h hands out.

#include "tests/machine/fmtowns_fixture.h"

#include "board/ppi.h"

#include <vector>

namespace machine_test {
namespace {

class fmtowns_keyboard_test : public fmtowns_fixture_t {
protected:
    static constexpr uint16_t scan_mode = 0x4000;

    void set_mode(uint16_t mode) { ASSERT_EQ(call(0x0E90, 0x0200, mode), ""); }
    // Each byte as the keyboard controller latches it, then line 1's service.
    void type(std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes) {
            machine->ppi->port_a = b;
            ASSERT_EQ(call(0x0E41), "");
        }
    }
    // INT 90h AH=09h until the queue is empty: BX:DX of each entry.
    std::vector<uint32_t> read_keys()
    {
        std::vector<uint32_t> keys;
        for (;;) {
            cpu().regs[i386::EBX] = 0;
            EXPECT_EQ(call(0x0E90, 0x0900), "");
            EXPECT_EQ(ah(), 0x00);
            const uint32_t entry = uint32_t(reg(i386::EBX)) << 16 | reg(i386::EDX);
            if (entry == 0xFF00FFFF)
                return keys;
            keys.push_back(entry);
        }
    }
};

TEST_F(fmtowns_keyboard_test, scan_mode_queues_the_bytes_as_received)
{
    set_mode(scan_mode);
    type({0x1E, 0x9E, 0xE0, 0x4D});
    EXPECT_EQ(towns().keyboard.key_down[0xCD], 1);
    EXPECT_EQ(towns().keyboard.key_down[0x1E], 0);
    // Changing the mode keeps what is queued.
    set_mode(0);
    EXPECT_EQ(read_keys(), (std::vector<uint32_t>{0x001E, 0x009E, 0x804D}));
}

TEST_F(fmtowns_keyboard_test, character_mode_queues_characters_key_codes_and_shifts)
{
    struct row_t {
        const char* name;
        std::initializer_list<uint8_t> bytes;
        std::vector<uint32_t> keys;
    } rows[] = {
        {"A down and up", {0x1E, 0x9E}, {0x1E000061}},
        {"F1: an ESC and its character", {0x3B}, {0x5D00801B, 0x5D008053}},
        {"Shift+F1", {0x2A, 0x3B}, {0x5D04801B, 0x5D048053}},
        {"Left Shift+A", {0x2A, 0x1E}, {0x1E040041}},
        {"Right Shift+A", {0x36, 0x1E}, {0x1E040041}},
        {"Ctrl+A", {0x1D, 0x1E}, {0x1E100001}},
        {"right Ctrl+A", {0xE0, 0x1D, 0x1E}, {0x1E100001}},
        {"Ctrl+Shift+A takes the Ctrl column", {0x1D, 0x2A, 0x1E}, {0x1E140001}},
        {"Shift released", {0x2A, 0xAA, 0x1E}, {0x1E000061}},
        {"Caps Lock has no character", {0x3A}, {}},
        // Above the key table (every E0h key): no key code, and no
        // character either.
        {"right arrow", {0xE0, 0x4D}, {}},
        {"E0h Delete", {0xE0, 0x53}, {}},
        {"index 7Fh", {0x7F}, {}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        towns().keyboard.key_down.fill(0);
        set_mode(0);
        type(row.bytes);
        EXPECT_EQ(read_keys(), row.keys);
    }
}

TEST_F(fmtowns_keyboard_test, a_character_comes_back_split_over_the_registers)
{
    type({0x2A, 0x1E});
    cpu().regs[i386::EBX] = 0xAAAA0000;
    cpu().regs[i386::EDX] = 0xBBBB0000;
    EXPECT_EQ(call(0x0E90, 0x0900, 0xBBBB0000), "");
    EXPECT_EQ(cpu().regs[i386::EBX], 0xAAAA1E04u);
    EXPECT_EQ(cpu().regs[i386::EDX], 0xBBBB0041u);
}

TEST_F(fmtowns_keyboard_test, other_modes_queue_nothing)
{
    for (uint16_t mode : {0x0100, 0x0200, 0x8000, 0xC000}) {
        SCOPED_TRACE(mode);
        set_mode(mode);
        type({0x1E, 0x9E, 0x3B});
        EXPECT_TRUE(read_keys().empty());
    }
}

TEST_F(fmtowns_keyboard_test, an_empty_queue_and_unknown_functions)
{
    cpu().regs[i386::EBX] = 0x12340000;
    EXPECT_EQ(call(0x0E90, 0x0900, 0x56780000), "");
    EXPECT_EQ(cpu().regs[i386::EDX], 0x5678FFFFu);
    EXPECT_EQ(cpu().regs[i386::EBX], 0x1234FF00u);
    EXPECT_EQ(call(0x0E90, 0x0300), "Unimplemented INT 90h, AH=3h");
}

} // namespace
} // namespace machine_test
