#include "lib/config_file.h"

#include "lib/kept_damaged.h"
#include "lib/safe_buffer.h"
#include "tests/lib/disk_flushes.h"
#include "tests/lib/stopped_process.h"
#include "tests/windows/host_memory.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// A load that found no document goes to set the file aside by locking its
// folder, and by a rename that replaces nothing: a test runs another
// process's work at that instant (`before`, at the first of the two, or
// `at_rename`, once the keep has looked at the path), once.
namespace keeps {
inline std::function<void()> before;
inline std::function<void()> at_rename;
void hold(std::function<void()>& hook)
{
    if (std::function<void()> run = std::exchange(hook, nullptr))
        run();
}

// A save on a thread marked `racing` tells, through `race`, when it finds
// the folder locked (1) before it waits for the lock.
inline thread_local bool racing = false;
inline std::atomic<int> race{0};
} // namespace keeps

extern "C" int flock(int descriptor, int operation)
{
    static auto* const next = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "flock"));
    keeps::hold(keeps::before);
    if (keeps::racing && operation == LOCK_EX) {
        if (next(descriptor, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno == EWOULDBLOCK) {
            keeps::race = 1;
            keeps::race.notify_all();
        }
    }
    return next(descriptor, operation);
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned int flags)
{
    static auto* const next =
        reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned int)>(dlsym(RTLD_NEXT, "renameat2"));
    keeps::hold(keeps::before);
    keeps::hold(keeps::at_rename);
    return next(from_folder, from, to_folder, to, flags);
}

namespace {

namespace fs = std::filesystem;

bool parse_text(config_file_t& config, const std::string& text)
{
    return config.parse(zul::safe_buffer_t(text.data(), text.size()));
}

std::string json_of(const config_file_t& config)
{
    zul::string_t<char> text;
    config.to_json(text);
    return text;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

constexpr size_t longest = config_file_t::longest_key;

// A settings text whose keys come to `total` characters together,
// "global/version" counted, all of the longest but the last, in one object
// of a name nearly as long; `twin` adds the case twin of the first, which
// the document does not hold.
std::string keys_together(size_t total, bool twin)
{
    const size_t prefix = longest - 96;
    std::string text = R"({"global": {"version": "4"}, ")" + std::string(prefix - 1, 'o') + "\": {";
    size_t left = total - std::string_view("global/version").size();
    for (size_t n = 0; left > 0; ++n) {
        const size_t key = std::min(left, longest);
        left -= key;
        text += zul::string_t<char>().format("\"k%0*zu\": \"\",", int(key - prefix - 1), n);
    }
    if (twin)
        text += zul::string_t<char>().format("\"K%0*zu\": \"\",", 95, size_t(0));
    text.back() = '}';
    return text + "}";
}

// Writes a settings text of `count` settings, "global/version" counted, the
// others top-level keys of a 'k' and `digits` digits; `twin` makes the last
// the case twin of the first. The keys are counted out in place: the
// largest text has 20 million of them.
void write_settings(std::ostream& out, size_t count, int digits, bool twin)
{
    out << R"({"global": {"version": "4"})";
    std::string member = ",\"k" + std::string(size_t(digits), '0') + "\":\"\"";
    const size_t last_digit = size_t(digits) + 2;
    std::string chunk;
    for (size_t n = 1; n < count; ++n) {
        for (size_t d = last_digit; ++member[d] > '9'; --d)
            member[d] = '0';
        if (twin && n == 1)
            chunk += ",\"K" + member.substr(3);
        chunk += member;
        if (chunk.size() >= (size_t(1) << 20)) {
            out << chunk;
            chunk.clear();
        }
    }
    out << chunk << "}";
}

std::string settings_text(size_t count, bool twin)
{
    std::ostringstream out;
    write_settings(out, twin ? count - 1 : count, 6, twin);
    return out.str();
}

// `leaves` settings in one object `depth` levels deep: a text of kilobytes
// whose file, two blanks a level on every line of its objects, takes
// megabytes.
std::string deep_settings(size_t depth, size_t leaves)
{
    std::string text = R"({"global": {"version": "4"}, )";
    for (size_t level = 0; level < depth; ++level)
        text += R"("a": {)";
    for (size_t n = 0; n < leaves; ++n)
        text += zul::string_t<char>().format("\"x%zu\": \"\",", n);
    return text + std::string(depth, '}') + "}";
}

// The settings text of the longest value a document holds.
std::string longest_value_text()
{
    config_file_t config;
    config_section_t view(config);
    size_t held = config_file_t::most_file_bytes - 4096, past = config_file_t::most_file_bytes;
    while (past - held > 1) {
        const size_t size = held + (past - held) / 2;
        view.set_string("big", std::string(size, 'v').c_str());
        const char* value = view.get_string("big", "");
        (strlen(value) == size ? held : past) = size;
    }
    view.set_string("big", std::string(held, 'v').c_str());
    return json_of(config);
}

// The settings text of the most settings, whose keys come to nearly the
// most characters together, with values as long as the file's bytes allow.
std::string most_settings_text()
{
    // Keys of 256 characters, "global/" and the name.
    const auto name = [](size_t n) { return zul::string_t<char>().format("%0249zu", n); };
    config_file_t config;
    config_section_t view(config);
    const std::string value(200, 'v');
    for (size_t n = 1; n < config_file_t::most_values; ++n)
        view.set_string(name(n).c_str(), value.c_str());
    EXPECT_NE(view.get_string(name(config_file_t::most_values - 1).c_str(), nullptr), nullptr);
    return json_of(config);
}

class config_file_folder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "config_file_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        file = folder / "config.json";
        backup = folder / "~config.json";
    }
    void TearDown() override
    {
        keeps::before = nullptr;
        keeps::at_rename = nullptr;
        disk_flushes::before = nullptr;
        disk_flushes::failing = nullptr;
        fs::remove_all(folder);
    }

    // A value of the global section as a fresh load of the file reads it;
    // "(none)" when the key is missing.
    std::string reloaded(const char* key) const { return reloaded(key, file); }
    static std::string reloaded(const char* key, const fs::path& settings)
    {
        config_file_t copy;
        EXPECT_TRUE(copy.load(settings.c_str()));
        const char* value = config_section_t(copy).get_string(key, nullptr);
        return value ? value : "(none)";
    }

    // The settings "/old" as the file, or as the backup beside the damaged
    // text that a save cut short leaves, loaded into `config`.
    void load_old_settings(config_file_t& config, bool from_backup)
    {
        const std::string old_text = R"({"global": {"version": "4", "installpath": "/old"}})";
        write_file(file, from_backup ? "{\"global\": {\"vers" : old_text);
        if (from_backup)
            write_file(backup, old_text);
        ASSERT_TRUE(config.load(file.c_str()));
        ASSERT_STREQ(config_section_t(config).get_string("installpath", nullptr), "/old");
    }

    // A file (not the folder) of the settings' folder, as a flush names it.
    bool in_folder(const fs::path& path) const { return path.parent_path() == fs::canonical(folder); }
    // The names in the folder.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path folder, file, backup;
};

TEST(config_file, file_text_byte_for_byte)
{
    config_file_t config;
    {
        config_section_t view(config, "uionly");
        view.set_string("window/integral", "true");
    }
    {
        config_section_t global(config);
        global.set_string("installpath", "C:\\Games \"Q\"");
    }
    EXPECT_EQ(json_of(config), "{\n"
                               "  \"config\": {\n"
                               "    \"uionly\": {\n"
                               "      \"window\": {\n"
                               "        \"integral\": \"true\"\n"
                               "      }\n"
                               "    }\n"
                               "  },\n"
                               "  \"global\": {\n"
                               "    \"installpath\": \"C:\\\\Games \\\"Q\\\"\",\n"
                               "    \"version\": \"4\"\n"
                               "  }\n"
                               "}");
}

TEST(config_file, members_in_byte_order_of_the_written_keys)
{
    config_file_t config;
    config_section_t view(config);
    view.set_string("b", "1");
    view.set_string("B", "2"); // the same key: the new spelling is kept
    view.set_string("a-b", "3");
    view.set_string("a/b", "4");
    view.set_string("a.b", "5");
    view.set_string("Z", "6");
    EXPECT_EQ(json_of(config), "{\n"
                               "  \"global\": {\n"
                               "    \"B\": \"2\",\n"
                               "    \"Z\": \"6\",\n"
                               "    \"a-b\": \"3\",\n"
                               "    \"a.b\": \"5\",\n"
                               "    \"a\": {\n"
                               "      \"b\": \"4\"\n"
                               "    },\n"
                               "    \"version\": \"4\"\n"
                               "  }\n"
                               "}");
}

TEST(config_file, keys_ignore_case_and_keep_the_last_spelling)
{
    config_file_t config;
    config_section_t view(config);
    view.set_string("Window/X", "10");
    EXPECT_STREQ(view.get_string("window/x", nullptr), "10");
    EXPECT_NE(json_of(config).find("\"Window\": {\n      \"X\": \"10\""), std::string::npos);
    view.set_string("window/x", "11");
    EXPECT_NE(json_of(config).find("\"window\": {\n      \"x\": \"11\""), std::string::npos);
    EXPECT_EQ(json_of(config).find("Window"), std::string::npos);
}

TEST(config_file, typed_values)
{
    config_file_t config;
    config_section_t view(config);

    struct int_row_t {
        const char* text;
        int32_t value;
    };
    const int_row_t ints[] = {
        {"0x1F", 31}, {"-7", -7}, {"abc", 99}, {"", 99}, {"12 px", 12}, {"+5", 5},
        {"-+3", -3},  {"0X10", 0}, {"0x", 99}, {"4294967295", -1}, {"4294967296", 0},
    };
    for (const int_row_t& row : ints) {
        SCOPED_TRACE(row.text);
        view.set_string("n", row.text);
        EXPECT_EQ(view.get_int("n", 99), row.value);
    }

    struct hex_row_t {
        const char* text;
        uint32_t value;
    };
    const hex_row_t hexes[] = {{"ff", 255}, {"FF", 255}, {"0x10", 0}, {"xyz", 7}, {"deadbeef", 0xdeadbeef}};
    for (const hex_row_t& row : hexes) {
        SCOPED_TRACE(row.text);
        view.set_string("h", row.text);
        EXPECT_EQ(view.get_hex("h", 7), row.value);
    }

    view.set_int("n", -1);
    EXPECT_STREQ(view.get_string("n", nullptr), "4294967295");
    EXPECT_EQ(view.get_int("n", 0), -1);
    view.set_hex("h", 255);
    EXPECT_STREQ(view.get_string("h", nullptr), "000000ff");

    view.set_bool("b", false);
    EXPECT_STREQ(view.get_string("b", nullptr), "false");
    EXPECT_TRUE(view.get_bool("missing", true));
    for (const char* text : {"TRUE", "1", "yes", ""}) {
        view.set_string("b", text);
        EXPECT_TRUE(view.get_bool("b", true)) << text;
        EXPECT_FALSE(view.get_bool("b", false)) << text;
    }
    view.set_string("b", "true");
    EXPECT_TRUE(view.get_bool("b", false));
    EXPECT_STREQ(view.get_string("absent", nullptr), nullptr);
    EXPECT_STREQ(view.get_string("absent", "dflt"), "dflt");
}

TEST(config_file, empty_section_changes_nothing)
{
    for (const char* id : {static_cast<const char*>(nullptr), ""}) {
        config_file_t config;
        config_section_t view(config, id);
        EXPECT_STREQ(view.section(), "");
        view.set_string("x", "1");
        view.set_int("y", 2);
        EXPECT_FALSE(config.changed());
        EXPECT_STREQ(view.get_string("x", "dflt"), "dflt");
    }
    // Only a loaded file can hold a key made of '/' and a name.
    config_file_t config;
    ASSERT_TRUE(parse_text(config, R"({"": {"x": "1"}, "global": {"version": "4"}})"));
    config_section_t view(config, nullptr);
    EXPECT_STREQ(view.get_string("x", "dflt"), "1");
}

TEST(config_file, new_document_holds_the_version_unmarked)
{
    config_file_t config;
    EXPECT_FALSE(config.changed());
    config_section_t view(config);
    EXPECT_STREQ(view.get_string("version", nullptr), "4");
}

TEST(config_file, set_and_remove_mark_changed)
{
    config_file_t config;
    config_section_t view(config, "game");
    view.set_string("a", "1");
    EXPECT_TRUE(config.changed());

    ASSERT_TRUE(parse_text(config, R"({"config": {"game": {"a": "1"}}, "global": {"version": "4"}})"));
    EXPECT_FALSE(config.changed());
    view.set_string("a", "1"); // the same value still counts as a change
    EXPECT_TRUE(config.changed());

    ASSERT_TRUE(parse_text(config, R"({"config": {"game": {"a": "1"}}, "global": {"version": "4"}})"));
    EXPECT_FALSE(view.remove("b"));
    EXPECT_FALSE(config.changed());
    EXPECT_TRUE(view.remove("A"));
    EXPECT_TRUE(config.changed());
    EXPECT_STREQ(view.get_string("a", nullptr), nullptr);
}

TEST(config_file, parse_accepts_version_four_only)
{
    config_file_t config;
    const char* current = R"({"global": {"version": "4", "installpath": "/games"}})";
    ASSERT_TRUE(parse_text(config, current));
    EXPECT_FALSE(config.changed());
    {
        config_section_t view(config);
        EXPECT_STREQ(view.get_string("installpath", nullptr), "/games");
    }

    for (const char* other : {R"({"global": {"version": "3", "installpath": "/games"}})",
                              R"({"global": {"version": "4.0", "installpath": "/games"}})",
                              R"({"global": {"installpath": "/games"}})"}) {
        SCOPED_TRACE(other);
        ASSERT_TRUE(parse_text(config, current));
        EXPECT_TRUE(parse_text(config, other));
        EXPECT_TRUE(config.changed());
        config_section_t view(config);
        EXPECT_STREQ(view.get_string("installpath", nullptr), nullptr);
        EXPECT_STREQ(view.get_string("version", nullptr), "4");
    }
}

TEST(config_file, damaged_text_gives_the_fresh_document_and_keeps_the_flag)
{
    const char* damaged[] = {
        R"({"global": {"version": "4", "volume": 80}})",
        R"({"global": {"version": "4", "list": ["a"]}})",
        R"({"global": {"version": "4", "flag": true}})",
        R"({"global": {"version": "4"}} trailing)",
        R"({"global": {"version": "4")",
        R"({"global": {"version": "4", )",
        R"(["global"])",
        "",
    };
    for (bool was_changed : {false, true}) {
        for (const char* text : damaged) {
            SCOPED_TRACE(text);
            config_file_t config;
            config_section_t view(config);
            view.set_string("keep", "no");
            if (!was_changed)
                ASSERT_TRUE(parse_text(config, R"({"global": {"version": "4", "keep": "no"}})"));
            EXPECT_FALSE(parse_text(config, text));
            EXPECT_EQ(config.changed(), was_changed);
            EXPECT_STREQ(view.get_string("keep", nullptr), nullptr);
            EXPECT_STREQ(view.get_string("version", nullptr), "4");
        }
    }
}

// A key has at most 4,096 characters and the keys of a file at most 16 Mi
// together, since the document holds each value under its whole key while
// the file names an object's path once for all its members: a file past
// either is damaged. A setter stores no key that a file could not hold.
TEST(config_file, texts_past_their_bounds_are_damaged)
{
    const std::string start = R"({"global": {"version": "4"}, ")";
    // The key "<outer>/<inner>" of `outer` and `inner` characters.
    const auto nested = [&](size_t outer, size_t inner) {
        return start + std::string(outer, 'o') + R"(": {")" + std::string(inner, 'i') + R"(": "v"}})";
    };
    const size_t most = config_file_t::most_key_characters, most_values = config_file_t::most_values;
    const struct row_t {
        const char* name;
        std::string text;
        bool accepted;
    } rows[] = {
        {"a key of the longest", nested(longest - 2, 1), true},
        {"a key past it", nested(longest - 2, 2), false},
        {"an empty name ending a key of the longest", nested(longest - 1, 0), true},
        {"an object whose every key would pass it", start + std::string(longest, 'o') + R"(": {}})", false},
        {"an object path of 100,000 characters", nested(100000, 1), false},
        {"keys of the most together", keys_together(most, false), true},
        {"keys past it", keys_together(most + 1, false), false},
        {"a case twin past it, not held", keys_together(most, true), true},
        {"the most settings", settings_text(most_values, false), true},
        {"settings past them", settings_text(most_values + 1, false), false},
        {"settings past them with a case twin, counted", settings_text(most_values + 1, true), false},
        // Each of these saves a file of about 8 MB.
        {"deep settings that save the most bytes", deep_settings(2000, 4), true},
        {"deep settings that would save more", deep_settings(2000, 5), false},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        config_file_t config;
        EXPECT_EQ(parse_text(config, row.text), row.accepted);
        // The damaged text leaves the fresh document, the accepted one all
        // its keys.
        const std::string saved = json_of(config);
        const bool fresh = saved == "{\n  \"global\": {\n    \"version\": \"4\"\n  }\n}";
        EXPECT_EQ(fresh, !row.accepted);
        // What an accepted text holds saves a file that reads back.
        EXPECT_LE(saved.size(), config_file_t::most_file_bytes);
        config_file_t copy;
        EXPECT_TRUE(parse_text(copy, saved));
        EXPECT_EQ(json_of(copy), saved);
    }

    config_file_t config;
    const std::string longest_name(longest - std::string_view("global/").size(), 'n');
    config_section_t view(config);
    view.set_string(longest_name.c_str(), "held");
    view.set_string((longest_name + "n").c_str(), "not held");
    EXPECT_STREQ(view.get_string(longest_name.c_str(), nullptr), "held");
    EXPECT_STREQ(view.get_string((longest_name + "n").c_str(), nullptr), nullptr);
    config_file_t copy;
    ASSERT_TRUE(parse_text(copy, json_of(config)));
    EXPECT_EQ(json_of(copy), json_of(config));
}

TEST(config_file, first_of_two_case_twins_wins)
{
    config_file_t config;
    ASSERT_TRUE(parse_text(config, R"({"global": {"version": "4", "Key": "first", "kEY": "second"}})"));
    config_section_t view(config);
    EXPECT_STREQ(view.get_string("key", nullptr), "first");
    EXPECT_NE(json_of(config).find("\"Key\": \"first\""), std::string::npos);
}

TEST(config_file, string_and_object_of_one_name_both_read_back)
{
    config_file_t config;
    {
        config_section_t view(config);
        view.set_string("a/b", "1");
        view.set_string("a/b/c", "2");
        view.set_string("a/bb", "3");
    }
    const std::string text = json_of(config);
    EXPECT_NE(text.find("\"a\": {\n      \"b\": \"1\",\n      \"b\": {\n        \"c\": \"2\"\n      },\n"
                        "      \"bb\": \"3\"\n    },"),
              std::string::npos)
        << text;

    config_file_t copy;
    ASSERT_TRUE(parse_text(copy, text));
    EXPECT_EQ(json_of(copy), text);
    config_section_t view(copy);
    EXPECT_STREQ(view.get_string("a/b", nullptr), "1");
    EXPECT_STREQ(view.get_string("a/b/c", nullptr), "2");
}

TEST(config_file, unusual_keys_survive_a_round_trip)
{
    config_file_t config;
    {
        config_section_t view(config);
        view.set_string(nullptr, "no name");
        view.set_string("a//b", "empty component");
        view.set_string("\xc3\xa9t\xc3\xa9/\"q\"", "\xf0\x9f\x98\x80\t\x01");
    }
    const std::string text = json_of(config);
    for (unsigned char c : text)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x80)) << int(c);
    config_file_t copy;
    ASSERT_TRUE(parse_text(copy, text));
    EXPECT_EQ(json_of(copy), text);
    config_section_t view(copy);
    EXPECT_STREQ(view.get_string(nullptr, nullptr), "no name");
    EXPECT_STREQ(view.get_string("a//b", nullptr), "empty component");
    EXPECT_STREQ(view.get_string("\xc3\xa9t\xc3\xa9/\"q\"", nullptr), "\xf0\x9f\x98\x80\t\x01");
}

TEST(config_file, nul_characters_and_overlong_leads_survive_saving)
{
    // A file text and the text it saves as; that text must save as itself.
    struct row_t {
        const char* name;
        std::string text;
        std::string saved;
    } rows[] = {
        {"a NUL in a key beside its twin", R"({"global":{"version":"4"},"a\u0000x":{"k":"1"},"a":{"k":"2"}})",
         "{\n  \"a\\u0000x\": {\n    \"k\": \"1\"\n  },\n  \"a\": {\n    \"k\": \"2\"\n  },\n"
         "  \"global\": {\n    \"version\": \"4\"\n  }\n}"},
        {"a NUL in a value", R"({"global":{"version":"4","v":"v\u0000w"}})",
         "{\n  \"global\": {\n    \"v\": \"v\\u0000w\",\n    \"version\": \"4\"\n  }\n}"},
        {"C0h 80h is kept as two bytes", "{\"global\":{\"version\":\"4\",\"w\xC0\x80\":\"x\xC1\xBFy\"}}",
         "{\n  \"global\": {\n    \"version\": \"4\",\n    \"w\\udcc0\\udc80\": \"x\\udcc1\\udcbfy\"\n  }\n}"},
        {"sections that differ in C0h 80h", "{\"w\":{\"\":{\"\":{\"\":\"\"}}},\"global\":{\"version\":\"4\"},"
                                            "\"w\300\200\":{\"\":\"\"}}",
         ""},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        config_file_t config;
        ASSERT_TRUE(parse_text(config, row.text));
        const std::string saved = json_of(config);
        if (!row.saved.empty())
            EXPECT_EQ(saved, row.saved);
        config_file_t copy;
        ASSERT_TRUE(parse_text(copy, saved));
        const std::string again = json_of(copy);
        config_file_t third;
        ASSERT_TRUE(parse_text(third, again));
        EXPECT_EQ(json_of(third), again);
    }
    config_file_t config;
    ASSERT_TRUE(parse_text(config, rows[1].text));
    const auto values = config.enumerate("global", "v");
    ASSERT_EQ(values.size(), 2u);  // v and version
    EXPECT_EQ(std::string_view(values[0].second), std::string_view("v\0w", 3));
}

// Keys that differ only in bytes that are no UTF-8 (overlong forms among
// them) stay apart with their values through save, load and save, and the
// second save writes the first one's text.
TEST(config_file, keys_differing_in_odd_bytes_keep_their_values_through_saving)
{
    struct key_t {
        std::string section, name, value;
    };
    struct row_t {
        const char* name;
        std::string text;
        std::vector<key_t> keys;
    } rows[] = {
        {"overlong A", "{\"global\":{\"version\":\"4\",\"A\":\"1\",\"\xE0\x81\x81\":\"2\"}}",
         {{"global", "A", "1"}, {"global", "\xE0\x81\x81", "2"}}},
        {"a stray FFh", "{\"global\":{\"version\":\"4\",\"a\":\"1\",\"a\xFF\":\"2\"}}",
         {{"global", "a", "1"}, {"global", "a\xFF", "2"}}},
        {"overlong NULs in keys and values",
         "{\"global\":{\"version\":\"4\",\"w\":\"1\",\"w\xC0\x80\":\"x\xC1\xBFy\",\"w\xE0\x80\x80\":\"3\"}}",
         {{"global", "w", "1"}, {"global", "w\xC0\x80", "x\xC1\xBFy"}, {"global", "w\xE0\x80\x80", "3"}}},
        {"sections that differ in C0h 80h",
         "{\"w\":{\"\":\"1\"},\"global\":{\"version\":\"4\"},\"w\300\200\":{\"\":\"2\"}}",
         {{"w", "", "1"}, {"w\xC0\x80", "", "2"}}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        config_file_t config;
        ASSERT_TRUE(parse_text(config, row.text));
        const std::string saved = json_of(config);
        for (unsigned char c : saved)
            ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x80)) << int(c);
        config_file_t copy;
        ASSERT_TRUE(parse_text(copy, saved));
        EXPECT_EQ(json_of(copy), saved);
        for (const config_file_t* document : {&config, &copy})
            for (const key_t& key : row.keys)
                EXPECT_STREQ(document->get_string(key.section.c_str(), key.name.c_str(), "(none)"), key.value.c_str())
                    << key.section << "/" << key.name;
    }
}

TEST(config_file, enumerate_and_configuration_ids)
{
    config_file_t config;
    {
        config_section_t global(config);
        global.set_string("lastvariant/GameOne", "v1");
        global.set_string("LastVariant/gametwo", "v2");
        global.set_string("lastvariants", "other");
    }
    for (const char* id : {"0000abcd", "12345678", "uionly", "0000abcd1"}) {
        config_section_t view(config, id);
        view.set_string("window/x", "1");
        view.set_string("scale", "2");
    }

    const config_file_t::entries_t expected = {{"GameOne", "v1"}, {"gametwo", "v2"}};
    config_section_t global(config);
    EXPECT_EQ(global.enumerate("lastvariant/"), expected);

    // "0000abcd1" repeats the id before it; "uionly" reads as 0, which
    // differs from the id before it.
    EXPECT_EQ(config.config_ids(), (std::vector<uint32_t>{0x0000abcd, 0x12345678, 0}));

    EXPECT_TRUE(config.remove_config(0x0000abcd));
    EXPECT_FALSE(config.remove_config(0x0000abcd));
    EXPECT_EQ(config.config_ids(), (std::vector<uint32_t>{0x0000abcd, 0x12345678, 0}));
    config_section_t longer(config, "0000abcd1");
    EXPECT_STREQ(longer.get_string("scale", nullptr), "2");
    config_section_t removed(config, "0000abcd");
    EXPECT_STREQ(removed.get_string("scale", nullptr), nullptr);
}

TEST_F(config_file_folder, save_then_load_keeps_the_values)
{
    {
        config_file_t config;
        EXPECT_FALSE(config.save()); // nothing loaded: no file to write
        EXPECT_FALSE(config.load(file.c_str()));
        EXPECT_FALSE(config.changed());
        config_section_t view(config);
        view.set_string("installpath", "/home/user/Games");
        view.set_int("volume", 80);
        ASSERT_TRUE(config.save());
        EXPECT_FALSE(config.changed());
    }
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(backup));

    config_file_t copy;
    ASSERT_TRUE(copy.load(file.c_str()));
    EXPECT_FALSE(copy.changed());
    config_section_t view(copy);
    EXPECT_STREQ(view.get_string("installpath", nullptr), "/home/user/Games");
    EXPECT_EQ(view.get_int("volume", 0), 80);
}

TEST_F(config_file_folder, changed_document_saves_when_destroyed)
{
    {
        config_file_t config;
        config.load(file.c_str());
        config_section_t(config).set_string("x", "1");
    }
    EXPECT_EQ(reloaded("x"), "1");
}

TEST_F(config_file_folder, saving_replaces_the_file_and_drops_the_backup)
{
    config_file_t config;
    config.load(file.c_str());
    config_section_t(config).set_string("x", "1");
    ASSERT_TRUE(config.save());
    config_section_t(config).set_string("x", "2");
    ASSERT_TRUE(config.save());
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_EQ(read_file(file), json_of(config));
}

TEST_F(config_file_folder, old_version_on_disk_is_replaced_by_the_fresh_document)
{
    write_file(file, R"({"global": {"version": "3", "installpath": "/old"}})");
    config_file_t config;
    EXPECT_TRUE(config.load(file.c_str()));
    EXPECT_TRUE(config.changed());
    ASSERT_TRUE(config.save());
    EXPECT_EQ(read_file(file), "{\n  \"global\": {\n    \"version\": \"4\"\n  }\n}");
}

TEST_F(config_file_folder, damaged_file_without_backup_is_kept_aside)
{
    const fs::path older = file.string() + ".bad", kept = file.string() + ".bad2";
    const std::string damaged = R"({"global": {"version": "4", "x": 1}})";
    write_file(older, "an older damaged file");
    write_file(file, damaged);
    config_file_t config;
    EXPECT_FALSE(config.load(file.c_str()));
    EXPECT_FALSE(config.changed());
    EXPECT_STREQ(config_section_t(config).get_string("version", nullptr), "4");
    EXPECT_EQ(config.kept_damaged_copy(), kept.string());
    EXPECT_EQ(read_file(kept), damaged);
    EXPECT_EQ(read_file(older), "an older damaged file");
    EXPECT_FALSE(fs::exists(file));
    // The fresh document's save leaves the damaged texts alone.
    config_section_t(config).set_string("x", "2");
    ASSERT_TRUE(config.save());
    EXPECT_EQ(read_file(kept), damaged);
    EXPECT_EQ(read_file(older), "an older damaged file");

    // A missing file and a readable one keep nothing.
    EXPECT_TRUE(config.load(file.c_str()));
    EXPECT_EQ(config.kept_damaged_copy(), "");
    fs::remove(file);
    EXPECT_FALSE(config.load(file.c_str()));
    EXPECT_EQ(config.kept_damaged_copy(), "");
}

TEST_F(config_file_folder, an_unreadable_file_is_kept_aside_or_nothing_is_saved)
{
    // A folder where the file should be cannot be read: it goes aside and
    // the backup is read as for a missing file.
    const fs::path kept = file.string() + ".bad";
    fs::create_directory(file);
    write_file(file / "inside.txt", "the user's");
    write_file(backup, R"({"global": {"version": "4", "installpath": "/games"}})");
    {
        config_file_t config;
        EXPECT_TRUE(config.load(file.c_str()));
        EXPECT_EQ(config.kept_damaged_copy(), kept.string());
        EXPECT_EQ(config.unsaved_file(), "");
        EXPECT_EQ(read_file(kept / "inside.txt"), "the user's");
        ASSERT_TRUE(config.save());
    }
    EXPECT_EQ(reloaded("installpath"), "/games");

    // When it cannot go aside, every name for a kept file taken, the run
    // saves nothing.
    fs::remove(file);
    fs::create_directory(file);
    write_file(file / "inside.txt", "again");
    for (uint32_t n = 2; n <= zul::most_kept_damaged; ++n)
        write_file(kept.string() + std::to_string(n), "kept");
    {
        config_file_t config;
        EXPECT_FALSE(config.load(file.c_str()));
        EXPECT_EQ(config.kept_damaged_copy(), "");
        EXPECT_EQ(config.unsaved_file(), file.string());
        config_section_t(config).set_string("x", "2");
        EXPECT_FALSE(config.save());
    }
    EXPECT_EQ(read_file(file / "inside.txt"), "again");
    EXPECT_EQ(read_file(kept / "inside.txt"), "the user's");
    EXPECT_FALSE(fs::exists(backup));
}

// Two runs read one damaged file. The other keeps it at the instant this
// one goes to, and saves its settings then or once this one has saved: this
// run finds the file it read gone, which is no failure, and keeps nothing,
// so the other's saved settings are never taken for damaged. Only the
// damaged text is kept, under the other's name, and both runs save.
TEST_F(config_file_folder, two_runs_on_one_damaged_file_keep_only_it_and_both_save)
{
    const std::string damaged = "{\"global\": {\"vers";
    for (const uint32_t taken : {0u, 3u}) {
        for (const bool other_saves_first : {true, false}) {
            SCOPED_TRACE(std::to_string(taken) + " names taken, the other saving " +
                         (other_saves_first ? "first" : "last"));
            fs::remove_all(folder);
            fs::create_directory(folder);
            std::vector<std::string> expected{"config.json"};
            for (uint32_t n = 1; n <= taken + 1; ++n) {
                expected.push_back("config.json.bad" + (n > 1 ? std::to_string(n) : std::string()));
                if (n <= taken)
                    write_file(folder / expected.back(), "kept before");
            }
            write_file(file, damaged);

            config_file_t run, other;
            keeps::before = [&] {
                EXPECT_FALSE(other.load(file.c_str()));
                EXPECT_EQ(std::string_view(other.kept_damaged_copy()), (folder / expected.back()).string());
                config_section_t(other).set_string("by", "the other");
                if (other_saves_first)
                    EXPECT_TRUE(other.save());
            };
            EXPECT_FALSE(run.load(file.c_str()));
            EXPECT_EQ(keeps::before, nullptr);
            EXPECT_EQ(std::string_view(run.kept_damaged_copy()), "");
            EXPECT_EQ(std::string_view(run.unsaved_file()), "");
            config_section_t(run).set_string("by", "this run");
            EXPECT_TRUE(run.save());
            if (!other_saves_first)
                EXPECT_TRUE(other.save());

            EXPECT_EQ(reloaded("by"), other_saves_first ? "this run" : "the other");
            EXPECT_EQ(read_file(folder / expected.back()), damaged);
            EXPECT_EQ(names(), expected);
        }
    }
}

// The start keeps a damaged file and saves the fresh settings; that save is
// cut short (a save of an earlier build, written in place, left the file
// empty) and the file is damaged again by hand. Every damaged text stays
// under a name of its own, and each start names only what it kept.
TEST_F(config_file_folder, a_kept_damaged_file_is_never_replaced)
{
    const std::string first = "{\"global\": {\"first damage";
    write_file(file, first);
    struct row_t {
        const char* name;
        std::string text;
        const char* kept;
    } rows[] = {
        {"the empty file of a cut save", "", ""},
        {"a second damage", "{\"global\": {\"second damage", ".bad2"},
        {"the empty file again", "", ""},
        {"a third damage", "[]", ".bad3"},
    };
    {
        config_file_t config;
        EXPECT_FALSE(config.load(file.c_str()));
        EXPECT_EQ(config.kept_damaged_copy(), file.string() + ".bad");
        ASSERT_TRUE(config.save());
    }
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        write_file(file, row.text);
        config_file_t config;
        EXPECT_FALSE(config.load(file.c_str()));
        EXPECT_EQ(config.kept_damaged_copy(), *row.kept ? file.string() + row.kept : "");
        EXPECT_EQ(config.unsaved_file(), "");
        config_section_t(config).set_string("x", "1");
        ASSERT_TRUE(config.save());
        EXPECT_EQ(reloaded("x"), "1");
    }
    EXPECT_EQ(read_file(file.string() + ".bad"), first);
    EXPECT_EQ(read_file(file.string() + ".bad2"), rows[1].text);
    EXPECT_EQ(read_file(file.string() + ".bad3"), rows[3].text);
    EXPECT_EQ(names(), (std::vector<std::string>{"config.json", "config.json.bad", "config.json.bad2",
                                                 "config.json.bad3"}));
}

TEST_F(config_file_folder, backup_is_read_when_the_file_is_missing_or_damaged)
{
    const std::string saved = R"({"global": {"version": "4", "installpath": "/games"}})";
    for (const char* left_behind : {static_cast<const char*>(nullptr), "{\"global\": {\"vers", ""}) {
        SCOPED_TRACE(left_behind ? left_behind : "no file");
        fs::remove(file);
        if (left_behind)
            write_file(file, left_behind);
        write_file(backup, saved);

        config_file_t config;
        EXPECT_TRUE(config.load(file.c_str()));
        EXPECT_STREQ(config_section_t(config).get_string("installpath", nullptr), "/games");
        // Marked, so that the next save writes the file again.
        EXPECT_TRUE(config.changed());
        ASSERT_TRUE(config.save());
        EXPECT_FALSE(fs::exists(backup));
        EXPECT_EQ(reloaded("installpath"), "/games");
    }
}

TEST_F(config_file_folder, damaged_backup_leaves_missing_file_values_alone)
{
    write_file(backup, "{");
    config_file_t config;
    config_section_t(config).set_string("x", "kept");
    EXPECT_FALSE(config.load(file.c_str()));
    EXPECT_TRUE(config.changed());
    EXPECT_STREQ(config_section_t(config).get_string("x", nullptr), "kept");
}

// A file-size limit makes the disk refuse the new text; the limit only binds
// a child process, which reports through its exit code.
TEST_F(config_file_folder, refused_write_restores_the_old_file)
{
    config_file_t config;
    config.load(file.c_str());
    config_section_t(config).set_string("x", "old");
    ASSERT_TRUE(config.save());
    const std::string old_text = read_file(file);
    config_section_t(config).set_string("x", std::string(1000, 'n').c_str());

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool saved = config.save();
        _exit(!saved && config.changed() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(file), old_text);
    EXPECT_FALSE(fs::exists(backup));
}

// The system writes a file's bytes back in its own time: until the new
// file's flush, a power cut may leave it missing or empty, and the folder
// must still give the old settings; from the flush on, the new ones.
TEST_F(config_file_folder, a_cut_before_the_new_files_flush_leaves_the_old_settings)
{
    for (const bool from_backup : {false, true}) {
        SCOPED_TRACE(from_backup ? "recovered from the backup" : "read from the file");
        fs::remove_all(folder);
        fs::create_directory(folder);
        config_file_t config;
        load_old_settings(config, from_backup);
        config_section_t(config).set_string("installpath", "/new");

        const fs::path lost = folder / "lost", emptied = folder / "emptied";
        disk_flushes::before = [&](const fs::path& written) {
            if (!in_folder(written) || fs::exists(lost))
                return;
            for (const fs::path& cut : {lost, emptied}) {
                fs::create_directory(cut);
                for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                    if (entry.is_regular_file() && entry.path().filename() != written.filename())
                        fs::copy_file(entry.path(), cut / entry.path().filename());
            }
            write_file(emptied / written.filename(), "");
        };
        ASSERT_TRUE(config.save());
        disk_flushes::before = nullptr;
        ASSERT_TRUE(fs::exists(lost));
        EXPECT_EQ(reloaded("installpath", lost / "config.json"), "/old");
        EXPECT_EQ(reloaded("installpath", emptied / "config.json"), "/old");
        EXPECT_EQ(reloaded("installpath"), "/new");
        EXPECT_FALSE(fs::exists(backup));
    }
}

// A flush the system reports as failed leaves the bytes or the entry
// perhaps not on the disk: the save fails and stays marked. A new file whose
// bytes may not be there never takes the old one's place; one whose folder
// entry may not be there is in place, over the old file or beside its
// backup, either of which a cut then leaves whole.
TEST_F(config_file_folder, a_failed_flush_is_a_failed_save)
{
    for (const bool from_backup : {false, true})
        for (const bool folder_fails : {false, true}) {
            SCOPED_TRACE(std::string(from_backup ? "recovered from the backup, " : "read from the file, ") +
                         (folder_fails ? "the folder's flush fails" : "the file's flush fails"));
            fs::remove_all(folder);
            fs::create_directory(folder);
            config_file_t config;
            load_old_settings(config, from_backup);
            config_section_t(config).set_string("installpath", "/new");

            const fs::path where = fs::canonical(folder);
            disk_flushes::failing = [&](const fs::path& path) { return folder_fails ? path == where : in_folder(path); };
            EXPECT_FALSE(config.save());
            disk_flushes::failing = nullptr;
            EXPECT_TRUE(config.changed());
            EXPECT_EQ(fs::exists(backup), from_backup);
            EXPECT_EQ(reloaded("installpath"), folder_fails ? "/new" : "/old");

            ASSERT_TRUE(config.save());
            EXPECT_EQ(reloaded("installpath"), "/new");
            EXPECT_EQ(names(), std::vector<std::string>(from_backup ? std::vector<std::string>{"config.json",
                                                                                                "config.json.bad"}
                                                                    : std::vector<std::string>{"config.json"}));
        }
}

// The save has taken its text and let go of the lock when it flushes the
// new file. The value is set on a thread of its own, as a setter beside a
// save is: the saving thread takes no document lock while it writes.
TEST_F(config_file_folder, value_set_while_a_save_writes_stays_marked)
{
    config_file_t config;
    config.load(file.c_str());
    config_section_t(config).set_string("first", "1");
    disk_flushes::before = [&](const fs::path& path) {
        if (in_folder(path))
            std::thread([&] { config_section_t(config).set_string("late", "1"); }).join();
    };
    ASSERT_TRUE(config.save());
    disk_flushes::before = nullptr;
    EXPECT_TRUE(config.changed());
    EXPECT_EQ(reloaded("late"), "(none)");
    ASSERT_TRUE(config.save());
    EXPECT_EQ(reloaded("late"), "1");
}

// A game in one process and the game manager in another save the settings
// at once (two documents here, each saving as its process would): the second
// loads and saves while the first waits at the flush of its new text, and a
// cut at that instant, the first's bytes not yet on the disk, leaves the
// second's settings whole. Neither truncates or removes what the other
// wrote: the first's save then holds, whole, and leaves nothing beside it.
TEST_F(config_file_folder, two_processes_saving_at_once_keep_whole_settings)
{
    write_file(file, R"({"global": {"version": "4", "installpath": "/old"}})");
    config_file_t first, second;
    ASSERT_TRUE(first.load(file.c_str()));
    config_section_t(first).set_string("installpath", "/the first process's folder");

    const fs::path cut = folder / "cut";
    bool held = false;
    disk_flushes::before = [&](const fs::path& written) {
        if (!in_folder(written) || held)
            return;
        held = true;
        struct stat flushed {};
        ASSERT_EQ(stat(written.c_str(), &flushed), 0);
        ASSERT_TRUE(second.load(file.c_str()));
        config_section_t(second).set_string("volume", "80");
        ASSERT_TRUE(second.save());
        fs::create_directory(cut);
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            struct stat each {};
            if (!entry.is_regular_file() || stat(entry.path().c_str(), &each) != 0)
                continue;
            write_file(cut / entry.path().filename(), each.st_ino == flushed.st_ino ? "" : read_file(entry.path()));
        }
    };
    EXPECT_TRUE(first.save());
    disk_flushes::before = nullptr;
    ASSERT_TRUE(held);
    EXPECT_EQ(reloaded("installpath", cut / "config.json"), "/old");
    EXPECT_EQ(reloaded("volume", cut / "config.json"), "80");
    fs::remove_all(cut);
    EXPECT_EQ(reloaded("installpath"), "/the first process's folder");
    EXPECT_EQ(names(), std::vector<std::string>{"config.json"});
}

// A save's own file beside the settings that a stopped process left goes at
// the next load; one of a running process (this one, the first process of
// the system) stays for its save to finish.
TEST_F(config_file_folder, what_stopped_saves_left_goes_at_the_next_load)
{
    const pid_t child = lib_test::stopped_process_id();
    ASSERT_GT(child, 0);
    const std::string stopped = "~config.json." + std::to_string(child) + "-0";
    const std::string running[] = {"~config.json." + std::to_string(getpid()) + "-7", "~config.json.1-3"};
    // Names that are no stamps, or another file's, are no save's.
    const std::string others[] = {"~config.json", "~config.json.x-1", "~other.json." + std::to_string(child) + "-0"};
    write_file(file, R"({"global": {"version": "4", "installpath": "/games"}})");
    for (const std::string& name : {stopped, running[0], running[1], others[0], others[1], others[2]})
        write_file(folder / name, "{");
    config_file_t config;
    EXPECT_TRUE(config.load(file.c_str()));
    EXPECT_FALSE(fs::exists(folder / stopped));
    for (const std::string& name : {running[0], running[1], others[0], others[1], others[2]})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_STREQ(config_section_t(config).get_string("installpath", nullptr), "/games");
}

TEST_F(config_file_folder, setters_on_threads_during_saves_lose_nothing)
{
    config_file_t config;
    config.load(file.c_str());
    std::atomic<bool> writing{true};
    std::thread saver([&] {
        while (writing)
            config.save();
    });
    constexpr int writers = 4, values_each = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < writers; ++t) {
        threads.emplace_back([&config, t] {
            for (int i = 0; i < values_each; ++i) {
                config_section_t view(config, "threads");
                view.set_int(zul::string_t<char>().format("t%d/%d", t, i).c_str(), i);
                if (t == 0 && i % 10 == 0)
                    config.save(); // under the view, beside the other saver
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    writing = false;
    saver.join();
    if (config.changed())
        ASSERT_TRUE(config.save());

    config_file_t copy;
    ASSERT_TRUE(copy.load(file.c_str()));
    config_section_t view(copy, "threads");
    for (int t = 0; t < writers; ++t)
        for (int i = 0; i < values_each; ++i)
            ASSERT_EQ(view.get_int(zul::string_t<char>().format("t%d/%d", t, i).c_str(), -1), i) << t << "/" << i;
}

// A file of the most bytes reads; one byte more is damaged whatever it
// holds and goes aside whole.
TEST_F(config_file_folder, a_file_past_the_most_bytes_is_damaged)
{
    const std::string text = R"({"global": {"version": "4", "installpath": "/games"}})";
    const std::string blanks(config_file_t::most_file_bytes - text.size(), ' ');
    write_file(file, text + blanks);
    EXPECT_EQ(reloaded("installpath"), "/games");

    write_file(file, text + blanks + " ");
    config_file_t config;
    EXPECT_FALSE(config.load(file.c_str()));
    EXPECT_EQ(config.kept_damaged_copy(), file.string() + ".bad");
    EXPECT_TRUE(read_file(config.kept_damaged_copy().c_str()) == text + blanks + " ");
    EXPECT_STREQ(config_section_t(config).get_string("installpath", nullptr), nullptr);
}

#ifdef HOST_MEMORY_UNMEASURED
#define SKIP_WHERE_RESIDENT_SIZE_UNMEASURED()                                                                    \
    GTEST_SKIP() << "needs a tree without ThreadSanitizer (the release and sanitizer trees run it): its shadow " \
                    "grows the resident size by several times what the load touches"
#else
#define SKIP_WHERE_RESIDENT_SIZE_UNMEASURED() static_cast<void>(0)
#endif

// Files far past the bounds, as a user's tools or a damaged disk may leave:
// a start sets each aside holding a small multiple of what it reads, the
// largest file not read at all.
TEST_F(config_file_folder, files_far_past_the_bounds_go_aside_within_a_small_peak)
{
    SKIP_WHERE_RESIDENT_SIZE_UNMEASURED();
    const struct row_t {
        const char* name;
        std::function<void(std::ostream&)> write;
    } rows[] = {
        {"1.9 million keys of 8 characters, within the keys' bounds (26.6 MB)",
         [](std::ostream& out) { write_settings(out, 1900000, 7, false); }},
        {"20 million keys (300 MB)", [](std::ostream& out) { write_settings(out, 20000000, 8, false); }},
        {"one value of 256 Mi characters",
         [](std::ostream& out) {
             out << R"({"global": {"version": "4", "big": ")";
             const std::string piece(size_t(1) << 20, 'v');
             for (int n = 0; n < 256; ++n)
                 out << piece;
             out << R"("}})";
         }},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(file.string() + ".bad");
        {
            std::ofstream out(file, std::ios::binary);
            row.write(out);
        }
        const uintmax_t size = fs::file_size(file);
        config_file_t config;
        bool loaded = true;
        const uint64_t growth = host_memory::peak_growth([&] { loaded = config.load(file.c_str()); });
        EXPECT_FALSE(loaded);
        EXPECT_LT(growth, uint64_t(200) << 20);
        EXPECT_EQ(config.kept_damaged_copy(), file.string() + ".bad");
        std::error_code error;
        EXPECT_EQ(fs::file_size(file.string() + ".bad", error), size);
    }
}

#if __has_feature(address_sanitizer)
// The sanitizer puts a redzone beside each block the load makes, three a
// setting: about a third more for settings of short keys and values.
constexpr uint64_t file_multiple = 5;
#else
constexpr uint64_t file_multiple = 4;
#endif

// The largest settings a file holds read within a small multiple of the
// file: the file, and its keys twice, its values once and a node for each.
TEST_F(config_file_folder, the_largest_settings_read_within_a_small_multiple_of_the_file)
{
    SKIP_WHERE_RESIDENT_SIZE_UNMEASURED();
    const struct row_t {
        const char* name;
        std::string text;
    } rows[] = {
        {"one value of nearly the most bytes", longest_value_text()},
        {"the most settings, their keys of nearly the most characters", most_settings_text()},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        write_file(file, row.text);
        // What making the text freed goes back to the host, so that the
        // load's own peak shows.
        malloc_trim(0);
        config_file_t config;
        bool loaded = false;
        const uint64_t growth = host_memory::peak_growth([&] { loaded = config.load(file.c_str()); });
        EXPECT_TRUE(loaded);
        EXPECT_LT(growth, file_multiple * row.text.size());
    }
}

// A game's launch adds its keys over settings at a bound: it keeps none of
// them, as a key too long is not kept, and leaves the document unmarked; a
// change of a held value within the bounds is kept. The save then writes a
// file that the next start reads, holding all it held.
TEST_F(config_file_folder, a_launch_over_settings_at_their_bounds_saves_a_file_that_reads)
{
    const struct row_t {
        const char* name;
        std::string text;
    } rows[] = {
        {"keys of the most characters together", keys_together(config_file_t::most_key_characters, false)},
        {"the most settings", settings_text(config_file_t::most_values, false)},
        {"settings that save the most bytes", longest_value_text()},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        write_file(file, row.text);
        config_file_t config;
        ASSERT_TRUE(config.load(file.c_str()));
        const std::string held = json_of(config);
        {
            config_section_t game(config, "0000abcd");
            game.set_string("window/scale", "2");
            game.set_int("volume", 80);
            config_section_t global(config);
            global.set_string("lastvariant/game.ico", "Full install");
            global.set_string("lasticon", "game.ico");
        }
        EXPECT_FALSE(config.changed());
        EXPECT_TRUE(json_of(config) == held);
        config_section_t(config).set_string("VERSION", "4");
        EXPECT_TRUE(config.changed());
        ASSERT_TRUE(config.save());

        config_file_t next;
        EXPECT_TRUE(next.load(file.c_str()));
        EXPECT_EQ(std::string(next.kept_damaged_copy()), "");
        EXPECT_STREQ(config_section_t(next).get_string("lasticon", nullptr), nullptr);
        EXPECT_EQ(std::string(config_section_t(next).get_string("version", "")), "4");
    }
}

// One run sets aside the damaged file it read while another run, which read
// the settings before they were damaged, saves over the path. The keep holds
// the folder's lock from its look at the path to its rename, and a save
// renames under that lock: the save waits, so the keep moves the damaged
// text, not the save's settings, and the save's settings stay at the path.
TEST_F(config_file_folder, a_save_beside_a_keep_aside_waits_for_it)
{
    write_file(file, R"({"global": {"version": "4"}})");
    config_file_t saving;
    ASSERT_TRUE(saving.load(file.c_str()));
    config_section_t(saving).set_string("by", "the saving run");
    const std::string damaged = "{\"global\": {\"vers";
    write_file(file, damaged);

    keeps::race = 0;
    std::thread racer;
    // The keep goes on once the save has found the folder locked, or once
    // it has saved.
    keeps::at_rename = [&] {
        racer = std::thread([&] {
            keeps::racing = true;
            EXPECT_TRUE(saving.save());
            keeps::race = 2;
            keeps::race.notify_all();
        });
        keeps::race.wait(0);
    };
    config_file_t keeping;
    EXPECT_FALSE(keeping.load(file.c_str()));
    racer.join();
    EXPECT_EQ(keeps::race.load(), 2);
    EXPECT_EQ(keeping.kept_damaged_copy(), file.string() + ".bad");
    EXPECT_EQ(read_file(file.string() + ".bad"), damaged);
    EXPECT_EQ(reloaded("by"), "the saving run");
    EXPECT_EQ(names(), (std::vector<std::string>{"config.json", "config.json.bad"}));
}

} // namespace
