// LookupIconIdFromDirectory(Ex) over directories written to guest memory.

#include "tests/windows/user/user_rows_fixture.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

class icon_directory_test : public user_rows_fixture_t {
protected:
    struct entry_t {
        uint16_t planes, bits, id;
    };
    // A group resource of the type (1 icon, 2 cursor) at at(0x100).
    uint32_t directory(uint16_t type, std::initializer_list<entry_t> entries)
    {
        uint8_t* d = host(at(0x100));
        std::memset(d, 0, 6 + 14 * entries.size());
        d[2] = uint8_t(type);
        d[4] = uint8_t(entries.size());
        uint8_t* e = d + 6;
        for (const entry_t& entry : entries) {
            std::memcpy(e + 4, &entry.planes, 2);
            std::memcpy(e + 6, &entry.bits, 2);
            std::memcpy(e + 12, &entry.id, 2);
            e += 14;
        }
        return at(0x100);
    }
};

TEST_F(icon_directory_test, deepest_or_first_monochrome)
{
    const uint32_t icons = directory(1, {{1, 4, 11}, {1, 8, 12}, {1, 1, 13}, {1, 8, 14}});
    EXPECT_EQ(call("LookupIconIdFromDirectory", {icons, 1}), 12u);
    EXPECT_EQ(call("LookupIconIdFromDirectoryEx", {icons, 1, 16, 16, 0}), 12u);
    EXPECT_EQ(call("LookupIconIdFromDirectoryEx", {icons, 1, 32, 32, 1}), 13u);
    // The directory's own type must be the one asked for.
    EXPECT_EQ(call("LookupIconIdFromDirectory", {icons, 0}), 0u);
    // A cursor directory takes its first monochrome image by default.
    const uint32_t cursors = directory(2, {{1, 4, 21}, {1, 1, 22}, {1, 1, 23}});
    EXPECT_EQ(call("LookupIconIdFromDirectory", {cursors, 0}), 22u);
    EXPECT_EQ(call("LookupIconIdFromDirectoryEx", {cursors, 0, 32, 32, 0}), 21u);
    EXPECT_EQ(call("LookupIconIdFromDirectory", {directory(2, {{1, 4, 31}}), 0}), 0u);
    EXPECT_EQ(call("LookupIconIdFromDirectory", {directory(1, {{0, 0, 41}}), 1}), 0u);
    EXPECT_EQ(call("LookupIconIdFromDirectory", {directory(1, {}), 1}), 0u);
}

} // namespace
} // namespace windows_test
