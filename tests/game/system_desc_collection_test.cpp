// The catalogue: loading from RAM trees and host folders, keys, lookups,
// display titles, and whole-file reads.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "fs/filesystem_diskpath.h"
#include "fs/filesystem_ramfiles.h"
#include "fs/ram_file.h"
#include "game/filesystem_load_file.h"
#include "game/system_desc_collection.h"

namespace {

// Makes a definition with one variant for each character of `variants`: game("game1", "cf") has
// the variants "Variant c" and "Variant f" with the ids c and f. The arguments go into the JSON
// unescaped, so they must hold no quotes or backslashes. The text is a single line, which the
// tests of error positions rely on.
std::string game(const std::string& configid, const std::string& variants, const std::string& extra = "")
{
    std::string json = "{\"osenv\": \"bios\", \"name\": \"Game " + configid + "\", ";
    // Without a configid the key is left out altogether; the catalogue then files the definition
    // under "generic".
    if (!configid.empty())
        json += "\"configid\": \"" + configid + "\", ";
    json += extra + "\"variants\": [";
    for (size_t i = 0; i < variants.size(); ++i) {
        const std::string id(1, variants[i]);
        // The comma goes before the second and later variants. The std::string is needed because
        // two character pointers cannot be added.
        json += (i ? ", " : "") + std::string("{\"name\": \"Variant ") + id + "\", \"id\": \"" + id +
                "\", \"anchorfiles\": [\"A\"]}";
    }
    return json + "]}";
}

void add(filesystem_ramfiles_t& tree, const char* path, const std::string& text)
{
    tree.add_file(path, 0, 0, std::vector<uint8_t>(text.begin(), text.end()));
}

// Replaces `errors` on each call, so one string can serve several loads in a row without
// collecting old messages. It must not be called while stderr is already being captured.
void load_captured(system_desc_collection_t& catalogue, filesystem_base_t& filesystem, std::string& errors)
{
    testing::internal::CaptureStderr();
    catalogue.load(filesystem, "json\\*.json");
    errors = testing::internal::GetCapturedStderr();
}

// Serves one file whose reads stop halfway.
class short_read_fs_t : public filesystem_base_t {
public:
    explicit short_read_fs_t(std::string text) : text(std::move(text)) {}

    class half_file_t : public zul::ram_file_t {
    public:
        using ram_file_t::ram_file_t;
        // Halves each request, so asking for 10 bytes gives 5 at most.
        uint32_t read(uint8_t* buffer, uint32_t count) override { return ram_file_t::read(buffer, count / 2); }
    };

    zul::string_t<char> name() override { return "short"; }
    bool exists(const dospath_t&) override { return true; }
    // Whatever the path and mode, the file opened holds the same text.
    std::unique_ptr<zul::file_interface_t> open(const dospath_t&, int) override
    {
        return std::make_unique<half_file_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    bool remove(const dospath_t&) override { return false; }
    bool rename(const dospath_t&, const dospath_t&) override { return false; }
    void list(const dospath_t&, std::vector<dirent_t>& entries, bool) override
    {
        // The entry ignores the pattern asked for and reports the full size, so the size listed
        // promises more than one read delivers.
        entries.push_back({uint32_t(text.size()), 0, 0, id(), "short.json"});
    }
    bool is_directory(const dospath_t&) override { return false; }
    bool make_directory(const dospath_t&) override { return false; }
    bool remove_directory(const dospath_t&) override { return false; }

private:
    std::string text;
};

} // namespace

TEST(system_desc_collection, load_order_and_key_overwrites)
{
    filesystem_ramfiles_t tree("defs");
    add(tree, "json\\a.json", game("game1", "cf"));
    // This file and other\e.json do not match the pattern, which leaves four of the six files to
    // load.
    add(tree, "json\\readme.txt", "not a definition");
    add(tree, "json\\b.json", game("game1", "c"));
    add(tree, "json\\c.json", game("", "x"));
    add(tree, "json\\d.json", game("", "y"));
    add(tree, "other\\e.json", game("game2", "z"));

    system_desc_collection_t catalogue;
    std::string errors;
    load_captured(catalogue, tree, errors);
    EXPECT_EQ(errors, "");
    ASSERT_EQ(catalogue.descs().size(), 4u);

    // The later definition takes the keys it defines; the earlier stays listed.
    EXPECT_EQ(catalogue.find("game1").desc, catalogue.descs()[1].get());
    EXPECT_EQ(catalogue.find("game1/c").desc, catalogue.descs()[1].get());
    // b.json defines game1 again but without f, so this key still leads to the first definition.
    EXPECT_EQ(catalogue.find("game1/f").desc, catalogue.descs()[0].get());
    EXPECT_EQ(catalogue.find("game1/f").variant, &catalogue.descs()[0]->variants[1]);
    // Definitions without a configid share the key "generic", and the last one loaded holds it.
    // Their variants have different ids, so generic/x and generic/y both remain.
    EXPECT_EQ(catalogue.find("generic").desc, catalogue.descs()[3].get());
    EXPECT_EQ(catalogue.find("generic/x").desc, catalogue.descs()[2].get());
    EXPECT_EQ(catalogue.find("game2").desc, nullptr);
    // These are game1, game1/c, game1/f, generic, generic/x and generic/y; game1/c counts once
    // although two files define it.
    EXPECT_EQ(catalogue.keys().size(), 6u);

    // Walkers of the list see each key's variant once.
    const auto& descs = catalogue.descs();
    // Variant c of the first definition lost its key to b.json, while f kept its own.
    EXPECT_TRUE(catalogue.replaced(*descs[0], descs[0]->variants[0]));
    EXPECT_FALSE(catalogue.replaced(*descs[0], descs[0]->variants[1]));
    EXPECT_FALSE(catalogue.replaced(*descs[1], descs[1]->variants[0]));
    // Losing the bare key "generic" to d.json does not matter here: what counts is the variant's
    // own key, generic/x.
    EXPECT_FALSE(catalogue.replaced(*descs[2], descs[2]->variants[0]));
    EXPECT_FALSE(catalogue.replaced(*descs[3], descs[3]->variants[0]));
}

TEST(system_desc_collection, broken_empty_and_short_files)
{
    filesystem_ramfiles_t tree("defs");
    // An empty file is passed over without a message, unlike the unclosed brace in the next one.
    add(tree, "json\\empty.json", "");
    add(tree, "json\\brace.json", "{");
    add(tree, "json\\good.json", game("good", "a"));
    add(tree, "json\\bad.json", "{\n\"osenv\": \"bios\",\n\"variants\": [{\"name\": \"V\", \"id\": \"..\"}]}");
    // A directory whose name matches the pattern must be skipped silently too.
    tree.add_file("json\\folder.json", filesystem_base_t::ATTRIB_DIRECTORY, 0);

    system_desc_collection_t catalogue;
    std::string errors;
    load_captured(catalogue, tree, errors);
    // Messages come in the order the files were added, not by name. Columns count from 1 and give
    // the place parsing had reached: 1.2 is just past the lone brace, and 3.40 just past the
    // bracket that closes the variants, so the bad id is reported after the whole list was read.
    EXPECT_EQ(errors, "Error loading brace.json: Line 1.2: Unexpected end of data\n"
                      "Error loading bad.json: Line 3.40: Invalid id '..' for variants entry\n");
    ASSERT_EQ(catalogue.descs().size(), 1u);
    EXPECT_NE(catalogue.find("good/a").variant, nullptr);

    short_read_fs_t short_fs(game("short", "a"));
    system_desc_collection_t short_catalogue;
    load_captured(short_catalogue, short_fs, errors);
    EXPECT_EQ(errors.rfind("Error loading short.json: Line 1.", 0), 0u) << errors;
    EXPECT_TRUE(short_catalogue.descs().empty());

    // No match at all: an empty catalogue and no message.
    filesystem_ramfiles_t bare("bare");
    // The lone brace would cause an error if the file were parsed, so silence shows that it was
    // not.
    add(bare, "json\\notes.txt", "{");
    system_desc_collection_t none;
    load_captured(none, bare, errors);
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(none.descs().empty() && none.keys().empty());
}

TEST(system_desc_collection, loads_a_host_folder)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("velmox-catalogue-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "json");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load.
    std::ofstream(root / "json" / "one.json") << game("one", "ab");
    std::ofstream(root / "json" / "two.json") << "{\"osenv\": \"bios\"}";
    {
        // The inner block destroys the catalogue and the folder object before the directory is
        // deleted.
        filesystem_diskpath_t folder(root);
        system_desc_collection_t catalogue;
        std::string errors;
        load_captured(catalogue, folder, errors);
        // The text is 17 characters long, so column 18 is just past its end: a missing key is
        // known once the object has closed.
        EXPECT_EQ(errors, "Error loading two.json: Line 1.18: Expected 'variants' in top level\n");
        ASSERT_EQ(catalogue.descs().size(), 1u);
        EXPECT_EQ(catalogue.find("one/b").variant->name, "Variant b");

    }
    std::filesystem::remove_all(root);
}

TEST(system_desc_collection, find_with_copy_tags)
{
    filesystem_ramfiles_t tree("defs");
    add(tree, "json\\abc.json", game("abc", "d"));
    // This variant's own id ends in what looks like a copy tag, for the last row below.
    const std::string tagged_id = R"j({"osenv": "bios", "configid": "xyz", "variants": [
        {"name": "Two", "id": "cd(00000002)", "anchorfiles": ["A"]}]})j";
    add(tree, "json\\xyz.json", tagged_id);
    system_desc_collection_t catalogue;
    std::string errors;
    load_captured(catalogue, tree, errors);
    ASSERT_EQ(errors, "");
    const system_desc_t* abc = catalogue.descs()[0].get();
    const system_variant_t* d = &abc->variants[0];

    struct row_t {
        const char* key;
        const system_desc_t* desc;
        const system_variant_t* variant;
        uint32_t copy_tag;
    };
    // A copy tag is a suffix of exactly ten characters, eight in parentheses, read as hexadecimal:
    // abc/d(0000001f) is variant abc/d with tag 0x1f. Names are case-sensitive, the tag's digits
    // are not. A key that exists as written wins over the reading with a tag, so xyz/cd(00000002)
    // is found with tag 0.
    const row_t rows[] = {
        {"abc/d", abc, d, 0},
        {"abc/d(0000001f)", abc, d, 0x1f},
        {"abc/d(ABCDEF01)", abc, d, 0xabcdef01},
        {"abc/d(1fzzzzzz)", abc, d, 0x1f}, // digits up to the first other character
        {"abc/d(zzzzzzzz)", nullptr, nullptr, 0},
        {"abc(0000001f)", abc, nullptr, 0}, // a definition drops the tag
        {"abc", abc, nullptr, 0},
        {"ABC/D", nullptr, nullptr, 0},
        {"abc/D", nullptr, nullptr, 0},
        {"abc/d(000001f)", nullptr, nullptr, 0},   // 9-character suffix
        {"abc/d(000000001f)", nullptr, nullptr, 0}, // 11-character suffix
        {"(0000001f)", nullptr, nullptr, 0},
        {"", nullptr, nullptr, 0},
        {"xyz/cd(00000002)", catalogue.descs()[1].get(), &catalogue.descs()[1]->variants[0], 0},
    };
    for (const row_t& row : rows) {
        const variant_ref_t ref = catalogue.find(row.key);
        EXPECT_EQ(ref, (variant_ref_t{row.desc, row.variant, row.copy_tag})) << row.key;
    }
}

TEST(system_desc_collection, keys_and_display_titles)
{
    // The JSON text is gone when the lambda returns, so the checks below also rely on the
    // definition not needing it after parsing.
    const system_desc_t desc = [] {
        const std::string json = R"j({"osenv": "bios", "configid": "game1", "name": "Some $(KIND)",
            "vars": {"KIND": "Game"}, "variants": [{"name": "Floppy", "id": "fd", "anchorfiles": ["A"]}]})j";
        return system_desc_t(json.data(), json.size());
    }();
    variant_ref_t ref{&desc, &desc.variants[0], 0};
    EXPECT_EQ(ref.key(), "game1/fd");
    // $(KIND) is replaced by the definition's own variable, giving "Some Game".
    EXPECT_EQ(ref.display_name("; "), "Some Game; Floppy");
    ref.copy_tag = 5;
    // The tag is padded to eight digits, which gives the ten-character suffix that find() accepts.
    // A tag of 0 means none and adds nothing, as the checks above show.
    EXPECT_EQ(ref.key(), "game1/fd(00000005)");
    EXPECT_EQ(ref.display_name("; "), "Some Game; Floppy [00000005]");
    ref.copy_tag = 0xA1B2;
    EXPECT_EQ(ref.key(), "game1/fd(0000a1b2)");
}

TEST(system_desc_collection, display_title_from_the_environment)
{
    // VELMOX_TEST_TITLE is not among the definition's variables, so its value must come from the
    // environment. LOOP contains itself and would grow by one "!" with each replacement without
    // end.
    const std::string json = R"j({"osenv": "bios", "name": "$(VELMOX_TEST_TITLE) $(LOOP)",
        "vars": {"LOOP": "$(LOOP)!"}, "variants": [{"name": "CD", "id": "cd", "anchorfiles": ["A"]}]})j";
    const system_desc_t desc(json.data(), json.size());
    const variant_ref_t ref{&desc, &desc.variants[0], 0};

    ::setenv("VELMOX_TEST_TITLE", "Quest", 1);
    // The definition was parsed before the variable was set, so the title has to be expanded when
    // it is asked for.
    const std::string with_variable = ref.display_name("; ");
    ::unsetenv("VELMOX_TEST_TITLE");
    // An unset variable becomes empty text, so this title begins with the space that followed it.
    const std::string without_variable = ref.display_name("; ");

    // The self-referencing variable ends in a bounded text all the same.
    EXPECT_EQ(with_variable.rfind("Quest ", 0), 0u);
    // Just the start and the last four characters are compared, because the length LOOP reaches
    // before expansion stops is not fixed here.
    EXPECT_EQ(with_variable.substr(with_variable.size() - 4), "; CD");
    EXPECT_EQ(without_variable.rfind(" ", 0), 0u);
    EXPECT_EQ(without_variable.substr(without_variable.size() - 4), "; CD");
}

TEST(filesystem_load_file, whole_first_bytes_and_missing)
{
    filesystem_ramfiles_t tree("files");
    add(tree, "data.bin", "0123456789");
    add(tree, "empty.bin", "");
    const auto as_text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    EXPECT_EQ(as_text(filesystem_load_file(tree, "data.bin", 100)), "0123456789");
    // The name is found whatever its case, and the limit of 4 cuts the ten bytes short without an
    // error.
    EXPECT_EQ(as_text(filesystem_load_file(tree, "DATA.BIN", 4)), "0123");
    EXPECT_TRUE(filesystem_load_file(tree, "empty.bin", 100).empty());
    // A missing file gives the same empty result as an empty one, so a caller cannot tell them
    // apart by it.
    EXPECT_TRUE(filesystem_load_file(tree, "missing.bin", 100).empty());

    // A short read gives exactly what was read, not a zero-filled tail.
    short_read_fs_t short_fs("0123456789");
    // The request is for the file's 10 bytes rather than the limit of 100, and half of it arrives.
    // Half of 100 would have covered the whole text.
    EXPECT_EQ(as_text(filesystem_load_file(short_fs, "any", 100)), "01234");
}
