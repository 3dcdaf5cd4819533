// The open/save dialog's rules that need no window: the caption, the
// default extension and completed filters, the layout, the size and time
// texts of the list, the offsets given back and the refused long path.

#include "windows/controls/open_save_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using text_t = zul::string_t<char16_t>;
using list_t = std::vector<text_t>;

TEST(open_save_rules, caption)
{
    // Blank space is trimmed from both ends, so "  \t" counts as empty and gives the mode's own
    // caption. The space inside "Load game" stays.
    EXPECT_EQ(windows::open_save_caption(u"  \t", false), u"Open File");
    EXPECT_EQ(windows::open_save_caption(u"", true), u"Save File");
    EXPECT_EQ(windows::open_save_caption(u"\r\n Load game \t", true), u"Load game");
}

TEST(open_save_rules, extension_by_the_first_rule_that_gives_one)
{
    // A given default extension wins over the filters and gets a dot if it has none. Otherwise the
    // pattern, the second text of the pair, decides: "*.sav;*.bak" stops at the ';' and gives
    // ".sav", and "x;*.sav" skips the part without a dot. The file name comes last and counts from
    // its last dot, so "A.B.C" gives ".C".
    const struct {
        const char16_t* default_ext;
        list_t filters;
        const char16_t* file_name;
        const char16_t* extension;
    } cases[] = {
        {u"sav", {}, u"", u".sav"},
        {u".dat", {u"All", u"*.sav"}, u"X.TXT", u".dat"},
        {u"", {u"Saved games", u"*.sav;*.bak"}, u"", u".sav"},
        {u"", {u"All", u"*.*"}, u"", u".*"},
        {u"", {u"Mixed", u"x;*.sav"}, u"", u".sav"},
        // No '.' in the pattern: the file name's.
        {u"", {u"All", u"*"}, u"GAME.DAT", u".DAT"},
        {u"", {u"All", u"*"}, u"A.B.C", u".C"},
        {u"", {u"Only a description"}, u"NONAME", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windows::open_save_extension(c.default_ext, c.filters, c.file_name), text_t(c.extension))
            << std::string(c.default_ext, c.default_ext + std::char_traits<char16_t>::length(c.default_ext));
}

TEST(open_save_rules, filters_completed_from_the_extension)
{
    // The list is completed in place and only where it is short: an empty one gains description
    // and pattern, a lone description gains the pattern, a full pair stays.
    list_t none;
    windows::open_save_complete_filters(none, u".txt");
    EXPECT_EQ(none, (list_t{u".txt files", u"*.txt"}));
    list_t description{u"Games"};
    windows::open_save_complete_filters(description, u".sav");
    EXPECT_EQ(description, (list_t{u"Games", u"*.sav"}));
    list_t pair{u"All", u"*.*"};
    windows::open_save_complete_filters(pair, u".sav");
    EXPECT_EQ(pair.size(), 2u);
    list_t empty;
    windows::open_save_complete_filters(empty, u"");
    EXPECT_TRUE(empty.empty());
}

TEST(open_save_rules, client_area_of_both_modes)
{
    const windows::open_save_layout_t open = windows::open_save_layout(false, 13);
    const windows::open_save_layout_t save = windows::open_save_layout(true, 13);
    EXPECT_EQ(open.width(), 422);
    EXPECT_EQ(open.height(), 257);
    // Save mode is 31 taller than open mode, 288 against 257, at the same second argument.
    EXPECT_EQ(save.height(), 288);
    EXPECT_EQ(save.button_row, 254);
}

TEST(open_save_rules, size_texts)
{
    // Kilobytes round up, so 1025 gives 2 KB. Megabytes and gigabytes show a tenth more than the
    // quotient: 1048576 is exactly 1 MB and reads 1.1, while 1500000 / 1048576 = 1.43 reads 1.5.
    // The unit changes exactly at each power of 1024.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "0 bytes"},          {1023, "1023 bytes"},        {1024, "1 KB"},           {1025, "2 KB"},
        {1048575, "1024 KB"},    {1048576, "1.1 MB"},         {1500000, "1.5 MB"},      {1073741823, "1024.1 MB"},
        {1073741824, "1.1 GB"},  {4294967295u, "4.1 GB"},
    };
    for (const auto& [size, text] : cases)
        EXPECT_EQ(windows::open_save_size_text(size), text) << size;
}

// The text follows the host's time zone but keeps the C form.
TEST(open_save_rules, time_text_in_two_time_zones)
{
    const char* const saved = std::getenv("TZ");
    // Copied before the first setenv, which may invalidate the pointer from getenv. Afterwards the
    // pointer serves only to tell an unset TZ from an empty one.
    const std::string previous = saved ? saved : "";
    // 2026-12-15 06:58:23 UTC.
    const uint32_t time = 1797317903;
    setenv("TZ", "UTC0", 1);
    // Makes the C library take up the changed TZ; setenv alone need not do so.
    tzset();
    EXPECT_EQ(windows::open_save_time_text(time), "12/15/26 06:58:23 AM");
    // In a TZ string a positive offset lies west of UTC, so 06:58:23 becomes 01:58:23.
    setenv("TZ", "EST5", 1);
    tzset();
    EXPECT_EQ(windows::open_save_time_text(time), "12/15/26 01:58:23 AM");
    // Noon and midnight on the 12-hour clock.
    setenv("TZ", "UTC0", 1);
    tzset();
    // Taking off 6:58:23 leads back to midnight of the same day, and 12 hours more to noon. Both
    // must read 12, not 00.
    EXPECT_EQ(windows::open_save_time_text(time - 6 * 3600 - 58 * 60 - 23 + 12 * 3600), "12/15/26 12:00:00 PM");
    EXPECT_EQ(windows::open_save_time_text(time - 6 * 3600 - 58 * 60 - 23), "12/15/26 12:00:00 AM");
    // The environment belongs to the whole process, so tests that run later need the host's zone
    // back.
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(open_save_rules, offsets_of_the_path)
{
    const windows::open_save_offsets_t offsets = windows::open_save_offsets(u"C:\\SAVE\\GAME1.SAV");
    // Offsets count from zero: the name starts after the backslash at 7, the extension after the
    // dot at 13.
    EXPECT_EQ(offsets.file, 8);
    EXPECT_EQ(offsets.extension, 14);
    const windows::open_save_offsets_t bare = windows::open_save_offsets(u"NAME");
    EXPECT_EQ(bare.file, 0);
    // Zero here means that there is no extension.
    EXPECT_EQ(bare.extension, 0);
}

// A path that does not fit is refused rather than cut to another name.
TEST(open_save_rules, paths_that_fit_the_buffer)
{
    const text_t path = u"C:\\SAVE\\GAME1.SAV";  // 17 characters
    EXPECT_FALSE(windows::open_save_path_fits(path, 10));
    // The terminating null needs room too: 17 characters take a buffer of 18.
    EXPECT_FALSE(windows::open_save_path_fits(path, 17));
    EXPECT_TRUE(windows::open_save_path_fits(path, 18));
    EXPECT_FALSE(windows::open_save_path_fits(path, 0));
    const text_t long_path = u"C:\\" + text_t(253, u'A');  // 256 characters
    // Length has its own limit of 255 characters, however large the buffer is.
    EXPECT_FALSE(windows::open_save_path_fits(long_path, 1000));
    EXPECT_TRUE(windows::open_save_path_fits(long_path.substr(0, 255), 1000));
}

} // namespace
