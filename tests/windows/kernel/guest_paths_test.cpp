// Guest paths: completion against the process's current directory, the
// writing rule of the directory answers, and the temporary names.

#include "tests/windows/kernel/files_fixture.h"

namespace windows_test {
namespace {

struct guest_paths : files_fixture_t {
    // GetFullPathName of the text in both forms: the wide result, with the
    // file part's index, and the ANSI one must agree.
    std::string full_path(const std::string& guest, uint32_t* part = nullptr)
    {
        // The offsets keep the two calls apart: the wide answer at 800h takes at most 520 bytes
        // and ends below the file part pointers at 1000h. The wide name replaces the ANSI one at
        // offset 0 and must end before 100h, so a name has at most 127 characters; a longer one
        // would overwrite the ANSI answer, which is read only after both calls.
        const uint32_t buffer = at(0x100), wide_buffer = at(0x800);
        const result_t ansi = call("GetFullPathNameA", {name<false>(at(0), guest), 260, buffer, at(0x1000)});
        const result_t wide = call("GetFullPathNameW", {name<true>(at(0), guest), 260, wide_buffer, at(0x1004)});
        // `this->` is needed because the new local hides the method of the same name even in its
        // own initializer.
        const std::string text = this->text(buffer);
        EXPECT_EQ(ansi.eax, text.size());
        EXPECT_EQ(wide.eax, text.size());
        const std::u16string wide_text = this->wide_text(wide_buffer);
        EXPECT_EQ(std::string(wide_text.begin(), wide_text.end()), text);
        // The row stores a guest pointer, so the buffer's address is taken off to get an index.
        // The wide difference counts bytes: index 8 lies 16 bytes in.
        const uint32_t index = get32(at(0x1000)) - buffer;
        EXPECT_EQ(get32(at(0x1004)) - wide_buffer, 2 * index);
        if (part)
            *part = index;
        return text;
    }
};

TEST_F(guest_paths, completes_against_the_process_current_directory)
{
    // The collection's own current directory plays no part.
    drives.set_current_directory("C:\\ELSEWHERE");
    struct row_t {
        const char* guest;
        const char* full;
        uint32_t part;
    };
    // `part` is the index after the last backslash: 3 for C:\DATA, 0 for C:, which has none, and 8
    // for C:\GAME\, where it points at the terminator. Three backslashes in a row shrink to two
    // and three "." parts to one, so the expected texts are not fully normalized paths.
    const row_t rows[] = {
        {"SAVE\\GAME1.SAV", "C:\\GAME\\SAVE\\GAME1.SAV", 13},
        {"a/b/c.txt", "C:\\GAME\\a\\b\\c.txt", 12},
        {"\\DATA\\X.DAT", "C:\\DATA\\X.DAT", 8},
        {"..\\DATA", "C:\\DATA", 3},
        {"..", "C:", 0},
        {"C:\\..\\X", "C:\\X", 3},
        {".", "C:\\GAME\\.", 8},
        {".\\X", "C:\\GAME\\X", 8},
        {"", "C:\\GAME\\", 8},
        {"D:X", "C:\\GAME\\D:X", 8},
        {"C:\\A\\...\\B", "C:\\A\\...\\B", 9},
        {"C:\\A\\.\\..\\B", "C:\\A\\B", 5},
        {"C:\\A\\\\\\B", "C:\\A\\\\B", 6},
        {"C:\\A\\.\\.\\.\\B", "C:\\A\\.\\B", 7},
        // Names that begin with dots hide no "..": nothing climbs out.
        {"..x\\..\\..\\..\\WINDOWS", "C:\\WINDOWS", 3},
        {"\\...\\..\\SAVE", "C:\\SAVE", 3},
        {"C:\\A\\...\\..\\..\\..\\X", "C:\\X", 3},
        // A file-system prefix is a relative name like any other.
        {"<1>C:\\X", "C:\\GAME\\<1>C:\\X", 14},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.guest);
        uint32_t part = 0;
        EXPECT_EQ(full_path(row.guest, &part), row.full);
        EXPECT_EQ(part, row.part);
    }
}

TEST_F(guest_paths, a_null_name_is_the_current_directory_and_the_file_part_is_stored_for_any_buffer)
{
    EXPECT_EQ(call("GetFullPathNameA", {0, 260, at(0x100), at(0x1000)}).eax, 8u);
    EXPECT_EQ(text(at(0x100)), "C:\\GAME\\");
    // With no buffer the answer is the size needed: C:\GAME\X.DAT has 13 characters, 14 with the
    // terminator. The file part is still stored, counted from buffer address 0: index 8 times 2
    // bytes is 16.
    const result_t none = call("GetFullPathNameW", {put(at(0), u"X.DAT"), 0, 0, at(0x1000)});
    EXPECT_EQ(none.eax, 14u);
    EXPECT_EQ(none.error, sentinel);
    EXPECT_EQ(get32(at(0x1000)), 16u);
}

// The writing rule at sizes 0, L and L + 1, for the fixed and the current
// directories in both forms.
TEST_F(guest_paths, directory_answers_follow_the_writing_rule)
{
    struct answer_t {
        const char* row;
        // True where the row takes the size before the buffer; `ask` orders its arguments by it.
        bool size_first;
        std::string text;
    };
    const answer_t answers[] = {
        {"GetSystemDirectory", false, "C:\\WINDOWS\\SYSTEM32"},
        {"GetWindowsDirectory", false, "C:\\WINDOWS"},
        {"GetTempPath", true, "C:\\TEMP"},
        {"GetCurrentDirectory", true, "C:\\GAME"},
    };
    for (const answer_t& answer : answers) {
        for (bool wide : {false, true}) {
            const std::string row = std::string(answer.row) + (wide ? "W" : "A");
            SCOPED_TRACE(row);
            const uint32_t length = uint32_t(answer.text.size());
            // Refills the buffer before each call, so that text left by the previous size cannot
            // pass for a new answer.
            auto ask = [&](uint32_t size) {
                std::memset(host(at(0x100)), 0x77, 0x100);
                return answer.size_first ? call(row.c_str(), {size, at(0x100)}) : call(row.c_str(), {at(0x100), size});
            };
            auto written = [&] {
                if (!wide)
                    return text(at(0x100));
                const std::u16string units = wide_text(at(0x100));
                return std::string(units.begin(), units.end());
            };
            // Size 0 asks for the room needed, 8 for C:\GAME, and leaves both the buffer and the
            // last error alone.
            const result_t none = ask(0);
            EXPECT_EQ(none.eax, length + 1);
            EXPECT_EQ(none.error, sentinel);
            EXPECT_EQ(host(at(0x100))[0], 0x77);
            // One short of the room needed: for C:\GAME, size 7 still returns 8 but stores the
            // first six characters, C:\GAM, and a terminator. Sizes count characters in the wide
            // form too.
            const result_t cut = ask(length);
            EXPECT_EQ(cut.eax, length + 1);
            EXPECT_EQ(cut.error, 122u);
            EXPECT_EQ(written(), answer.text.substr(0, length - 1));
            const result_t whole = ask(length + 1);
            EXPECT_EQ(whole.eax, length);
            EXPECT_EQ(whole.error, sentinel);
            EXPECT_EQ(written(), answer.text);
        }
    }
}

TEST_F(guest_paths, current_directory_arguments_in_the_wrong_order_are_served)
{
    // The row takes the size first, yet the swapped pair must give the same answer as the right
    // order.
    EXPECT_EQ(call("GetCurrentDirectoryA", {at(0x100), 260}).eax, 7u);
    EXPECT_EQ(text(at(0x100)), "C:\\GAME");
}

TEST_F(guest_paths, temporary_names_search_from_the_number_and_create_nothing)
{
    // The file occupies number 1Fh, so the search has to move on to 20h, which is both returned
    // and written in the name as five hex digits.
    write_file("GAME\\ABC0001f.TMP", "");
    const result_t taken = call("GetTempFileNameA", {put(at(0), "."), put(at(0x40), "ABC"), 0x1F, at(0x100)});
    EXPECT_EQ(taken.eax, 0x20u);
    EXPECT_EQ(text(at(0x100)), "C:\\GAME\\.\\ABC00020.TMP");
    EXPECT_FALSE(exists("GAME\\ABC00020.TMP"));

    // A null prefix adds nothing, five digits are only the minimum width, and a directory that
    // does not exist is accepted.
    const result_t wide = call("GetTempFileNameW", {put(at(0), u"C:\\MISSING"), 0, 0x12345678, at(0x100)});
    EXPECT_EQ(wide.eax, 0x12345678u);
    EXPECT_EQ(wide_text(at(0x100)), u"C:\\MISSING\\12345678.TMP");

    // A clock seed; the prefix is cut to three units.
    const result_t seeded = call("GetTempFileNameA", {put(at(0), "C:\\TEMP"), put(at(0x40), "WXYZ"), 0, at(0x100)});
    char expected[32];
    // The number differs between runs, so the expected name is built from the one returned in EAX.
    std::snprintf(expected, sizeof expected, "C:\\TEMP\\WXY%05x.TMP", seeded.eax);
    EXPECT_EQ(text(at(0x100)), expected);
}

TEST_F(guest_paths, a_temporary_name_longer_than_max_path_is_cut)
{
    // The directory alone has 263 characters, so the 259 that fit before the terminator hold none
    // of the file name. The number is returned all the same.
    const std::string directory = "C:\\" + std::string(260, 'D');
    const result_t cut = call("GetTempFileNameA", {put(at(0), directory), put(at(0x400), "T"), 1, at(0x800)});
    EXPECT_EQ(cut.eax, 1u);
    EXPECT_EQ(cut.error, 122u);
    EXPECT_EQ(text(at(0x800)), directory.substr(0, 259));
}

} // namespace
} // namespace windows_test
