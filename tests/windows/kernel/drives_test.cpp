// Drive answers: letters from the enabled mounts, kinds and figures fixed
// by the letter.

#include "tests/windows/kernel/files_fixture.h"

namespace windows_test {
namespace {

// Asks for the drive letters, kinds and room with C:, D: and I: enabled and E: mounted but
// disabled. The list of letters follows the enabled mounts, while kind and figures come from the
// letter, with a disabled mount losing its figures.
struct drives_answers : files_fixture_t {
    void SetUp() override
    {
        files_fixture_t::SetUp();
        drives.mount("D:", "ram", "", 0, true);
        drives.mount("I:", "ram", "", 0, true);
        const int32_t disc = drives.mount("E:", "ram", "", 0, true);
        drives.set_disabled(uint16_t(disc), true);
    }
};

TEST_F(drives_answers, letters_follow_the_enabled_mounts)
{
    EXPECT_EQ(call("GetLogicalDrives", {}).eax, 0x10Cu);
    std::memset(host(at(0)), 0x77, 64);
    // Three roots of 4 characters and the closing NUL need 13. The result, 12, leaves that NUL
    // out, and the byte after it must still be 77h.
    EXPECT_EQ(call("GetLogicalDriveStringsA", {13, at(0)}).eax, 12u);
    EXPECT_EQ(bytes(at(0), 14), std::string("C:\\\0D:\\\0I:\\\0\0\x77", 14));
    EXPECT_EQ(call("GetLogicalDriveStringsW", {13, at(0x100)}).eax, 12u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(host(at(0x100))), 13),
              std::u16string(u"C:\\\0D:\\\0I:\\\0\0", 13));
    // Without a buffer, or with one a character short, the answer is the size needed, NUL
    // included, and nothing is written.
    for (uint32_t size : {0u, 12u}) {
        std::memset(host(at(0)), 0x77, 64);
        const result_t short_buffer = call("GetLogicalDriveStringsA", {size, size ? at(0) : 0});
        EXPECT_EQ(short_buffer.eax, 13u);
        EXPECT_EQ(short_buffer.error, 122u);
        EXPECT_EQ(host(at(0))[0], 0x77);
    }
    drives.clear();
    // Without drives the list is just its closing NUL.
    EXPECT_EQ(call("GetLogicalDriveStringsA", {4, at(0)}).eax, 0u);
    EXPECT_EQ(host(at(0))[0], 0);
}

TEST_F(drives_answers, kinds_and_figures_are_fixed_by_the_letter)
{
    struct row_t {
        const char* root;
        uint32_t kind;
        // Sectors per cluster, bytes per sector, free clusters, total clusters. For C: that makes
        // 16 * 512 * 64000 = 524,288,000 bytes in all.
        std::vector<uint32_t> figures;  // empty: GetDiskFreeSpace fails with 2
    };
    // A: and B: have figures without a mount, E: keeps kind 5 while disabled, and I: has kind 0
    // although it is enabled.
    const row_t rows[] = {
        {"A:\\", 2, {2, 512, 360, 720}},
        {"b", 2, {2, 512, 360, 720}},
        {"C:\\GAME\\X", 3, {16, 512, 32000, 64000}},
        {"d:\\", 5, {1, 2048, 153600, 307200}},
        {"E:\\", 5, {}},
        {"I:\\", 0, {}},
        {"Z:\\", 0, {}},
        {"\\GAME", 0, {}},
        {"", 0, {}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.root);
        EXPECT_EQ(call("GetDriveTypeA", {put(at(0), row.root)}).eax, row.kind);
        EXPECT_EQ(call("GetDriveTypeW", {put(at(0), std::u16string(row.root, row.root + std::strlen(row.root)))}).eax,
                  row.kind);
        const result_t room = call("GetDiskFreeSpaceA", {put(at(0), row.root), at(0x100), at(0x104), at(0x108), at(0x10C)});
        EXPECT_EQ(room.eax, row.figures.empty() ? 0u : 1u);
        if (row.figures.empty())
            EXPECT_EQ(room.error, 2u);
        else
            EXPECT_EQ((std::vector<uint32_t>{get32(at(0x100)), get32(at(0x104)), get32(at(0x108)), get32(at(0x10C))}),
                      row.figures);
    }
    // A null root: no kind, whatever the current directory; the room of the
    // current directory's drive.
    EXPECT_EQ(call("GetDriveTypeA", {0}).eax, 0u);
    EXPECT_EQ(call("GetDiskFreeSpaceW", {0, at(0x100), at(0x104), at(0x108), at(0x10C)}).eax, 1u);
    // 64000 is the total of C:, so that is the current directory's drive.
    EXPECT_EQ(get32(at(0x10C)), 64000u);
}

} // namespace
} // namespace windows_test
