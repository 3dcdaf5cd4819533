/*
 * Handles files and folders dropped on the window, according to the current screen: a sound data
 * import or a scan for games, a new install folder, or a refusal while something else is running.
 * import_sound_data gathers usable files on read-only drives, records the state of the targets and
 * starts a copy; import_finished then reports success or clears up partial files. The two share
 * import_list, import_targets_before and import_drives. The first two match index by index, and
 * the drives must outlive the copier that reads from them.
 */
#include "frontend/frontend.h"

#include <algorithm>
#include <ctime>

#include "frontend/mt32_roms.h"
#include "fs/filesystem_collection.h"
#include "fs/filesystem_ramfiles.h"
#include "host/os_interface_sdl_base.h"
#include "lib/crc32.h"
#include "lib/file.h"
#include "startup/command_line.h"

namespace stdfs = std::filesystem;

namespace {

// The limit of 1 GiB handed to the file reader. The size test in import_sound_data is far stricter
// and comes first.
constexpr uint64_t max_rom_file = 1ull << 30;

// A path that cannot be examined counts as not a folder, and nothing is thrown.
bool is_folder(const stdfs::path& path)
{
    std::error_code error;
    return stdfs::is_directory(path, error);
}

// Only A to Z are changed, independent of the locale, and the dot is kept: "FONT.SF2" gives
// ".sf2".
std::string lower_extension(const stdfs::path& path)
{
    std::string extension = path.extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return extension;
}

bool ends_with_sf2(const dospath_t& path) { return path.ends_with(".sf2"); }

// An empty result means the file is absent or its time cannot be read, which import_finished must
// be able to tell from a real time.
std::optional<stdfs::file_time_type> last_written(const stdfs::path& path)
{
    std::error_code error;
    const stdfs::file_time_type time = stdfs::last_write_time(path, error);
    return error ? std::nullopt : std::optional(time);
}

} // namespace

void frontend_t::drop_files(const std::vector<zul::string_t<char>>& dropped)
{
    std::vector<stdfs::path> paths;
    for (const zul::string_t<char>& path : dropped)
        paths.emplace_back(path.c_str());
    switch (state) {
    case state_games:
    case state_details:
    case state_options:
    case state_add_games:
        // Sound data is tried first. One usable sound file makes the whole drop an import, and the
        // scan gets the paths only if none was found.
        if (!import_sound_data(paths))
            start_scan(paths);
        break;
    case state_install_folder:
        if (paths.size() == 1 && is_folder(paths[0]))
            install_folder_change(paths[0]);
        else
            message_box("SINGLE FOLDER REQUIRED", "Install locations must be a single folder.", "*_O_*K", 'o',
                        nullptr, 0, {});
        break;
    default:
        message_box("OPERATION IN PROGRESS",
                    "Another operation is already in progress. Please complete before attempting to add items.",
                    "*_O_*K", 'o', nullptr, 0, {});
        break;
    }
}

void frontend_t::start_scan(const std::vector<stdfs::path>& paths)
{
    // From this state on drop_files refuses further drops, as it has no case for state_scanning.
    set_screen(state_scanning);
    new_task(scanner).begin_scan(paths, cmdline->catalogue);
}

void frontend_t::install_folder_change(const stdfs::path& folder)
{
    // Choosing the folder already in use writes no setting and just returns to the games list.
    if (folder == stdfs::path(shown_install_folder)) {
        set_screen(state_games);
        return;
    }
    // A folder whose every sub-folder would pass for an install would
    // offer all of them for deletion on the next re-verification.
    if (!install_folder_suitable(folder, folders.user, home_folder())) {
        // Nothing has been stored yet, so after the message the old folder still applies and the
        // screen stays as it is.
        message_box("UNSUITABLE FOLDER",
                    "Install locations must be a folder of their own: not the top of a drive, not a home folder and "
                    "not a folder that holds VELMOX\u2019s settings.",
                    "*_O_*K", 'o', nullptr, 0, {});
        return;
    }
    {
        // The setting is written before any question is asked. The answer below decides only
        // whether the folders are opened, not whether the change holds.
        config_section_t global(cmdline->settings);
        global.set_string("installpath", folder.string().c_str());
    }
    // With no games listed there is nothing to move, so the offer to open both folders is left
    // out.
    if (games.empty()) {
        message_box("OPERATION SUCCESSFUL", "The new installation folder has been set.", "*_O_*K", 'o', nullptr, 0,
                    [this](int) {
                        refresh_game_list(false);
                        set_screen(state_games);
                    });
        return;
    }
    message_box("OPERATION SUCCESSFUL",
                "The new installation folder has been set. Shall I open the old and new locations to facilitate "
                "moving installed games over?",
                "*_V_*iew Folders", 'v', "*_N_*o Thanks", 'n',
                [this, old_folder = shown_install_folder, new_folder = folder](int answer) {
                    if (answer == 0) {
                        host->open_folder(old_folder);
                        host->open_folder(new_folder);
                    }
                    refresh_game_list(false);
                    set_screen(state_games);
                });
}

// Returns false, with no copy started, if none of the paths is usable sound data. Folders and
// files whose size cannot be read are passed over without a message.
bool frontend_t::import_sound_data(const std::vector<stdfs::path>& paths)
{
    auto drives = std::make_unique<filesystem_collection_t>();
    // Each font file gets a drive letter of its own from C to Z, so one drop can take 24 fonts. A
    // is kept for the ROM images.
    char drive = 'C';
    import_list.clear();
    std::vector<uint8_t> control, pcm;
    rom_match_t control_state = rom_match_t::none, pcm_state = rom_match_t::none;
    for (const stdfs::path& path : paths) {
        if (is_folder(path))
            continue;
        std::error_code error;
        const uint64_t size = stdfs::file_size(path, error);
        if (error)
            continue;
        const std::string name = path.filename().string();
        if (lower_extension(path) == ".sf2") {
            if (drive > 'Z')
                continue;
            const std::string mount_point = std::string(1, drive) + ":\\";
            // The font's parent folder is mounted, not the file. A failed mount does not use up
            // the letter, so the next font tries it again.
            if (drives->mount(dospath_t(mount_point.c_str()), path.parent_path(), dospath_t(),
                              filesystem_collection_t::MOUNT_READ_ONLY, true) < 0)
                continue;
            import_list.emplace_back(dospath_t((mount_point + name).c_str()), dospath_t(name.c_str()));
            ++drive;
            continue;
        }
        // Only power-of-two sizes can be ROM dumps; nothing else is read.
        if (size < 32768 || size > 1048576 || (size & (size - 1)) != 0)
            continue;
        // Only sizes from 32768 to 1048576 bytes with a single bit set get here. For example,
        // 98304 & 98303 is 65536, not zero, so a file of 98304 bytes was skipped without being
        // read.
        std::vector<uint8_t> data = read_file_contents(path, max_rom_file);
        const uint32_t crc = zul::crc32(data.data(), data.size());
        // A file is tried as a control ROM first and as a PCM ROM only if that does not match, so
        // it cannot count as both. The buffer and state persist across files, which lets a match
        // that is not yet complete be continued by a later one.
        if (control_state != rom_match_t::complete) {
            const rom_match_t r = match_mt32_rom(control, data, crc, mt32_control_roms);
            if (r != rom_match_t::none) {
                control_state = r;
                continue;
            }
        }
        if (pcm_state != rom_match_t::complete) {
            const rom_match_t r = match_mt32_rom(pcm, data, crc, mt32_pcm_roms);
            if (r != rom_match_t::none)
                pcm_state = r;
        }
    }
    if (control_state == rom_match_t::complete || pcm_state == rom_match_t::complete) {
        // Complete ROMs are served from memory on drive A, so the copier reads them the same way
        // as fonts on disk. Their buffers are moved into it and must not be used afterwards. A set
        // that is still incomplete is left out.
        auto roms = std::make_unique<filesystem_ramfiles_t>("drop");
        const uint32_t now = uint32_t(std::time(nullptr));
        if (control_state == rom_match_t::complete) {
            roms->add_file(dospath_t("mt32_control.rom"), 0, now, std::move(control));
            import_list.emplace_back(dospath_t("A:\\mt32_control.rom"), dospath_t("mt32_control.rom"));
        }
        if (pcm_state == rom_match_t::complete) {
            roms->add_file(dospath_t("mt32_pcm.rom"), 0, now, std::move(pcm));
            import_list.emplace_back(dospath_t("A:\\mt32_pcm.rom"), dospath_t("mt32_pcm.rom"));
        }
        drives->add_mount(dospath_t("A:\\"), std::move(roms), filesystem_collection_t::MOUNT_READ_ONLY, true);
    }
    if (import_list.empty())
        return false;
    // The times must be taken before the copy starts, one per entry and in the order of
    // import_list, because import_finished looks them up by index.
    import_targets_before.clear();
    for (const auto& [source, name] : import_list)
        import_targets_before.push_back(last_written(sound_data_path(folders) / name.host_path().c_str()));
    filesystem_copier_t& copy = new_task(copier);
    // The member takes ownership before begin_copy is given the drives, since the copy goes on
    // after this function and its locals are gone.
    import_drives = std::move(drives);
    copy.begin_copy(sound_data_path(folders), *import_drives, import_list);
    set_screen(state_importing);
    show_message_icon(game_icons_t::product_icon);
    message_title.set_text("Copying sound data");
    return true;
}

void frontend_t::import_finished()
{
    if (!copier) {
        set_screen(state_games, true);
        return;
    }
    if (copier->has_messages()) {
        // While a message is being shown the copier and drives stay alive. The clean-up below
        // still needs the drives to compare sizes.
        if (show_task_message(*copier, state_import_done))
            return;
        // A file the copy left short is no sound data; what was there
        // before and the copy never reached stays.
        const stdfs::path target = sound_data_path(folders);
        for (size_t i = 0; i < import_list.size(); ++i) {
            const auto& [source, name] = import_list[i];
            const stdfs::path written = target / name.host_path().c_str();
            const std::optional<stdfs::file_time_type> now = last_written(written);
            // A target that is missing, or whose time has not changed, was not written by this
            // copy and is left alone.
            if (!now || now == import_targets_before[i])
                continue;
            std::error_code error;
            const uint64_t size = stdfs::file_size(written, error);
            const std::unique_ptr<zul::file_interface_t> original = import_drives->open(source, 0);
            // A written file is removed if its size differs from the source's, or if the source
            // cannot be opened to compare: 40000 bytes of a 65536-byte ROM go, a full-length file
            // stays. If its own size cannot be read, it is left in place.
            if (!error && (!original || size != original->size()))
                stdfs::remove(written, error);
        }
        copier.reset();
        import_drives.reset();
        return;
    }
    // The text says "font" only if every source ends in .sf2, so three of them give "3 sound
    // fonts".
    const bool fonts = std::all_of(import_list.begin(), import_list.end(),
                                   [](const auto& pair) { return ends_with_sf2(pair.first); });
    // The copier goes first because it reads from the drives. import_list is kept, as the count
    // below comes from it.
    copier.reset();
    import_drives.reset();
    const size_t count = import_list.size();
    const std::string text = "Successfully imported " + std::to_string(count) + " sound " + (fonts ? "font" : "ROM") +
                             (count >= 2 ? "s" : "") + ".\n\n" + std::string(host->sound_data_status());
    message_box("OPERATION SUCCESSFUL", text.c_str(), "*_O_*K", 'o', nullptr, 0, {});
    set_screen(state_games, true);
}
