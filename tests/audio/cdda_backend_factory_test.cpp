/*
 * Checks which source of CD audio is picked for a drive by mounting different things on it and
 * reading the name of the generator built from the choice. Each row of one table mounts RAM trees,
 * an ISO image or a host folder through the setup helper, or nothing, and then the choice runs for
 * the row's drive letter. The host counts the backend requests it gets, so a row also shows
 * whether the search got as far as asking it.
 */
#include "audio/cdda_backend_factory.h"

#include "audio/audio_system.h"
#include "audio/cdda_fake_backend.h"
#include "audio/cdda_generator.h"
#include "fs/filesystem_collection.h"
#include "fs/filesystem_ramfiles.h"
#include "tests/audio/cdda_ogg_writer.h"
#include "tests/audio/cdda_sou_writer.h"
#include "tests/fs/fake_host.h"
#include "tests/fs/fs_test_support.h"
#include "tests/fs/iso_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace fs_test;

struct fake_clock_t final : audio_clock_t {
    uint64_t now() override { return 0; }
    uint64_t ticks_per_second() override { return 44100; }
};

// A host whose CD-ROM folder plays as the silent disc.
class disc_host_t : public fake_host_t {
public:
    // The base call is made for its side effect: it records the request that the test later counts
    // in cdda_requests. Its return value is dropped, and `answer` alone decides whether the caller
    // gets a playing backend or null.
    std::unique_ptr<cdda_backend_t> create_cdda_backend(system_t* machine, const std::filesystem::path& root) override
    {
        fake_host_t::create_cdda_backend(machine, root);
        return answer ? std::make_unique<cdda_fake_backend_t>(machine) : nullptr;
    }
    bool answer = false;
};

// Holds references only, so it must not outlive the folder, drives and host of the case it was
// built for.
struct setup_t {
    temp_folder_t& folder;
    filesystem_collection_t& drives;
    disc_host_t& host;

    // A RAM tree at the drive's root holding `files` ("~OGGMUSIC" alone
    // makes the folder).
    void tree(const char* root, std::vector<std::pair<const char*, std::vector<uint8_t>>> files)
    {
        auto tree = std::make_unique<filesystem_ramfiles_t>("disc");
        for (auto& [name, bytes] : files) {
            // The marker entry gets the directory attribute and an empty body; other names become
            // plain files with attribute 0.
            const bool folder_marker = std::string(name) == "~OGGMUSIC";
            tree->add_file(name, folder_marker ? filesystem_base_t::ATTRIB_DIRECTORY : 0, 0, std::move(bytes));
        }
        drives.add_mount(root, std::move(tree), 0, true);
    }
    void image(const char* root)
    {
        std::vector<uint8_t> iso = iso_builder_t().build({iso_file("GAME.EXE", "MZ")}, false);
        write_host_file(folder / "game.iso", std::string(iso.begin(), iso.end()));
        // ASSERT_GE returns from this helper only, so after a failed mount the calling test still
        // goes on to make its choice.
        ASSERT_GE(drives.mount(root, folder / "game.iso", "", 0, true), 0);
    }
    void cdrom_folder(const char* root, bool answer)
    {
        std::filesystem::create_directories(folder.root / "disc");
        host.cdrom = folder.root / "disc";
        host.answer = answer;
        ASSERT_GE(drives.mount(root, folder.root / "disc", "", 0, true), 0);
    }
};

TEST(cdda_backend_factory, sources_are_tried_in_order)
{
    // The table's lambdas capture this vector by reference, so it has to be declared before them
    // and live as long.
    const std::vector<uint8_t> track = cdda_test::write_ogg({.seconds = 0.5});
    struct case_t {
        const char* what;
        char drive;
        std::function<void(setup_t&)> mount;
        const char* generator_name;
        size_t host_requests;
    };
    const case_t cases[] = {
        {"container before the Ogg folder", 'D',
         [&](setup_t& s) {
             s.tree("D:\\", {{"CDDA.SOU", cdda_test::sou_one_track()}, {"~OGGMUSIC", {}}, {"~OGGMUSIC\\T02.OGG", track}});
         },
         "CDDA/CDDA.SOU", 0},
        {"a damaged container is passed over", 'D',
         [&](setup_t& s) {
             s.tree("D:\\", {{"CDDA.SOU", std::vector<uint8_t>(100, 0)}, {"~OGGMUSIC", {}}, {"~OGGMUSIC\\T02.OGG", track}});
         },
         "CDDA/D:\\~OGGMUSIC", 0},
        {"the folder of another drive letter", 'E',
         [&](setup_t& s) { s.tree("E:\\", {{"~OGGMUSIC", {}}, {"~OGGMUSIC\\T02.OGG", track}}); }, "CDDA/E:\\~OGGMUSIC",
         0},
        {"an empty Ogg folder, then the image behind it", 'D',
         [&](setup_t& s) {
             // The tree and the image are both mounted on D:\, so the search has to go on to the
             // second mount once the folder turns out to hold no tracks.
             s.tree("D:\\", {{"~OGGMUSIC", {}}});
             s.image("D:\\");
         },
         "CDDA/CDImage", 0},
        {"an image ends the search before a CD-ROM folder", 'D',
         [&](setup_t& s) {
             s.image("D:\\");
             s.cdrom_folder("D:\\", true);
         },
         "CDDA/CDImage", 0},
        {"a host CD-ROM folder that plays", 'D', [&](setup_t& s) { s.cdrom_folder("D:\\", true); }, "CDDA/OSICD", 1},
        {"a host CD-ROM folder that does not", 'D', [&](setup_t& s) { s.cdrom_folder("D:\\", false); }, "CDDA/Fake", 1},
        {"the disc of another drive", 'D', [&](setup_t& s) { s.image("E:\\"); }, "CDDA/Fake", 0},
        {"nothing mounted", 'D', [](setup_t&) {}, "CDDA/Fake", 0},
    };
    fake_clock_t clock;
    audio_system_t mixer(clock);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // Folder, drives and host are new for each row, so no mount or recorded request carries
        // over to the next one; the mixer is shared.
        temp_folder_t folder;
        filesystem_collection_t drives;
        disc_host_t host;
        setup_t setup{folder, drives, host};
        c.mount(setup);
        cdda_source_t choice = choose_cdda_backend(nullptr, drives, host, c.drive);
        ASSERT_NE(choice.backend, nullptr);
        // Declared last and so destroyed first, while the drives and the folder its backend may
        // read from still exist.
        cdda_generator_t generator(mixer, std::move(choice));
        EXPECT_EQ(generator.name, c.generator_name);
        EXPECT_EQ(host.cdda_requests.size(), c.host_requests);
    }
}

} // namespace
