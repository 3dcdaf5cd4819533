/*
 * Exercises the expanded memory services of INT 67h on machines with different amounts of RAM.
 * Calls go straight to the machine's hook with the registers loaded, and the status comes back in
 * AH. The results are then checked from three sides: the returned registers, the kernel's tables
 * (`ems_pages` holds the owning handle of each page, `ems_mapping` the page in each window) and
 * the memory itself, seen through the frame at D0000h or directly in the pool. Every test boots
 * before its first call, and the page table exists only after that call, so a test that fills in
 * owners by hand has to make one first.
 */
#include "tests/dos/dos_fixture.h"

namespace dos_test {
namespace {

class expanded_memory_test : public dos_fixture_t {
protected:
    dos_t& boot_with(uint32_t ramkb)
    {
        // The RAM size has to be set before the boot, which builds the machine from it.
        config.ramkb = ramkb;
        return boot_dos();
    }
    // One INT 67h call; the status in AH.
    uint8_t call67(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0)
    {
        reg(EAX) = ax;
        reg(EBX) = bx;
        reg(EDX) = dx;
        machine->custom_op(0x67);
        return uint8_t(reg(EAX) >> 8);
    }
    uint16_t allocate(uint16_t pages)
    {
        EXPECT_EQ(call67(0x4300, pages), 0x00);
        return uint16_t(reg(EDX));
    }
    // AL is the window, BX the page counted within the handle, DX the handle.
    uint8_t map(uint8_t window, uint16_t page, uint16_t handle) { return call67(uint16_t(0x4400 | window), page, handle); }
    void expect_counts(uint16_t free, uint16_t total)
    {
        EXPECT_EQ(call67(0x4200), 0x00);
        EXPECT_EQ(uint16_t(reg(EBX)), free);
        EXPECT_EQ(uint16_t(reg(EDX)), total);
    }
    // The host's view of a pool page, bypassing the windows: pages are 16 KB each from 1 MiB up,
    // so page 3 starts at 10C000h.
    uint8_t* pool(uint32_t page) { return cpu().ram + 0x100000 + page * 0x4000; }
};

TEST_F(expanded_memory_test, the_pool_is_the_ram_above_one_mebibyte)
{
    // Everything above the first 1024 KB is pool: (16384 - 1024) / 16 = 960 pages and (4096 -
    // 1024) / 16 = 192.
    for (const auto& [kb, pages] : {std::pair{16384u, 960}, {4096u, 192}}) {
        boot_with(kb);
        expect_counts(uint16_t(pages), uint16_t(pages));
        EXPECT_EQ(call67(0x4000), 0x00);
        EXPECT_EQ(call67(0x4100), 0x00);
        EXPECT_EQ(uint16_t(reg(EBX)), 0xD000);
        EXPECT_EQ(call67(0x4600), 0x00);
        EXPECT_EQ(uint16_t(reg(EAX)), 0x0040);
    }
    boot_with(1024);
    expect_counts(0, 0);
    // With no pool, one page is refused with 88h, yet a request for zero pages succeeds and gets
    // the first handle, 70h.
    EXPECT_EQ(call67(0x4300, 1), 0x88);
    EXPECT_EQ(allocate(0), 0x0070);
    EXPECT_EQ(map(0, 0, 0x70), 0x8A);
    // A handle is known only by the pages it owns, so one with none is reported as invalid, 83h.
    EXPECT_EQ(call67(0x4C00, 0, 0x70), 0x83);
    EXPECT_EQ(uint16_t(reg(EBX)), 0);
    // A restore has no page to map: the windows keep what they show.
    cpu().ram[0xD0000] = 0x5A;
    EXPECT_EQ(call67(0x4800), 0x00);
    EXPECT_EQ(byte(0xD0000), 0x5A);
}

TEST_F(expanded_memory_test, handles_own_the_pages_that_carry_them)
{
    dos_t& dos = boot_with(4096);
    const uint16_t a = allocate(4), b = allocate(2);
    EXPECT_EQ(a, 0x70);
    EXPECT_EQ(b, 0x71);
    // 4 + 2 pages are taken and 186 are free, so 187 is one too many.
    EXPECT_EQ(call67(0x4300, 187), 0x88);
    EXPECT_EQ(call67(0x4C00, 0, b), 0x00);
    EXPECT_EQ(uint16_t(reg(EBX)), 2);
    EXPECT_EQ(call67(0x4500, 0, a), 0x00);
    const uint16_t c = allocate(3);
    EXPECT_EQ(c, 0x72);  // the failed allocation took no number
    // The three pages of c fill the lowest free entries, 0 to 2, where a was. Entry 3 stays free
    // and b keeps 4 and 5.
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(dos.ems_pages[i], i < 3 ? c : i == 3 ? 0 : i < 6 ? b : 0) << i;
    expect_counts(192 - 5, 192);
    // Freeing a handle that owns nothing still reports success.
    EXPECT_EQ(call67(0x4500, 0, 0x99), 0x00);
}

// Allocated and freed past FFFFh, handles start again at 70h and pass over
// the one still held, which keeps its page.
TEST_F(expanded_memory_test, handles_that_go_round_never_take_a_held_ones_number)
{
    dos_t& dos = boot_with(4096);
    const uint16_t kept = allocate(1);
    // There are FF90h numbers from 70h to FFFFh, so 10000h rounds are sure to go past the end and
    // start again.
    for (uint32_t round = 0; round < 0x10000; ++round) {
        const uint16_t handle = allocate(1);
        ASSERT_NE(handle, kept) << round;
        // 0 marks a free page in the table, so it can never be a handle.
        ASSERT_NE(handle, 0) << round;
        ASSERT_EQ(call67(0x4500, 0, handle), 0x00);
    }
    EXPECT_EQ(call67(0x4C00, 0, kept), 0x00);
    EXPECT_EQ(uint16_t(reg(EBX)), 1);
    EXPECT_EQ(dos.ems_pages[0], kept);
    expect_counts(191, 192);
}

TEST_F(expanded_memory_test, windows_show_the_pages_ram)
{
    dos_t& dos = boot_with(4096);
    expect_counts(192, 192);  // the first call builds the table
    // Handle A owns entries 5, 9 and 12.
    for (uint32_t i : {5u, 9u, 12u})
        dos.ems_pages[i] = 0x70;
    pool(9)[0] = 0x99;
    pool(9)[0x3FFF] = 0x98;
    // Page 1 of the handle is the second entry it owns, 9. Window 1 covers D4000h to D7FFFh, and
    // both ends are checked.
    EXPECT_EQ(map(1, 1, 0x70), 0x00);
    EXPECT_EQ(byte(0xD4000), 0x99);
    EXPECT_EQ(byte(0xD7FFF), 0x98);
    EXPECT_EQ(dos.ems_mapping[1], 9);
    // The handle owns three pages, so 3 is out of range (8Ah); there are four windows, so 4 is too
    // (8Bh). Page FFFFh gets no special treatment. A refused call leaves the window showing what
    // it did.
    EXPECT_EQ(map(1, 3, 0x70), 0x8A);
    EXPECT_EQ(map(4, 0, 0x70), 0x8B);
    EXPECT_EQ(map(1, 0xFFFF, 0x70), 0x8A);
    EXPECT_EQ(byte(0xD4000), 0x99);

    // Written through the frame, kept across a remap.
    const uint16_t b = allocate(2);
    // Entries 0 and 1 were the lowest free ones, so page 0 of b is pool page 0.
    EXPECT_EQ(map(0, 0, b), 0x00);
    put_bytes(0xD0000, "pattern");
    EXPECT_EQ(map(0, 1, b), 0x00);
    EXPECT_NE(text_at(0xD0000), "pattern");
    EXPECT_EQ(map(0, 0, b), 0x00);
    EXPECT_EQ(text_at(0xD0000), "pattern");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pool(0)), 7), "pattern");
}

TEST_F(expanded_memory_test, the_page_map_is_saved_and_restored)
{
    dos_t& dos = boot_with(4096);
    // Before any save, a restore maps all four windows onto page 0.
    pool(0)[0] = 0x10;
    EXPECT_EQ(call67(0x4800), 0x00);
    for (uint32_t window = 0; window < 4; ++window)
        EXPECT_EQ(byte(0xD0000 + window * 0x4000), 0x10);

    const uint16_t h = allocate(8);
    for (uint8_t window = 0; window < 4; ++window) {
        pool(window + 1)[0] = uint8_t(0x20 + window);
        // The handle owns entries 0 to 7, so window w shows pool page w + 1, marked 20h + w.
        EXPECT_EQ(map(window, uint16_t(window + 1), h), 0x00);
    }
    EXPECT_EQ(call67(0x4700), 0x00);
    // All four windows are moved to page 7, so the restore has something to undo in each of them.
    for (uint8_t window = 0; window < 4; ++window)
        EXPECT_EQ(map(window, 7, h), 0x00);
    EXPECT_EQ(call67(0x4800), 0x00);
    for (uint32_t window = 0; window < 4; ++window) {
        EXPECT_EQ(byte(0xD0000 + window * 0x4000), 0x20 + window);
        EXPECT_EQ(dos.ems_mapping[window], window + 1);
    }
}

TEST_F(expanded_memory_test, detection_and_the_functions_left_out)
{
    boot_with(4096);
    // The vector's segment names the manager at offset 000Ah.
    const uint16_t segment = word(0x67 * 4 + 2);
    // The vector points at 0018h, just after the 8-byte name at 000Ah and what follows it; the
    // byte there is the first of the hook's 0F 0B.
    EXPECT_EQ(word(0x67 * 4), 0x0018);
    EXPECT_EQ(text_at(segment * 16u + 0x0A).substr(0, 8), "EMMXXXX0");
    EXPECT_EQ(byte(segment * 16u + 0x18), 0x0F);
    EXPECT_EQ(open("EMMXXXX0", 0), 5);

    reg(ECX) = 0x1234;
    reg(ESI) = 0x5678;
    // DE00h is the VCPI presence check. AH must not come back as 0, which would mean present, and
    // no register changes.
    EXPECT_EQ(call67(0xDE00, 0x1111, 0x2222), 0xDE);
    EXPECT_EQ(reg(EAX), 0xDE00u);
    EXPECT_EQ(reg(EBX), 0x1111u);
    EXPECT_EQ(reg(ECX), 0x1234u);
    EXPECT_EQ(reg(EDX), 0x2222u);
    EXPECT_EQ(reg(ESI), 0x5678u);

    for (uint16_t ax : {0x4900, 0x4A00, 0x4B00, 0x3F00, 0x4D00, 0x5000})
        expect_run_ended([&] { call67(ax); },
                         zul::string_t<char>().format("Unimplemented INT 67h, AH=%02Xh", ax >> 8).c_str());
}

} // namespace
} // namespace dos_test
