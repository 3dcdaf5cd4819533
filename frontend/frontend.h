#pragma once

// The game manager: the client of the host's UI-only loop that shows the
// installed games, adds, verifies, configures and uninstalls them, and
// hands the chosen copy to its run loop for launching.
//
// Every element of every screen is a member, made once by the constructor;
// a state picks which of them the root `screen` shows. At most one scanner,
// one copier and one verifier exist at a time; the tick polls the state's
// task and runs the flow's next step once it has stopped.

#include <SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/game_icons.h"
#include "frontend/game_list.h"
#include "ui/ui_bitmap_element.h"
#include "ui/ui_button.h"
#include "ui/ui_gradient_element.h"
#include "ui/ui_menu.h"
#include "ui/ui_progress.h"
#include "ui/ui_text_element.h"
#include "game/folder_state.h"
#include "game/game_folders.h"
#include "game/replacement_lock.h"
#include "game/game_preparation.h"
#include "game/variant_ref.h"
#include "host/os_interface_uionly.h"
#include "install/filesystem_copier.h"
#include "install/filesystem_scanner.h"
#include "install/install_verifier.h"
#include "lib/dospath.h"
#include "lib/logger.h"
#include "startup/command_line.h"
#include "startup/start_up.h"

class filesystem_collection_t;
class os_interface_sdl_base_t;
class ui_messagebox_t;

// Replaces the target of link `index` of the text; nothing past the last.
void set_link_target(ui_text_element_t& text, size_t index, const std::string& target);
// The installer's game: its definition's and its variant's installid.
std::string installer_target_key(const filesystem_scanner_t::possibility_t& result);

// The "NEW VERSION ALERT" text for the running version, or empty when the
// check offers nothing newer.
std::string version_alert_text(uint64_t program, const command_line_t::version_check_t& check,
                               const std::string& server);

class frontend_t : public os_interface_uionly_t, public frontend_interface_t {
public:
    enum state_t : uint32_t {
        state_start = 0,
        state_blank = 1,
        state_games = 2,
        state_details = 3,
        state_options = 4,
        state_install_folder = 5,
        state_add_games = 6,
        state_launch_error = 7,
        state_scanning = 8,
        state_scan_message = 9,
        state_scan_offer = 10,
        state_copying = 11,
        state_copy_done = 12,
        state_verifying = 13,
        state_verify_result = 14,
        state_importing = 15,
        state_import_done = 16,
        state_reverifying = 17,
        state_reverify_offer = 18,
        state_reverify_message = 19,
        state_reverify_done = 20,
        state_game_busy = 21,
    };

    enum command_t : uint32_t {
        cmd_close_menu = 999,
        cmd_add_games = 1000,
        cmd_return = 1001,
        cmd_configure_launch = 1002,
        cmd_launch = 1003,
        cmd_search = 1004,
        cmd_options = 1005,
        cmd_exit = 1006,
        cmd_next = 1008,
        cmd_cancel = 1009,
        cmd_install = 1010,
        cmd_delete_folder = 1011,
        cmd_skip_folder = 1012,
        cmd_first_icon = 1013,
        cmd_view_folder = 1114,
        cmd_reset_folder = 1115,
        cmd_set_install_folder = 1116,
        cmd_reverify = 1117,
        cmd_about = 1118,
        cmd_fullscreen = 1119,
        cmd_size_up = 1120,
        cmd_size_down = 1121,
        cmd_status_tab = 1123,
        cmd_manage_tab = 1124,
        cmd_configure_tab = 1125,
        cmd_view_data = 1126,
        cmd_view_install = 1127,
        cmd_view_screenshots = 1128,
        cmd_previous_variant = 1130,
        cmd_next_variant = 1131,
        cmd_verify = 1132,
        cmd_uninstall = 1133,
        cmd_refresh = 1134,
        cmd_first_option = 4151,
        cmd_last_option = 4160,
    };

    static constexpr const char* program_version = "2.1.1";
    static constexpr const char* manager_title = "VELMOX - Game Manager";

    // Throws what the PNG reader throws for a missing or damaged UI image.
    explicit frontend_t(command_line_t& command_line);
    ~frontend_t() override;

    // The UI-only loop's client.
    void activate() override;
    void tick() override;
    void drop_files(const std::vector<zul::string_t<char>>& paths) override;
    bool key_command(const SDL_KeyboardEvent& key) override;
    void key_input(const SDL_KeyboardEvent& key) override;
    void handle_command(uint32_t id) override;

    // The game manager until the user leaves it, launching what it asks
    // for between its UI loops; 0.
    int run() override;

    // Screens.
    void set_screen(uint32_t new_state, bool force = false);
    void compose_screen();
    void layout_game_icons();
    bool update_progress();
    bool update_tooltip();
    void select_game(int32_t step, bool wrap);
    void move_focus(int32_t direction);
    bool on_main_screen() const { return state >= state_games && state <= state_add_games; }
    // Nothing of the host's is open over the window.
    bool host_free() const;

    // Tasks.
    asynchronous_task_t* current_task();
    bool poll_task();
    void advance_flow();
    void cancel_task();
    // Cancels every task held and waits until each body has returned.
    void stop_tasks();

    // The game list.
    void refresh_game_list(bool initial);
    void build_game_list(bool initial);
    // The install folders of the games the catalogue holds under -filter,
    // all of them without one.
    std::vector<zul::string_t<char>> folders_in_view() const;
    zul::argb_bitmap_t* get_icon(const char* name, bool badged) { return icons.get_icon(name, badged); }
    variant_ref_t selected_variant_ref() const;
    // Ends the UI loop for a run of `ref` once no other process changes the
    // game, waiting on the busy screen until then; a cancel there runs
    // `cancelled`, or goes back to the details screen without one. Without
    // one, a copy found gone by then is shown gone instead.
    void launch(const std::string& command, const std::string& status, const variant_ref_t& ref,
                std::function<void()> cancelled = {});

    // Dropped items and the install folder.
    void start_scan(const std::vector<std::filesystem::path>& paths);
    void install_folder_change(const std::filesystem::path& folder);
    bool import_sound_data(const std::vector<std::filesystem::path>& paths);
    void import_finished();

    // Scan results and their install.
    void next_scan_result();
    std::pair<std::string, std::string> describe_scan_result();
    // One paragraph per image of the scan that holds files cut short.
    std::string damaged_images_note() const;
    void add_copy_begin();
    void copy_scan_result(const std::filesystem::path& target);
    // The copy's start once its game is this process's to change.
    void prepare_copy(const std::filesystem::path& target);
    void send_file_report(const filesystem_scanner_t::possibility_t& result);
    void start_copy(const std::filesystem::path& target);
    void mark_copy_new(const variant_ref_t& ref);
    void copy_finished();
    void end_scan();

    // Verification.
    void installer_verify_begin(const std::filesystem::path& folder, const std::filesystem::path& installer_folder);
    void upgrade_verify_begin(const std::filesystem::path& folder, const std::filesystem::path& installer_folder);
    void add_verify_next();
    bool add_verify_rename_path(install_verifier_t::found_t& record);
    // Asks whether a copy of `variant` already installed is overwritten: 0 yes.
    void ask_overwrite_game(const variant_ref_t& variant, std::function<void(int)> answer);
    void add_verify_done();
    // A game found inside the new copy, which stays where it is, whose game
    // another process holds: its move waits until the new copy's
    // replacement has ended and its game is let go, so that no change
    // holds one game while it waits for another.
    bool moves_later(const install_verifier_t::found_t& record) const;
    // The moves left for later, one by one, each under both games taken at
    // once; then the closing message for `count` games added.
    void add_verify_later(size_t count);
    void add_verify_later_move(size_t count);
    void add_verify_finish(size_t count);
    // Leaves an installer or updater that does not run: its verification
    // and the game locks go, and the next scan result comes.
    void skip_installer_run();
    // Runs the updater, verified in its install folder, on the copy at
    // `target` once no other process changes that game.
    void launch_updater(const variant_ref_t& updater, const std::filesystem::path& target);
    void reverify_begin(const std::vector<std::string>& names);
    void reverify_next();
    // Moves a re-identified copy to its install folder, or offers to delete
    // it when another copy is there, under the locks of the game it leaves
    // and of the game it joins.
    void reverify_move(const install_verifier_t::found_t& record, const std::string& label);
    void start_reverify_folder();

    // Details screen.
    void select_variant(int32_t index);
    // False when the copy is gone (another process removed it since the
    // list was made): nothing of it is prepared, and `show_copy_gone`.
    bool refresh_details(int32_t step);
    // The list made anew and shown, as at a start, for a copy found gone.
    void show_copy_gone();
    void select_tab(ui_tab_t& tab);
    void build_config_buttons();
    void prelaunch_remove_game();
    // The list and the details screen after an uninstall, done or not.
    void uninstall_done();

    // Version check.
    void check_version_daily();
    void version_check_periodic();

    // One process at a time changes a game's copies, and none while the game
    // runs from one. `take_game` takes the lock of the game of `copy` into
    // `slot` for `use` (or finds it in `replacing`, `moving` or `updating`)
    // and says whether no other process keeps it from it; `when_game_free`
    // runs `then` once none does, showing until then that another process is
    // changing the game or running it, polled on each tick, with a Cancel
    // that runs `cancelled`.
    using lock_use_t = replacement_lock_t::use_t;
    bool holds_game(const std::filesystem::path& copy) const;
    bool take_game(std::optional<replacement_lock_t>& slot, const std::filesystem::path& copy,
                   lock_use_t use = lock_use_t::change);
    void when_game_free(std::optional<replacement_lock_t>& slot, const std::filesystem::path& copy,
                        std::function<void()> then, std::function<void()> cancelled,
                        lock_use_t use = lock_use_t::change);
    // `when_game_free` for a change of two games, which holds neither of
    // them while another process keeps either (`replacement_lock_t::take_both`).
    void when_games_free(std::optional<replacement_lock_t>& first_slot, const std::filesystem::path& first,
                         std::optional<replacement_lock_t>& second_slot, const std::filesystem::path& second,
                         std::function<void()> then, std::function<void()> cancelled);
    // The busy screen's text for what the other process does.
    void show_game_busy(lock_use_t holder);
    bool poll_game_wait();
    void cancel_game_wait();
    // Lets go of the game locks once a replacement has ended.
    void replacement_done();

    // Shared helpers.
    void safe_remove_folder(const std::filesystem::path& folder);
    // A copy that failed goes, and its game's folder when left empty.
    void remove_failed_copy(const std::filesystem::path& copy);
    ui_messagebox_t* message_box(const char* title, const char* text, const char* button1, uint32_t hotkey1,
                                 const char* button2, uint32_t hotkey2, std::function<void(int)> answer);
    void show_message(uint32_t new_state, const std::string& text);
    // The task's oldest message on `message_state`; true while more wait.
    bool show_task_message(asynchronous_task_t& task, uint32_t message_state);
    void show_message_icon(const char* icon);
    template <typename task_t>
    task_t& new_task(std::unique_ptr<task_t>& slot);

    command_line_t* cmdline;
    user_folders_t folders;
    zul::logger_t log{};
    game_icons_t icons;

    uint32_t state = state_start;
    std::vector<game_group_t> games;
    std::vector<std::string> unrecognized;
    uint32_t selected_game = uint32_t(-1);
    uint32_t selected_variant = uint32_t(-1);
    std::vector<uint32_t> focus_order;
    int32_t escape_command = -1;

    // The request the run loop launches once the UI loop has ended.
    variant_ref_t launch_request;
    std::string launch_command;
    std::string launch_status;
    std::string upgrade_target;

    // Version check.
    std::string check_date;
    bool reverify_pending = false;

    // Tasks and their flows.
    std::unique_ptr<filesystem_scanner_t> scanner;
    std::unique_ptr<filesystem_copier_t> copier;
    std::unique_ptr<install_verifier_t> verifier;
    // The install folder of the running copy, which writes beside it.
    std::filesystem::path copy_target;
    // The copy being verified; empty when the verifier looks at what a
    // game's installer or updater wrote.
    std::filesystem::path verified_copy;
    // The game of the copy being replaced or removed, from the start of its
    // copy to the end of its verification or removal; for an original
    // installer or an updater, to the end of the verification of what it
    // wrote.
    std::optional<replacement_lock_t> replacing;
    // The game a copy found by the verifier moves into, while it moves.
    std::optional<replacement_lock_t> moving;
    // The moves `moves_later` leaves, with each found folder as it was when
    // the new copy's game was let go; the new copy they lie in, and what the
    // closing message says of those left where they are.
    struct later_move_t {
        install_verifier_t::found_t record;
        folder_state_t state;
    };
    std::vector<later_move_t> later_moves;
    std::filesystem::path later_kept;
    std::string later_note;
    // The game an updater changes, from the start of the updater's copy to
    // the end of the verification of what it wrote: taken with the
    // updater's own game.
    std::optional<replacement_lock_t> updating;
    // The game of the copy being run, shared with its other runs, from the
    // launch request to the end of the run; empty when `replacing` or
    // `moving` holds that game.
    std::optional<replacement_lock_t> running;
    // What waits for a game that another process is changing or running.
    struct game_wait_t {
        // Tries to take what the wait is for: what the holder that keeps it
        // out does, or nothing once it is taken.
        std::function<std::optional<lock_use_t>()> attempt;
        // What the busy screen says the other process does.
        lock_use_t shown = lock_use_t::change;
        std::function<void()> then;
        std::function<void()> cancelled;
    } game_wait;
    // Runs the wait's `then` when its first attempt takes what it waits
    // for, else keeps it in `game_wait` and shows the busy screen.
    void start_game_wait(game_wait_t wait);
    uint64_t scan_index = 0;
    variant_ref_t last_identified;
    uint32_t rename_index = 0;
    std::vector<std::filesystem::path> verify_folders;
    uint32_t verify_index = 0;
    // The folder at `verify_index` as it was when its verification began: a
    // move made later moves only that folder, unchanged.
    folder_state_t reverified_folder;
    uint32_t verified_count = 0;
    std::vector<std::pair<dospath_t, dospath_t>> import_list;
    // When each target was last written before the import; none: absent.
    std::vector<std::optional<std::filesystem::file_time_type>> import_targets_before;
    std::unique_ptr<filesystem_collection_t> import_drives;
    std::string shown_install_folder;
    std::string shown_title;
    std::string shown_detail;
    float shown_progress = 0.0f;

    // Details screen.
    std::unique_ptr<game_preparation_t> details_config;
    ui_menu_t* config_menu = nullptr;

    // Elements, screen by screen.
    ui_bitmap_element_t background;
    // Game list.
    std::vector<std::unique_ptr<ui_bitmap_element_t>> game_icons;
    ui_bitmap_element_t selection_highlight;
    ui_bitmap_element_t selected_game_panel;
    ui_text_element_t selected_game_text;
    ui_text_element_t game_tooltip;
    ui_button_t configure_launch_button{cmd_configure_launch};
    ui_button_t options_button{cmd_options};
    ui_button_t exit_button{cmd_exit};
    // Details.
    ui_bitmap_element_t game_icon_glow;
    ui_bitmap_element_t details_icon;
    ui_text_element_t details_title;
    ui_text_element_t details_variant;
    ui_text_element_t details_counter;
    ui_button_t prev_variant_button{cmd_previous_variant};
    ui_button_t next_variant_button{cmd_next_variant};
    ui_button_t launch_button{cmd_launch};
    ui_button_t game_return_button{cmd_return};
    ui_tab_t status_tab{cmd_status_tab};
    ui_tab_t manage_tab{cmd_manage_tab};
    ui_tab_t configure_tab{cmd_configure_tab};
    ui_gradient_element_t tab_backdrop{0xFF000040, 0xFF101060, 0};
    ui_text_element_t details_note;
    ui_button_t verify_button{cmd_verify};
    ui_button_t uninstall_button{cmd_uninstall};
    ui_button_t view_install_button{cmd_view_install};
    ui_button_t view_data_button{cmd_view_data};
    ui_button_t view_screenshots_button{cmd_view_screenshots};
    std::array<ui_button_t, 6> option_buttons{ui_button_t(0), ui_button_t(0), ui_button_t(0),
                                              ui_button_t(0), ui_button_t(0), ui_button_t(0)};
    // Welcome and adding games.
    ui_text_element_t welcome_text;
    ui_button_t search_button{cmd_search};
    ui_button_t welcome_return_button{cmd_return};
    ui_button_t welcome_options_button{cmd_options};
    // Options.
    ui_text_element_t video_size_label;
    ui_gradient_element_t video_size_backdrop{0xFF000040, 0xFF101060, 0};
    ui_button_t fullscreen_button{cmd_fullscreen};
    ui_button_t size_up_button{cmd_size_up};
    ui_button_t size_down_button{cmd_size_down};
    ui_text_element_t manage_header;
    ui_gradient_element_t manage_backdrop{0xFF000040, 0xFF101060, ui_gradient_element_t::open_top};
    ui_button_t reverify_button{cmd_reverify};
    ui_button_t add_games_button{cmd_add_games};
    ui_button_t refresh_button{cmd_refresh};
    ui_button_t install_folder_button{cmd_set_install_folder};
    ui_button_t about_button{cmd_about};
    ui_button_t manage_return_button{cmd_return};
    // Install folder.
    ui_text_element_t folder_text;
    ui_button_t view_folder_button{cmd_view_folder};
    ui_button_t reset_folder_button{cmd_reset_folder};
    ui_button_t folder_cancel_button{cmd_return};
    // Progress, messages and questions.
    ui_text_element_t task_title_text;
    ui_text_element_t task_detail_text;
    ui_progress_t task_progress;
    ui_button_t progress_cancel_button{cmd_cancel};
    ui_text_element_t message_text;
    ui_bitmap_element_t message_icon;
    ui_text_element_t message_title;
    ui_button_t message_ok_button{cmd_next};
    ui_button_t install_button{cmd_install};
    ui_button_t skip_button{cmd_next};
    ui_button_t delete_folder_button{cmd_delete_folder};
    ui_button_t keep_folder_button{cmd_skip_folder};
    ui_button_t verified_ok_button{cmd_skip_folder};

private:
    void build_elements();
};
