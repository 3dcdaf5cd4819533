// The "mount", "config", "configutil", "registry", "dynamicfiles" and
// "idle" sections of a game definition.

#include <gtest/gtest.h>

#include "desc_test_support.h"
#include "game/system_desc.h"

using namespace desc_test;

namespace {

// Runs small JSON fragments through the game definition parser and compares what each section
// turns into, or the message raised when one is wrong. A table row of this type pairs a fragment
// with its expected message, and expect_errors wraps each fragment into a whole definition with
// definition() before message_of() parses it. Tests of well-formed input go through parse()
// instead and read the vectors of the resulting system_desc_t. Truncated texts are passed without
// definition(), which would add the text after the break. The tests share no state, so their order
// does not matter.
struct error_row_t {
    // One or more JSON members without the enclosing braces, because definition() builds the
    // object around them.
    const char* members;
    // Compared in full, spelling included, so a reworded parser message has to be changed here as
    // well.
    const char* message;
};

// Takes a half-open range: last points one past the final row, and an empty range checks nothing.
// The fragment is streamed into the failure text, which is what identifies the failing row in a
// long table.
void expect_errors(const error_row_t* first, const error_row_t* last)
{
    for (; first != last; ++first)
        EXPECT_EQ(message_of(definition(first->members)), first->message) << first->members;
}

} // namespace

// Repeated keys add up here and do not replace each other: the two "mount" arrays give one list,
// and the two "vars" objects of the second entry give one map.
TEST(system_desc_sections, mounts)
{
    const system_desc_t desc = parse(definition(R"j("mount": [
        {"vpath": "C:\\", "hostpath": "$(INSTALLPATH)"},
        {"vpath": "D:\\", "hostpath": "game.cue", "subpath": "data", "writable": "false", "optional": true,
         "disc": "2", "condition": "$(CD)", "comment": "second disc", "vars": {"X": "1"}, "vars": {"Y": "2"}}],
        "mount": [{"vpath": "E:\\", "hostpath": "e"}])j"));
    // Two entries from the first array and one from the second. A mismatch ends the test at once,
    // so the indexing below stays inside the vector.
    ASSERT_EQ(desc.mounts.size(), 3u);
    const mount_desc_t& plain = desc.mounts[0];
    EXPECT_EQ(plain.vpath, "C:\\");
    EXPECT_EQ(plain.hostpath, "$(INSTALLPATH)");
    // The first entry has only the two required keys, so this check and the two after it fix the
    // defaults.
    EXPECT_FALSE(plain.writable || plain.optional);
    EXPECT_EQ(plain.disc, 0);
    EXPECT_TRUE(plain.subpath.empty() && plain.condition.empty() && plain.vars.empty());

    const mount_desc_t& full = desc.mounts[1];
    EXPECT_EQ(full.subpath, "data");
    EXPECT_TRUE(full.writable); // a non-empty string
    EXPECT_TRUE(full.optional);
    // Written as the string "2" in the definition; numeric keys also read numbers from text.
    EXPECT_EQ(full.disc, 2);
    EXPECT_EQ(full.condition, "$(CD)");
    EXPECT_EQ(full.vars, (zul::variables_t{{"X", "1"}, {"Y", "2"}}));
    EXPECT_EQ(desc.mounts[2].vpath, "E:\\");
}

TEST(system_desc_sections, mount_and_config_errors)
{
    // Rows with two mistakes show which check comes first: an empty mount reports 'vpath' and not
    // 'hostpath', and the option with "videohw": "bad" reports its missing name, not the hardware
    // word. Key names are case-sensitive, which is why 'Writable' is unrecognized although
    // 'writable' is a valid key.
    const error_row_t rows[] = {
        {R"("mount": [{}])", "Expected 'vpath' in mount"},
        {R"("mount": [{"hostpath": "x"}])", "Expected 'vpath' in mount"},
        {R"("mount": [{"vpath": "C:\\"}])", "Expected 'hostpath' in mount"},
        {R"("mount": [{"vpath": "C:\\", "hostpath": "x", "Writable": true}])", "Unrecognized field 'Writable' in mount"},
        {R"("mount": [{"vpath": "C:\\", "hostpath": "x", "vars": 1}])", "Expected object value for item 'vars'"},
        {R"("mount": [{"vpath": ["C:\\"], "hostpath": "x"}])", "Expected value type for item 'vpath'"},
        {R"("mount": [1])", "Epxected object value for item"},
        {R"("config": [2])", "Epxected object value for item"},
        {R"("configutil": ["x"])", "Epxected object value for item"},
        {R"("config": [{"title": "T", "id": "c", "options": [null]}])", "Epxected object value for item"},
        {R"("config": [{"id": "c"}])", "Expected 'title' in config"},
        {R"("config": [{"title": "T"}])", "Expected 'id' in config"},
        {R"("config": [{"title": "T", "id": "c", "options": {}}])", "Expected array value for item 'options'"},
        {R"("config": [{"title": "T", "id": "c", "option": []}])", "Unrecognized field 'option' in config"},
        {R"("config": [{"title": "T", "id": "c", "options": [{"id": "o", "videohw": "bad"}]}])",
         "Expected 'name' in option"},
        {R"("config": [{"title": "T", "id": "c", "options": [{"name": "O"}]}])", "Expected 'id' in option"},
        {R"("config": [{"title": "T", "id": "c", "options": [{"name": "O", "id": "o", "sound": 1}]}])",
         "Unrecognized field 'sound' in option"},
        {R"("configutil": [{"launch": "SETUP.EXE"}])", "Expected 'name' in configutil"},
        {R"("configutil": [{"name": "Setup"}])", "Expected 'launch' in configutil"},
        {R"("configutil": [{"name": "Setup", "launch": "S", "args": ""}])", "Unrecognized field 'args' in configutil"},
    };
    expect_errors(std::begin(rows), std::end(rows));
    // The text stops inside a mount object, then inside a nested options array, then inside an
    // empty mount array, so the end of data is met at different depths.
    EXPECT_EQ(message_of(R"({"mount": [{"vpath": "C:\\")"), "Unexpected end of data");
    EXPECT_EQ(message_of(R"({"config": [{"title": "T", "options": [)"), "Unexpected end of data");
    EXPECT_EQ(message_of(R"({"mount": [)"), "Unexpected end of data");
}

TEST(system_desc_sections, configs_and_options)
{
    // The "options" key appears twice in the first config, and both arrays feed one list: two
    // options from the first and one from the second, in that order.
    const system_desc_t desc = parse(definition(R"j("config": [
        {"title": "Sound", "id": "sound", "condition": "$(WIN)", "comment": 1, "options": [
            {"name": "AdLib", "id": "adlib", "audiohw": "adlib", "priority": 2, "vars": {"SND": "A"}},
            {"name": "None", "id": "none", "condition": "x", "comment": null}],
         "options": [{"name": "MT-32", "id": "mt32", "audiohw": "mt32+fixed", "priority": "-1"}]},
        {"title": "Empty", "id": "empty"}])j"));
    ASSERT_EQ(desc.configs.size(), 2u);
    const config_desc_t& sound = desc.configs[0];
    EXPECT_EQ(sound.title, "Sound");
    EXPECT_EQ(sound.condition, "$(WIN)");
    ASSERT_EQ(sound.options.size(), 3u);
    // One word gives one bit, so the mask can be compared with the named constant directly.
    EXPECT_EQ(sound.options[0].audiohw, hardware_mask::adlib);
    EXPECT_EQ(sound.options[0].priority, 2);
    EXPECT_EQ(sound.options[0].vars.at("SND"), "A");
    // An option that names no hardware gets a mask of 0 for video and for audio.
    EXPECT_EQ(sound.options[1].videohw, 0);
    EXPECT_EQ(sound.options[1].audiohw, 0);
    EXPECT_EQ(sound.options[1].condition, "x");
    // The words are joined by OR: mt32 gives 0x0010 and fixed gives 0x8000.
    EXPECT_EQ(sound.options[2].audiohw, 0x8010);
    EXPECT_EQ(sound.options[2].priority, -1);
    // "options" may be left out of a config, unlike its title and id.
    EXPECT_TRUE(desc.configs[1].options.empty());
}

// Checks how a list of words joined by '+' becomes a bit mask, for video and audio in one table.
TEST(system_desc_sections, hardware_word_lists)
{
    struct row_t {
        // An empty string in this column or the next means that the key is left out of the option,
        // not that it is given an empty value.
        const char* videohw;
        const char* audiohw;
        int videomask; // -1: refused
        // Here too -1 means refused, but it is looked at only when videomask is not negative.
        int audiomask;
    };
    // Masks are ORed, so vga+vga stays 0x0008, and tandy+cga stays 0x0002 because both words stand
    // for the same bit. A trailing '+' is accepted, as in "ega+". A space does not separate words,
    // case matters, and a word must match as a whole, so "svgax" is refused although it begins
    // with "svga".
    const row_t rows[] = {
        {"cga+ega", "", 0x0006, 0},       {"ega+", "", 0x0004, 0},          {"vga+svga", "", 0x0028, 0},
        {"fixed", "", 0x8000, 0},         {"tandy+cga", "", 0x0002, 0},     {"hercules+mcga+vga", "", 0x0019, 0},
        {"vga+vga", "", 0x0008, 0},       {"ega vga", "", -1, 0},           {"VGA", "", -1, 0},
        {"tandy", "", 0x0002, 0},         {"tandy+ega", "", 0x0006, 0},     {"svgax", "", -1, 0},             {"", "sb16+gmidi", 0, 0x0028},
        {"", "mt32+fixed", 0, 0x8010},    {"", "speaker+cms", 0, 0x0003},   {"", "tandy", 0, -1},
        {"", "adlib sb16", 0, -1},
    };
    for (const row_t& row : rows) {
        // Left without its closing brace so that the hardware keys can still be appended; the
        // brace is added when json is built.
        std::string option = R"({"name": "O", "id": "o")";
        if (*row.videohw)
            option += std::string(R"(, "videohw": ")") + row.videohw + "\"";
        if (*row.audiohw)
            option += std::string(R"(, "audiohw": ")") + row.audiohw + "\"";
        // The tail closes, in order, the option, the options array, the config object and the
        // config array.
        const std::string json = definition(R"("config": [{"title": "T", "id": "c", "options": [)" + option + "}]}]");
        if (row.videomask < 0) {
            EXPECT_EQ(message_of(json),
                      "Expected one of 'hercules', 'cga', 'tandy', 'ega', 'vga', 'mcga', or 'svga' in videohw")
                << row.videohw;
        } else if (row.audiomask < 0) {
            EXPECT_EQ(message_of(json),
                      "Expected one of 'speaker', 'tandy', 'cms', 'adlib', 'sb16', 'mt32', or 'gmidi' in audiohw")
                << row.audiohw;
        } else {
            // Both masks are compared even when a row sets one key, so the key left out has to
            // read as 0.
            const system_desc_t desc = parse(json);
            const option_desc_t& parsed = desc.configs[0].options[0];
            EXPECT_EQ(parsed.videohw, row.videomask) << row.videohw;
            EXPECT_EQ(parsed.audiohw, row.audiomask) << row.audiohw;
        }
    }
}

TEST(system_desc_sections, configutils)
{
    // The "comment" key is accepted with a number as its value and has no counterpart in the
    // checks below.
    const system_desc_t desc = parse(definition(R"("configutil": [
        {"name": "Setup", "launch": "SETUP.EXE", "message": "Choose a sound card", "condition": "1", "comment": 0}])"));
    ASSERT_EQ(desc.configutils.size(), 1u);
    EXPECT_EQ(desc.configutils[0].name, "Setup");
    EXPECT_EQ(desc.configutils[0].launch, "SETUP.EXE");
    EXPECT_EQ(desc.configutils[0].message, "Choose a sound card");
    EXPECT_EQ(desc.configutils[0].condition, "1");
}

TEST(system_desc_sections, registry_entries)
{
    // The kind of an entry follows from the keys it has. An entry with only a comment, or with a
    // string but no name, is dropped without an error.
    const system_desc_t desc = parse(definition(R"j("registry": [
        {"key": "HKEY_LOCAL_MACHINE\\Software\\Game"},
        {"name": "Path", "string": "$(ROOT)", "overwrite": 0},
        {"name": "Count", "value": 1, "overwrite": "false"},
        {"comment": "dropped"},
        {"string": "no name, dropped"},
        {"name": "Old", "key": "HKEY_CURRENT_USER"}])j"));
    // Six entries are written and two are dropped, so index 3 is the last one in the text.
    ASSERT_EQ(desc.registry.size(), 4u);
    EXPECT_EQ(desc.registry[0].kind, registry_kind_t::key);
    EXPECT_EQ(desc.registry[0].path, "HKEY_LOCAL_MACHINE\\Software\\Game");
    // Overwriting is the default when the key is absent; the number 0 in the next entry turns it
    // off.
    EXPECT_TRUE(desc.registry[0].overwrite);
    EXPECT_EQ(desc.registry[1].kind, registry_kind_t::string);
    EXPECT_EQ(desc.registry[1].data, "$(ROOT)");
    EXPECT_FALSE(desc.registry[1].overwrite);
    EXPECT_EQ(desc.registry[2].kind, registry_kind_t::value);
    // Registry data is held as text, and a JSON number takes the "%f" form, so 1 becomes
    // "1.000000".
    EXPECT_EQ(desc.registry[2].data, "1.000000");
    // The definition has the string "false", which counts as true because it is not empty.
    EXPECT_TRUE(desc.registry[2].overwrite);
    // "key" after "name" makes a key entry with the key's path.
    EXPECT_EQ(desc.registry[3].kind, registry_kind_t::key);
    EXPECT_EQ(desc.registry[3].path, "HKEY_CURRENT_USER");
}

TEST(system_desc_sections, generated_section_errors)
{
    // Key order decides some of these rows. A "name" followed by "string" is valid, but "string"
    // first fixes the type, and the "name" after it is refused. A lone "name" is an error, while
    // an entry with only a comment is dropped in registry_entries.
    const error_row_t rows[] = {
        {R"("registry": [{"key": "K", "string": "s"}])", "Unexpected 'string' after another registry type"},
        {R"("registry": [{"string": "s", "name": "n"}])", "Unexpected 'name' after another registry type"},
        {R"("registry": [{"value": "1", "key": "k"}])", "Unexpected 'key' after another registry type"},
        {R"("registry": [{"name": "n", "string": "s", "value": "1"}])", "Unexpected 'value' after another registry type"},
        {R"("registry": [{"name": "n"}])", "Expected 'key', 'string', or 'value' for registry entry"},
        {R"("registry": [{"key": "k", "data": 1}])", "Unrecognized field 'data' in registry"},
        {R"("registry": [true])", "Epxected object value for item"},
        {R"("dynamicfiles": [{"contents": ["x"]}])", "Expected 'path' for dynamicfiles entry"},
        {R"("dynamicfiles": [{"path": "A", "contents": "x"}])", "Expected array value for item 'contents'"},
        {R"("dynamicfiles": [{"path": "A", "contents": [["x"]]}])", "Epxected value type for item"},
        {R"("dynamicfiles": [{"path": "A", "size": 1}])", "Unrecognized field 'size' in dynamicfiles"},
        {R"("dynamicfiles": [{"path": "A", "attributes": {}}])", "Expected value type for item 'attributes'"},
        {R"("idle": [{"patchoffs": 1}])", "Expected 'match' for idle entry"},
        {R"("idle": [{"match": "EB FE", "offset": 1}])", "Unrecognized field 'offset' in idle"},
    };
    expect_errors(std::begin(rows), std::end(rows));
    // Cut inside the contents array here and after a key value in the next check, so both list
    // sections meet the end of data.
    EXPECT_EQ(message_of(R"({"dynamicfiles": [{"path": "A", "contents": ["x")"), "Unexpected end of data");
    EXPECT_EQ(message_of(R"({"registry": [{"key": "A")"), "Unexpected end of data");
}

TEST(system_desc_sections, dynamic_files)
{
    // Covers narrowing to one byte, numbers given as text, and a "contents" key given twice within
    // one file.
    const system_desc_t desc = parse(definition(R"("dynamicfiles": [
        {"path": "C:\\GAME.CFG", "attributes": 289, "disc": -1, "contents": ["line\r\n", 1, null, true],
         "contents": ["BINARY:00FF"], "comment": ""},
        {"path": "A", "attributes": "0x20", "disc": "3"},
        {"path": "B", "attributes": " 33 ", "disc": 1e30}])"));
    ASSERT_EQ(desc.dynamicfiles.size(), 3u);
    const dynamic_file_desc_t& file = desc.dynamicfiles[0];
    EXPECT_EQ(file.path, "C:\\GAME.CFG");
    // The low byte is kept: 289 is 0x121, which leaves 0x21, or 33.
    EXPECT_EQ(file.attributes, 33);
    // By the same rule -1 keeps its low byte 0xFF, which is 255.
    EXPECT_EQ(file.disc, 255);
    // The two arrays are appended in order and each scalar is turned into text: 1 to "1.000000",
    // null to "null", true to "true". The BINARY: line is stored as written.
    const std::vector<zul::string_t<char>> contents = {"line\r\n", "1.000000", "null", "true", "BINARY:00FF"};
    EXPECT_EQ(file.contents, contents);
    // "0x20" is read as decimal and stops at the x, leaving 0. The " 33 " below shows that
    // surrounding spaces are skipped.
    EXPECT_EQ(desc.dynamicfiles[1].attributes, 0);
    EXPECT_EQ(desc.dynamicfiles[1].disc, 3);
    EXPECT_EQ(desc.dynamicfiles[2].attributes, 33);
    EXPECT_EQ(desc.dynamicfiles[2].disc, 0); // low byte of the integer indefinite
}

TEST(system_desc_sections, idle_patterns)
{
    const system_desc_t desc = parse(definition(R"("idle": [
        {"match": "CD 16 3C 00"},
        {"match": "EB FE", "patchoffs": 12, "minimal": 1},
        {"match": "90", "patchoffs": null, "minimal": "false"},
        {"match": "91", "patchoffs": 2147483648}])"));
    ASSERT_EQ(desc.idle.size(), 4u);
    // The value when "patchoffs" is absent. It differs from an explicit null, which gives 0 in the
    // third entry.
    EXPECT_EQ(desc.idle[0].patchoffs, -10000);
    EXPECT_FALSE(desc.idle[0].minimal);
    EXPECT_EQ(desc.idle[1].patchoffs, 12);
    EXPECT_TRUE(desc.idle[1].minimal);
    EXPECT_EQ(desc.idle[2].patchoffs, 0);
    // Again the non-empty string "false", so the flag is set.
    EXPECT_TRUE(desc.idle[2].minimal);
    // 2147483648 is one above the largest 32-bit value and becomes INT32_MIN, without an error.
    EXPECT_EQ(desc.idle[3].patchoffs, INT32_MIN);
}

// Values that do not fit a signed 32-bit key load without an error and become INT32_MIN.
TEST(system_desc_sections, i32_keys_out_of_range)
{
    // The list has values far outside the range, the first integer past each end, and "0e400",
    // which parse_number turns into NaN.
    const char* values[] = {"1e30", "-1e30", "2147483648", "\"0e400\"", "-2147483649"};
    for (const char* value : values) {
        const system_desc_t desc =
            parse(definition(std::string(R"("mount": [{"vpath": "C:\\", "hostpath": "x", "disc": )") + value + "}]"));
        EXPECT_EQ(desc.mounts[0].disc, INT32_MIN) << value;
    }
    // This value does fit: truncation toward zero drops the .5 and leaves -2147483648, so
    // INT32_MIN is the true result and not the out-of-range substitute.
    EXPECT_EQ(parse(definition(R"("mount": [{"vpath": "C:\\", "hostpath": "x", "disc": -2147483648.5}])"))
                  .mounts[0]
                  .disc,
              INT32_MIN);
}
