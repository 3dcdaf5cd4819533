/*
 * Builds the game manager's window and moves its long jobs on from the UI loop's ticks. The
 * constructor makes the elements once, and `state` then decides both what shows and what a tick
 * does: poll the scan, copy or verification in hand, retry a wait for a game that another process
 * holds, or update the tooltip. When a task stops, `advance_flow` runs the next step of its flow.
 * Changes and runs of a copy first take a lock into `replacing`, `moving`, `updating` or
 * `running`, and their work is passed on as a function that runs at once or after the wait. A
 * launch only stores its request and pushes a quit event, which leaves the start of the game to
 * whoever runs the loop.
 */
#include "frontend/frontend.h"

#include "ui/ui_images.h"
#include "game/filesystem_load_file.h"
#include "host/endpoints.h"
#include "host/os_interface_sdl_base.h"
#include "lib/safe_buffer.h"
#include "startup/command_line.h"

namespace stdfs = std::filesystem;

namespace {

// 100 * 1,048,576 = 104,857,600 bytes, the size limit passed with each image load below.
constexpr uint64_t max_image_file = 100ull << 20;

zul::safe_buffer_t ui_image(command_line_t& command_line, const char* path)
{
    return zul::safe_buffer_t(filesystem_load_file(command_line.resources, dospath_t(path), max_image_file));
}

// A template, so that one helper serves bitmaps, texts, buttons, tabs and gradients alike. The
// position is stored before `set_size` runs, so an element that lays itself out there already has
// its new place.
template <typename element_t>
element_t& place(element_t& element, int32_t x, int32_t y, int32_t width, int32_t height)
{
    element.x = x;
    element.y = y;
    element.set_size(width, height);
    return element;
}

// The text wraps the letter of the hotkey in *_ and _*, as in "E*_x_*it VELMOX" with 'x'. The two
// are passed separately, so a changed label needs its hotkey changed with it.
void label(ui_button_t& button, const char* text, uint32_t hotkey, int32_t x, int32_t y, int32_t width = 360,
           int32_t height = 64)
{
    button.set_text(text);
    button.hotkey = hotkey;
    place(button, x, y, width, height);
}

// Three tabs of 260 fill the 780 wide content column: they start at 240, 500 and 760 and end at
// 1020.
void label(ui_tab_t& tab, const char* text, uint32_t hotkey, int32_t x, int32_t y)
{
    tab.set_text(text);
    tab.hotkey = hotkey;
    place(tab, x, y, 260, 68);
}

// Sets `line_spacing` to -8 each time, so a caller that wants another spacing must set it after
// this call, as `details_note` and the message texts do.
void balanced(ui_text_element_t& text, uint32_t h_align, uint32_t v_align, float scale = 1.0f)
{
    text.wrap_mode = ui_text_element_t::wrap_balanced;
    text.h_align = h_align;
    text.v_align = v_align;
    text.scale = scale;
    text.line_spacing = -8;
}

// The radius and alignment belong to the button's inner label and are changed after `label` has
// set text and size, so `update` must come last to work from the final values.
void round_arrow(ui_button_t& button, const char* text, uint32_t hotkey, int32_t x)
{
    label(button, text, hotkey, x, 240, 50, 50);
    button.label.corner_radius = 100;
    button.label.v_align = ui_text_element_t::align_top;
    button.update();
}

std::string welcome_text()
{
    std::string text = "Welcome to VELMOX\n\nVELMOX can install and run many of\nyour classic Quillane games.\n\n"
                       "To add games, drag folders or image files onto this window. Or click \u201cSearch for "
                       "Games\u201d to scan your installed programs and removable drives.";
    // The paragraph with the link is added only when there is an address to point to. In the
    // markup, the part before ~ is what the user reads and the part after it is the link's target,
    // here the address with #adding appended.
    const std::string documentation = documentation_endpoint();
    if (!documentation.empty())
        text += "\n\nFor detailed information about installing games, check out *[VELMOX\u2019s online "
                "documentation~" + documentation + "#adding]*.";
    return text;
}

} // namespace

// Keeps a pointer to `command_line`, which must therefore outlive this object, and its host must
// really be an `os_interface_sdl_base_t`, since the static_cast does not check. The highlight
// image is loaded separately for each of its three elements because `build_elements` rewrites the
// pixels of one of them.
frontend_t::frontend_t(command_line_t& command_line)
    : os_interface_uionly_t(static_cast<os_interface_sdl_base_t&>(*command_line.host)),
      cmdline(&command_line),
      folders{command_line.user_folder, command_line.program_folder, command_line.settings, command_line.resources},
      icons(command_line.resources),
      background(ui_image(command_line, "png\\background.png")),
      selection_highlight(ui_image(command_line, "png\\hilight.png")),
      selected_game_panel(ui_image(command_line, "png\\hilight.png")),
      game_icon_glow(ui_image(command_line, "png\\hilight.png"))
{
    load_ui_images(&command_line.resources, dospath_t("png"));
    build_elements();
    // Comes before the list is made, so that the list shows the folders as this call leaves them.
    // `state` is still `state_start` here, so `refresh_game_list` fills the list and the selection
    // but shows no screen; `activate` does that.
    finish_replacements(folders);
    refresh_game_list(true);
    check_version_daily();
}

// Members are destroyed in reverse order of declaration, so the elements and flow data would go
// before the task pointers. A body still running then would use destroyed members, which is why
// the tasks are stopped first.
frontend_t::~frontend_t()
{
    // The bodies use the members declared after the tasks too.
    stop_tasks();
    // `screen` is not a member of this class and outlasts the elements, so it is emptied while
    // they still exist.
    screen.children.clear();
    // Cleared only while it still points here, so that a client set since then is kept.
    if (host->ui_client == this)
        host->ui_client = nullptr;
}

// Runs once, from the constructor. Coordinates are in the 1280 by 960 space of the background, and
// most content lies in a column from x 240 to 1020, centred on 630. Places and hotkeys repeat
// between screens: 'c' belongs to a launch button, a tab and two cancel buttons. Check which
// elements a state shows together before moving one or changing its key.
void frontend_t::build_elements()
{
    place(background, 0, 0, 1280, 960);

    // Game list: the panel is a faint glow behind the selected game's text.
    place(selected_game_panel, 450, 408, 360, 308);
    // Keeps the colour in the low 24 bits and divides the alpha in the top 8 by six: 0xFFFFFFFF
    // becomes 0x2AFFFFFF, since 255 / 6 is 42. Alpha below 6 becomes 0.
    for (uint32_t& pixel : selected_game_panel.owned_bitmap->pixels)
        pixel = (pixel & 0x00FFFFFF) | (((pixel >> 24) / 6) << 24);
    balanced(selected_game_text, ui_text_element_t::align_centre, ui_text_element_t::align_middle);
    place(selected_game_text, 450, 408, 360, 308);
    balanced(game_tooltip, ui_text_element_t::align_centre, ui_text_element_t::align_middle, 0.75f);
    game_tooltip.colour = 0xFFFFFF00;
    game_tooltip.background = 0xFF000040;
    game_tooltip.border_colour = 0xFFFFFF00;
    game_tooltip.border_width = 1;
    game_tooltip.corner_radius = 10;
    game_tooltip.wrap_width = 384;
    place(game_tooltip, 0, 0, 384, 144);
    label(configure_launch_button, "*_C_*onfigure & Launch", 'c', 450, 716);
    label(options_button, "VELMOX *_O_*ptions", 'o', 450, 788);
    label(exit_button, "E*_x_*it VELMOX", 'x', 450, 860);

    // Details.
    place(game_icon_glow, 238, 220, 396, 396);
    details_icon.bitmap = get_icon(game_icons_t::product_icon, false);
    place(details_icon, 308, 290, 256, 256);
    balanced(details_title, ui_text_element_t::align_left, ui_text_element_t::align_bottom);
    // Ends at y 384 + 110 = 494, where the variant text begins, so the bottom-aligned title sits
    // right above it however many lines it takes.
    place(details_title, 644, 384, 401, 110);
    balanced(details_variant, ui_text_element_t::align_left, ui_text_element_t::align_middle, 0.75f);
    place(details_variant, 644, 494, 376, 106);
    details_counter.wrap_mode = ui_text_element_t::wrap_ellipsis;
    details_counter.scale = 0.85f;
    details_counter.background = 0xFF000040;
    details_counter.border_colour = 0xFF4040FF;
    details_counter.border_width = 1;
    place(details_counter, 281, 240, 310, 50);
    // Each 50 wide arrow is centred on one end of the counter, which runs from x 281 to 591: 256 +
    // 25 = 281 and 566 + 25 = 591.
    round_arrow(prev_variant_button, "\u2190", SDLK_LEFT, 256);
    round_arrow(next_variant_button, "\u2192", SDLK_RIGHT, 566);
    label(launch_button, "*_L_*aunch Game", 'l', 644, 240);
    label(game_return_button, "*_R_*eturn to Games", 'r', 644, 312);
    // Set before `label`, so that the tab is already the selected one when its text and size are
    // applied.
    status_tab.selected = true;
    label(status_tab, "*_S_*TATUS", 's', 240, 600);
    label(manage_tab, "*_M_*ANAGE", 'm', 500, 600);
    label(configure_tab, "*_C_*ONFIGURE", 'c', 760, 600);
    balanced(details_note, ui_text_element_t::align_centre, ui_text_element_t::align_middle);
    details_note.line_spacing = 0;
    // 780 - 2 * 24, which leaves a margin of 24 on each side of the note's box.
    details_note.wrap_width = 732;
    place(details_note, 240, 668, 780, 256);
    place(tab_backdrop, 240, 668, 780, 256);
    // The two button columns run from x 266 to 626 and from 634 to 994, which leaves 26 at each
    // edge of the backdrop and 8 between them. Rows are 72 apart for buttons 64 high, so the gap
    // is 8 there too.
    label(verify_button, "*_V_*erify Install", 'v', 266, 692);
    label(uninstall_button, "*_U_*ninstall Game\u2026", 'u', 266, 764);
    label(view_install_button, "View *_I_*nstall Folder", 'i', 634, 692);
    label(view_data_button, "View *_D_*ata Folder", 'd', 634, 764);
    label(view_screenshots_button, "View Scr*_e_*enshots", 'e', 634, 836);

    // Welcome.
    label(search_button, "*_S_*earch for Games", 's', 450, 788);
    label(welcome_return_button, "*_R_*eturn to Games", 'r', 450, 860);
    // Has the same place as the return button above, so a screen can show only one of the two.
    label(welcome_options_button, "VELMOX *_O_*ptions", 'o', 450, 860);
    place(welcome_text, 240, 240, 780, 540);
    // Inside the class, `welcome_text` names the element, so the function of that name needs the
    // leading ::.
    welcome_text.set_text(::welcome_text());

    // Options.
    video_size_label.background = 0xFF4040FF;
    place(video_size_label, 240, 516, 227, 112);
    video_size_label.set_text("VIDEO SIZE");
    label(fullscreen_button, "Toggle *_F_*ull Screen", 'f', 563, 540);
    place(video_size_backdrop, 240, 516, 780, 112);
    // The hotkey is '=' because on a US keyboard that is what the + key gives without Shift.
    label(size_up_button, "+", '=', 931, 540, 64, 64);
    label(size_down_button, "\u2013", '-', 491, 540, 64, 64);
    // `label` has already sized both buttons, so the new radius needs the two `update` calls that
    // follow.
    size_up_button.label.corner_radius = size_down_button.label.corner_radius = 100;
    size_up_button.update();
    size_down_button.update();
    manage_header.background = 0xFF4040FF;
    place(manage_header, 240, 240, 780, 68);
    manage_header.set_text("MANAGE INSTALLED GAMES");
    place(manage_backdrop, 240, 308, 780, 184);
    label(reverify_button, "Re-*_V_*erify Games", 'v', 266, 404);
    label(install_folder_button, "Set *_I_*nstall Folder", 'i', 634, 332);
    label(add_games_button, "*_A_*dd New Games", 'a', 266, 332);
    label(refresh_button, "R*_e_*fresh Game List", 'e', 634, 404);
    label(about_button, "A*_b_*out VELMOX\u2026", 'b', 240, 860);
    label(manage_return_button, "*_R_*eturn to Games", 'r', 660, 860);

    // Progress.
    task_title_text.wrap_mode = ui_text_element_t::wrap_ellipsis;
    task_title_text.v_align = ui_text_element_t::align_bottom;
    place(task_title_text, 240, 240, 780, 56);
    task_title_text.set_text("Scanning files\u2026");
    task_detail_text.wrap_mode = ui_text_element_t::wrap_ellipsis;
    task_detail_text.plain = true;
    place(task_detail_text, 240, 296, 780, 48);
    place(task_progress, 390, 360, 480, 40);
    task_progress.update();
    label(progress_cancel_button, "*_C_*ancel", 'c', 450, 832);

    // Messages and questions.
    label(message_ok_button, "*_O_*K", 'o', 514, 536, 232, 64);
    message_icon.bitmap = get_icon(game_icons_t::product_icon, false);
    place(message_icon, 566, 536, 128, 128);
    balanced(message_title, ui_text_element_t::align_centre, ui_text_element_t::align_top);
    message_title.line_spacing = 0;
    place(message_title, 240, 680, 780, 100);
    balanced(message_text, ui_text_element_t::align_centre, ui_text_element_t::align_bottom);
    message_text.line_spacing = 0;
    place(message_text, 240, 232, 780, 272);
    label(install_button, "*_I_*nstall This Game", 'i', 450, 788);
    label(skip_button, "*_S_*kip This Item", 's', 450, 860);
    label(delete_folder_button, "*_D_*elete Folder", 'd', 450, 788);
    // Reads the same as `skip_button` but sends `cmd_skip_folder` instead of `cmd_next`, so the
    // two cannot stand in for each other. The same holds for `verified_ok_button` and
    // `message_ok_button`.
    label(keep_folder_button, "*_S_*kip This Item", 's', 450, 860);
    label(verified_ok_button, "*_O_*K", 'o', 450, 860);

    // Install folder.
    label(view_folder_button, "*_V_*iew Folder", 'v', 450, 716);
    label(reset_folder_button, "*_R_*eset to Default", 'r', 450, 788);
    label(folder_cancel_button, "*_C_*ancel", 'c', 450, 860);
    folder_text.wrap_width = 780;
    place(folder_text, 240, 240, 780, 450);
    folder_text.set_text("To set a new location for installed games, drag the desired target folder onto this "
                         "window, or click the \u201cReset to Default\u201d button to switch back to the default "
                         "location.");
}

bool frontend_t::host_free() const { return host->menu_stack.empty() && host->dialog_stack.empty(); }

// The permitted roots are worked out anew on each call, so a change to `folders` counts from the
// next removal on.
void frontend_t::safe_remove_folder(const stdfs::path& folder)
{
    remove_guarded_folder(folder, removal_roots(folders));
}

// The order matters: the game's folder can only turn out empty once the copy in it has gone.
void frontend_t::remove_failed_copy(const stdfs::path& copy)
{
    discard_folder(folders, copy);
    remove_empty_game_folder(folders, copy);
}

// `running` is left out on purpose of the test: a lock taken to run a game does not count as
// holding it for a change.
bool frontend_t::holds_game(const stdfs::path& copy) const
{
    return (replacing && replacing->covers(copy)) || (moving && moving->covers(copy)) ||
           (updating && updating->covers(copy));
}

// When one of the change locks already covers the game, this returns true without touching `slot`.
// A caller must therefore not take true to mean that `slot` holds a lock. For example, running an
// installer whose copy `replacing` covers leaves `running` empty.
bool frontend_t::take_game(std::optional<replacement_lock_t>& slot, const stdfs::path& copy, lock_use_t use)
{
    // A run alone with the game first ends what a stopped change left.
    return holds_game(copy) ||
           replacement_lock_t::take(slot, copy, use, [this, copy] { finish_replacement(folders, copy); });
}

void frontend_t::when_game_free(std::optional<replacement_lock_t>& slot, const stdfs::path& copy,
                                std::function<void()> then, std::function<void()> cancelled, lock_use_t use)
{
    // The attempt may be repeated on many later ticks, so it keeps `copy` by value but `slot` by
    // reference: pass a member, not a local. An empty result means taken. After a failed take the
    // holder is read through `slot`, which relies on the take having filled it. The `change` given
    // here is only a starting value, overwritten before the busy screen shows.
    start_game_wait({[this, &slot, copy, use]() -> std::optional<lock_use_t> {
                         if (take_game(slot, copy, use))
                             return std::nullopt;
                         return slot->holder();
                     },
                     lock_use_t::change, std::move(then), std::move(cancelled)});
}

void frontend_t::when_games_free(std::optional<replacement_lock_t>& first_slot, const stdfs::path& first,
                                 std::optional<replacement_lock_t>& second_slot, const stdfs::path& second,
                                 std::function<void()> then, std::function<void()> cancelled)
{
    // `take_both` gives null once both locks are taken, else the lock that is busy. Unlike
    // `when_game_free`, this neither accepts a game that is already held nor passes on a step to
    // finish a stopped change.
    start_game_wait({[&first_slot, first, &second_slot, second]() -> std::optional<lock_use_t> {
                         if (const replacement_lock_t* busy =
                                 replacement_lock_t::take_both(first_slot, first, second_slot, second))
                             return busy->holder();
                         return std::nullopt;
                     },
                     lock_use_t::change, std::move(then), std::move(cancelled)});
}

// When the first attempt succeeds, `then` runs before this returns, so callers must not rely on
// code after the call running first. There is one `game_wait`: a new blocked wait replaces an
// earlier one without running its `cancelled`.
void frontend_t::start_game_wait(game_wait_t wait)
{
    if (const std::optional<lock_use_t> holder = wait.attempt()) {
        wait.shown = *holder;
        game_wait = std::move(wait);
        show_game_busy(game_wait.shown);
        return;
    }
    wait.then();
}

void frontend_t::show_game_busy(lock_use_t holder)
{
    show_message(state_game_busy,
                 holder == lock_use_t::run
                     ? "This game is running in another VELMOX window or command.\n\nVELMOX goes on as soon as it "
                       "has ended. Select \u201cCancel\u201d to stop waiting."
                     : "Another VELMOX window or command is changing this game.\n\nVELMOX goes on as soon as it has "
                       "finished. Select \u201cCancel\u201d to stop waiting.");
}

bool frontend_t::poll_game_wait()
{
    // An empty `attempt` marks that nothing is waiting.
    if (!game_wait.attempt)
        return false;
    if (const std::optional<lock_use_t> holder = game_wait.attempt()) {
        // The holder does the same as before, so the text on screen still fits and the tick needs
        // no redraw. A change from running to changing the game, or back, falls through to new
        // text.
        if (*holder == game_wait.shown)
            return false;
        game_wait.shown = *holder;
        show_game_busy(game_wait.shown);
        return true;
    }
    // The wait is emptied before `then` runs, because `then` may start another wait. Clearing
    // `game_wait` afterwards would wipe out that new one. `then` is called unchecked, so each wait
    // must be given one.
    const std::function<void()> then = std::exchange(game_wait, {}).then;
    then();
    return true;
}

void frontend_t::cancel_game_wait()
{
    // Emptied first for the same reason as in `poll_game_wait`. `cancelled` may be empty, and
    // calling an empty std::function throws.
    const std::function<void()> cancelled = std::exchange(game_wait, {}).cancelled;
    if (cancelled)
        cancelled();
}

// Leaves `running` alone, since that lock belongs to a run and not to a replacement.
void frontend_t::replacement_done()
{
    replacing.reset();
    moving.reset();
    updating.reset();
}

ui_messagebox_t* frontend_t::message_box(const char* title, const char* text, const char* button1, uint32_t hotkey1,
                                         const char* button2, uint32_t hotkey2, std::function<void(int)> answer)
{
    return host->message_box(title, text, button1, hotkey1, button2, hotkey2, std::move(answer));
}

void frontend_t::show_message(uint32_t new_state, const std::string& text)
{
    // The text is set before any switch of state, so the new screen is put together with it
    // already in place.
    message_text.set_text(text);
    if (state != new_state) {
        set_screen(new_state);
        return;
    }
    // The next message of the same screen: only its text changed.
    screen.changed = true;
    host->redraw(true);
}

// With two messages waiting, the first call shows one and returns true, and the second shows the
// other and returns false.
bool frontend_t::show_task_message(asynchronous_task_t& task, uint32_t message_state)
{
    show_message(message_state, task.pop_message());
    return task.has_messages();
}

void frontend_t::show_message_icon(const char* icon)
{
    message_icon.bitmap = get_icon(icon, false);
    message_icon.changed = true;
    message_icon.update();
}

template <typename task_t>
task_t& frontend_t::new_task(std::unique_ptr<task_t>& slot)
{
    // The new task is made before the old one is let go, so `slot` keeps the old task if the
    // constructor throws. After the swap, the old task is destroyed as `made` goes out of scope;
    // references to it are invalid from then on.
    std::unique_ptr<task_t> made = std::make_unique<task_t>(*host, folders, log);
    std::swap(slot, made);
    return *slot;
}

// The template's body is only in this source file, so other files can link only against the kinds
// instantiated here. A further kind of task needs its own line.
template filesystem_scanner_t& frontend_t::new_task(std::unique_ptr<filesystem_scanner_t>&);
template filesystem_copier_t& frontend_t::new_task(std::unique_ptr<filesystem_copier_t>&);
template install_verifier_t& frontend_t::new_task(std::unique_ptr<install_verifier_t>&);

// Tasks.

asynchronous_task_t* frontend_t::current_task()
{
    // Null in a state that shows a message or question, even while the task behind it is still
    // held, so such a state is neither polled nor cancelled through here.
    switch (state) {
    case state_scanning:
        return scanner.get();
    case state_copying:
    case state_importing:
        return copier.get();
    case state_verifying:
    case state_reverifying:
        return verifier.get();
    default:
        return nullptr;
    }
}

bool frontend_t::poll_task()
{
    asynchronous_task_t* task = current_task();
    if (!task)
        return false;
    if (task->state == asynchronous_task_t::running)
        return update_progress();
    // The body must have returned before the next step reads the task's results or replaces it.
    // That step may destroy the task, so `task` is not used after `advance_flow`.
    task->wait_for_body();
    advance_flow();
    return false;
}

void frontend_t::advance_flow()
{
    // A flow's working state and its message or offer states lead to the same step, so the flow
    // goes on in one place whether a task has ended or a message is done with. `poll_task` arrives
    // here only from the working states; any other state is left as it is.
    switch (state) {
    case state_scanning:
    case state_scan_message:
    case state_scan_offer:
        next_scan_result();
        break;
    case state_copying:
    case state_copy_done:
        copy_finished();
        break;
    case state_verifying:
    case state_verify_result:
        add_verify_next();
        break;
    case state_importing:
    case state_import_done:
        import_finished();
        break;
    case state_reverifying:
    case state_reverify_offer:
    case state_reverify_message:
    case state_reverify_done:
        reverify_next();
        break;
    default:
        break;
    }
}

void frontend_t::stop_tasks()
{
    // All are cancelled before the first wait, so that they wind down side by side. Cancelling and
    // waiting one by one would let the later ones work on in the meantime. The task objects
    // themselves are kept.
    const std::array<asynchronous_task_t*, 3> tasks = {verifier.get(), copier.get(), scanner.get()};
    for (asynchronous_task_t* task : tasks)
        if (task)
            task->cancel();
    for (asynchronous_task_t* task : tasks)
        if (task)
            task->wait_for_body();
}

void frontend_t::cancel_task()
{
    // Only asks the task to stop. The tick finds it no longer running and takes the flow on from
    // there.
    if (asynchronous_task_t* task = current_task())
        task->cancel();
}

// The loop's client.

void frontend_t::activate()
{
    const zul::argb_bitmap_t* icon = get_icon(game_icons_t::product_icon, false);
    host->set_window_icon(icon->pixels.data(), int(icon->width), int(icon->height), int(icon->stride));
    // A verification in hand, or a failed launch's box, keeps its screen.
    if (verifier || state == state_launch_error)
        return;
    // A scanner still held means its results are being worked through, so the window comes back at
    // the next result and not at the game list.
    if (scanner) {
        next_scan_result();
        return;
    }
    // An index that was never set is uint32_t(-1), 4294967295, which fails the size test, so no
    // separate check is needed. The second test reads `games[selected_game]` and must stay behind
    // the first.
    if (selected_game < games.size() && selected_variant < games[selected_game].entries.size()) {
        const variant_ref_t& ref = games[selected_game].entries[selected_variant].ref;
        if (ref.desc && ref.variant) {
            select_variant(int32_t(selected_variant));
            return;
        }
    }
    set_screen(state_games, true);
}

void frontend_t::tick()
{
    // Saves only after a change, so an idle window does not write the settings on every tick.
    if (cmdline->settings.changed())
        cmdline->settings.save();
    version_check_periodic();
    bool redraw = false;
    switch (state) {
    case state_scanning:
    case state_copying:
    case state_verifying:
    case state_importing:
    case state_reverifying:
        redraw = poll_task();
        break;
    case state_game_busy:
        redraw = poll_game_wait();
        break;
    case state_games:
        redraw = update_tooltip();
        break;
    default:
        break;
    }
    if (redraw)
        host->redraw(true);
}

// The game list.

std::vector<zul::string_t<char>> frontend_t::folders_in_view() const
{
    return install_folders_in_view(folders, cmdline->catalogue, !cmdline->filter.empty());
}

void frontend_t::build_game_list(bool initial)
{
    // The lists are moved out, handed over for rebuilding and moved back, which avoids copying
    // them. Until then the members hold nothing usable. The leading :: picks the free function
    // over this method of the same name.
    game_list_t list{std::move(games), std::move(unrecognized)};
    ::build_game_list(list, folders, cmdline->catalogue, initial, !cmdline->filter.empty());
    games = std::move(list.games);
    unrecognized = std::move(list.unrecognized);
}

void frontend_t::refresh_game_list(bool initial)
{
    build_game_list(initial);
    // With no games there is nothing to sort or select, and the current screen stays.
    if (games.empty())
        return;
    title_and_sort(games);
    // True only until a first selection is made; later refreshes leave the index as it is. The
    // first entry is the fallback when the remembered icon is not in the list. The loop does not
    // stop at a match, so the last of several groups with that icon is chosen.
    if (selected_game == uint32_t(-1)) {
        selected_game = 0;
        config_section_t section = host->settings_group();
        const std::string remembered = section.get_string("lasticon", game_icons_t::product_icon);
        for (uint32_t i = 0; i < games.size(); ++i)
            if (games[i].icon == remembered)
                selected_game = i;
    }
    if (state == state_games)
        set_screen(state_games, true);
}

// Returns an empty reference when nothing valid is selected, so callers must check it before use.
variant_ref_t frontend_t::selected_variant_ref() const
{
    if (selected_game < games.size() && selected_variant < games[selected_game].entries.size())
        return games[selected_game].entries[selected_variant].ref;
    return {};
}

void frontend_t::launch(const std::string& command, const std::string& status, const variant_ref_t& ref,
                        std::function<void()> cancelled)
{
    // A game from the details screen, not an installer or an updater of the
    // flows that hold their copies.
    const bool from_details = !cancelled;
    // `from_details` has to be read before this line, because `cancelled` is never empty after it.
    if (!cancelled)
        cancelled = [this] { set_screen(state_details); };
    // The function may run many ticks later, so it keeps its own copies of the strings and the
    // reference. The lock is taken for `run`, on the install path of this game.
    when_game_free(
        running, game_install_path(folders, ref),
        [this, command, status, ref, from_details] {
            // Another process removed the copy while its details showed.
            if (from_details && !game_install_exists(folders, ref)) {
                // Nothing will run, so the lock just taken is let go before the list is shown
                // again.
                running.reset();
                show_copy_gone();
                return;
            }
            launch_request = ref;
            launch_command = command;
            launch_status = status;
            // The request is stored before the quit event is pushed, so it is complete when the
            // loop ends. `running` is not reset here: the lock must last beyond the loop, until
            // the game's run is over.
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            host->sdl.push_event(quit);
        },
        std::move(cancelled), lock_use_t::run);
}
