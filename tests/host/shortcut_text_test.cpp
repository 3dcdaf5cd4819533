/*
 * Checks how a key name becomes menu text in the two spellings: Mac glyphs packed together, or
 * "Super+" before the key, with the suffix form adding a space and brackets.
 */
#include "host/shortcut_text.h"

#include <gtest/gtest.h>

namespace {

TEST(shortcut_text, the_mac_shows_its_glyphs_and_other_hosts_name_the_super_key)
{
    struct row_t {
        const char* key;
        const char* mac;
        const char* pc;
    };
    // The literal for 7 is split because a digit would extend the hex escape before it.
    const row_t rows[] = {
        {"U", "\xE2\x8C\x98U", "Super+U"},
        {"7", "\xE2\x8C\x98" "7", "Super+7"},
        {"Return", "\xE2\x8C\x98\xE2\x86\xA9", "Super+Return"},
        {"Backspace", "\xE2\x8C\x98\xE2\x8C\xAB", "Super+Backspace"},
        {"+", "\xE2\x8C\x98+", "Super++"},
        {"-", "\xE2\x8C\x98\xE2\x80\x93", "Super+-"},
    };
    for (const row_t& row : rows) {
        EXPECT_EQ(command_key_text(row.key, key_spelling_t::mac), row.mac);
        EXPECT_EQ(command_key_text(row.key, key_spelling_t::pc), row.pc);
    }
    EXPECT_EQ(shortcut_suffix("O", key_spelling_t::mac), " [\xE2\x8C\x98O]");
    EXPECT_EQ(shortcut_suffix("O", key_spelling_t::pc), " [Super+O]");
}

}
