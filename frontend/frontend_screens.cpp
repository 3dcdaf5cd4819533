/*
 * Builds the screen for each state and keeps its changing parts current. set_screen clears the
 * menus, the element list and the focus, then compose_screen lists the elements for the new state
 * with their focus order, escape command and first focus. Most elements are members listed by
 * pointer, so they keep their contents between screens; the game icons are rebuilt by
 * layout_game_icons. update_progress and update_tooltip return true only when something shown has
 * changed, and move_focus walks the order that compose_screen left.
 */
#include "frontend/frontend.h"

#include "frontend/icon_ring.h"
#include "host/os_interface_sdl_base.h"

namespace {

// The two places for the selected game's title: the panel's, or a lower and wider one when the
// panel is hidden. Both are centred on x 630 (450 + 180 and 240 + 390) and end at y 716 (408 + 308
// and 528 + 188), so a change to one should keep them aligned.
constexpr int32_t text_box_x = 450, text_box_y = 408, text_box_w = 360, text_box_h = 308;
constexpr int32_t low_box_x = 240, low_box_y = 528, low_box_w = 780, low_box_h = 188;

} // namespace

void frontend_t::set_screen(uint32_t new_state, bool force)
{
    // Without force a repeated state is left alone. Callers that changed the contents under the
    // same state must pass force.
    if (!force && state == new_state)
        return;
    state = new_state;
    while (!host->menu_stack.empty())
        host->pop_menu();
    // Elements are reused between screens, so one that kept its hover or focus would still carry
    // it when it is next listed.
    for (ui_element_t* child : screen.children) {
        child->set_hover(false);
        child->set_focused(false);
    }
    screen.changed = true;
    screen.children.clear();
    screen.children.push_back(&background);
    focus_order.clear();
    // -1 stands for no escape command, which is what the blank states keep.
    escape_command = -1;
    compose_screen();
    host->update_layers(os_interface_sdl_base_t::keep_focus);
    host->redraw(true);
}

void frontend_t::compose_screen()
{
    std::vector<ui_element_t*>& list = screen.children;
    auto add = [&](std::initializer_list<ui_element_t*> elements) { list.insert(list.end(), elements); };
    int32_t focus = -1;
    // States numbered above state_game_busy fall to the blank case, so a state with elements of
    // its own must not be numbered past it.
    switch (state > state_game_busy ? state_blank : state) {
    case state_start:
    case state_games:
        launch_request = {};
        selected_variant = uint32_t(-1);
        if (games.empty()) {
            // This inner call composes the whole add-games screen, so the function must return at
            // once or the game list would be added on top of it.
            set_screen(state_add_games, true);
            return;
        }
        layout_game_icons();
        list.push_back(&selection_highlight);
        for (const auto& icon : game_icons)
            list.push_back(icon.get());
        add({&selected_game_panel, &selected_game_text, &configure_launch_button, &options_button, &exit_button});
        if (game_icons.size() >= 2)
            list.push_back(&game_tooltip);
        // A step of 0 keeps the selection and only refreshes its title and highlight. It needs the
        // icons already placed by layout_game_icons.
        select_game(0, false);
        focus_order = {cmd_configure_launch, cmd_options, cmd_exit};
        escape_command = cmd_exit;
        focus = cmd_configure_launch;
        break;
    case state_details:
        add({&game_icon_glow, &details_icon, &details_title, &details_variant, &details_counter, &prev_variant_button,
             &next_variant_button, &launch_button, &game_return_button, &status_tab, &manage_tab, &configure_tab,
             &tab_backdrop, &details_note, &verify_button, &uninstall_button, &view_install_button,
             &view_data_button, &view_screenshots_button});
        for (ui_button_t& button : option_buttons)
            list.push_back(&button);
        focus_order = {cmd_launch,    cmd_return,       cmd_status_tab,       cmd_manage_tab,  cmd_configure_tab,
                       cmd_verify,    cmd_uninstall,    cmd_view_install,     cmd_view_data,   cmd_view_screenshots};
        // Buttons without a label are listed above but left out of the focus order.
        for (ui_button_t& button : option_buttons)
            if (!button.label.text.empty())
                focus_order.push_back(uint32_t(button.id));
        escape_command = cmd_return;
        focus = cmd_launch;
        select_tab(status_tab);
        break;
    case state_options:
        add({&video_size_backdrop, &video_size_label, &fullscreen_button, &size_up_button, &size_down_button,
             &manage_backdrop, &manage_header, &reverify_button, &add_games_button, &refresh_button,
             &install_folder_button, &about_button, &manage_return_button});
        focus_order = {cmd_add_games, cmd_reverify, cmd_set_install_folder, cmd_refresh, cmd_size_down,
                       cmd_fullscreen, cmd_size_up, cmd_about, cmd_return};
        escape_command = cmd_return;
        focus = cmd_return;
        break;
    case state_install_folder:
        shown_install_folder = install_folder(folders).string();
        folder_text.set_text("To set a new location for installed games, drag the desired target folder onto this "
                             "window, or click the \u201cReset to Default\u201d button to switch back to the default "
                             "location.\n\n\nYour current install folder is:\n\n" + shown_install_folder);
        add({&folder_text, &view_folder_button, &reset_folder_button, &folder_cancel_button});
        focus_order = {cmd_view_folder, cmd_reset_folder, cmd_return};
        escape_command = cmd_return;
        focus = cmd_return;
        break;
    case state_add_games: {
        // Without games there is no list to go back to: the options button takes the place of the
        // return button and escape has no command.
        const bool any = !games.empty();
        add({&welcome_text, &search_button, any ? &welcome_return_button : &welcome_options_button});
        focus_order = {cmd_search, any ? uint32_t(cmd_return) : uint32_t(-1)};
        escape_command = any ? int32_t(cmd_return) : -1;
        focus = cmd_search;
        break;
    }
    case state_scanning:
    case state_copying:
    case state_verifying:
    case state_importing:
    case state_reverifying:
        // Cleared first because update_progress returns early when there is no task, and the
        // screen would then show the last task's texts.
        shown_title.clear();
        shown_detail.clear();
        task_title_text.set_text(shown_title);
        task_detail_text.set_text(shown_detail);
        shown_progress = 0.0f;
        task_progress.value = 0.0f;
        task_progress.update();
        update_progress();
        add({&task_title_text, &task_detail_text, &task_progress});
        if (state == state_copying || state == state_importing)
            add({&message_icon, &message_title});
        list.push_back(&progress_cancel_button);
        escape_command = cmd_cancel;
        break;
    case state_scan_message:
    case state_copy_done:
    case state_verify_result:
    case state_import_done:
    case state_reverify_done:
        add({&message_text, &message_ok_button});
        focus_order = {cmd_next};
        escape_command = cmd_next;
        focus = cmd_next;
        break;
    case state_scan_offer:
        add({&message_text, &message_icon, &message_title, &install_button, &skip_button});
        focus_order = {cmd_install, cmd_next};
        escape_command = cmd_next;
        // The button's visibility was set before set_screen was called, so a result that cannot be
        // installed puts the focus on skipping.
        focus = install_button.visible ? cmd_install : cmd_next;
        break;
    case state_reverify_offer:
    case state_reverify_message:
        add({&message_text, &message_icon, &message_title});
        if (state == state_reverify_offer)
            add({&delete_folder_button, &keep_folder_button});
        else
            list.push_back(&verified_ok_button);
        // Serves both states: in state_reverify_message the delete button is not listed, and
        // move_focus passes over ids that have no element.
        focus_order = {cmd_delete_folder, cmd_skip_folder};
        escape_command = cmd_skip_folder;
        focus = state == state_reverify_offer ? cmd_delete_folder : cmd_skip_folder;
        break;
    case state_game_busy:
        add({&message_text, &progress_cancel_button});
        focus_order = {cmd_cancel};
        escape_command = cmd_cancel;
        focus = cmd_cancel;
        break;
    default:  // the blank states: the host's box alone
        break;
    }
    if (focus != -1)
        screen.set_focus(focus);
}

bool frontend_t::update_progress()
{
    asynchronous_task_t* task = current_task();
    if (!task)
        return false;
    std::string title, detail;
    const float progress = task->get_status(title, detail);
    // Compares with the values last shown, so an unchanged status costs no text layout and no
    // redraw.
    if (progress == shown_progress && title == shown_title && detail == shown_detail)
        return false;
    shown_title = title;
    task_title_text.set_text(title);
    shown_detail = detail;
    task_detail_text.set_text(detail);
    shown_progress = progress;
    task_progress.value = progress;
    task_progress.update();
    return true;
}

void frontend_t::layout_game_icons()
{
    const uint32_t count = uint32_t(games.size());
    // The list may have become shorter since the game was selected.
    if (selected_game >= count)
        selected_game = 0;
    // Destroys the old icons, so screen.children must no longer point to them; set_screen empties
    // it before composing.
    while (!game_icons.empty())
        game_icons.pop_back();
    const icon_ring_t ring = icon_ring(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto& icon = game_icons.emplace_back(std::make_unique<ui_bitmap_element_t>());
        // update_tooltip subtracts cmd_first_icon from the hovered id to get back to the index in
        // games.
        icon->id = int32_t(cmd_first_icon + i);
        icon->bitmap = get_icon(games[i].icon.c_str(), games[i].has_new);
        icon->x = ring.places[i].x;
        icon->y = ring.places[i].y;
        icon->set_size(ring.size, ring.size);
        icon->changed = true;
        icon->update();
    }
    selected_game_panel.set_visible(ring.panel_shown);
    selected_game_text.set_visible(true);
    if (ring.panel_shown) {
        selected_game_text.x = text_box_x;
        selected_game_text.y = text_box_y;
        selected_game_text.set_size(text_box_w, text_box_h);
    } else {
        selected_game_text.x = low_box_x;
        selected_game_text.y = low_box_y;
        selected_game_text.set_size(low_box_w, low_box_h);
    }
}

void frontend_t::select_game(int32_t step, bool wrap)
{
    const uint32_t count = uint32_t(games.size());
    if (count == 0)
        return;
    // The sum is unsigned, so a step below 0 becomes a huge number and counts as past the end.
    // With five games, 4 + 1 gives 0 with wrap and 4 without; 0 - 1 gives 4 without wrap, but 0
    // with it.
    const uint32_t moved = selected_game + uint32_t(step);
    selected_game = moved < count ? moved : (wrap ? 0 : count - 1);
    selected_game_text.set_text("*_Selected Game_*\n\n" + games[selected_game].title);
    if (selected_game < game_icons.size()) {
        const ui_bitmap_element_t& icon = *game_icons[selected_game];
        // The highlight is one and a half times the icon's size, centred on it: an icon of 128
        // gets a side of 192, placed 32 to the left and above. The width serves for both
        // directions because the icons are square.
        const int32_t side = icon.width * 384 / 256;
        selection_highlight.set_size(side, side);
        selection_highlight.x = icon.x - (side - icon.width) / 2;
        selection_highlight.y = icon.y - (side - icon.height) / 2;
        screen.changed = true;
    }
    host->redraw(true);
}

bool frontend_t::update_tooltip()
{
    std::string text;
    const ui_bitmap_element_t* icon = nullptr;
    if (host_free()) {
        const int32_t hovered = screen.hovered_id();
        if (hovered >= int32_t(cmd_first_icon) && hovered < int32_t(cmd_first_icon + games.size()) &&
            size_t(hovered - cmd_first_icon) < game_icons.size()) {
            text = games[size_t(hovered - cmd_first_icon)].title;
            icon = game_icons[size_t(hovered - cmd_first_icon)].get();
        }
    }
    // Nothing to do when the text is the same and the tooltip is visible exactly when it has text.
    if (text == game_tooltip.text && game_tooltip.visible == !text.empty())
        return false;
    screen.changed = true;
    if (text.empty() || !icon) {
        // Hidden with its text gone, so that the next tick finds nothing to change.
        game_tooltip.set_text("");
        game_tooltip.set_visible(false);
        return true;
    }
    game_tooltip.set_text(text);
    game_tooltip.set_visible(true);
    const auto [tw, th] = game_tooltip.pixel_size();
    game_tooltip.set_size(tw + 16, th + 8);
    game_tooltip.x = icon->x + icon->width / 2 - game_tooltip.width / 2;
    // Goes below the icon if its bottom edge stays above 965, otherwise over the icon. With height
    // 128 and a tooltip of 24, an icon at y 700 gives 852 and so y 828; one at 900 gives 1052 and
    // so y 924.
    game_tooltip.y = icon->y + icon->height + game_tooltip.height < 965 ? icon->y + icon->height
                                                                         : icon->y + game_tooltip.height;
    return true;
}

void frontend_t::move_focus(int32_t direction)
{
    const uint32_t n = uint32_t(focus_order.size());
    if (n == 0)
        return;
    // Held in 64 bits, so that a focused id of -1 is not taken for the uint32_t(-1) entry of the
    // add-games screen, which compares as 4294967295.
    int64_t current = screen.focused_id();
    // One pass over the order at most: when no entry can take the focus,
    // the focus stays where it was.
    for (uint32_t tries = 0; tries < n; ++tries) {
        // The starting point when the focused element is not in the order: the first entry going
        // forward, the last going back.
        uint32_t candidate = direction >= 0 ? focus_order.front() : focus_order.back();
        for (uint32_t i = 0; i < n; ++i)
            if (int64_t(focus_order[i]) == current)
                candidate = focus_order[(i + uint32_t(direction) + n) % n];
        ui_element_t* element = screen.find_element(int32_t(candidate));
        if (element && element->visible && !element->disabled) {
            screen.set_focus(int32_t(candidate));
            host->redraw(true);
            return;
        }
        // A hidden, disabled or absent element is stepped over by searching on from it.
        current = candidate;
    }
}
