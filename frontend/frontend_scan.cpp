/*
 * Leads the user through what a scan of folders and image files found. next_scan_result offers the
 * results one by one; accepting one goes through add_copy_begin, copy_scan_result and prepare_copy
 * to start_copy, which fills a staging folder, and copy_finished swaps that into place and starts
 * its verification. These steps share scanner and scan_index, the place in scanner->results, and
 * the answers to message boxes check both again, since the scan may be gone by then. end_scan
 * closes the series and goes back to the games.
 */
#include "frontend/frontend.h"

#include "host/os_interface_sdl_base.h"
#include "startup/command_line.h"

namespace stdfs = std::filesystem;

namespace {

using possibility_t = filesystem_scanner_t::possibility_t;

// Both tests read through variant.desc without a null check, so a result must name a system before
// it comes here.
bool is_updater(const possibility_t& result) { return !result.variant.desc->upgradeid.empty(); }
bool is_installer(const possibility_t& result) { return !result.variant.desc->installid.empty(); }

std::string file_name_of(const std::string& path) { return stdfs::path(path).filename().string(); }

// Why a result met a file cut short cannot be installed.
std::string damage_note(const possibility_t& result)
{
    return "\n\nHowever, \u201c" + std::string(result.damaged_file.filename().c_str()) +
           "\u201d cannot be read in full: the image file \u201c" + file_name_of(result.damaged_image) +
           "\u201d is damaged. VELMOX cannot install this game from it.";
}

bool present(const stdfs::path& path)
{
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // present. A path that cannot be examined counts as absent, because the error leaves its type
    // unknown.
    std::error_code error;
    return stdfs::exists(stdfs::symlink_status(path, error));
}

} // namespace

void set_link_target(ui_text_element_t& text, size_t index, const std::string& target)
{
    // An index past the end of link_targets changes nothing.
    if (index < text.link_targets.size())
        text.link_targets[index] = target;
}

// Joins the installid of the system and that of the variant with a slash: "quest" and "cd" give
// "quest/cd", the key under which next_scan_result looks up the game that an installer installs.
std::string installer_target_key(const possibility_t& result)
{
    return std::string(result.variant.desc->installid) + "/" + std::string(result.variant.variant->installid);
}

void frontend_t::next_scan_result()
{
    if (!scanner) {
        end_scan();
        return;
    }
    // Messages come before results. When show_task_message returns false the scanner is dropped,
    // and the next call here goes to end_scan.
    if (scanner->has_messages()) {
        if (!show_task_message(*scanner, state_scan_message))
            scanner.reset();
        return;
    }
    // The state tells a fresh scan from a walk under way. With three results the index goes 0, 1,
    // 2, and at 3 the check below ends the scan.
    scan_index = state == state_scanning ? 0 : scan_index + 1;
    std::vector<possibility_t>& results = scanner->results;
    // Bound only when its turn comes, with the install folders listed at that moment, so that a
    // game installed from an earlier result of the same scan can be the one it upgrades.
    if (scan_index < results.size() && is_updater(results[scan_index]) && !results[scan_index].update_target.desc)
        scanner->bind_updater(uint32_t(scan_index), list_install_folders(folders));
    // Coming from state_scanning the index is 0, so being past the end means that nothing was
    // found; from any other state the list is simply finished.
    if (scan_index >= results.size()) {
        if (state != state_scanning)
            end_scan();
        else
            show_message(state_scan_message, "Sorry, VELMOX was unable to recognize any complete games in the "
                                             "provided folders or image files." + damaged_images_note());
        return;
    }
    possibility_t& result = results[scan_index];
    std::string icon = result.variant.desc->icon;
    std::string name = result.variant.display_name("; ");
    // An installer is shown as the game it installs. If the catalogue knows the system but not the
    // variant, only the icon changes and the name stays the installer's.
    if (is_installer(result)) {
        const variant_ref_t game = cmdline->catalogue.find(installer_target_key(result));
        if (game.desc) {
            icon = game.desc->icon;
            if (game.variant)
                name = game.display_name("; ");
        }
    } else if (is_updater(result) && result.update_target.desc) {
        icon = result.update_target.desc->icon;
        name = result.update_target.display_name("; ");
    }
    show_message_icon(icon.c_str());
    message_title.set_text(name);
    // Must come before the button is set up: describe_scan_result changes the status of an updater
    // that has no game to upgrade, and the visibility below depends on that status.
    const auto [text, link] = describe_scan_result();
    message_text.set_text(text);
    if (!link.empty())
        set_link_target(message_text, 0, link);
    install_button.set_visible(result.status <= filesystem_scanner_t::differing);
    if (is_updater(result))
        install_button.set_text("*_U_*pgrade This Game").hotkey = 'u';
    else if (result.installed)
        install_button.set_text("Re*_i_*nstall This Game").hotkey = 'i';
    else
        install_button.set_text("*_I_*nstall This Game").hotkey = 'i';
    // Forced, because going from one offer to the next keeps the same state and set_screen would
    // otherwise do nothing.
    set_screen(state_scan_offer, true);
}

std::pair<std::string, std::string> frontend_t::describe_scan_result()
{
    possibility_t& result = scanner->results[scan_index];
    std::string text;
    // The index counts from 0 and the text from 1: index 0 of three results reads "ITEM #1 of 3".
    // A single result gets no counter.
    if (scanner->results.size() >= 2)
        text = "ITEM #" + std::to_string(scan_index + 1) + " of " + std::to_string(scanner->results.size()) + "\n\n";
    std::string heading, detail;
    if (is_updater(result)) {
        heading = "Found a game updater";
        detail = ":\n" + std::string(result.variant.display_name("; "));
        if (!result.damaged_file.empty())
            detail += damage_note(result);
    } else if (result.status == filesystem_scanner_t::damaged_image) {
        heading = "Found a damaged set of files";
        detail = "." + damage_note(result);
    } else if (result.status == filesystem_scanner_t::complete) {
        heading = "Found an exact match";
        detail = ".\nAll necessary files are present.";
    } else if (result.status == filesystem_scanner_t::differing) {
        heading = "Found an unfamiliar set of matching files";
        detail = ".\nYou may still attempt to install and run this game.";
    } else {
        heading = "Found a partial set of files";
        detail = ".\n\nHowever, the required executable file \u201c" + std::string(result.missing_exe.filename().c_str()) +
                 "\u201d is missing. VELMOX cannot run this game without it.";
    }
    std::string link;
    if (result.source) {
        stdfs::path folder = result.source->host_path(result.root, true);
        std::error_code error;
        // When the source is a file, such as an image, the link opens the folder that holds it:
        // /disks/game.iso gives /disks.
        if (!folder.empty() && !stdfs::is_directory(folder, error))
            folder = folder.parent_path();
        link = folder.string();
    }
    // The link marks go in only when there is a folder to open, which keeps them in step with the
    // target that next_scan_result sets at index 0.
    text += link.empty() ? heading : "*[" + heading + "]*";
    text += detail;
    if (result.status <= filesystem_scanner_t::differing) {
        if (is_updater(result) && !result.update_target.desc) {
            // Moves the result out of the installable range, which hides the install button and
            // leaves skipping as the way on.
            result.status = filesystem_scanner_t::missing_executable;
            text += "\n\nVELMOX could not find any installed games to apply to this upgrade to.";
        } else if (is_updater(result)) {
            text += "\n\nSelect \u201cUpgrade This Game\u201d to run the updater against this version of the game.";
        } else if (is_installer(result)) {
            text += "\n\nSelect \u201cInstall This Game\u201d to run the game\u2019s original installer.";
        } else if (result.installed) {
            text += "\n\nThis game is already installed.\nSelect \u201cReinstall This Game\u201d to re-copy game files.";
        } else {
            text += "\n\nSelect \u201cInstall This Game\u201d to copy game files.";
        }
    }
    return {text, link};
}

std::string frontend_t::damaged_images_note() const
{
    // Stays empty when no image is damaged, so the caller can append it without a test. The
    // scanner must exist.
    std::string note;
    for (const std::string& image : scanner->damaged_images)
        note += "\n\nThe image file \u201c" + file_name_of(image) +
                "\u201d is damaged: some of its files cannot be read in full.";
    return note;
}

void frontend_t::add_copy_begin()
{
    if (!scanner || scan_index >= scanner->results.size())
        return;
    new_task(copier);
    const possibility_t& result = scanner->results[scan_index];
    const stdfs::path target = game_install_path(folders, result.variant);
    if (!is_installer(result) && !is_updater(result) && present(target)) {
        message_box("OVERWRITE EXISTING INSTALL?",
                    "A copy of this game is already installed. Do you wish to overwrite the existing copy? (All "
                    "previous data will be deleted.)",
                    "*_O_*verwrite", 'o', "*_D_*o Not Copy", 'd', [this, target](int answer) {
                        // Answer 0 is the overwrite button. Any other answer, or a scan that has
                        // gone, leads to next_scan_result, which ends the scan if there is no
                        // scanner.
                        if (answer == 0 && scanner && scan_index < scanner->results.size()) {
                            mark_copy_new(scanner->results[scan_index].variant);
                            copy_scan_result(target);
                        } else {
                            next_scan_result();
                        }
                    });
        return;
    }
    copy_scan_result(target);
}

void frontend_t::copy_scan_result(const stdfs::path& target)
{
    // The copy already installed stays until the new one is whole, and no
    // other process changes the game's copies meanwhile. An updater's copy
    // waits also for the game it changes, which it holds from then to the
    // end of the verification of what it wrote, as -install takes them: it
    // holds neither game while another process keeps the other.
    const possibility_t& result = scanner->results[scan_index];
    // Both callbacks may run after this call has returned, so target is captured by value.
    const auto copy = [this, target] { prepare_copy(target); };
    const auto cancelled = [this] { next_scan_result(); };
    if (is_updater(result) && result.update_target.desc)
        when_games_free(replacing, target, updating, game_install_path(folders, result.update_target), copy,
                        cancelled);
    else
        when_game_free(replacing, target, copy, cancelled);
}

void frontend_t::prepare_copy(const stdfs::path& target)
{
    // Runs once the game is held, and before begin_copy writes to the staging folder of the same
    // target.
    finish_replacement(folders, target);
    const possibility_t& result = scanner->results[scan_index];
    // The file details go out only when the user agrees to it.
    if (!result.differing_json.empty() && host->sends_reports()) {
        message_box("SEND FILE DETAILS?",
                    ("These files differ from every known release. May VELMOX send their names, sizes and CRCs in "
                     "an error report?\n\n" + result.differing_json).c_str(),
                    "*_S_*end", 's', "*_D_*o Not Send", 'd', [this, target](int answer) {
                        // The result is looked up again by its index, since a reference kept from
                        // before the box would dangle if the scanner had been reset. Either answer
                        // goes on to the copy; only a lost scan stops it.
                        if (!scanner || scan_index >= scanner->results.size())
                            return;
                        if (answer == 0)
                            send_file_report(scanner->results[scan_index]);
                        start_copy(target);
                    });
        return;
    }
    start_copy(target);
}

void frontend_t::send_file_report(const possibility_t& result)
{
    // The variant names this one report and is cleared right after, as report_scope_t does around
    // a running game.
    host->set_report_variant(result.variant.key().c_str());
    host->report_error(result.differing_json.c_str(), {});
    host->set_report_variant(nullptr);
}

void frontend_t::start_copy(const stdfs::path& target)
{
    // add_copy_begin already made a copier, but a wait or a message box may lie between, so one
    // that has gone is made again.
    if (!copier)
        new_task(copier);
    copy_target = target;
    copier->begin_copy(staging_folder(target), scanner->results[scan_index], target);
    set_screen(state_copying);
}

void frontend_t::mark_copy_new(const variant_ref_t& ref)
{
    const std::string key = ref.key();
    for (game_group_t& group : games)
        if (group.icon == ref.desc->icon)
            for (game_entry_t& entry : group.entries)
                if (entry.ref.key() == key)
                    entry.is_new = true;
}

void frontend_t::copy_finished()
{
    if (!copier) {
        next_scan_result();
        return;
    }
    if (copier->has_messages()) {
        if (show_task_message(*copier, state_copy_done))
            return;
        // Reads the target from the copier, so it must come before the reset.
        remove_failed_copy(copier->target);
        copier.reset();
        replacement_done();
        return;
    }
    const stdfs::path target = copy_target;
    copier.reset();
    if (!swap_in_copy(target)) {
        remove_failed_copy(staging_folder(target));
        replacement_done();
        show_message(state_copy_done,
                     "Error renaming path " + staging_folder(target).string() + " to " + target.string());
        return;
    }
    verified_copy = target;
    // The verification starts with no moves carried over from an earlier one, hence the index and
    // the list cleared below.
    new_task(verifier).begin_verify(target, cmdline->catalogue, true, {});
    rename_index = 0;
    later_moves.clear();
    set_screen(state_verifying);
}

void frontend_t::end_scan()
{
    scanner.reset();
    replacement_done();
    // What another process's stopped replacement left while this scan ran.
    finish_replacements(folders);
    refresh_game_list(false);
    if (last_identified.desc && last_identified.variant) {
        // Taken and cleared in one step, so that a later scan does not jump to the same game
        // again. If the refreshed list no longer holds it, the games screen is shown instead.
        const variant_ref_t wanted = std::exchange(last_identified, {});
        for (uint32_t g = 0; g < games.size(); ++g)
            for (uint32_t e = 0; e < games[g].entries.size(); ++e)
                if (games[g].entries[e].ref == wanted) {
                    // select_variant is given only the entry's index, so the group has to be
                    // selected first.
                    selected_game = g;
                    select_variant(int32_t(e));
                    return;
                }
    }
    set_screen(state_games, true);
}
