// The edit control's keys, characters and hit testing on its state alone,
// with a fixed advance of 8 pixels per character.
#include "windows/controls/edit_data.h"

#include <gtest/gtest.h>

namespace windows {
namespace {

// With this advance a character's left half is pixels 0 ... 4 and its right half begins at 5, the
// border that the points in CharacterAtAPoint probe.
constexpr auto eight = [](char16_t) { return 8; };

// Stores the caret and selection as given, with no clamping, so a test can start from positions
// outside the text. The other fields keep their defaults.
edit_data_t edit_with(std::u16string_view text, int32_t caret, int32_t sel_start, int32_t sel_end)
{
    edit_data_t edit;
    edit.text = zul::string_t<char16_t>{text};
    edit.caret = caret;
    edit.sel_start = sel_start;
    edit.sel_end = sel_end;
    return edit;
}

TEST(EditModel, KeysWithAndWithoutShift)
{
    // The caret 3 lies strictly inside the selection, so the results show which of the two a key
    // works from. Backspace and Delete take out "bcd" and leave the caret at 1, while Left and
    // Right step from 3 to 2 or 4. Without Shift, a key that moves the caret also collapses the
    // selection onto it.
    struct {
        uint32_t key;
        bool shift;
        int32_t caret, sel_start, sel_end;
        const char16_t* text;
    } const cases[] = {
        // From "abcdef", caret 3, selection 1 ... 4.
        {0x08, false, 1, 1, 1, u"aef"},
        {0x08, true, 1, 1, 1, u"aef"},
        {0x2E, false, 1, 1, 1, u"aef"},
        {0x24, false, 0, 0, 0, u"abcdef"},
        {0x24, true, 0, 3, 3, u"abcdef"},
        {0x23, false, 6, 6, 6, u"abcdef"},
        {0x23, true, 6, 3, 3, u"abcdef"},
        {0x25, false, 2, 2, 2, u"abcdef"},
        {0x25, true, 2, 1, 2, u"abcdef"},
        {0x27, false, 4, 4, 4, u"abcdef"},
        {0x27, true, 4, 4, 4, u"abcdef"},
        {0x26, false, 3, 1, 4, u"abcdef"},
        {'C', false, 3, 1, 4, u"abcdef"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << (c.shift ? " shift" : ""));
        // key_down changes the state in place, so every row needs a fresh one.
        edit_data_t edit = edit_with(u"abcdef", 3, 1, 4);
        // The flags are Shift, Ctrl and read-only, in that order; a true answer asks for a beep.
        EXPECT_FALSE(edit.key_down(c.key, c.shift, false, false));
        EXPECT_EQ(edit.caret, c.caret);
        EXPECT_EQ(edit.sel_start, c.sel_start);
        EXPECT_EQ(edit.sel_end, c.sel_end);
        EXPECT_EQ(std::u16string_view(edit.text), c.text);
    }
}

TEST(EditModel, EmptySelectionKeysAndTheirLimits)
{
    // One state runs through the whole test, so the order of the steps matters: Backspace takes
    // the "b" before the caret, then Delete the "c" after it.
    edit_data_t edit = edit_with(u"abc", 2, 2, 2);
    edit.key_down(0x08, false, false, false);
    EXPECT_EQ(std::u16string_view(edit.text), u"ac");
    EXPECT_EQ(edit.caret, 1);
    edit.key_down(0x2E, false, false, false);
    EXPECT_EQ(std::u16string_view(edit.text), u"a");
    // The caret now stands at the text's end, where Delete finds nothing to erase.
    edit.key_down(0x2E, false, false, false);
    EXPECT_EQ(std::u16string_view(edit.text), u"a");
    edit.caret = 0;
    // At caret 0 Backspace has nothing before it, and Left must not go to -1.
    edit.key_down(0x08, false, false, false);
    edit.key_down(0x25, false, false, false);
    EXPECT_EQ(edit.caret, 0);
    EXPECT_EQ(std::u16string_view(edit.text), u"a");
    // Read-only keeps the text; Ctrl with another key beeps.
    edit.caret = 1;
    edit.key_down(0x08, false, false, true);
    EXPECT_EQ(std::u16string_view(edit.text), u"a");
    EXPECT_TRUE(edit.key_down('Q', false, true, false));
    EXPECT_FALSE(edit.key_down('Q', false, false, false));
    EXPECT_FALSE(edit.key_down('C', false, true, false));
    edit.flags = 1;
    // The caret is still behind the "a" and the read-only argument is false, so it is flags at 1
    // that keeps the text.
    edit.key_down(0x08, false, false, false);
    EXPECT_EQ(std::u16string_view(edit.text), u"a");
}

TEST(EditModel, CharactersHonourTheLimitByEquality)
{
    edit_data_t edit = edit_with(u"ab", 2, 2, 2);
    edit.limit = 3;
    EXPECT_FALSE(edit.character(u'c', false, false));
    // The length has reached the limit, 3 == 3, so the character is refused with a beep.
    EXPECT_TRUE(edit.character(u'd', false, false));
    EXPECT_EQ(std::u16string_view(edit.text), u"abc");
    // A text already past the limit still takes characters.
    edit.limit = 2;
    EXPECT_FALSE(edit.character(u'd', false, false));
    EXPECT_EQ(std::u16string_view(edit.text), u"abcd");
    edit.limit = 0;
    // By the same comparison a limit of 0 does not stop a text of four characters.
    EXPECT_FALSE(edit.character(u'e', false, false));
    EXPECT_EQ(edit.caret, 5);

    // Enter inserts a lone CR only in a multi-line control; other controls
    // codes never.
    EXPECT_FALSE(edit.character(0x0D, false, false));
    EXPECT_FALSE(edit.character(0x09, true, false));
    EXPECT_EQ(std::u16string_view(edit.text), u"abcde");
    edit.character(0x0D, true, false);
    EXPECT_EQ(std::u16string_view(edit.text), u"abcde\r");
    // The last argument is read-only: the "x" is dropped and the length stays 6.
    edit.character(u'x', true, true);
    EXPECT_EQ(edit.length(), 6);

    // A typed character replaces the selection.
    edit = edit_with(u"hello", 5, 1, 4);
    // "ell" at 1 ... 4 gives way to "X". The caret has to come from the selection's start, 1 + 1 =
    // 2, because the old 5 lies past the three characters left.
    edit.character(u'X', false, false);
    EXPECT_EQ(std::u16string_view(edit.text), u"hXo");
    EXPECT_EQ(edit.caret, 2);
    EXPECT_EQ(edit.sel_start, 2);
    EXPECT_EQ(edit.sel_end, 2);
}

TEST(EditModel, GuestSelectionsAreClampedWhereUsed)
{
    // EM_SETSEL(0, -1) then Backspace erases to the end.
    edit_data_t edit = edit_with(u"abcdef", 2, 0, -1);
    // The same pair 0 and -1 reads as empty here, yet as the whole text for the key below.
    EXPECT_TRUE(edit.shown_selection().empty());
    edit.key_down(0x08, false, false, false);
    EXPECT_EQ(edit.length(), 0);
    EXPECT_EQ(edit.caret, 0);

    // EM_SETSEL(80000000h, 7FFFFFFFh): a difference that overflows 32 bits.
    edit = edit_with(u"abcdef", 9, INT32_MIN, INT32_MAX);
    const auto selection = edit.edit_selection();
    EXPECT_EQ(selection.start, 0);
    EXPECT_EQ(selection.end, 6);
    // The clamped selection covers all six characters, and the caret given as 9 ends up behind the
    // new one.
    edit.character(u'z', false, false);
    EXPECT_EQ(std::u16string_view(edit.text), u"z");
    EXPECT_EQ(edit.caret, 1);

    edit = edit_with(u"abc", 70000, 5, 1000000);
    // The caret 70000 counts as the text's end, 3, before Left takes it to 2.
    edit.key_down(0x25, true, false, false);
    EXPECT_EQ(edit.caret, 2);
    edit.clamp_to_text();
    // Shift and Left have moved the start to the new caret; the start 5 given above would have
    // been clamped to 3 instead.
    EXPECT_EQ(edit.sel_start, 2);
    EXPECT_EQ(edit.sel_end, 3);
}

TEST(EditModel, CharacterAtAPoint)
{
    // Two rows of 16-pixel height: "abc\r\n" (0 ... 4) and "de" (5 ... 6).
    edit_data_t edit = edit_with(u"abc\r\nde", 0, 0, 0);
    // A row begins with its first and last character index and its width in pixels. The line break
    // counts in the indices but not in the width: 24 is "abc" alone.
    edit.rows = {{0, 4, 24, 0}, {5, 6, 16, 0}};
    // A point goes to the nearer gap between characters, and one exactly halfway to the left: x 12
    // gives 1, x 13 gives 2. Points above or below the rows use the first or last row, so y 99
    // with x 9 gives 5 + 1 = 6.
    struct {
        int32_t x, y;
        uint32_t style;
        int32_t index;
    } const cases[] = {
        {-5, 0, 0, 0},  {0, 0, 0, 0},  {3, 0, 0, 0},   {4, 0, 0, 0},    {5, 0, 0, 1},  {12, 3, 0, 1},
        {13, 3, 0, 2},  {20, 0, 0, 2}, {23, 17, 0, 7}, {200, 17, 0, 7}, {9, 99, 0, 6}, {9, -40, 0, 1},
        // Centred in 100: the second row starts at 42; right-aligned at 84.
        {42, 16, 1, 5}, {47, 16, 1, 6}, {90, 16, 2, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " style " << c.style);
        EXPECT_EQ(edit.index_at(c.x, c.y, 16, 100, c.style, eight), c.index);
    }
    // A scrolled control counts rows from the top one.
    edit.top_row = 1;
    EXPECT_EQ(edit.index_at(9, 0, 16, 100, 0, eight), 6);
    edit.rows.clear();
    // top_row is still 1 here, so the answer must not depend on that row existing.
    EXPECT_EQ(edit.index_at(9, 0, 16, 100, 0, eight), 0);
}

} // namespace
} // namespace windows
