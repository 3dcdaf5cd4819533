/*
 * Carries out an install from the command line, asking its questions and showing progress on the
 * console. `execute` scans the given paths, then passes each usable result to
 * `install_possibility`, which locks the game, copies into a staging folder, swaps the copy in,
 * runs an installer or upgrader where there is one, verifies the outcome and moves any games found
 * to their own places. Long jobs go through `wait_task`, which polls them and turns a console stop
 * into a cancel. Errors go through `report_error`, whose `failed` flag decides the final result.
 * `remove_path` and `discard` ask `owns` before they touch a folder.
 */
#include "install/console_install.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <future>
#include <optional>
#include <thread>

#include "host_port/os_interface.h"
#include "game/folder_state.h"
#include "game/installer_scratch.h"
#include "game/replacement_lock.h"
#include "install/filesystem_copier.h"
#include "lib/disk_flush.h"
#include "lib/exception.h"
#include "lib/variables.h"
#include "startup/command_line.h"
#include "startup/console_stop.h"
#include "startup/launch.h"
#include "startup/start_up.h"

namespace stdfs = std::filesystem;

namespace {

constexpr char spinner[] = {'-', '\\', '|', '/'};
constexpr auto poll_interval = std::chrono::milliseconds(100);

std::string title_of(const variant_ref_t& ref) { return ref.display_name("; ").c_str(); }
// The copies of the game of `copy` that run now, by their titles; the game
// alone when none can be told, since a run holds all of a game's copies.
std::string running_titles(const system_desc_collection_t& catalogue, const stdfs::path& copy,
                           const variant_ref_t& game)
{
    std::string titles;
    for (const stdfs::path& running : replacement_lock_t::running_copies(copy)) {
        // Builds the catalogue key from the last two parts of the path, so a copy in `.../abc/xyz`
        // is looked up as `abc/xyz`. A key the catalogue does not know is shown as it is.
        const std::string key = running.parent_path().filename().string() + "/" + running.filename().string();
        const variant_ref_t ref = catalogue.find(key);
        titles += (titles.empty() ? "" : " and ") + (ref.desc && ref.variant ? title_of(ref) : key);
    }
    return titles.empty() ? std::string(zul::expand_variables(game.desc->name, game.desc->vars).c_str()) : titles;
}

bool is_updater(const filesystem_scanner_t::possibility_t& result)
{
    return !result.variant.desc->upgradeid.empty();
}

// Lexically below `root`, and not `root` itself.
bool strictly_inside(const stdfs::path& path, const stdfs::path& root)
{
    // With the root `/g`, the path `/g/a/b` gives `a/b` and passes; `/g` itself gives `.` and `/h`
    // gives `../h`, so both are refused. An empty result means that no relative path exists, as
    // between an absolute and a relative one.
    const stdfs::path relative = path.lexically_normal().lexically_relative(root.lexically_normal());
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

} // namespace

console_install_t::console_install_t(command_line_t& command_line, std::FILE* in, std::FILE* out, std::FILE* err)
    : command_line(command_line),
      folders{command_line.user_folder, command_line.program_folder, command_line.settings, command_line.resources},
      in(in), out(out), err(err)
{
}

// Returns false when a stop is seen between items and, at the end, if any error was reported.
// Items the user declines or that cannot be offered are no errors, so a run that installs nothing
// may still succeed.
bool console_install_t::execute()
{
    if (command_line.input_paths.empty())
        throw command_line_t::error_t("No directories or image files specified for install");
    std::vector<stdfs::path> paths;
    for (const auto& path : command_line.input_paths)
        paths.emplace_back(path.c_str());
    init_host(command_line);
    stop.emplace();
    // The user folder is known once the configuration is loaded.
    folders.user = command_line.user_folder;
    folders.program = command_line.program_folder;
    finish_replacements(folders);
    filesystem_scanner_t scanner(*command_line.host, folders, command_line.log);
    scanner.begin_scan(paths, command_line.catalogue);
    // Any message the scan leaves behind ends the run here, even when some games were recognised.
    if (!wait_task(scanner, "Scanning", true))
        return false;
    if (scanner.results.empty()) {
        report_error("Error: No games recognized in target path\n");
        for (const std::string& image : scanner.damaged_images)
            report_error("The image file '%s' is damaged: some of its files cannot be read in full\n",
                         image.c_str());
        return false;
    }
    const size_t count = scanner.results.size();
    if (count >= 2)
        std::fprintf(out, "Found %d possible items to install\n", int(count));
    for (size_t i = 0; i < scanner.results.size(); ++i) {
        filesystem_scanner_t::possibility_t& result = scanner.results[i];
        if (is_updater(result) && !result.update_target.desc)
            scanner.bind_updater(uint32_t(i), list_install_folders(folders));
        // The padding to 79 columns covers what is left of the status line, which ends in a
        // carriage return and not in a newline.
        std::fprintf(out, "%-79s\n", "-----");
        if (count >= 2)
            std::fprintf(out, "[%d/%d] ", int(i + 1), int(count));
        const std::string title = title_of(result.variant);
        std::fprintf(out, "%s\n", title.c_str());
        bool offer = result.status == filesystem_scanner_t::complete ||
                     result.status == filesystem_scanner_t::differing;
        // The order of the cases matters: damage is reported before anything else, and an updater
        // is described as one before its file status is looked at.
        if (result.status == filesystem_scanner_t::damaged_image) {
            std::fprintf(out, "  Found a damaged set of files. However, \"%s\" cannot be read in full: the image "
                              "file '%s' is damaged.\n",
                         result.damaged_file.filename().c_str(), result.damaged_image.c_str());
        } else if (is_updater(result) && !result.update_target.desc) {
            std::fprintf(out, "  Found a game updater: %s.\n  However, VELMOX could not find any installed games to "
                              "apply it to.\n", title.c_str());
            offer = false;
        } else if (is_updater(result)) {
            std::fprintf(out, "  Found a game updater: %s.\n", title.c_str());
        } else if (result.status == filesystem_scanner_t::complete) {
            std::fprintf(out, "  Found an exact match. All necessary files are present.\n");
        } else if (result.status == filesystem_scanner_t::differing) {
            std::fprintf(out, "  Found an unfamiliar set of matching files. You may still attempt to install and "
                              "run this game.\n");
        } else if (result.status == filesystem_scanner_t::missing_executable) {
            std::fprintf(out, "  Found a partial set of files. However, the required executable file \"%s\" is "
                              "missing.\n", result.missing_exe.filename().c_str());
        } else {
            std::fprintf(out, "  Only a partial match was found. Unable to proceed.\n");
        }
        std::fflush(out);
        if (offer)
            install_possibility(result);
        if (console_stop_signal())
            return false;
    }
    std::fprintf(out, installed ? "Operation complete\n" : "Operation complete: nothing was installed\n");
    return !failed;
}

// Prints to the error stream like printf and marks the whole run as failed, which `execute`
// returns at the end. Notes that are no failure are written to `err` directly.
void console_install_t::report_error(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(err, format, arguments);
    va_end(arguments);
    failed = true;
}

bool console_install_t::ask(const char* question, bool default_yes)
{
    // Questions go to `err` while results go to `out`; flushing `out` first keeps the description
    // above its question.
    std::fflush(out);
    const console_stop_t::question_t stop_ends_it;
    for (;;) {
        std::fputs(question, err);
        std::fflush(err);
        // Room for ten characters and the terminator. Only the first character decides, so `yes`
        // counts as `y`; one that is neither y, n nor a newline, such as a space, makes the loop
        // ask again.
        char line[11];
        // The end of the input answers no, on a line of its own.
        if (!std::fgets(line, sizeof(line), in)) {
            std::fputc('\n', err);
            return false;
        }
        // The rest of a long line is no further answer.
        if (!std::strchr(line, '\n'))
            for (int c = std::fgetc(in); c != '\n' && c != EOF; c = std::fgetc(in)) {
            }
        if (line[0] == 'n' || line[0] == 'N')
            return false;
        if (line[0] == 'y' || line[0] == 'Y')
            return true;
        if (line[0] == '\n')
            return default_yes;
    }
}

// The order of steps protects a copy that is already installed: the new files are gathered in the
// staging folder, swapped in whole and verified, and only after that is the old copy, set aside
// until then, deleted. With an installer or an updater the copied files are just a tool, and what
// gets verified is the folder they wrote to.
void console_install_t::install_possibility(filesystem_scanner_t::possibility_t& result)
{
    const bool updater = is_updater(result);
    const bool installer = !result.variant.desc->installid.empty();
    bool yes;
    if (updater) {
        const std::string question =
            "  Do you want to upgrade " + title_of(result.update_target) + "? [Y/n] ";
        yes = ask(question.c_str(), true);
    } else if (installer) {
        yes = ask("  Run the game's original installer? [Y/n] ", true);
    } else if (result.installed) {
        // The one install question that defaults to no, so a bare Enter leaves the existing copy
        // alone.
        yes = ask("  This game is already installed. Reinstall? [y/N] ", false);
    } else {
        yes = ask("  Install? [Y/n] ", true);
    }
    if (!yes)
        return;
    stdfs::path dest = game_install_path(folders, result.variant);
    os_interface_t& host = *command_line.host;
    // The user sees what an error report would carry and decides, before
    // anything is written: a stop at the question leaves nothing behind.
    if (!result.differing_json.empty() && host.sends_reports()) {
        std::fputs(result.differing_json.c_str(), err);
        if (ask("  Send these file details in an error report? [y/N] ", false)) {
            host.set_report_variant(result.variant.key().c_str());
            host.report_error(result.differing_json.c_str(), {});
            host.set_report_variant(nullptr);
        }
    }
    // The copy already installed stays until the new one is whole, and no
    // other process changes the game's copies meanwhile, nor those of the
    // game an updater changes, until its verification has ended.
    // An updater takes both games at once, so that it never holds its own
    // while another process that holds the other waits for it.
    std::optional<replacement_lock_t> replacing, updating;
    // True only for an updater without an `installid`. Such a run changes a second game, the
    // update target, and so needs a second lock.
    const bool updates = updater && !installer;
    const stdfs::path target = updates ? game_install_path(folders, result.update_target) : stdfs::path();
    if (updates ? !wait_for_games(replacing, dest, result.variant, updating, target, result.update_target)
                : !wait_for_game(replacing, dest, result.variant))
        return;
    if (updates)
        finish_replacement(folders, target);
    finish_replacement(folders, dest);
    filesystem_copier_t copier(host, folders, command_line.log);
    copier.begin_copy(staging_folder(dest), result, dest);
    if (!wait_task(copier, "Copying", false)) {
        remove_copy(staging_folder(dest));
        return;
    }
    if (!swap_in_copy(dest)) {
        report_error("Error renaming path %s to %s\n", staging_folder(dest).c_str(), dest.c_str());
        remove_copy(staging_folder(dest));
        return;
    }
    // What an installer or an updater copies is only run from.
    if (installer || updater)
        discard(aside_folder(dest), "Removing old paths");
    // From here on `dest` is the folder to verify: the scratch folder the installer wrote to, or
    // the upgraded game. It comes back empty when the launch failed, which has been reported by
    // then.
    if (installer)
        dest = run_installer(result);
    else if (updates)
        dest = run_upgrader(result);
    if (dest.empty())
        return;
    install_verifier_t verifier(host, folders, command_line.log);
    verifier.begin_verify(dest, command_line.catalogue, false, {});
    if (!wait_task(verifier, "Verifying", true)) {
        // What an installer or an upgrader wrote to is not this copy.
        if (!installer && !updater)
            replace_failed_copy(dest);
        return;
    }
    ++installed;
    // A game found inside the new copy while another process holds that
    // game waits until the new copy is in place and its game let go, so
    // that this change never holds one game while it waits for another:
    // the other process may be waiting for this one's. That needs the new
    // copy to stay where it is, as a plain one that holds a game does.
    const bool stays = !installer && !updater &&
                       std::find(verifier.cleanup.begin(), verifier.cleanup.end(), dest.string()) ==
                           verifier.cleanup.end();
    std::vector<install_verifier_t::found_t> later;
    for (const install_verifier_t::found_t& copy : verifier.found)
        if (!move_found(copy, *replacing, updating, stays ? dest : stdfs::path()))
            later.push_back(copy);
    // The old copy goes once the new one has passed; a new one that proved
    // to be another game and moved on leaves the old one where it was.
    if (!installer && !updater && !restore_aside_copy(dest))
        discard(aside_folder(dest), "Removing old paths");
    for (const std::string& path : verifier.cleanup)
        remove_path(path, "Cleaning up");
    if (later.empty())
        return;
    // Each folder's state is recorded while this game is still locked. `move_found_later` compares
    // against it to see whether another process changed the folder after the lock was let go.
    std::vector<folder_state_t> states;
    for (const install_verifier_t::found_t& copy : later)
        states.push_back(folder_state(copy.current_path));
    // `move_found_later` takes this game's lock again together with the other game's, so it has to
    // be free first.
    replacing.reset();
    for (size_t i = 0; i < later.size(); ++i)
        move_found_later(later[i], states[i], dest, result.variant);
}

// Runs a game and turns any exception into a reported error and a false result, so that the
// callers can still clean up the copied files after a failed launch.
template <typename F>
bool console_install_t::guarded_launch(F launch)
{
    try {
        // The game's window asks before it quits.
        std::optional<console_stop_t::pause_t> window_quits;
        if (stop)
            window_quits.emplace(*stop);
        launch();
        return true;
    } catch (const std::exception& error) {
        report_error("Error: %s\n", error.what());
    } catch (...) {
        command_line.host->report_unexpected_exception();
        report_error("An unexpected exception occurred.\n");
    }
    return false;
}

// Returns the folder the installer wrote to, or an empty path on failure. The copied installer
// files are removed in either case, as they serve for this one run only.
stdfs::path console_install_t::run_installer(const filesystem_scanner_t::possibility_t& result)
{
    installer_temp.reset();
    // Kept in a member because the caller verifies the folder after this method has returned.
    installer_temp.emplace(folders);
    const stdfs::path temp = installer_temp->folder();
    if (temp.empty()) {
        report_error("Error creating a folder for the installer in %s\n", install_folder(folders).c_str());
        remove_copy(game_install_path(folders, result.variant));
        return {};
    }
    std::fprintf(err, "%-79s\n", "Launching installer...");
    std::fprintf(err, "Use the installer to install the game's files to any location on the C: drive, and then exit "
                      "when finished.");
    std::fflush(err);
    const bool ran = guarded_launch([&] { launch_direct(command_line, nullptr, &temp, nullptr, result.variant); });
    remove_copy(game_install_path(folders, result.variant));
    return ran ? temp : stdfs::path();
}

// Returns the upgraded game's folder, or an empty path when the launch threw. Either way the
// upgrader's own copy and its data folder are removed, while the target stays as the upgrader left
// it.
stdfs::path console_install_t::run_upgrader(const filesystem_scanner_t::possibility_t& result)
{
    const stdfs::path target = game_install_path(folders, result.update_target);
    std::fprintf(err, "%-79s\n", "Launching upgrader...");
    std::fprintf(err, "Follow instructions in the upgrader to apply to the game's default location.");
    std::fflush(err);
    const bool ran = guarded_launch([&] { launch_direct(command_line, nullptr, nullptr, &target, result.variant); });
    remove_copy(game_install_path(folders, result.variant));
    remove_path(game_data_path(folders, *result.variant.desc), "Cleaning up");
    return ran ? target : stdfs::path();
}

// Returns false only when the found copy lies inside `kept` and its game's lock could not be had
// at once; the caller then tries again later. True covers the other outcomes, including a wait
// that the user cancelled, which has already been reported.
bool console_install_t::move_found(const install_verifier_t::found_t& copy, const replacement_lock_t& replacing,
                                   const std::optional<replacement_lock_t>& updating, const stdfs::path& kept)
{
    std::fprintf(out, "Adding %s\n", title_of(copy.variant).c_str());
    std::fflush(out);
    if (copy.current_path.empty() || copy.target_path.empty())
        return true;
    const stdfs::path destination(copy.target_path);
    std::optional<replacement_lock_t> moving;
    // A destination covered by a lock this run already holds needs no further one; waiting for it
    // would mean waiting for ourselves.
    const bool held = replacing.covers(destination) || (updating && updating->covers(destination));
    if (!held) {
        if (!kept.empty() && strictly_inside(copy.current_path, kept)) {
            if (!replacement_lock_t::take(moving, destination))
                return false;
        } else if (!wait_for_game(moving, destination, copy.variant)) {
            return true;
        }
    }
    place_found(copy);
    return true;
}

// The second attempt at a found copy, made after this run let its own game go. The recorded state
// is compared only once both locks are held, so that no other process that takes these locks can
// change the folder between the check and the move.
void console_install_t::move_found_later(const install_verifier_t::found_t& copy, const folder_state_t& state,
                                         const stdfs::path& kept, const variant_ref_t& kept_game)
{
    const stdfs::path destination(copy.target_path);
    std::optional<replacement_lock_t> keeping, moving;
    if (!wait_for_games(keeping, kept, kept_game, moving, destination, copy.variant))
        return;
    finish_replacement(folders, kept);
    finish_replacement(folders, destination);
    // Another process may have changed the new copy while neither game was
    // held: only the folder found in it, as it was, moves.
    if (folder_state(copy.current_path) != state) {
        // Written directly and not through `report_error`, so this does not make the run count as
        // failed.
        std::fprintf(err, "%s changed in another VELMOX process while this one waited; it is left as it is\n",
                     copy.current_path.c_str());
        std::fflush(err);
        return;
    }
    place_found(copy);
}

// The caller must hold the lock of the destination's game. Declining the overwrite moves nothing
// and is no error.
void console_install_t::place_found(const install_verifier_t::found_t& copy)
{
    const stdfs::path destination(copy.target_path);
    std::error_code error;
    if (stdfs::exists(destination, error)) {
        if (!ask("  This game was previously installed; do you wish to overwrite it? [Y/n] ", true))
            return;
        discard(destination, "Removing old paths");
    }
    if (!zul::move_onto_disk(copy.current_path, destination))
        report_error("Error renaming path %s to %s", copy.current_path.c_str(), destination.c_str());
}

// Shows a task's progress until it ends; true only if it left no message and no stop was
// signalled. A stop merely asks the task to cancel, and the loop goes on until the body has really
// ended, so the caller may then remove the task's files or destroy the task.
bool console_install_t::wait_task(asynchronous_task_t& task, const char* label, bool indeterminate)
{
    for (uint32_t line = 0; task.state == asynchronous_task_t::running; ++line) {
        if (console_stop_signal())
            task.cancel();
        std::string title, detail;
        const float progress = task.get_status(title, detail);
        // The detail is cut and padded to 60 characters, so each redraw after the carriage return
        // covers the one before. An indeterminate job shows no percentage, since its progress may
        // be a negative animation phase; otherwise 0.5 shows as 50%.
        if (indeterminate)
            std::fprintf(err, "%s: %c %-60.60s\r", label, spinner[line % 4], detail.c_str());
        else
            std::fprintf(err, "%s: %c %3d%% %-60.60s\r", label, spinner[line % 4], int(progress * 100),
                         detail.c_str());
        std::fflush(err);
        std::this_thread::sleep_for(poll_interval);
    }
    task.wait_for_body();
    std::fprintf(err, "%-79s\r", "Done");
    bool clean = true;
    while (task.has_messages()) {
        report_error("Error: %s\n", task.pop_message().c_str());
        clean = false;
    }
    // A stop that came as the task ended cancels what it did all the same.
    if (clean && console_stop_signal()) {
        report_error("Error: Operation cancelled.\n");
        clean = false;
    }
    std::fflush(err);
    return clean;
}

// The check made before a folder is renamed or deleted: only paths strictly below the install
// folder or the game data root pass, so neither root can go as a whole. A refusal is reported as
// an error.
bool console_install_t::owns(const stdfs::path& path)
{
    if (strictly_inside(path, install_folder(folders)) || strictly_inside(path, game_data_root(folders)))
        return true;
    report_error("Error removing directory %s: %s\n", path.c_str(), "outside the install folder");
    return false;
}

bool console_install_t::remove_path(const stdfs::path& path, const char* label)
{
    std::error_code error;
    // `symlink_status` looks at the link itself, so a link whose target is gone still counts as
    // present and gets removed.
    if (!stdfs::exists(stdfs::symlink_status(path, error)))
        return true;
    if (!owns(path))
        return false;
    const int pad = std::min(80, 84 - int(std::strlen(label)));
    std::fprintf(err, "%s %c...%.*s\r", label, '-', std::max(pad, 0), std::string(80, ' ').c_str());
    // The deletion runs on a thread of its own so that the spinner can move, and a console stop
    // does not interrupt it. The thread works on its own copy of the path and hands back the error
    // code.
    std::future<std::error_code> removal = std::async(std::launch::async, [path] {
        std::error_code code;
        stdfs::remove_all(path, code);
        return code;
    });
    for (uint32_t line = 1; removal.wait_for(poll_interval) != std::future_status::ready; ++line)
        std::fprintf(err, "%s %c...\r", label, spinner[line % 4]);
    const std::error_code code = removal.get();
    std::fprintf(err, "%-79s\r", "Done");
    if (!code)
        return true;
    report_error("Error removing directory %s: %s\n", path.c_str(), code.message().c_str());
    return false;
}

// Renames the folder first and deletes it under the new name, so that a deletion cut short leaves
// no half-empty copy where a game is expected. An empty path from `set_for_removal` means the
// rename failed, and then nothing is deleted.
bool console_install_t::discard(const stdfs::path& folder, const char* label)
{
    std::error_code error;
    if (!stdfs::exists(stdfs::symlink_status(folder, error)))
        return true;
    if (!owns(folder))
        return false;
    const stdfs::path removal = set_for_removal(folders, folder);
    if (!removal.empty())
        return remove_path(removal, label);
    report_error("Error renaming path %s to %s\n", folder.c_str(), removal_folder(folder).c_str());
    return false;
}

void console_install_t::replace_failed_copy(const stdfs::path& copy)
{
    if (take_back_replacement(folders, copy))
        return;
    std::error_code error;
    // Tells which of the two renames failed: if the new copy is still in place, moving it away
    // did; if it is gone, bringing the old one back did.
    if (stdfs::exists(stdfs::symlink_status(copy, error)))
        report_error("Error renaming path %s to %s\n", copy.c_str(), removal_folder(copy).c_str());
    else
        report_error("Error renaming path %s to %s\n", aside_folder(copy).c_str(), copy.c_str());
    std::fprintf(err, "%s\n", old_copy_kept_note);
}

// A holder that runs the game may be running several of its copies, so their titles are listed; a
// holder that changes it is described by the title of the game waited for.
void console_install_t::say_waiting(const stdfs::path& copy, const variant_ref_t& game,
                                    replacement_lock_t::use_t holder)
{
    const bool runs = holder == replacement_lock_t::use_t::run;
    std::fprintf(err,
                 runs ? "Waiting for %s to end: it is running in another VELMOX window or command (Ctrl+C "
                        "cancels)\n"
                      : "Waiting for another VELMOX process to finish changing %s (Ctrl+C cancels)\n",
                 (runs ? running_titles(command_line.catalogue, copy, game) : title_of(game)).c_str());
    std::fflush(err);
}

// Blocks until this process holds the game's lock for a change or a stop is signalled. On false
// the error has been reported and the caller has only to return.
bool console_install_t::wait_for_game(std::optional<replacement_lock_t>& lock, const stdfs::path& copy,
                                      const variant_ref_t& game)
{
    if (replacement_lock_t::wait(
            lock, copy, replacement_lock_t::use_t::change,
            [&](replacement_lock_t::use_t holder) { say_waiting(copy, game, holder); },
            [] { return console_stop_signal() != 0; }))
        return true;
    report_error("Error: Operation cancelled.\n");
    return false;
}

bool console_install_t::wait_for_games(std::optional<replacement_lock_t>& first_lock, const stdfs::path& first,
                                       const variant_ref_t& first_game, std::optional<replacement_lock_t>& second_lock,
                                       const stdfs::path& second, const variant_ref_t& second_game)
{
    if (replacement_lock_t::wait_both(
            first_lock, first, second_lock, second,
            [&](const stdfs::path& copy, replacement_lock_t::use_t holder) {
                say_waiting(copy, copy == first ? first_game : second_game, holder);
            },
            [] { return console_stop_signal() != 0; }))
        return true;
    report_error("Error: Operation cancelled.\n");
    return false;
}

void console_install_t::remove_copy(const stdfs::path& copy)
{
    // The game's folder goes too once it holds no other copy.
    if (discard(copy, "Cleaning up"))
        remove_empty_game_folder(folders, copy);
}

bool run_console_install(command_line_t& command_line)
{
    // The installer object is a temporary, so it is destroyed, along with the scratch folder
    // object and the stop handling it owns, before the next call may end the process.
    const bool done = console_install_t(command_line, stdin, stdout, stderr).execute();
    // A stop ends the process once its clean-up is done.
    end_if_console_stop();
    return done;
}
