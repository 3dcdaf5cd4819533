/*
 * Mounts floppy and CD-ROM images while a game runs, and lets the player switch between them.
 * Dropped paths go through process_drop_files to add_media, which mounts the image and routes a
 * command id for it; handle_media_command turns such an id into a call of select_media or
 * insert_disc. The floppy and CD-ROM lists are shared state: an entry's position gives its command
 * id, and build_media_menu refills the list from the mounts. Most steps return early when no
 * machine or drive collection exists.
 */
#include "dos/cdrom.h"
#include "fs/filesystem_collection.h"
#include "game/game_preparation.h"
#include "game/system_config.h"
#include "host/os_interface_sdl_base.h"
#include "host/shortcut_text.h"
#include "lib/exception.h"
#include "board/system.h"

#include <cctype>
#include <string>
#include <system_error>

namespace {

using string_t = zul::string_t<char>;

// Entry n of a list has the id base + n, so the third floppy image is 4228 and the first CD-ROM
// image 4278.
constexpr uint32_t floppy_base = 4226, cdrom_base = 4278;
constexpr uint32_t mount_read_only = filesystem_collection_t::MOUNT_READ_ONLY;

string_t file_name(const string_t& host_path) { return std::filesystem::path(host_path.c_str()).filename().string(); }

string_t lower_extension(const string_t& path)
{
    std::string extension = std::filesystem::path(path.c_str()).extension().string();
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
    // a non-ASCII name can be.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}

filesystem_collection_t* os_interface_sdl_base_t::game_drives()
{
    system_t* machine = system.load();
    return machine && machine->config ? machine->config->filesystems : nullptr;
}

// Works through the paths as a queue. A message box answers later through a callback, so the
// function returns after showing one and the callback calls it again with the paths still left.
void os_interface_sdl_base_t::process_drop_files(std::vector<string_t> paths)
{
    system_t* machine = system.load();
    filesystem_collection_t* drives = game_drives();
    if (!machine || !drives)
        return;
    while (!paths.empty()) {
        const string_t path = paths.front();
        paths.erase(paths.begin());
        std::error_code error;
        // With an error code the test does not throw; a path that cannot be examined counts as no
        // directory and is judged by its extension.
        if (std::filesystem::is_directory(path.c_str(), error)) {
            bool cdrom = machine->windows != nullptr;
            if (!cdrom) {
                const bool floppies = !drives->resolve_all(dospath_t("A:\\"), true).empty();
                const bool discs = !drives->resolve_all(dospath_t("D:\\"), true).empty();
                // Equal flags mean that both drives have mounts or neither has, so the player must
                // choose. Otherwise the directory joins the drive in use: with mounts on D: only,
                // discs is true and it becomes a CD-ROM.
                if (floppies == discs) {
                    const string_t text = "Mount '" + file_name(path) + "' as a floppy disk (A:) or CD-ROM (D:)?";
                    // The callback holds its own copies of the path and the remaining queue, since
                    // the locals are gone when the answer comes. Answer 1 is the second button,
                    // CD-ROM.
                    message_box("MOUNT TO WHICH DRIVE?", text.c_str(), "*_F_*loppy", 'f', "*_C_*D-ROM", 'c',
                                [this, path, paths](int answer) {
                                    add_media(answer == 1, path);
                                    process_drop_files(paths);
                                });
                    return;
                }
                cdrom = discs;
            }
            add_media(cdrom, path);
            continue;
        }
        const string_t extension = lower_extension(path);
        if (extension == ".iso" || extension == ".cue") {
            add_media(true, path);
        } else if (extension == ".img" || extension == ".ima" || extension == ".vfd") {
            add_media(false, path);
        } else {
            const string_t text = "'" + file_name(path) +
                                  "' is not a known image type. Please use IMG/IMA/VFD files for floppy images, "
                                  "or ISO/CUE files for CD-ROM images.";
            message_box("UNRECOGNIZED IMAGE", text.c_str(), "*_O_*K", 'o', nullptr, 0,
                        [this, paths](int) { process_drop_files(paths); });
            return;
        }
    }
}

void os_interface_sdl_base_t::add_media(bool cdrom, const string_t& host_path)
{
    filesystem_collection_t* drives = game_drives();
    if (!drives)
        return;
    std::vector<media_entry_t>& list = cdrom ? cdrom_images : floppy_images;
    const char* root = cdrom ? "D:\\" : "A:\\";
    const uint32_t base = cdrom ? cdrom_base : floppy_base;
    // An image already in the list is selected again instead of being mounted a second time.
    for (size_t n = 0; n < list.size(); ++n)
        if (drives->filesystem_name(list[n].fsid) == host_path) {
            route_command(base + static_cast<uint32_t>(n));
            return;
        }
    string_t failure;
    // Stays negative when mount throws, which leads to the error box below.
    int32_t fsid = -1;
    try {
        fsid = drives->mount(dospath_t(root), host_path.c_str(), dospath_t(), mount_read_only, true);
    } catch (const zul::string_exception_t& error) {
        failure = error.what();
    }
    if (fsid >= 0) {
        // The entry must be in the list before its command is routed, because handle_media_command
        // rejects ids at or beyond base plus the list size.
        list.push_back({static_cast<uint16_t>(fsid), dospath_t(root)});
        route_command(base + static_cast<uint32_t>(list.size() - 1));
        return;
    }
    // Mount can also fail by returning a negative id without an exception; then there is no
    // message yet and a general one is built.
    if (failure.empty()) {
        std::error_code error;
        failure = "Error adding the ";
        failure += std::filesystem::is_directory(host_path.c_str(), error) ? "path" : "image file";
        failure += " " + host_path;
    }
    message_box("ADD ERROR", failure.c_str(), "*_O_*K", 'o', nullptr, 0, nullptr);
}

ui_menu_t& os_interface_sdl_base_t::build_media_menu(bool cdrom)
{
    std::vector<media_entry_t>& list = cdrom ? cdrom_images : floppy_images;
    ui_menu_t& menu = cdrom ? cdrom_menu : floppy_menu;
    const uint32_t base = cdrom ? cdrom_base : floppy_base;
    filesystem_collection_t* drives = game_drives();

    // Listing the mounts leaves their disabled flags alone: opening the menu
    // does not change which image is inserted.
    list.clear();
    if (drives)
        for (const filesystem_collection_t::location_t& location :
             drives->resolve_all(dospath_t(cdrom ? "D:\\" : "A:\\"), true)) {
            const uint32_t flags = drives->mount_flags(location.fsid);
            std::error_code error;
            // Writable mounts on the drive are left out, as are those whose host file or folder no
            // longer exists.
            if ((flags & mount_read_only) &&
                std::filesystem::exists(drives->filesystem_name(location.fsid).c_str(), error))
                list.push_back({location.fsid, location.path});
        }

    menu.clear();
    menu.add_title(cdrom ? "CD-ROM MEDIA" : "FLOPPY DISK MEDIA");
    if (!list.empty()) {
        // Combined means two or more images with none disabled. The single entries then show no
        // tick, only the combined one does. With three images and the second disabled, entries one
        // and three are ticked instead.
        bool combined = list.size() >= 2;
        for (const media_entry_t& entry : list)
            if (drives->mount_flags(entry.fsid) & filesystem_collection_t::MOUNT_DISABLED)
                combined = false;
        for (size_t n = 0; n < list.size(); ++n) {
            string_t label;
            // Only the first nine entries get a digit, as the hotkey is a single key from 1 to 9.
            if (n < 9)
                label.format("*_%zu_*: ", n + 1);
            label += file_name(drives->filesystem_name(list[n].fsid));
            if (!cdrom && n < 9)
                label += shortcut_suffix(std::to_string(n + 1)).c_str();
            const bool enabled = !(drives->mount_flags(list[n].fsid) & filesystem_collection_t::MOUNT_DISABLED);
            ui_menu_item_t& item = menu.add_checkbox(label.c_str(), static_cast<int32_t>(base + n), !combined && enabled);
            if (n < 9)
                item.hotkey = static_cast<uint32_t>('1' + n);
        }
        if (list.size() >= 2) {
            const std::string all = cdrom ? "*_A_*ll Items Combined" : "*_A_*ll Items Combined" + shortcut_suffix("0");
            // These ids lie one below each base, outside the ranges that handle_media_command
            // accepts.
            menu.add_checkbox(all.c_str(), cdrom ? 4277 : 4225, combined).hotkey = 'a';
        }
        menu.add_separator();
    }
    menu.add_item("*_R_*esume Game", 4205).hotkey = 'r';
    menu.add_item("*_R_*eturn To Previous Menu", 999).hotkey = 'r';
    return menu;
}

// Enables the image at the index and disables the others in the list; -1 enables them all. With
// three images, index 2 disables entries 0 and 1.
void os_interface_sdl_base_t::select_media(bool cdrom, int32_t index)
{
    std::vector<media_entry_t>& list = cdrom ? cdrom_images : floppy_images;
    filesystem_collection_t* drives = game_drives();
    if (!drives)
        return;
    // The test for -1 comes first, so the cast to size_t never sees a negative index of -1.
    for (size_t n = 0; n < list.size(); ++n)
        drives->set_disabled(list[n].fsid, !(index == -1 || static_cast<size_t>(index) == n));
    dialog_stack.clear();
    menu_stack.clear();
    update_layers(keep_focus);
    const char drive = cdrom ? 'D' : 'A';
    string_t text;
    if (index == -1)
        text.format("All %s images now mounted in %c:", cdrom ? "CD-ROM" : "floppy", drive);
    else if (static_cast<size_t>(index) < list.size())
        text.format("*_%s_* now mounted in %c:", file_name(drives->filesystem_name(list[index].fsid)).c_str(), drive);
    if (!text.empty())
        command_status(text.c_str());
}

// The index counts from zero, while select_disc and the status text count from one: index 0 is
// disc 1. The disc is selected before the drive is told of the change, and the main menu is
// rebuilt last.
void os_interface_sdl_base_t::insert_disc(uint32_t index)
{
    system_t* machine = system.load();
    game_preparation_t* game = machine && machine->config ? machine->config->game : nullptr;
    if (!game)
        return;
    game->select_disc(index + 1);
    if (machine->cdrom)
        machine->cdrom->disc_changed();
    dialog_stack.clear();
    menu_stack.clear();
    update_layers(keep_focus);
    string_t text;
    text.format("Disc %u now mounted", index + 1);
    command_status(text.c_str());
    build_main_menu();
}

// Returns true when the id was served here. Disc sets are tested first, so the floppy images get
// only the ids they leave over: with one disc set, 4535 inserts disc 1, while 4536 selects the
// second floppy image if the game has a floppy menu.
bool os_interface_sdl_base_t::handle_media_command(uint32_t id)
{
    system_t* machine = system.load();
    game_preparation_t* game = machine && machine->config ? machine->config->game : nullptr;
    if (game && id >= 4535 && id < 4535 + game->disc_sets.size()) {
        insert_disc(id - 4535);
        return true;
    }
    // A game without that disc takes Command+1 to 9 for the floppy images,
    // as the floppy menu shows them.
    if (id >= 4535 && id < 4544 && machine && machine->config && machine->config->desc &&
        machine->config->desc->floppymenu && id - 4535 < floppy_images.size()) {
        select_media(false, static_cast<int32_t>(id - 4535));
        return true;
    }
    if (id >= floppy_base && id < floppy_base + floppy_images.size()) {
        select_media(false, static_cast<int32_t>(id - floppy_base));
        return true;
    }
    if (id >= cdrom_base && id < cdrom_base + cdrom_images.size()) {
        select_media(true, static_cast<int32_t>(id - cdrom_base));
        return true;
    }
    return false;
}
