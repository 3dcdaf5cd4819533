#include "frontend/frontend.h"

#include <algorithm>

#include "host/os_interface_sdl_base.h"
#include "lib/disk_flush.h"
#include "startup/command_line.h"

namespace stdfs = std::filesystem;

namespace {

bool present(const stdfs::path& path)
{
    std::error_code error;
    return stdfs::exists(stdfs::symlink_status(path, error));
}

// Moves a copy's folder to its install folder, parents made first, and
// brings the move to the disk.
bool move_into_place(const std::string& from, const std::string& to) { return zul::move_onto_disk(from, to); }

bool needs_moving(const install_verifier_t::found_t& record)
{
    return !record.current_path.empty() && !record.target_path.empty();
}

} // namespace

void frontend_t::installer_verify_begin(const stdfs::path& folder, const stdfs::path& installer_folder)
{
    // No folder: the installer's could not be made, and it never ran.
    if (!verifier || folder.empty()) {
        skip_installer_run();
        return;
    }
    verified_copy.clear();
    verifier->begin_verify(folder, cmdline->catalogue, false, installer_folder.parent_path());
    rename_index = 0;
    later_moves.clear();
    set_screen(state_verifying);
}

void frontend_t::upgrade_verify_begin(const stdfs::path& folder, const stdfs::path& installer_folder)
{
    installer_verify_begin(folder, installer_folder);
}

void frontend_t::add_verify_next()
{
    if (!verifier) {
        next_scan_result();
        return;
    }
    if (verifier->has_messages()) {
        if (!show_task_message(*verifier, state_verify_result)) {
            if (!verified_copy.empty() && !take_back_replacement(folders, verified_copy))
                show_message(state_verify_result, message_text.text + "\n\n" + old_copy_kept_note);
            verified_copy.clear();
            verifier.reset();
            replacement_done();
        }
        return;
    }
    for (; rename_index < verifier->found.size(); ++rename_index)
        if (needs_moving(verifier->found[rename_index]) && !add_verify_rename_path(verifier->found[rename_index]))
            return;
    add_verify_done();
}

bool frontend_t::moves_later(const install_verifier_t::found_t& record) const
{
    if (verified_copy.empty() || !verifier || !path_within(record.current_path, verified_copy.string()) ||
        stdfs::path(record.current_path) == verified_copy)
        return false;
    const install_verifier_t::found_t& first = verifier->found.front();
    return first.variant.desc->installid.empty() && first.variant.desc->upgradeid.empty() &&
           std::find(verifier->cleanup.begin(), verifier->cleanup.end(), verified_copy.string()) ==
               verifier->cleanup.end();
}

void frontend_t::ask_overwrite_game(const variant_ref_t& variant, std::function<void(int)> answer)
{
    const std::string text = "Another copy of the game:\n\n" + std::string(variant.display_name("; ")) +
                             "\n\nis already installed. Do you wish to overwrite it?";
    message_box("OVERWRITE EXISTING GAME?", text.c_str(), "*_O_*verwrite", 'o', "*_D_*o Not Copy", 'd',
                std::move(answer));
    set_screen(state_blank);
}

bool frontend_t::add_verify_rename_path(install_verifier_t::found_t& record)
{
    if (!take_game(moving, record.target_path)) {
        if (moves_later(record)) {
            later_moves.push_back({record, {}});
            return true;
        }
        when_game_free(moving, record.target_path, [this] { add_verify_next(); }, [this] {
            if (verifier && rename_index < verifier->found.size())
                verifier->found.erase(verifier->found.begin() + rename_index);
            add_verify_next();
        });
        return false;
    }
    if (present(record.target_path)) {
        ask_overwrite_game(record.variant, [this](int answer) {
            if (!verifier || rename_index >= verifier->found.size())
                return;
            if (answer == 0) {
                const install_verifier_t::found_t& r = verifier->found[rename_index];
                remove_installed_copy(folders, r.target_path);
                mark_copy_new(r.variant);
            } else {
                verifier->found.erase(verifier->found.begin() + rename_index);
            }
            add_verify_next();
        });
        return false;
    }
    if (move_into_place(record.current_path, record.target_path))
        return true;
    const std::string text = "Error renaming path " + record.current_path + " to " + record.target_path;
    verifier->found.erase(verifier->found.begin() + rename_index);
    show_message(state_verify_result, text);
    return false;
}

void frontend_t::add_verify_done()
{
    later_kept = verified_copy;
    // The old copy goes once the new one has passed; a new one that proved
    // to be another game and moved on leaves the old one where it was.
    if (!verified_copy.empty() && !restore_aside_copy(verified_copy))
        discard_folder(folders, aside_folder(verified_copy));
    verified_copy.clear();
    for (const std::string& folder : verifier->cleanup)
        safe_remove_folder(folder);
    // An original installer's or an updater's copy stays the manager's
    // through its run and the verification of what it wrote, whose cleanup
    // removes it: no other process replaces it under the running program.
    const variant_ref_t first = verifier->found.empty() ? variant_ref_t{} : verifier->found.front().variant;
    const bool runs_installer = first.desc && !first.desc->installid.empty();
    const variant_ref_t update_target =
        first.desc && !first.desc->upgradeid.empty() && scanner && scan_index < scanner->results.size()
            ? scanner->results[scan_index].update_target
            : variant_ref_t{};
    for (later_move_t& later : later_moves)
        later.state = folder_state(later.record.current_path);
    if (!runs_installer && !update_target.desc)
        replacement_done();
    const size_t count = verifier->found.size();
    {
        config_section_t section = host->settings_group();
        for (const install_verifier_t::found_t& record : verifier->found) {
            const system_desc_t& desc = *record.variant.desc;
            if (!desc.installid.empty() || !desc.upgradeid.empty())
                continue;
            section.set_string("lasticon", desc.icon.c_str());
            section.set_string(("lastvariant/" + std::string(desc.icon)).c_str(), record.variant.key().c_str());
            last_identified = record.variant;
        }
    }
    selected_game = uint32_t(-1);
    if (runs_installer) {
        launch({}, "Use the installer to install the game\u2019s files to any location on the C: drive, and then "
                   "exit when finished.",
               first, [this] { skip_installer_run(); });
        return;
    }
    if (update_target.desc) {
        launch_updater(first, game_install_path(folders, update_target));
        return;
    }
    verifier.reset();
    later_note.clear();
    add_verify_later(count);
}

void frontend_t::add_verify_later(size_t count)
{
    if (later_moves.empty()) {
        add_verify_finish(count);
        return;
    }
    const auto cancelled = [this, count] {
        replacement_done();
        later_moves.erase(later_moves.begin());
        add_verify_later(count);
    };
    when_games_free(
        replacing, later_kept, moving, later_moves.front().record.target_path,
        [this, count] { add_verify_later_move(count); }, cancelled);
}

void frontend_t::add_verify_later_move(size_t count)
{
    const later_move_t later = later_moves.front();
    later_moves.erase(later_moves.begin());
    const install_verifier_t::found_t& record = later.record;
    const auto next = [this, count] {
        replacement_done();
        add_verify_later(count);
    };
    finish_replacement(folders, later_kept);
    finish_replacement(folders, record.target_path);
    // Another process may have changed the new copy while neither game was
    // held: only the folder found in it, as it was, moves.
    if (folder_state(record.current_path) != later.state) {
        later_note += "\n\n" + record.current_path +
                      " changed in another VELMOX window or command while VELMOX waited; it is left as it is.";
        next();
        return;
    }
    const auto move = [this, record] {
        if (!move_into_place(record.current_path, record.target_path))
            later_note += "\n\nError renaming path " + record.current_path + " to " + record.target_path;
    };
    if (present(record.target_path)) {
        ask_overwrite_game(record.variant, [this, record, move, next](int answer) {
            if (answer == 0) {
                remove_installed_copy(folders, record.target_path);
                mark_copy_new(record.variant);
                move();
            }
            next();
        });
        return;
    }
    move();
    next();
}

void frontend_t::add_verify_finish(size_t count)
{
    std::string text = count == 0 ? "No new games were added."
                       : count == 1 ? ""
                                    : "Added " + std::to_string(count) + " new games";
    if (!later_note.empty())
        text += text.empty() ? later_note.substr(2) : later_note;
    later_note.clear();
    if (text.empty())
        next_scan_result();
    else
        show_message(state_verify_result, text);
}

void frontend_t::skip_installer_run()
{
    verifier.reset();
    replacement_done();
    next_scan_result();
}

void frontend_t::launch_updater(const variant_ref_t& updater, const stdfs::path& target)
{
    // The updater changes the copy it applies to: `updating` holds that game
    // since the updater's own copy began, to the end of its verification.
    finish_replacement(folders, target);
    upgrade_target = target.string();
    // A cancel leaves the updater's copy to the process that changes it.
    launch({}, "Follow the upgrade instruction, leaving all options at their default values.", updater,
           [this] { skip_installer_run(); });
}

void frontend_t::reverify_begin(const std::vector<std::string>& names)
{
    if (names.empty()) {
        end_scan();
        return;
    }
    verify_folders.clear();
    const stdfs::path install = install_folder(folders);
    for (const std::string& name : names)
        verify_folders.push_back(install / name);
    verify_index = 0;
    verified_count = 0;
    start_reverify_folder();
}

void frontend_t::start_reverify_folder()
{
    install_verifier_t& task = new_task(verifier);
    if (verify_folders.size() >= 2) {
        task.index = verify_index + 1;
        task.total = uint32_t(verify_folders.size());
    }
    reverified_folder = folder_state(verify_folders[verify_index]);
    task.begin_verify(verify_folders[verify_index], cmdline->catalogue, false, {});
    set_screen(state_reverifying, true);
}

void frontend_t::reverify_next()
{
    if (!verifier) {
        ++verify_index;
        if (verify_index < verify_folders.size()) {
            start_reverify_folder();
        } else if (verify_folders.size() == 1 && verified_count == 1) {
            verified_count = 0;
            show_message(state_reverify_message, "This game has been verified successfully.");
        } else {
            end_scan();
        }
        return;
    }
    const stdfs::path current = verify_folders[verify_index];
    const std::string folder_key =
        current.parent_path().filename().string() + "/" + current.filename().string();
    std::string label = "install directory\n\n*[" + folder_key + "]*\n\n";
    if (const variant_ref_t named = cmdline->catalogue.find(folder_key); named.desc && named.variant)
        label = "game directory identified as\n\n*[" + std::string(named.display_name("; ")) + "]*\n\n";
    const bool clean = !verifier->has_messages() && !verifier->cancel_requested;
    if (!verifier->found.empty() && clean) {
        const install_verifier_t::found_t record = verifier->found.front();
        show_message_icon(record.variant.desc->icon.c_str());
        message_title.set_text(record.variant.display_name("; "));
        if (!needs_moving(record)) {
            ++verified_count;
            if (verify_folders.size() == 1)
                last_identified = record.variant;
            verifier.reset();
            reverify_next();
            return;
        }
        verifier.reset();
        // The copy leaves its place, which may be a game's run, for the
        // place of a game, while no other process changes or runs either
        // game; a cancel leaves it where it is and goes on to the next. A
        // game found in a folder of a copy leaves that copy's game. The
        // move holds neither game while another process keeps the other,
        // so that it never waits with a change that holds one of them.
        const auto cancelled = [this] {
            replacement_done();
            reverify_next();
        };
        when_games_free(
            replacing, current, moving, record.target_path,
            [this, record, label] { reverify_move(record, label); }, cancelled);
        return;
    }
    if (verifier->cancel_requested) {
        verify_folders.resize(verify_index + 1);
        show_message(state_reverify_done, "Verification cancelled.");
        verifier.reset();
        return;
    }
    show_message_icon(game_icons_t::product_icon);
    message_title.set_text("");
    show_message(state_reverify_offer,
                 "The " + label + " does not contain any recognized games. Do you want to delete it?");
    set_link_target(message_text, 0, current.string());
    verifier.reset();
}

void frontend_t::reverify_move(const install_verifier_t::found_t& record, const std::string& label)
{
    const stdfs::path current = verify_folders[verify_index];
    // Another process or the user may have replaced, changed, moved or
    // removed the folder since its verification began: a folder that
    // stands there now is verified again, and one gone is left to whoever
    // took it. A link is no copy's folder, and is never moved as one.
    const folder_state_t now = folder_state(current);
    if (now != reverified_folder || !now.is_folder()) {
        replacement_done();
        if (now.is_folder())
            start_reverify_folder();
        else
            reverify_next();
        return;
    }
    if (present(record.target_path)) {
        show_message(state_reverify_offer, "The " + label +
                                               " contains a duplicate copy of another game. Do you want to "
                                               "delete this extra copy?");
        set_link_target(message_text, 0, current.string());
    } else if (!move_into_place(record.current_path, record.target_path)) {
        show_message(state_reverify_done, "Error renaming path " + record.current_path + " to " + record.target_path);
    } else {
        verify_folders[verify_index] = record.target_path;
        last_identified = record.variant;
        show_message(state_reverify_message, "The " + label + " has been re-identified as:");
        set_link_target(message_text, 0, record.target_path);
    }
    replacement_done();
}
