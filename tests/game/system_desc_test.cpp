// The top level of a game definition: keys, typed values, numbers and the
// checks made when the object ends.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include <unistd.h>

#include <gtest/gtest.h>

#include "desc_test_support.h"
#include "game/system_desc.h"
#include "game/system_desc_values.h"

using namespace desc_test;

// Parses whole definitions and checks the top-level fields, the conversion of scalars to text,
// numbers and flags, and the checks made once the object has ended. Most tests pass extra members
// through definition(), which supplies what a valid definition needs; tests of missing keys or
// broken structure write the whole text themselves. Conversions are tested twice, through fields
// such as ramkb and directly through parse_number and the truncate functions. Errors thrown while
// reading come before the end checks, so a text with both kinds of mistake reports the reading
// error.
TEST(system_desc, defaults_of_a_minimal_definition)
{
    const system_desc_t desc = parse(definition(""));
    // From here on these are defaults for keys the text leaves out, except the osenv and the
    // variant, which come from definition().
    EXPECT_EQ(desc.ramkb, 8192u);
    EXPECT_EQ(desc.mips, 1000u);
    EXPECT_FALSE(desc.fixdiv0 || desc.timedjoystick || desc.floppymenu || desc.cdrommenu);
    // Not a default: end_checks_in_order shows that a definition without "osenv" is refused.
    EXPECT_EQ(desc.osenv, osenv_t::bios);
    EXPECT_EQ(desc.configid, "generic");
    EXPECT_EQ(desc.relmouse, "capture");
    EXPECT_EQ(desc.win32crop, "false");
    // With no "name", the launch command would be used, but this definition has neither.
    EXPECT_EQ(desc.name, "");
    ASSERT_EQ(desc.variants.size(), 1u);
    EXPECT_EQ(desc.variants[0].id, "v");
}

TEST(system_desc, every_scalar_key_is_stored)
{
    // Written out in full because each scalar gets a value that differs from its default. The
    // variant needs its own "installid" and "upgradeids" since the top level sets "installid" and
    // "upgradeid". The j delimiter keeps "$(CROP)" from ending the raw string.
    const system_desc_t desc = parse(R"j({"name": "Game", "comment": 5, "machine": "tandy", "osenv": "win32",
        "configid": "game1", "icon": "g.png", "installid": "inst", "upgradeid": "up", "mips": 50, "ramkb": 640,
        "fixdiv0": true, "timedjoystick": 1, "floppymenu": "yes", "cdrommenu": true, "relmouse": "detect",
        "win32crop": "$(CROP)", "rootpath": "C:\\GAME", "launch": "GAME.EXE",
        "variants": [{"name": "V", "id": "v", "installid": "i", "upgradeids": ["old"], "anchorfiles": ["A"]}]})j");
    EXPECT_EQ(desc.name, "Game");
    EXPECT_EQ(desc.machine, "tandy");
    EXPECT_EQ(desc.osenv, osenv_t::win32);
    EXPECT_EQ(desc.configid, "game1");
    EXPECT_EQ(desc.icon, "g.png");
    EXPECT_EQ(desc.installid, "inst");
    EXPECT_EQ(desc.upgradeid, "up");
    EXPECT_EQ(desc.mips, 50u);
    EXPECT_EQ(desc.ramkb, 640u);
    // Set in the text by true, 1, "yes" and true, so three JSON types switch a flag on.
    EXPECT_TRUE(desc.fixdiv0 && desc.timedjoystick && desc.floppymenu && desc.cdrommenu);
    EXPECT_EQ(desc.relmouse, "detect");
    EXPECT_EQ(desc.win32crop, "$(CROP)"); // stored as written
    EXPECT_EQ(desc.rootpath, "C:\\GAME");
    EXPECT_EQ(desc.launch, "GAME.EXE");
}

TEST(system_desc, text_values_and_the_default_name)
{
    // Text keys accept any scalar. Numbers take the "%f" form, and null and false become those
    // words.
    EXPECT_EQ(parse(definition(R"("name": 3)")).name, "3.000000");
    EXPECT_EQ(parse(definition(R"("name": null)")).name, "null");
    EXPECT_EQ(parse(definition(R"("name": false)")).name, "false");
    // No "name" is given here, so the launch command serves as the name.
    EXPECT_EQ(parse(definition(R"("launch": "RUN.BAT")")).name, "RUN.BAT");
    // A scalar given twice keeps its last value.
    EXPECT_EQ(parse(definition(R"("name": "a", "name": "b")")).name, "b");
}

// An unsigned key truncates its number to a 64-bit integer and keeps the low 32 bits. That
// explains both -1, which gives 4294967295, and 4294967296, which is 2^32 and gives 0.
TEST(system_desc, unsigned_values)
{
    struct row_t {
        // The JSON value exactly as it follows the colon, so strings carry their own quotes.
        const char* json;
        uint32_t value;
    };
    // Text may have whitespace around the number and other characters after it: "12abc" gives 12
    // and "0x100" stops at the x, giving 0. Text that does not start with a number gives 0, not an
    // error.
    const row_t rows[] = {
        {"\"640\"", 640},      {"\" 640 \"", 640},  {"\"\\t640\\r\\n\"", 640}, {"\"0x100\"", 0},
        {"\"abc\"", 0},        {"\"12abc\"", 12},   {"-1", 4294967295u},       {"2.9", 2},
        {"null", 0},           {"true", 1},         {"\"1e3\"", 1000},         {"4294967296", 0},
        // Out of the 64-bit range or NaN: the integer indefinite, whose low half is 0.
        {"1e30", 0},           {"-1e30", 0},        {"\"0e400\"", 0},          {"\"1e19\"", 0},
        {"\"-9223372036854775808\"", 0},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(parse(definition(std::string("\"ramkb\": ") + row.json)).ramkb, row.value) << row.json;
    // A second unsigned key, to show that mips is truncated in the same way.
    EXPECT_EQ(parse(definition(R"("mips": 2.9)")).mips, 2u);
}

// Strings count as true when they are not empty, whatever they say, so "false" and "0" both set
// the flag. Numbers count as true when they are not zero.
TEST(system_desc, flag_values)
{
    struct row_t {
        const char* json;
        bool value;
    };
    // The -0.5 row shows that the number is compared before any truncation, which would have made
    // it 0 and the flag false.
    const row_t rows[] = {
        {"\"false\"", true}, {"\"\"", false}, {"0", false},    {"null", false},
        {"-0.5", true},      {"true", true},  {"false", false}, {"\"0\"", true},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(parse(definition(std::string("\"fixdiv0\": ") + row.json)).fixdiv0, row.value) << row.json;
}

// Calls the number reader directly. Its return value says whether a number was found, and its
// third argument whether the whole text has to be used up.
TEST(system_desc, parse_number)
{
    struct row_t {
        const char* text;
        bool ok;
        double value;
    };
    // At least one digit is needed, before or after the point. An exponent mark must be followed
    // by digits, so "1e" is refused as a whole and not read as 1. A leading '+' is refused,
    // although one inside the exponent is accepted.
    const row_t rows[] = {
        {"1.5", true, 1.5},    {".5", true, 0.5},   {"5.", true, 5},     {"1e3", true, 1000},
        {"-2", true, -2},      {"1E-2", true, 0.01}, {"2.5e+1", true, 25}, {"007", true, 7},
        {"12abc", true, 12},   {"0x20", true, 0},   {"1e", false, 0},    {"1e+", false, 0},
        {".", false, 0},       {"+1", false, 0},    {"-", false, 0},     {"", false, 0},
        {"abc", false, 0},     {"-.e1", false, 0},
        // The mantissa is taken as signed 64-bit.
        {"18446744073709551615", true, -1},
    };
    for (const row_t& row : rows) {
        // Starts at a number that no row expects, so a call that reports success without storing a
        // result fails the comparison.
        double value = -12345;
        EXPECT_EQ(parse_number(row.text, value, false), row.ok) << row.text;
        // Nothing is required of value after a refusal, so callers should not rely on it then.
        if (row.ok)
            EXPECT_DOUBLE_EQ(value, row.value) << row.text;
    }

    double value = 0;
    // The same text passed in the table above, where the last argument was false.
    EXPECT_FALSE(parse_number("12abc", value, true));
    EXPECT_TRUE(parse_number("12", value, true));

    // Fraction digits after a mantissa above the bound change nothing.
    ASSERT_TRUE(parse_number("922337203685477570.99999999", value, false));
    // The mantissa has 18 digits already. Appending one more 9 still fits a signed 64-bit integer,
    // but a second one would overflow it, so the remaining digits have to be ignored.
    EXPECT_EQ(value, double(922337203685477570ll));

    // A long exponent saturates instead of overflowing.
    ASSERT_TRUE(parse_number("1e999999999999999999999999", value, false));
    EXPECT_TRUE(std::isinf(value));
    ASSERT_TRUE(parse_number("1e-999999999999999999999999", value, false));
    // The negative counterpart: the result sinks to zero and the call still succeeds.
    EXPECT_EQ(value, 0.0);
    ASSERT_TRUE(parse_number("0e400", value, false));
    // Zero scaled by a power of ten beyond the range of a double gives NaN, not 0. Other tests use
    // this text to get a NaN out of a definition.
    EXPECT_TRUE(std::isnan(value));
}

// A plain cast of an out-of-range double is undefined behaviour in C++. These functions give the
// lowest integer of the type instead, for values past either end, infinities and NaN.
TEST(system_desc, truncation_out_of_range)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The fraction is dropped before the range matters, so 2147483647.9 still fits, and so does
    // -2147483648.9 at the other end.
    EXPECT_EQ(truncate_i32(2147483647.9), 2147483647);
    EXPECT_EQ(truncate_i32(-2147483648.9), INT32_MIN);
    EXPECT_EQ(truncate_i32(-2.9), -2);
    // The first whole number past the top, which turns into the lowest value.
    EXPECT_EQ(truncate_i32(2147483648.0), INT32_MIN);
    EXPECT_EQ(truncate_i32(nan), INT32_MIN);
    EXPECT_EQ(truncate_i32(-inf), INT32_MIN);
    EXPECT_EQ(truncate_i64(-9223372036854775808.0), INT64_MIN);
    // This is 2^63 - 1024, the largest double below 2^63, so it is the highest input that converts
    // exactly. The next double is 2^63 itself, checked below.
    EXPECT_EQ(truncate_i64(9223372036854774784.0), 9223372036854774784);
    EXPECT_EQ(truncate_i64(9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(truncate_i64(nan), INT64_MIN);
}

TEST(system_desc, osenv_words)
{
    // The rootpath and launch members are there to get past the end checks, which ask for them
    // outside bios definitions.
    EXPECT_EQ(parse(definition(R"("osenv": "dos", "rootpath": "C:\\", "launch": "A")")).osenv, osenv_t::dos);
    EXPECT_EQ(parse(definition(R"("osenv": "fmtowns", "rootpath": "C:\\", "launch": "A")")).osenv,
              osenv_t::fmtowns);
    // A refused word fails at once, before any end check.
    const char* osenv_error = "Expected one of 'bios', 'dos', 'fmtowns', or 'win32' in osenv";
    // Words are case-sensitive, and the numbers and null tried below are not taken as an index or
    // a default.
    EXPECT_EQ(message_of(R"({"osenv": "DOS"})"), osenv_error);
    EXPECT_EQ(message_of(R"({"osenv": 2})"), osenv_error);
    EXPECT_EQ(message_of(R"({"osenv": null})"), osenv_error);
}

TEST(system_desc, end_checks_in_order)
{
    // Has no "installid" and no "upgradeids", so it becomes invalid as soon as the top level sets
    // "installid" or "upgradeid".
    const std::string variant = R"({"name": "V", "id": "v", "anchorfiles": ["A"]})";
    const std::string test_variant = R"({"name": "T", "id": "t", "test": true, "anchorfiles": ["A"]})";
    // The table follows the order of the checks: variants, osenv, rootpath, launch, the variants'
    // installid, their upgradeids, configid and completion. Several rows also break a later check,
    // so moving one changes the reported message. An empty "variants" array, or one holding only
    // test variants, counts as missing.
    const std::string rows[][2] = {
        {"{}", "Expected 'variants' in top level"},
        {R"({"osenv": "dos", "variants": [], "installid": "i"})", "Expected 'variants' in top level"},
        {R"({"osenv": "dos", "variants": [)" + test_variant + "]}", "Expected 'variants' in top level"},
        {R"({"variants": [)" + variant + "]}", "Expected 'osenv' in top level"},
        {R"({"osenv": "dos", "launch": "A", "installid": "i", "variants": [)" + variant + "]}",
         "Expected 'rootpath' in top level"},
        {R"({"osenv": "win32", "rootpath": "C:\\", "installid": "i", "variants": [)" + variant + "]}",
         "Expected 'launch' in top level"},
        {R"({"osenv": "dos", "rootpath": "C:\\", "launch": "A", "installid": "i", "upgradeid": "u",
             "variants": [)" + variant + "]}",
         "Expected 'installid' for variant 'v'"},
        {R"({"osenv": "bios", "upgradeid": "u", "configid": "..", "variants": [)" + variant + "]}",
         "Expected 'upgradeids' for variant 'v'"},
        {R"({"osenv": "bios", "configid": "..", "variants": [{"name": "V", "id": "v", "filegroups": ["none"]}]})",
         "Invalid configid '..'"},
        // Completion runs last.
        {R"({"osenv": "bios", "variants": [{"name": "V", "id": "v", "filegroups": ["none"]}]})",
         "Unknown filegroup 'none'"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(message_of(row[0]), row[1]) << row[0];
}

// Unlike message_of, error_of keeps the "Line row.column: " prefix, so these checks also cover the
// position.
TEST(system_desc, end_checks_carry_the_position_after_the_object)
{
    EXPECT_EQ(error_of("{\n  \"osenv\": \"bios\"\n}\n"), "Line 4.1: Expected 'variants' in top level");
    EXPECT_EQ(error_of("{\n  \"Name\": 1\n}"), "Line 3.1: Unrecognized field 'Name' in top level");
}

TEST(system_desc, a_test_definition_keeps_no_variant)
{
    // The end checks still run for it.
    EXPECT_EQ(message_of(R"({"test": true, "osenv": "dos", "launch": "A", "variants": [
        {"name": "V", "id": "v", "anchorfiles": ["A"]}]})"),
              "Expected 'rootpath' in top level");
    // definition() supplies a variant, as the first test shows, so the empty list below is the
    // effect of "test" and not of a missing entry.
    const system_desc_t desc = parse(definition(R"("test": 1)"));
    EXPECT_TRUE(desc.variants.empty());
}

// The texts are given whole and most would also fail the end checks. Getting these messages shows
// that structure is judged while reading.
TEST(system_desc, structural_errors)
{
    struct row_t {
        const char* json;
        const char* message;
    };
    // A type error names the innermost key, so {"vars": {"a": [1]}} reports 'a' and not 'vars'.
    // Text left over after the closing brace is an error as well.
    const row_t rows[] = {
        {R"({"mount": {}})", "Expected array value for item 'mount'"},
        {R"({"variants": 1})", "Expected array value for item 'variants'"},
        {R"({"vars": []})", "Expected object value for item 'vars'"},
        {R"({"environment": "x"})", "Expected object value for item 'environment'"},
        {R"({"comment": {}})", "Expected value type for item 'comment'"},
        {R"({"name": []})", "Expected value type for item 'name'"},
        {R"({"fixdiv0": []})", "Expected value type for item 'fixdiv0'"},
        {R"({"ramkb": {}})", "Expected value type for item 'ramkb'"},
        {R"({"vars": {"a": [1]}})", "Expected value type for item 'a'"},
        {R"({"Name": "x"})", "Unrecognized field 'Name' in top level"},
        {R"({"osenv": "bios")", "Unexpected end of data"},
        {R"({"vars": {"a": "b")", "Unexpected end of data"},
        {"{", "Unexpected end of data"},
        {"[]", "Expected JSON object to start with an open brace {"},
        {R"({"name": "x"} x)", "Value followed by unexpected delimiter"},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(message_of(row.json), row.message) << row.json;
}

// The two sections look alike but are stored differently: "vars" is a map in which a later value
// replaces an earlier one, and "environment" is a list that keeps order and repeats.
TEST(system_desc, vars_and_environment)
{
    const system_desc_t desc = parse(definition(R"("vars": {"B": "1", "A": 2, "comment": "c", "B": "3"},
        "environment": {"PATH": "C:\\", "comment": null, "PATH": "D:\\"}, "vars": {"C": true})"));
    // B ends as "3" and C comes from the second "vars" object. Inside these sections "comment" is
    // an ordinary name, not a note to be skipped.
    const zul::variables_t vars = {{"A", "2.000000"}, {"B", "3"}, {"C", "true"}, {"comment", "c"}};
    EXPECT_EQ(desc.vars, vars);
    // PATH is counted twice here, with both values kept in the order written.
    ASSERT_EQ(desc.environment.size(), 3u);
    EXPECT_EQ(desc.environment[0], std::make_pair(zul::string_t<char>("PATH"), zul::string_t<char>("C:\\")));
    EXPECT_EQ(desc.environment[1], std::make_pair(zul::string_t<char>("comment"), zul::string_t<char>("null")));
    EXPECT_EQ(desc.environment[2], std::make_pair(zul::string_t<char>("PATH"), zul::string_t<char>("D:\\")));
}

TEST(system_desc, ids_that_name_folders)
{
    // These pass through two levels of escaping: "a\\\\b" in C++ is a\\b in JSON, which the parser
    // reads as a\b. The list covers empty and dot names, both slashes, control characters, DEL and
    // an embedded NUL.
    const char* refused[] = {"", ".", "..", "a/b", "a\\\\b", "a\\u0001", "\\u007f", "x\\u0000y"};
    for (const char* id : refused) {
        const std::string configid = std::string("\"configid\": \"") + id + "\"";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The rest of the message, which holds the id, is left out of the comparison.
        EXPECT_EQ(message_of(definition(configid)).rfind("Invalid configid '", 0), 0u) << id;
        // An empty variant id is skipped because it counts as missing and gives a different
        // message, "Expected 'id' for variants entry".
        if (*id) {
            const std::string variant = std::string(R"({"osenv": "bios", "variants": [{"name": "V", "id": ")") + id +
                                        R"(", "anchorfiles": ["A"]}]})";
            EXPECT_EQ(message_of(variant).rfind("Invalid id '", 0), 0u) << id;
        }
    }
    EXPECT_EQ(message_of(definition(R"("configid": "..")")), "Invalid configid '..'");

    // Spaces and parentheses are allowed, and "..." passes because only the one-dot and two-dot
    // names are refused.
    const char* accepted[] = {"game1", "Game 1", "cd(2)", "..."};
    for (const char* id : accepted) {
        EXPECT_EQ(parse(definition(std::string("\"configid\": \"") + id + "\"")).configid, id);
        const std::string variant = std::string(R"({"osenv": "bios", "variants": [{"name": "V", "id": ")") + id +
                                    R"(", "anchorfiles": ["A"]}]})";
        EXPECT_EQ(parse(variant).variants[0].id, id);
    }
}

// Uses the constructor that takes a path, where the other tests parse text held in memory.
TEST(system_desc, reads_a_host_file)
{
    // The process id keeps test runs going on at the same time from writing to the same file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("velmox-desc-" + std::to_string(::getpid()) + ".json");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is parsed. Binary mode stops line endings from being translated.
    std::ofstream(path, std::ios::binary) << definition(R"("name": "From file")");
    const system_desc_t desc(path);
    EXPECT_EQ(desc.name, "From file");
    std::filesystem::remove(path);
    // The file is gone by now, so opening it has to fail with file_error_t and not with a parse
    // error. The braces matter: system_desc_t(path) as a statement would declare a new variable
    // named path.
    EXPECT_THROW(system_desc_t{path}, zul::file_error_t);
}
