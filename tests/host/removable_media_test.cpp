/*
 * Works the host's floppy and CD-ROM handling as a user would, by dropping files, pressing keys
 * and choosing menu items. The outcome is read from the host's image lists, the mount flags in
 * drives, the menus, the dialogs and the call log. Images stay mounted when another is inserted;
 * MOUNT_DISABLED marks those that are not in the drive. Floppy images come from an external
 * command, and a test that needs one is skipped when it can't be made.
 */
#include "host_fixture.h"

#include "game/game_preparation.h"

#include <cstdlib>
#include <fstream>

namespace {

constexpr uint32_t disabled = filesystem_collection_t::MOUNT_DISABLED;
// The mark texts expected beside a floppy menu item that is inserted, and below beside one that is
// not.
constexpr const char* chosen = "\xEE\x80\x81";
constexpr const char* not_chosen = "\xEE\x80\x80";

// A floppy game on its own drive collection; images are made with mtools.
class removable_media_test : public host_fixture_t {
protected:
    // The configuration points at this test's own drives, the same object that the checks on mount
    // points and flags read.
    removable_media_test() { config.filesystems = &drives; }

    // Returns the path of a newly formatted image in the test folder, or an empty string when the
    // command fails, for example because mtools is not installed. The result goes through
    // REQUIRE_IMAGE before use.
    std::string floppy(const char* name)
    {
        const std::filesystem::path image = folder / name;
        // -C creates the image file, -f 1440 gives its size in kilobytes, and :: names the drive
        // that -i ties to the file. The quotes keep a path with spaces in one piece.
        const std::string command = "mformat -C -f 1440 -i '" + image.string() + "' :: >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return "";
        return image.string();
    }
    void drop(os_interface_sdl_base_t& h, std::vector<std::string> paths)
    {
        // The whole list goes over in one call, because the order within a single drop matters
        // when a question interrupts it.
        std::vector<zul::string_t<char>> list(paths.begin(), paths.end());
        h.process_drop_files(list);
    }
    void press(os_interface_sdl_base_t& h, SDL_Keycode code)
    {
        SDL_Event event = key_event(SDL_KEYDOWN, SDL_SCANCODE_A, code);
        // Puts the start of the run one second back, since keys in the first quarter second count
        // as held over and would not answer the dialog.
        h.run_start = h.now() - fake_sdl_t::frequency;
        h.process_event(event);
    }
    void command(os_interface_sdl_base_t& h, SDL_Keycode code)
    {
        // The scancode stays that of A whatever key is meant, so the hotkey has to be recognised
        // by its key code.
        SDL_Event event = key_event(SDL_KEYDOWN, SDL_SCANCODE_A, code);
        event.key.keysym.mod = KMOD_LGUI;
        EXPECT_TRUE(h.handle_hotkey(event.key));
    }
    static system_desc_t definition()
    {
        // One variant is the least the tests need: the disc test takes the address of variants[0].
        const std::string text = R"({ "name": "Game", "configid": "game", "osenv": "dos", "rootpath": "C:\\",
            "launch": "GAME", "variants": [ { "name": "Disk", "id": "disk", "anchorfiles": [ "GAME.EXE" ] } ] })";
        return system_desc_t(text.data(), text.size());
    }
    bool is_disabled(uint16_t fsid) { return drives.mount_flags(fsid) & disabled; }

    filesystem_collection_t drives;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; from a
// helper the test body would carry on with an empty path.
#define REQUIRE_IMAGE(path)                                \
    if ((path).empty())                                    \
        GTEST_SKIP() << "mformat could not make an image";

TEST_F(removable_media_test, a_dropped_floppy_is_mounted_read_only_and_inserted_alone)
{
    const std::string first = floppy("DISK1.IMA"), second = floppy("DISK2.IMA");
    REQUIRE_IMAGE(first);
    REQUIRE_IMAGE(second);
    os_interface_sdl_base_t& h = bound_host();
    drop(h, {first});
    // A second drop, not a second file in the first: the later image takes over the drive, while
    // the earlier one stays in the list, disabled.
    drop(h, {second});
    ASSERT_EQ(h.floppy_images.size(), 2u);
    const uint16_t one = h.floppy_images[0].fsid, two = h.floppy_images[1].fsid;
    EXPECT_EQ(drives.mount_point(two).text(), "A:\\");
    EXPECT_TRUE(drives.mount_flags(two) & filesystem_collection_t::MOUNT_READ_ONLY);
    EXPECT_TRUE(is_disabled(one));
    EXPECT_FALSE(is_disabled(two));
    EXPECT_EQ(stand_in_log.take().back(), "status -1 *_DISK2.IMA_* now mounted in A:");

    // Dropped again it is only selected.
    drop(h, {first});
    EXPECT_EQ(h.floppy_images.size(), 2u);
    EXPECT_FALSE(is_disabled(one));
    EXPECT_TRUE(is_disabled(two));

    // The menu lists both, marks the inserted one, and leaves the flags alone.
    h.handle_menu_command(4203);
    ui_menu_t& menu = h.floppy_menu;
    // 4225 is the item for the images together; 4226 and 4227 follow the order of floppy_images.
    // item_index is negative for an absent item, so this is asserted before the result is used as
    // an index.
    ASSERT_GE(menu.item_index(4226), 0);
    EXPECT_EQ(menu.items[size_t(menu.item_index(4226))]->label.text, "*_1_*: DISK1.IMA [Super+1]");
    EXPECT_EQ(menu.items[size_t(menu.item_index(4226))]->mark.text, chosen);
    EXPECT_EQ(menu.items[size_t(menu.item_index(4227))]->mark.text, not_chosen);
    EXPECT_EQ(menu.items[size_t(menu.item_index(4225))]->mark.text, not_chosen);
    EXPECT_TRUE(is_disabled(two));

    // Command+2 and Command+0 as the menu shows them, then a deleted image
    // leaves the list.
    system_desc_t desc = definition();
    // The number keys are tried with a definition that asks for a floppy menu.
    desc.floppymenu = true;
    config.desc = &desc;
    command(h, SDLK_2);
    EXPECT_TRUE(is_disabled(one));
    EXPECT_FALSE(is_disabled(two));
    // 0 picks the combined item, which enables both images at once.
    command(h, SDLK_0);
    EXPECT_FALSE(is_disabled(one) || is_disabled(two));
    EXPECT_TRUE(h.menu_stack.empty());
    // desc is local to this test, so the configuration lets go of it once the hotkeys are done.
    config.desc = nullptr;
    std::filesystem::remove(first);
    h.build_media_menu(false);
    EXPECT_EQ(h.floppy_images.size(), 1u);
    EXPECT_LT(h.floppy_menu.item_index(4225), 0);  // a single image: no combined item
}

TEST_F(removable_media_test, unknown_files_and_folders_ask_before_the_rest_is_handled)
{
    const std::string image = floppy("DISK2.IMA");
    REQUIRE_IMAGE(image);
    os_interface_sdl_base_t& h = bound_host();
    std::ofstream(folder / "game.bin") << "x";
    std::filesystem::create_directories(folder / "cd");
    // An unknown file, a folder and a good image in one drop. A question holds up the rest of the
    // list, so one dialog is open at a time and the image has to wait for two answers.
    drop(h, {(folder / "game.bin").string(), (folder / "cd").string(), image});
    ASSERT_EQ(h.dialog_stack.size(), 1u);
    EXPECT_EQ(h.dialog_stack[0].box->title.text, "UNRECOGNIZED IMAGE");
    EXPECT_EQ(h.dialog_stack[0].box->body.text,
              "'game.bin' is not a known image type. Please use IMG/IMA/VFD files for floppy images, or ISO/CUE "
              "files for CD-ROM images.");
    // Answers OK by its hotkey. The drop then goes on to the folder, whose question takes the
    // place of the first box, so the stack has one entry again.
    press(h, SDLK_o);
    // The folder: neither floppies nor discs yet, so the user is asked.
    ASSERT_EQ(h.dialog_stack.size(), 1u);
    EXPECT_EQ(h.dialog_stack[0].box->title.text, "MOUNT TO WHICH DRIVE?");
    EXPECT_EQ(h.dialog_stack[0].box->body.text, "Mount 'cd' as a floppy disk (A:) or CD-ROM (D:)?");
    press(h, SDLK_ESCAPE);  // the last button: CD-ROM
    ASSERT_EQ(h.cdrom_images.size(), 1u);
    EXPECT_EQ(drives.mount_point(h.cdrom_images[0].fsid).text(), "D:\\");
    // The image was last in the list, so finding it here shows that the drop was carried through
    // to the end after both answers.
    ASSERT_EQ(h.floppy_images.size(), 1u);
    EXPECT_TRUE(h.dialog_stack.empty());
}

TEST_F(removable_media_test, inserting_a_disc_tells_the_drive_and_marks_the_new_disc)
{
    os_interface_sdl_base_t& h = make_host();
    system_desc_t desc = definition();
    game_preparation_t game(h, settings, variant_ref_t{&desc, &desc.variants[0], 0}, "/i", "/d");
    game.disc_sets.resize(2);
    // Disc numbers start at 1: the first of the two discs is in, and pressing 2 changes to the
    // second.
    game.current_disc = 1;
    config.game = &game;
    config.desc = &desc;
    cdrom_t drive(machine);
    machine.cdrom = &drive;
    h.system = &machine;
    h.create_window();
    // Built while disc 1 is current, so the marks checked at the end must have been brought up to
    // date by the hotkey.
    h.build_main_menu();
    stand_in_log.take();

    SDL_Event key = key_event(SDL_KEYDOWN, SDL_SCANCODE_2, SDLK_2);
    key.key.keysym.mod = KMOD_LGUI;
    EXPECT_TRUE(h.handle_hotkey(key.key));
    EXPECT_EQ(game.current_disc, 2u);
    const std::vector<std::string> calls = stand_in_log.take();
    // The drive must be told of the change at some point among the calls, but the status line has
    // to be the last of them.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "disc_changed"), calls.end());
    EXPECT_EQ(calls.back(), "status -1 Disc 2 now mounted");
    ui_menu_t& menu = h.main_menu;
    // rfind from position 0 tests for a prefix: the second disc's item must begin with the ticked
    // box and the first disc's with the empty one.
    EXPECT_EQ(menu.items[size_t(menu.item_index(4536))]->label.text.rfind("\xE2\x98\x91", 0), 0u);
    EXPECT_EQ(menu.items[size_t(menu.item_index(4535))]->label.text.rfind("\xE2\x98\x90", 0), 0u);
    // drive, game and desc are locals, while machine and config belong to the fixture, so the
    // pointers are cleared before the locals go.
    machine.cdrom = nullptr;
    config.game = nullptr;
    config.desc = nullptr;
}

}  // namespace
