/*
 * Pins down how dospath_t cleans, joins, compares, resolves and matches DOS paths, and how packed
 * DOS dates become time_t. Tables of cases drive the larger tests: a row builds its paths afresh,
 * and SCOPED_TRACE names the row that failed. The date test changes state shared by the whole
 * process, the TZ variable, so it goes through in_zone, which puts the old zone back.
 */
#include "lib/dospath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(dospath, normalises_on_construction_assignment_and_append)
{
    EXPECT_EQ(dospath_t("  c:/games/demo/  ").text(), "c:\\games\\demo\\");
    // Control characters, 7Fh and FFh vanish wherever they stand, while E9h and C9h in the next
    // check stay. The literal is split because a hex escape would otherwise swallow the C or D
    // after it as another digit.
    EXPECT_EQ(dospath_t("\r\n\tA\tB\x7f" "C\xff" "D\x01 ").text(), "ABCD");
    EXPECT_EQ(dospath_t("C:\\\xe9T\xc9").text(), "C:\\\xe9T\xc9");
    // UTF-16 input is stored as UTF-8: 00C9h becomes the bytes C3h 89h.
    EXPECT_EQ(dospath_t(u"c:/\u00c9t\u00e9 ").text(), "c:\\\xc3\x89t\xc3\xa9");

    dospath_t path;
    path = " x/y ";
    EXPECT_EQ(path.text(), "x\\y");
    path = u"\tA/B";
    EXPECT_EQ(path.text(), "A\\B");
}

TEST(dospath, append_inserts_one_separator)
{
    struct case_t {
        const char* path;
        const char* component;
        const char* expected;
    } cases[] = {
        {"C:", "GAME", "C:\\GAME"},
        {"", "GAME", "GAME"},
        {"C:\\", "GAME", "C:\\GAME"},
        {"C:\\A", "", "C:\\A"},
        {"C:\\A", "B/C\t", "C:\\A\\B\\C"},
    };
    // A separator goes in only between two non-empty parts when the path does not already end in
    // one. Both overloads, plain text and dospath_t, must agree, hence the second path.
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " + " + c.component);
        dospath_t path(c.path);
        EXPECT_EQ(path.append(c.component).text(), c.expected);
        dospath_t again(c.path);
        EXPECT_EQ(again.append(dospath_t(c.component)).text(), c.expected);
    }
    dospath_t wide("C:\\A");
    EXPECT_EQ(wide.append(u"\u00e9").text(), "C:\\A\\\xc3\xa9");
    EXPECT_EQ(dospath_t(12, dospath_t("C:\\X")).text(), "<12>C:\\X");
}

TEST(dospath, strnicmp_folds_letters_and_slashes_only)
{
    struct case_t {
        const char* a;
        const char* b;
        int count;
        int sign;
    } cases[] = {
        {"c:/games/Demo", "C:\\GAMES\\DEMO", 10000, 0},
        {"\xe9", "\xc9", 10000, 1},  // E9h and C9h: no folding above 7Fh
        {"\x80", "A", 10000, -1},    // signed: 80h-FEh before ASCII
        {"A", "AB", 10000, -1},
        {"AB", "A", 10000, 1},
        {"ABC", "ABD", 2, 0},
        {"A", "B", 0, 0},
        {"a", "B", 1, -1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        int result = dospath_t::strnicmp(c.a, c.b, c.count);
        // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 before
        // comparing.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

TEST(dospath, make_absolute_completes_and_resolves)
{
    struct case_t {
        const char* path;
        const char* expected;
    } cases[] = {
        {"SAVE\\1.DAT", "C:\\GAME\\SAVE\\1.DAT"},
        {"\\AUTOEXEC.BAT", "C:\\AUTOEXEC.BAT"},
        {"..\\X", "C:\\X"},
        {"C:\\A\\B\\..\\..\\C", "C:\\C"},
        {"C:\\..", "C:"},
        {"C:\\A\\..", "C:"},
        {"C:\\A\\\\B", "C:\\A\\B"},
        {"C:\\A\\.\\B", "C:\\A\\B"},
        {"C:\\A\\.\\..\\B", "C:\\A\\B"},       // ".." takes the "." before it
        {"C:\\A\\\\\\B", "C:\\A\\\\B"},        // three separators become two
        {"C:\\A\\.\\.\\B", "C:\\A\\.\\B"},     // of two sharing a '\' only one goes
        {"D:\\..\\..\\X", "D:\\X"},
        {"X:NAME", "C:\\GAME\\X:NAME"},
        {"", "C:\\GAME\\"},
        // A name that merely starts with ".." does not stop the resolving.
        {"C:\\..x\\..\\..\\..\\ETC", "C:\\ETC"},
        {"C:\\A\\...\\..\\B", "C:\\A\\B"},
        {"..x\\..\\..\\..\\..\\X", "C:\\X"},
        {"C:\\A\\..x", "C:\\A\\..x"},
    };
    // A relative path is put behind C:\GAME before the dots are resolved: "..\X" becomes
    // C:\GAME\..\X and then C:\X. Surplus ".." stops at the drive. "X:NAME" has no backslash after
    // its colon and so counts as relative.
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.path);
        dospath_t path(c.path);
        path.make_absolute(dospath_t("C:\\GAME"));
        EXPECT_EQ(path.text(), c.expected);
    }
    dospath_t relative("X");
    relative.make_absolute(dospath_t("C:\\"));
    EXPECT_EQ(relative.text(), "C:\\X");
}

TEST(dospath, accessors)
{
    EXPECT_EQ(dospath_t("C:\\X").directory().text(), "C:\\");
    EXPECT_EQ(dospath_t("C:\\A\\B").directory().text(), "C:\\A");
    EXPECT_EQ(dospath_t("X").directory().text(), "");
    EXPECT_EQ(dospath_t("C:\\A\\B.TXT").filename().text(), "B.TXT");
    EXPECT_EQ(dospath_t("B.TXT").filename().text(), "B.TXT");
    // "C:\A\" is five characters long, so the name starts at offset 5.
    EXPECT_EQ(dospath_t("C:\\A\\B.TXT").filename_offset(), 5);
    // Drives count from 0 for A, so D is 3; the argument is what comes back when the path names no
    // drive.
    EXPECT_EQ(dospath_t("d:\\x").drive(-1), 3);
    EXPECT_EQ(dospath_t("\\x").drive(-1), -1);
    EXPECT_EQ(dospath_t("C:\\A\\B").root().text(), "C:\\");
    EXPECT_EQ(dospath_t("C:").root().text(), "C:");
    EXPECT_EQ(dospath_t("C:\\A\\B").host_path(), "C:/A/B");
    // A prefix is removed only when it is digits between angle brackets; a letter inside or a
    // missing ">" leaves the text as it is.
    EXPECT_EQ(dospath_t("<12>C:\\X").strip_fsid().text(), "C:\\X");
    EXPECT_EQ(dospath_t("<X>C:\\").strip_fsid().text(), "<X>C:\\");
    EXPECT_EQ(dospath_t("<7C:\\").strip_fsid().text(), "<7C:\\");
    EXPECT_EQ(dospath_t::C_ROOT.text(), "C:\\");
    EXPECT_EQ(dospath_t::C_ROOT.drive(-1), 2);
}

TEST(dospath, folded_text_tests)
{
    dospath_t path("C:\\Games\\Demo.exe");
    EXPECT_TRUE(path.starts_with("c:/games"));
    EXPECT_TRUE(path.ends_with("DEMO.EXE"));
    EXPECT_TRUE(path.contains("ES/DE"));
    EXPECT_TRUE(path.starts_with("") && path.ends_with("") && path.contains(""));
    // The suffix is longer than the path itself, so the test must not start comparing before the
    // beginning of the text.
    EXPECT_FALSE(path.ends_with("X:\\C:\\Games\\Demo.exe"));
    EXPECT_FALSE(path.contains("DEMOS"));

    dospath_t name("GAME");
    EXPECT_EQ(name.ensure_suffix(".EXE").text(), "GAME.EXE");
    // ensure_suffix changes the path in place, and the comparison ignores case, so the second call
    // finds .EXE and adds nothing.
    EXPECT_EQ(name.ensure_suffix(".exe").text(), "GAME.EXE");
}

struct match_case_t {
    const char* name;
    const char* pattern;
    bool fcb;
    bool wildcard;
};

TEST(dospath, wildcard_styles)
{
    match_case_t cases[] = {
        {"C:\\README", "C:\\*.*", true, true},
        {"C:\\README.TXT", "C:\\*.*", true, true},
        {"C:\\SAVE.SAV", "C:\\GAME\\*.SAV", false, false},     // another directory
        {"C:\\GAME\\SAVE.SAV", "c:/game/*.sav", true, true},
        {"README.TXT", "*.TXT", true, true},
        {"README", "*.TXT", false, false},
        {"FOO", "FOO?", true, false},                           // FCB '?' meets a blank
        {"FOO1", "FOO?", true, true},
        {"README", "*.", true, false},
        {"README.TXT", "*.", false, false},
        {"ABC", "A*", true, true},
        {"ABC.TXT", "A*", true, true},                          // FCB '*' fills the extension
        {"AB", "A?B", false, false},
        {"AXB", "A?B", true, true},
        {"GAME.SAV", "*.SAV", true, true},
        {"GAME.SAV2", "*.SAV", true, false},                      // FCB cuts the extension at 3
        {"LONGFILENAME.TXT", "LONGFILE.TXT", true, false},      // name part cut at 8
        {"A.B.C", "A.C", true, false},                          // last extension wins
        {"A.B.C", "A*C", true, true},
        {"ABXCDXE", "A*X*E", true, true},                       // backtracking
        {"ABXCD", "A*X*E", true, false},
        {"abc.txt", "A?C.T*", true, true},
        {"\xe9.TXT", "\xc9.TXT", false, false},
    };
    // The FCB style compares a blank-padded name of 8 and extension of 3, so README fits "*."
    // through its blank extension and SAV2 is cut to SAV. The wildcard style compares the text as
    // written, where the dot of "*." must really be there, though "*.*" also takes names without
    // one.
    for (const match_case_t& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " against " + c.pattern);
        dospath_t name(c.name);
        EXPECT_EQ(name.matches_fcb(dospath_t(c.pattern)), c.fcb);
        EXPECT_EQ(name.matches_wildcard(dospath_t(c.pattern)), c.wildcard);
    }
}

// Runs the body with TZ set, restoring the previous zone afterwards.
template <typename F>
void in_zone(const char* zone, F body)
{
    const char* old = getenv("TZ");
    // setenv may invalidate the pointer from getenv, so the text is copied first; afterwards old
    // only tells whether TZ was set at all, since unset and empty are different states.
    std::string saved = old ? old : "";
    setenv("TZ", zone, 1);
    tzset();
    body();
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(dospath, dos_datetime_is_local_time_of_its_own_season)
{
    in_zone("Europe/Berlin", [] {
        // The high word 52EFh holds year 41 after 1980, month 7, day 15; the low word 6000h holds
        // hour 12. Berlin is two hours ahead of UTC in July but one in January, so the offset must
        // follow the date being converted, not today's.
        EXPECT_EQ(dos_datetime_to_time_t(0x52EF6000), 1626343200);  // 2021-07-15 12:00 CEST
        EXPECT_EQ(dos_datetime_to_time_t(0x522F65AF), 1610711130);  // 2021-01-15 12:45:30 CET
        EXPECT_EQ(dos_datetime_to_time_t(0x00210000), 315529200);   // 1980-01-01 00:00 CET
        // The lowest time field counts units of two seconds, so adding 1 moves the result by 2.
        EXPECT_EQ(dos_datetime_to_time_t(0x00210001), 315529202);
    });
    time_t before = time(nullptr);
    time_t now = dos_time_now();
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 5);
}

} // namespace
