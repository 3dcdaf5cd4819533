// The sample definitions shipped in ifs/json and the game files they
// describe.

#include <algorithm>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "fs/filesystem_diskpath.h"
#include "fs/filesystem_ramfiles.h"
#include "game/filesystem_load_file.h"
#include "game/system_desc_collection.h"
#include "lib/crc32.h"
#include "tests/game/sample_game_files.h"

namespace {

// The backslash is the DOS path separator. The same pattern serves the host folder and the RAM
// tree below, so both go through one kind of lookup.
const char* const pattern = "json\\*.json";

// Building one loads the shipped definitions and keeps what the load wrote to stderr, so a test
// can assert on the messages later. Definitions and variants found through the catalogue are
// pointers into it, so the object has to outlive them.
struct samples_t {
    samples_t() : folder(std::filesystem::path(VELMOX_SOURCE_DIR) / "ifs")
    {
        // googletest allows one stderr capture at a time. This one ends inside the constructor, so
        // a test may start its own once the object exists.
        testing::internal::CaptureStderr();
        catalogue.load(folder, pattern);
        errors = testing::internal::GetCapturedStderr();
    }

    filesystem_diskpath_t folder;
    system_desc_collection_t catalogue;
    std::string errors;
};

// The generated files by "configid/NAME".
std::map<std::string, std::vector<uint8_t>> generated_files()
{
    std::map<std::string, std::vector<uint8_t>> files;
    // The reference is not const so that the bytes can be moved out of the temporary list. The
    // configid belongs in the key because SETUP.EXE exists for both samplequest and samplewin,
    // with different bytes.
    for (sample_games::file_t& file : sample_games::files())
        files[file.configid + "/" + file.name] = std::move(file.bytes);
    return files;
}

// A missing file ends this helper alone, since ASSERT returns from the function it stands in; the
// calling test goes on with its next step.
void expect_described(const std::map<std::string, std::vector<uint8_t>>& files, const std::string& configid,
                      const file_desc_t& file)
{
    const auto found = files.find(configid + "/" + std::string(file.name));
    ASSERT_NE(found, files.end()) << file.name;
    const std::vector<uint8_t>& bytes = found->second;
    // A description with a CD-audio signature is matched by the track table in the header, and its
    // size and CRC are not compared. The generated CDDA.SOU is just an 800-byte header: tracks of
    // 62, 185 and 7 seconds start at sectors 0, 4650 and 18525, and the audio ends at 19050.
    if (!file.cdda.empty()) {
        EXPECT_TRUE(cdda_signature_t::from_sou_header(zul::safe_buffer_t(bytes.data(), bytes.size()))
                        .matches(file.cdda));
        return;
    }
    EXPECT_EQ(file.size, bytes.size()) << file.name;
    EXPECT_EQ(file.crc, zul::crc32(bytes.data(), bytes.size())) << file.name;
}

} // namespace

TEST(sample_definitions, load_silently_and_every_key_resolves)
{
    samples_t samples;
    EXPECT_EQ(samples.errors, "");
    ASSERT_EQ(samples.catalogue.descs().size(), 3u);
    for (const auto& [key, index] : samples.catalogue.keys()) {
        const variant_ref_t ref = samples.catalogue.find(key);
        ASSERT_NE(ref.desc, nullptr) << key;
        EXPECT_EQ(ref.desc, samples.catalogue.descs()[size_t(index.desc)].get());
        // A negative variant index marks the key of a whole definition, which resolves without a
        // variant.
        if (index.variant < 0) {
            EXPECT_EQ(key, ref.desc->configid);
            EXPECT_EQ(ref.variant, nullptr);
        } else {
            ASSERT_NE(ref.variant, nullptr) << key;
            // The way back must give the same key: what find() returns spells the key it was found
            // by.
            EXPECT_EQ(ref.key(), key);
        }
    }
}

TEST(sample_definitions, display_titles)
{
    samples_t samples;
    const std::pair<const char*, const char*> titles[] = {
        {"samplequest/floppy", "Sample Quest; Floppy"},
        {"samplequest/cd", "Sample Quest; CD-ROM"},
        {"samplewin/retail", "Sample Windows Game; Retail"},
        {"sampleboot/disk", "Sample Boot Disk; 360K disk"},
    };
    for (const auto& [key, title] : titles)
        EXPECT_EQ(samples.catalogue.find(key).display_name("; "), title) << key;
    // The whole lookup fails here: desc is null too, although the definition samplequest itself is
    // loaded.
    EXPECT_EQ(samples.catalogue.find("samplequest/beta").desc, nullptr); // a test variant
}

TEST(sample_definitions, describe_the_generated_files)
{
    samples_t samples;
    const auto files = generated_files();
    // Counts the files checked, so that empty lists cannot let the test pass without comparing
    // anything.
    size_t described = 0;
    for (const auto& desc : samples.catalogue.descs()) {
        for (const system_variant_t& variant : desc->variants) {
            for (const file_desc_t& file : variant.files) {
                expect_described(files, desc->configid, file);
                ++described;
            }
            for (const reconstruction_desc_t& reconstruction : variant.reconstructions) {
                // The pieces are joined in the order listed, and the CRC is that of the whole. The
                // generated QUEST.DA1 and QUEST.DA2, for example, are 2048 bytes each and give the
                // 4096 bytes of QUEST.DAT again.
                std::vector<uint8_t> rebuilt;
                for (const file_desc_t& piece : reconstruction.files) {
                    expect_described(files, desc->configid, piece);
                    const auto& bytes = files.at(desc->configid + "/" + std::string(piece.name));
                    rebuilt.insert(rebuilt.end(), bytes.begin(), bytes.end());
                }
                EXPECT_EQ(reconstruction.crc, zul::crc32(rebuilt.data(), rebuilt.size()));
            }
        }
    }
    // The floppy's 4 files and the CD's 7, asserted below, already make 11. Pieces of
    // reconstructions are not counted.
    EXPECT_GT(described, 10u);

    // The CD variant took the floppy's anchors and reconstruction and the readme.
    const variant_ref_t cd = samples.catalogue.find("samplequest/cd");
    EXPECT_EQ(cd.variant->anchorfiles, (std::vector<zul::string_t<char>>{"QUEST.EXE"}));
    EXPECT_EQ(cd.variant->reconstructions.size(), 1u);
    EXPECT_EQ(cd.variant->files.size(), 7u);
    EXPECT_EQ(samples.catalogue.find("samplequest/floppy").variant->files.size(), 4u);
}

TEST(sample_definitions, a_broken_copy_is_reported_and_skipped)
{
    samples_t samples;
    filesystem_ramfiles_t tree("copy");
    for (const char* name : {"samplequest.json", "samplewin.json", "sampleboot.json"}) {
        // Reads at most 1 MiB. An empty result also stands for a file that could not be read,
        // hence the check that follows.
        std::vector<uint8_t> bytes = filesystem_load_file(samples.folder, dospath_t("json").append(name), 1 << 20);
        ASSERT_FALSE(bytes.empty()) << name;
        // Half of the text leaves its JSON unclosed, so parsing has to fail.
        if (std::string(name) == "samplewin.json")
            bytes.resize(bytes.size() / 2);
        tree.add_file(dospath_t("json").append(name), 0, 0, std::move(bytes));
    }
    system_desc_collection_t catalogue;
    testing::internal::CaptureStderr();
    catalogue.load(tree, pattern);
    const std::string errors = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 tests for a prefix. The line number stays open, as it
    // depends on where the cut falls.
    EXPECT_EQ(errors.rfind("Error loading samplewin.json: Line ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);
    // The broken file came second of three, so the one after it was still loaded.
    EXPECT_EQ(catalogue.descs().size(), 2u);
    EXPECT_NE(catalogue.find("samplequest/cd").variant, nullptr);
    EXPECT_NE(catalogue.find("sampleboot/disk").variant, nullptr);
}
