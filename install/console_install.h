#pragma once

// The console command -install: scans the paths of the command line,
// reports each game it recognises, asks before each installation, copies
// the game into its install folder (or runs its own installer or an
// updater), verifies what was written and moves found games into place.
// Reports go to `out`; questions, progress lines and errors to `err`;
// answers come from `in`, one line each.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "game/folder_state.h"
#include "game/game_folders.h"
#include "game/installer_scratch.h"
#include "game/replacement_lock.h"
#include "install/filesystem_scanner.h"
#include "install/install_verifier.h"

#include "startup/console_stop.h"

class command_line_t;

class console_install_t {
public:
    console_install_t(command_line_t& command_line, std::FILE* in, std::FILE* out, std::FILE* err);

    // False when it reported an error on its way.
    bool execute();

    // Shows the task's progress until it ends, then its messages; true
    // when there were none. A stop request cancels the task and gives false.
    bool wait_task(asynchronous_task_t& task, const char* label, bool indeterminate);
    // Whether `path` lies inside the install or game-data folder, the only
    // trees the installer deletes; reported when it does not.
    bool owns(const std::filesystem::path& path);
    // Removes a tree inside the install or game-data folder; true when the
    // path is gone or never was.
    bool remove_path(const std::filesystem::path& path, const char* label);
    // `remove_path` under the folder's removal name; true when the folder
    // is gone or never was.
    bool discard(const std::filesystem::path& folder, const char* label);
    // Removes one copy's install folder, then its game's folder when that
    // is left empty.
    void remove_copy(const std::filesystem::path& copy);
    // A new copy that failed its verification goes and the old one, if it
    // was set aside, comes back; when it cannot, the user is told that the
    // old copy is kept for the next start to put back.
    void replace_failed_copy(const std::filesystem::path& copy);
    void install_possibility(filesystem_scanner_t::possibility_t& result);
    std::filesystem::path run_installer(const filesystem_scanner_t::possibility_t& result);
    std::filesystem::path run_upgrader(const filesystem_scanner_t::possibility_t& result);
    // Moves a copy the verifier found to its own install folder, under the
    // lock of its game unless `replacing` or `updating` is that lock. A copy
    // inside `kept` (a new copy that stays where it is; empty for none)
    // whose game another process holds is not waited for: false, it is left
    // for `move_found_later`. Else true, the move made, declined or reported.
    bool move_found(const install_verifier_t::found_t& copy, const replacement_lock_t& replacing,
                    const std::optional<replacement_lock_t>& updating, const std::filesystem::path& kept);
    // The move of a copy inside `kept`, the copy of `kept_game`, once this
    // holds no game: it waits for both games at once, and moves the copy's
    // folder only if it is still `state`, else says that it is left.
    void move_found_later(const install_verifier_t::found_t& copy, const folder_state_t& state,
                          const std::filesystem::path& kept, const variant_ref_t& kept_game);
    // Moves a found copy into place, asking before it overwrites one there.
    void place_found(const install_verifier_t::found_t& copy);
    // Takes the lock of the game of `copy` into `lock`, printing that it
    // waits while another process changes or runs the game, once and again
    // when that changes; false, reported, when a stop request ends the wait.
    bool wait_for_game(std::optional<replacement_lock_t>& lock, const std::filesystem::path& copy,
                       const variant_ref_t& game);
    // `wait_for_game` of two games at once, holding neither while another
    // process keeps either (`replacement_lock_t::wait_both`).
    bool wait_for_games(std::optional<replacement_lock_t>& first_lock, const std::filesystem::path& first,
                        const variant_ref_t& first_game, std::optional<replacement_lock_t>& second_lock,
                        const std::filesystem::path& second, const variant_ref_t& second_game);
    // Asks until the answer is yes or no; the end of the input answers no.
    bool ask(const char* question, bool default_yes);

private:
    // The line that says what the wait for the game of `copy` waits for.
    void say_waiting(const std::filesystem::path& copy, const variant_ref_t& game, replacement_lock_t::use_t holder);
    // Prints to `err` and marks the command failed.
    void report_error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Runs `launch`, reporting what it throws; false when it threw.
    template <typename F>
    bool guarded_launch(F launch);

    command_line_t& command_line;
    user_folders_t folders;
    std::FILE* in;
    std::FILE* out;
    std::FILE* err;
    bool failed = false;
    // SIGINT and SIGTERM as stop requests, while `execute` runs.
    std::optional<console_stop_t> stop;
    // The folder of the last original installer run, held until the next
    // one starts: the games it wrote move out of it after its verification.
    std::optional<installer_scratch_t> installer_temp;
    // Results copied and verified.
    uint32_t installed = 0;
};

// The command as `main` installs it; false when it reported an error.
bool run_console_install(command_line_t& command_line);
