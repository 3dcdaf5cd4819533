// File groups, variants, files and reconstructions, and the merging of
// shared files into each variant.

#include <gtest/gtest.h>

#include "desc_test_support.h"
#include "game/system_desc.h"

using namespace desc_test;

namespace {

// A bios definition with the given sections.
std::string with_sections(const std::string& members) { return "{\"osenv\": \"bios\", " + members + "}"; }

// A definition whose one variant has the given files.
std::string with_files(const std::string& files)
{
    // The tail closes the files array, the variant and the variants array; with_sections adds the
    // outer brace. Callers pass entries separated by commas, without the brackets.
    return with_sections(R"("variants": [{"name": "V", "id": "v", "anchorfiles": ["A"], "files": [)" + files + "]}]");
}

// Reduces a file list to its names in order, so that one comparison checks which files are present
// and how they are arranged. Sizes and checksums are not compared this way.
std::vector<std::string> names_of(const std::vector<file_desc_t>& files)
{
    std::vector<std::string> names;
    for (const file_desc_t& file : files)
        names.push_back(file.name);
    return names;
}

} // namespace

TEST(system_desc_variants, file_entries)
{
    // Sizes are read as decimal numbers and checksums as hexadecimal text, each from a JSON string
    // or number. D.DAT may omit its size because it is optional; the same entry without that flag
    // is refused in file_and_reconstruction_errors.
    const system_desc_t desc = parse(with_files(R"(
        {"name": "GAME.EXE", "size": 1024, "crc": "1a2b3c4d"},
        {"name": "A.DAT", "size": "1024", "crc": "1A2B3C4D", "comment": "x"},
        {"name": "B.DAT", "size": 1024.9, "crc": "0x1A2B"},
        {"name": "C.DAT", "size": " 7 ", "crc": 123456789},
        {"name": "D.DAT", "optional": true},
        {"name": "E.DAT", "size": 0, "crc": "12345678z9", "optional": "false"},
        {"name": "CDDA.SOU", "size": 0, "cdda": "62/185/7"},
        {"name": "F.DAT", "size": 1e19, "crc": "-1"})"));
    // A reference into desc, so it is valid only as long as desc exists.
    const std::vector<file_desc_t>& files = desc.variants[0].files;
    ASSERT_EQ(files.size(), 8u);
    EXPECT_EQ(files[0].size, 1024u);
    EXPECT_EQ(files[0].crc, 0x1A2B3C4Du);
    // The size was the string "1024" here, and the upper-case checksum gives the same value as the
    // lower-case one above.
    EXPECT_EQ(files[1].size, 1024u);
    EXPECT_EQ(files[1].crc, 0x1A2B3C4Du);
    // 1024.9 is truncated, not rounded.
    EXPECT_EQ(files[2].size, 1024u);
    EXPECT_EQ(files[2].crc, 0u); // no prefix is taken
    EXPECT_EQ(files[3].size, 7u);
    EXPECT_EQ(files[3].crc, 0x23456789u); // the "%f" digits, the leading one falling off
    // An optional file without a size reads as 0 and not as a special value.
    EXPECT_EQ(files[4].size, 0u);
    EXPECT_TRUE(files[4].optional);
    // Reading stops at the first character that is not a hexadecimal digit, so "z9" is ignored.
    EXPECT_EQ(files[5].crc, 0x12345678u);
    // Set by the string "false", which is not empty.
    EXPECT_TRUE(files[5].optional);
    // Turned back into text, which checks the parsed form without depending on its layout.
    EXPECT_EQ(files[6].cdda.to_string(), "62/185/7");
    EXPECT_EQ(files[7].size, 0u); // out of the 64-bit range
    // The minus sign is not a hexadecimal digit, so reading "-1" stops at once and leaves 0.
    EXPECT_EQ(files[7].crc, 0u);
}

TEST(system_desc_variants, file_and_reconstruction_errors)
{
    struct row_t {
        const char* files;
        const char* message;
    };
    // A size of -1 keeps its low 32 bits, which is 4294967295. That value is treated as no size
    // given, so writing it out, as a number or as a string, is refused like a missing key. "name"
    // is required even for an optional file.
    const row_t rows[] = {
        {R"({"name": "A"})", "Expected 'size' for files entry"},
        {R"({"name": "A", "size": -1})", "Expected 'size' for files entry"},
        {R"({"name": "A", "size": 4294967295})", "Expected 'size' for files entry"},
        {R"({"name": "A", "size": "4294967295"})", "Expected 'size' for files entry"},
        {R"({"size": 1})", "Expected 'name' for files entry"},
        {R"({"optional": true})", "Expected 'name' for files entry"},
        {R"({"name": "A", "size": 1, "md5": ""})", "Unrecognized field 'md5' in file"},
        {R"({"name": "A", "size": 1, "crc": {}})", "Expected value type for item 'crc'"},
        {"3", "Epxected object value for item"},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(message_of(with_files(row.files)), row.message) << row.files;

    // A checksum of 0 is treated as missing. That also refuses "0x12", because reading stops at
    // the x and leaves 0. With a valid checksum present, "files" still has to be an array.
    const char* reconstructions[][2] = {
        {R"({"files": [{"name": "P1", "size": 1}]})", "Expected 'crc' for reconstructions entry"},
        {R"({"crc": 0})", "Expected 'crc' for reconstructions entry"},
        {R"({"crc": "0x12"})", "Expected 'crc' for reconstructions entry"},
        {R"({"crc": "12", "size": 1})", "Unrecognized field 'size' in reconstructions"},
        {R"({"crc": "12", "files": {}})", "Expected array value for item 'files'"},
    };
    for (const auto& row : reconstructions) {
        // The surrounding variant is complete, so the reconstruction is the only thing that can
        // fail.
        const std::string json = with_sections(
            std::string(R"("variants": [{"name": "V", "id": "v", "anchorfiles": ["A"], "reconstructions": [)") +
            row[0] + "]}]");
        EXPECT_EQ(message_of(json), row[1]) << row[0];
    }
}

// These texts go through with_sections, not definition(), so no ready-made variant is added to the
// ones under test.
TEST(system_desc_variants, variant_and_group_errors)
{
    // Shared by both variants of the duplicate row, so that the repeated id is their only mistake.
    const char* anchor = R"("anchorfiles": ["A"])";
    // Empty values count as missing, for "id" and for "anchorfiles". A variant with "filegroups"
    // may leave its anchor files out, but then it has to inherit some: naming itself is a known
    // group, yet brings none, hence the separate message for variant 'v'. File groups cannot have
    // anchor files of their own.
    const std::string rows[][2] = {
        {R"("variants": [{"id": "v", "anchorfiles": ["A"]}])", "Expected 'name' for variants entry"},
        {R"("variants": [{"name": "V", "anchorfiles": ["A"]}])", "Expected 'id' for variants entry"},
        {R"("variants": [{"name": "V", "id": ""}])", "Expected 'id' for variants entry"},
        {R"("variants": [{"name": "V", "id": "v"}])", "Expected 'anchorfiles' for variants entry"},
        {R"("variants": [{"name": "V", "id": "v", "anchorfiles": []}])", "Expected 'anchorfiles' for variants entry"},
        {std::string(R"("variants": [{"name": "V", "id": "v", )") + anchor + R"(}, {"name": "W", "id": "v", )" +
             anchor + "}]",
         "Duplicate id found for variant"},
        {R"("variants": [{"name": "V", "id": "v", "anchorfiles": ["A"], "size": 1}])",
         "Unrecognized field 'size' in variants"},
        {R"("variants": [{"name": "V", "id": "v", "anchorfiles": [{}]}])", "Epxected value type for item"},
        {R"("variants": [{"name": "V", "id": "v", "anchorfiles": "A"}])", "Expected array value for item 'anchorfiles'"},
        {R"("variants": [{"name": "V", "id": "v", "anchorfiles": ["A"], "vars": 1}])",
         "Expected object value for item 'vars'"},
        {R"("variants": [{"name": "V", "id": "v", "filegroups": ["g"]}])", "Unknown filegroup 'g'"},
        {R"("variants": [{"name": "V", "id": "v", "filegroups": ["v"]}])",
         "No inherited 'anchorfiles' found for variant 'v'"},
        {R"("filegroups": [{"files": []}], "variants": [])", "Expected 'name' for filegroups entry"},
        {R"("filegroups": [{"name": "Disk"}, {"name": "Disk"}])", "Duplicate name found for filegroup"},
        {R"("filegroups": [{"name": "Disk", "anchorfiles": []}])", "Unrecognized field 'anchorfiles' in filegroups"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(message_of(with_sections(row[0])), row[1]) << row[0];

    // A test variant was never kept, so its id may come again.
    const system_desc_t desc = parse(with_sections(
        R"("variants": [{"name": "T", "id": "v", "test": "yes", "anchorfiles": ["A"]},
                        {"name": "V", "id": "v", "anchorfiles": ["B"]}])"));
    // Both entries use the id "v", so the single variant left must be the second one, which the
    // name below confirms.
    ASSERT_EQ(desc.variants.size(), 1u);
    EXPECT_EQ(desc.variants[0].name, "V");
    // File groups compare byte for byte.
    EXPECT_EQ(parse(with_sections(R"("filegroups": [{"name": "Disk"}, {"name": "disk"}], )" +
                                  std::string(one_variant)))
                  .filegroups.size(),
              2u);
}

// Reads one variant with its fields filled in, including a reconstruction that holds its own file
// list.
TEST(system_desc_variants, variant_fields)
{
    // The top level sets "installid" and "upgradeid", so the variant must have its own "installid"
    // and "upgradeids" to pass the end checks. "anchorfiles" is given twice and both arrays are
    // kept.
    const system_desc_t desc = parse(with_sections(R"("installid": "inst", "upgradeid": "up", "variants": [
        {"name": "Floppy", "id": "floppy", "installid": "setup", "upgradeids": ["cd", 2], "message": "Insert disk 1",
         "vars": {"DISKS": "3"}, "anchorfiles": ["GAME.EXE"], "anchorfiles": ["GAME.DAT"], "comment": null,
         "reconstructions": [{"crc": "deadbeef", "files": [{"name": "P1", "size": 1}, {"name": "P2", "size": 2}]}]}])"));
    const system_variant_t& variant = desc.variants[0];
    EXPECT_EQ(variant.name, "Floppy");
    // The variant's own value, not "inst" from the top level.
    EXPECT_EQ(variant.installid, "setup");
    // A list of texts, so the number 2 is stored in its "%f" form.
    EXPECT_EQ(variant.upgradeids, (std::vector<zul::string_t<char>>{"cd", "2.000000"}));
    EXPECT_EQ(variant.message, "Insert disk 1");
    EXPECT_EQ(variant.vars.at("DISKS"), "3");
    EXPECT_EQ(variant.anchorfiles, (std::vector<zul::string_t<char>>{"GAME.EXE", "GAME.DAT"}));
    ASSERT_EQ(variant.reconstructions.size(), 1u);
    EXPECT_EQ(variant.reconstructions[0].crc, 0xDEADBEEFu);
    // These files belong to the reconstruction and are listed apart from the variant's own.
    EXPECT_EQ(names_of(variant.reconstructions[0].files), (std::vector<std::string>{"P1", "P2"}));
}

TEST(system_desc_variants, completion_from_groups)
{
    // The group section comes after the variants, the variant's own entries
    // win over the group's (without regard to case), and its removed README
    // takes the group's README with it.
    const system_desc_t desc = parse(with_sections(R"("variants": [
        {"name": "V", "id": "v", "anchorfiles": ["GAME.EXE"], "filegroups": ["Disk", "Extra", "Disk"],
         "files": [{"name": "README", "remove": true}, {"name": "game.exe", "size": 5}]}],
        "filegroups": [
            {"name": "Disk", "files": [{"name": "readme.txt", "size": 1}, {"name": "README", "size": 2},
                                       {"name": "GAME.EXE", "size": 3}, {"name": "DATA", "size": 4}]},
            {"name": "Extra", "files": [{"name": "data", "size": 9}, {"name": "MUSIC", "size": 6}]}])"));
    const system_variant_t& variant = desc.variants[0];
    // Disk adds readme.txt and DATA: README meets the removed entry, and GAME.EXE meets game.exe.
    // Extra then adds only MUSIC, as data is already present, and the second Disk adds nothing.
    // Whole names are compared, so README does not block readme.txt. The removed entry itself is
    // gone from the result.
    EXPECT_EQ(names_of(variant.files), (std::vector<std::string>{"game.exe", "readme.txt", "DATA", "MUSIC"}));
    // 5 is the variant's own size; the group's GAME.EXE has 3.
    EXPECT_EQ(variant.files[0].size, 5u);
    EXPECT_EQ(variant.files[2].size, 4u); // the earlier group wins
    // Neither group has reconstructions to pass on, since a file group contributes only files
    // here.
    EXPECT_TRUE(variant.reconstructions.empty());
}

// A "filegroups" name may also be the id of another variant, which then passes on its
// reconstructions and anchor files as well as its files.
TEST(system_desc_variants, completion_from_other_variants)
{
    // "patched" names cd twice and also itself, "own" has anchor files already, and "grouped"
    // refers to a variant that appears after it. Each of these cases has its own check below.
    const system_desc_t desc = parse(with_sections(R"("filegroups": [{"name": "base", "files": [{"name": "B", "size": 1}]}],
        "variants": [
        {"name": "CD", "id": "cd", "anchorfiles": ["CD.EXE"], "files": [{"name": "CD.EXE", "size": 1},
                                                                        {"name": "GONE", "remove": true}],
         "reconstructions": [{"crc": "1"}]},
        {"name": "Patched", "id": "patched", "filegroups": ["cd", "cd", "patched"],
         "files": [{"name": "PATCH.EXE", "size": 2}]},
        {"name": "Own", "id": "own", "anchorfiles": ["OWN"], "filegroups": ["cd"]},
        {"name": "Grouped", "id": "grouped", "anchorfiles": ["B"], "filegroups": ["base", "later"]},
        {"name": "Later", "id": "later", "anchorfiles": ["L"], "files": [{"name": "L", "size": 3},
                                                                         {"name": "X", "remove": true}]}])"));
    // The variants keep the order of the text, which the indexes below rely on.
    ASSERT_EQ(desc.variants.size(), 5u);
    const system_variant_t& patched = desc.variants[1];
    // Files the variant lacks, every reconstruction of each naming, and the
    // anchor files it had none of.
    EXPECT_EQ(names_of(patched.files), (std::vector<std::string>{"PATCH.EXE", "CD.EXE"}));
    // cd has one reconstruction and is named twice, so it is counted twice. Files differ: the
    // second naming finds CD.EXE present and adds nothing.
    EXPECT_EQ(patched.reconstructions.size(), 2u);
    // The list is filled only while it is empty, so the second naming of cd does not repeat
    // CD.EXE.
    EXPECT_EQ(patched.anchorfiles, (std::vector<zul::string_t<char>>{"CD.EXE"}));
    // This variant names cd too, but its own anchor file stands and CD.EXE is not added.
    EXPECT_EQ(desc.variants[2].anchorfiles, (std::vector<zul::string_t<char>>{"OWN"}));
    // A later variant is taken as it was read: its removed entry came along
    // and was dropped with the variant's own.
    EXPECT_EQ(names_of(desc.variants[3].files), (std::vector<std::string>{"B", "L"}));
    // The group "base" and the variant "later" have no reconstructions, so there is nothing to
    // inherit.
    EXPECT_EQ(desc.variants[3].reconstructions.size(), 0u);
    // The removed entry X is dropped from the variant that declared it as well, although no group
    // was involved.
    EXPECT_EQ(names_of(desc.variants[4].files), (std::vector<std::string>{"L"}));
}
