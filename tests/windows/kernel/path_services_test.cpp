// The current directory, SearchPath, MoveFile, RemoveDirectory and the
// volume answers.

#include "tests/windows/kernel/files_fixture.h"

namespace windows_test {
namespace {

// Calls the path and volume functions with strings placed in guest memory and checks EAX, the last
// error and whatever was written back. Inputs and output buffers share one block at spaced
// offsets, so each call's strings have to fit between them. An expected error equal to the
// sentinel means that the call set none. Several tests build on their own earlier steps, as the
// current directory and the files carry over from one call to the next, so the order of calls
// matters.
struct path_services : files_fixture_t {
    std::string current() { return process().current_directory.c_str(); }
};

TEST_F(path_services, the_current_directory_changes_only_to_what_exists)
{
    drives.mount("D:", "ram", "", 0, true);
    write_file("GAME\\F.DAT", "x");
    struct row_t {
        const char* guest;
        uint32_t result;
        const char* after;
    };
    // Each row starts from the directory the row before left. D: alone succeeds without moving, a
    // trailing backslash is dropped except at a root, and a failed change keeps the old directory.
    // F.DAT is a file, yet existing is enough; the last row then climbs from C:\GAME\F.DAT back to
    // C:\GAME.
    const row_t rows[] = {
        {"D:", 1, "C:\\GAME"},     {"D:\\", 1, "D:\\"},     {"C:\\", 1, "C:\\"},
        {"GAME\\", 1, "C:\\GAME"}, {"MISSING", 0, "C:\\GAME"}, {"F.DAT", 1, "C:\\GAME\\F.DAT"},
        {"..\\\\", 1, "C:\\GAME"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.guest);
        const result_t changed = call("SetCurrentDirectoryA", {put(at(0), row.guest)});
        EXPECT_EQ(changed.eax, row.result);
        EXPECT_EQ(changed.error, row.result ? sentinel : 2u);
        EXPECT_EQ(current(), row.after);
    }
}

TEST_F(path_services, search_path_looks_in_one_folder)
{
    write_file("GAME\\SETUP.EXE", "");
    write_file("DATA\\X.DAT", "");
    const result_t with_extension =
        call("SearchPathA", {0, put(at(0), "SETUP"), put(at(0x40), ".EXE"), 260, at(0x100), at(0x400)});
    EXPECT_EQ(with_extension.eax, 17u);
    EXPECT_EQ(text(at(0x100)), "C:\\GAME\\SETUP.EXE");
    EXPECT_EQ(get32(at(0x400)), at(0x108));
    // A name with a dot takes no extension.
    EXPECT_EQ(call("SearchPathA", {0, put(at(0), "SETUP.INF"), put(at(0x40), ".EXE"), 260, at(0x100), 0}).error, 2u);
    // A name with a folder of its own is completed once more.
    const result_t climbing = call("SearchPathW", {put(at(0x200), u"C:\\GAME"), put(at(0), u"..\\DATA\\X.DAT"), 0,
                                                   260, at(0x100), at(0x400)});
    EXPECT_EQ(climbing.eax, 13u);
    EXPECT_EQ(wide_text(at(0x100)), u"C:\\DATA\\X.DAT");
    // The file part again starts at character 8, but a wide character takes two bytes, so the
    // pointer is 16 bytes in.
    EXPECT_EQ(get32(at(0x400)), at(0x100 + 2 * 8));
    const result_t cut = call("SearchPathA", {0, put(at(0), "SETUP.EXE"), 0, 10, at(0x100), 0});
    // When the buffer is too small, the answer counts the closing zero: 17 + 1. The 10 places
    // receive 9 characters and a zero.
    EXPECT_EQ(cut.eax, 18u);
    EXPECT_EQ(cut.error, 122u);
    EXPECT_EQ(text(at(0x100)), "C:\\GAME\\S");
}

TEST_F(path_services, move_file_never_replaces_another_file)
{
    write_file("GAME\\OLD.DAT", "old");
    write_file("GAME\\TAKEN.DAT", "taken");
    // The refusal must leave both files as they were, so the contents of each are read back.
    const result_t refused = call("MoveFileA", {put(at(0), "OLD.DAT"), put(at(0x100), "TAKEN.DAT")});
    EXPECT_EQ(refused.eax, 0u);
    EXPECT_EQ(refused.error, 183u);
    EXPECT_EQ(read_file("GAME\\TAKEN.DAT"), "taken");
    EXPECT_EQ(read_file("GAME\\OLD.DAT"), "old");
    EXPECT_EQ(call("MoveFileW", {put(at(0), u"OLD.DAT"), put(at(0x100), u"NEW.DAT")}).eax, 1u);
    EXPECT_EQ(read_file("GAME\\NEW.DAT"), "old");
    // Old and new name differ only in case and mean the same file, so this must not be refused as
    // an existing target.
    EXPECT_EQ(call("MoveFileA", {put(at(0), "NEW.DAT"), put(at(0x100), "new.dat")}).eax, 1u);
    // TAKEN.DAT and the renamed file: the change of case must not leave a second copy.
    EXPECT_EQ(fs_test::tree_of(host_path("GAME")).size(), 2u);
    EXPECT_TRUE(drives.exists("C:\\GAME\\NEW.DAT"));
    const result_t missing = call("MoveFileA", {put(at(0), "NONE.DAT"), put(at(0x100), "OTHER.DAT")});
    EXPECT_EQ(missing.eax, 0u);
    // Unlike the refusal above, a missing source answers 0 without setting an error.
    EXPECT_EQ(missing.error, sentinel);
}

TEST_F(path_services, remove_directory_takes_only_empty_folders)
{
    write_file("GAME\\FULL\\F.DAT", "x");
    write_file("GAME\\F.DAT", "x");
    std::filesystem::create_directories(host_path("GAME\\EMPTY"));
    // A file and a missing name get the same error 2; only a folder with something in it gives
    // 145.
    EXPECT_EQ(call("RemoveDirectoryA", {put(at(0), "F.DAT")}).error, 2u);
    EXPECT_EQ(call("RemoveDirectoryA", {put(at(0), "MISSING")}).error, 2u);
    const result_t full = call("RemoveDirectoryW", {put(at(0), u"FULL")});
    EXPECT_EQ(full.eax, 0u);
    EXPECT_EQ(full.error, 145u);
    EXPECT_EQ(call("RemoveDirectoryA", {put(at(0), "EMPTY")}).eax, 1u);
    EXPECT_FALSE(exists("GAME\\EMPTY"));
}

TEST_F(path_services, volume_answers)
{
    drives.mount("D:", "ram", "", 0, true);
    const result_t system = call("GetVolumeInformationA", {put(at(0), "c:\\"), at(0x100), 64, at(0x200), at(0x204),
                                                           at(0x208), at(0x300), 64});
    EXPECT_EQ(system.eax, 1u);
    EXPECT_EQ(text(at(0x100)), "System");
    EXPECT_EQ(get32(at(0x200)), 0xA143F575u);
    EXPECT_EQ(get32(at(0x204)), 255u);
    EXPECT_EQ(get32(at(0x208)), 0x03E70EFFu);
    EXPECT_EQ(text(at(0x300)), "NTFS");
    // Three places hold CD and its closing zero. The cut label sets error 122, but the call still
    // answers 1 and goes on to fill in the serial number and the file system name.
    const result_t cdrom = call("GetVolumeInformationW", {put(at(0), u"E:"), at(0x100), 3, at(0x200), 0, 0, at(0x300), 64});
    EXPECT_EQ(cdrom.eax, 1u);
    EXPECT_EQ(cdrom.error, 122u);
    EXPECT_EQ(wide_text(at(0x100)), u"CD");
    EXPECT_EQ(get32(at(0x200)), 0xA143F577u);
    EXPECT_EQ(wide_text(at(0x300)), u"CDFS");

    // A volume-label entry of the root names the volume.
    struct labelled_t : fs_test::fake_layer_t {
        void list(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style) override
        {
            // The label is added after the layer's own entries and whatever the pattern asks for.
            fake_layer_t::list(pattern, entries, fcb_style);
            entries.push_back({0, 0, ATTRIB_VOLUME, 0, "GAMEDISC"});
        }
    };
    drives.add_mount("D:\\", std::make_unique<labelled_t>(), 0, false);
    // Every output but the label is null here, and the call must still succeed.
    EXPECT_EQ(call("GetVolumeInformationA", {put(at(0), "D:\\"), at(0x100), 64, 0, 0, 0, 0, 0}).eax, 1u);
    EXPECT_EQ(text(at(0x100)), "GAMEDISC");
    // An unsupported drive ends in a fatal error instead of a failure the guest could handle.
    EXPECT_EQ(fatal_of("GetVolumeInformationA", {put(at(0), "Z:\\"), 0, 0, 0, 0, 0, 0, 0}),
              "FATAL ERROR: GetVolumeInformationA called for unsupported drive\n");
    // A null root ends the same way, and the wide call reports the A function's name.
    EXPECT_EQ(fatal_of("GetVolumeInformationW", {0, 0, 0, 0, 0, 0, 0, 0}),
              "FATAL ERROR: GetVolumeInformationA called for unsupported drive\n");
}

} // namespace
} // namespace windows_test
