/*
 * Runs the details page for one game group: it chooses the installed copy to show, fills in its
 * texts, prepares its configuration and handles uninstalling. select_variant settles an index and
 * calls refresh_details, which rebuilds the page, lays out the option buttons and ends in
 * select_tab. They share selected_game, selected_variant, details_config and config_menu, and
 * config_menu must be up to date before select_tab reads it. If the copy's folder has gone,
 * refresh_details has already switched to the games list and returns false, so a caller must not
 * open the details screen then.
 */
#include "frontend/frontend.h"

#include <algorithm>

#include "host/endpoints.h"
#include "host/os_interface_sdl_base.h"
#include "lib/exception.h"
#include "lib/variables.h"
#include "startup/command_line.h"

namespace stdfs = std::filesystem;

namespace {

// The box that build_config_buttons centres its buttons in. Its middle is at x = 240 + 390 = 630
// and y = 668 + 128 = 796.
constexpr int32_t content_x = 240, content_y = 668, content_w = 780, content_h = 256;

// Shrinks the text by steps of 5 % until it fits its box's height (or has
// become too small to read at all, which a box of no height would need).
void fit(ui_text_element_t& text, float scale)
{
    text.scale = scale;
    text.layout_pending = true;
    // The steps compound: 1.0, 0.95, 0.9025 and so on. From 1.0 the floor of 0.05 ends the loop
    // after 59 steps at most, so it finishes even if the text never fits. The layout is marked
    // pending after each change so that the next measurement uses the new scale.
    while (text.pixel_size().second > text.height && text.scale > 0.05f) {
        text.scale *= 0.95f;
        text.layout_pending = true;
    }
}

// Removes the accelerator marks from a menu label, so "*_U_*ninstall" becomes "Uninstall". Each
// search starts again from the front until no mark is left.
std::string without_markup(std::string text)
{
    for (const char* mark : {"*_", "_*"})
        for (size_t at; (at = text.find(mark)) != std::string::npos;)
            text.erase(at, 2);
    return text;
}

// The contact sentence is added only when support_address returns something; otherwise the note
// ends after its first sentence.
std::string unrecognized_note()
{
    std::string note = "This game version is not recognized by VELMOX and has not been verified to work.";
    const std::string address = support_address();
    if (!address.empty())
        note += " If this is an official release, please contact *[" + address + "~mailto:" + address +
                "?subject=VELMOX Support]* to add support.";
    return note;
}

} // namespace

// An index of 0 or more is a direct choice and becomes 0 if it is past the end. An index of -1
// looks up the copy last shown for this icon, and other negative values give the first entry.
// selected_game must already be a valid index, as it is not checked here.
void frontend_t::select_variant(int32_t index)
{
    const game_group_t& group = games[selected_game];
    const uint32_t n = uint32_t(group.entries.size());
    if (index >= 0) {
        selected_variant = uint32_t(index) < n ? uint32_t(index) : 0;
    } else {
        selected_variant = 0;
        if (index == -1 && n >= 2) {
            config_section_t section = host->settings_group();
            // refresh_details writes this setting with the same key each time it shows a copy. If
            // the remembered copy is no longer in the catalogue or in this group, the choice stays
            // at 0.
            const char* remembered = section.get_string(("lastvariant/" + group.icon).c_str(), nullptr);
            if (remembered) {
                const variant_ref_t ref = cmdline->catalogue.find(remembered);
                if (ref.desc && ref.variant)
                    for (uint32_t i = 0; i < n; ++i)
                        if (group.entries[i].ref.key() == remembered)
                            selected_variant = i;
            }
        }
    }
    if (refresh_details(0))
        set_screen(state_details);
}

bool frontend_t::refresh_details(int32_t step)
{
    const game_group_t& group = games[selected_game];
    const uint32_t n = uint32_t(group.entries.size());
    // Adding n before the remainder lets the unsigned sum wrap correctly. With three entries, step
    // -1 from 0 gives 2, and step 1 from 2 gives 6 % 3 = 0. The group must not be empty, or this
    // divides by zero.
    selected_variant = (selected_variant + uint32_t(step) + n) % n;
    for (ui_element_t* element : {static_cast<ui_element_t*>(&prev_variant_button),
                                  static_cast<ui_element_t*>(&details_counter),
                                  static_cast<ui_element_t*>(&next_variant_button)})
        element->set_visible(n >= 2);
    const game_entry_t& entry = group.entries[selected_variant];
    // Preparing a copy that is not there would make its writable folders,
    // and so the copy again, empty.
    if (!game_install_exists(folders, entry.ref)) {
        // This refreshes the games list, so group and entry must not be used after the call.
        show_copy_gone();
        return false;
    }
    const system_desc_t& desc = *entry.ref.desc;
    const system_variant_t& variant = *entry.ref.variant;
    details_icon.bitmap = get_icon(desc.icon.c_str(), entry.is_new);
    details_icon.changed = true;
    details_icon.update();
    details_counter.set_text("Version " + std::to_string(selected_variant + 1) + "/" + std::to_string(n));
    details_title.set_text(zul::expand_variables(desc.name, desc.vars));
    fit(details_title, 1.0f);
    std::string variant_line = variant.name;
    // A non-zero tag is shown as eight hex digits, so 0x1a2b adds " [00001a2b]" and tells copies
    // of the same variant apart.
    if (entry.ref.copy_tag != 0)
        variant_line += zul::string_t<char>().format(" [%08x]", entry.ref.copy_tag);
    details_variant.set_text(variant_line);
    fit(details_variant, 0.75f);
    // The variant's own message wins. Without one, a zero copy_tag gives the supported text and
    // any other tag the unrecognized note.
    details_note.set_text(!variant.message.empty() ? std::string(variant.message)
                          : entry.ref.copy_tag == 0 ? "This game version is fully supported."
                                                    : unrecognized_note());
    fit(details_note, 1.0f);
    // Both are cleared before the attempt, so a copy that fails to prepare does not inherit the
    // previous copy's options.
    config_menu = nullptr;
    details_config.reset();
    // A copy whose definition cannot be prepared here still shows, with
    // nothing to configure and the reason in place of its note.
    try {
        // The object stays local until prepare has returned. If that throws, details_config
        // remains null and handle_command refuses option commands.
        auto config = std::make_unique<game_preparation_t>(*host, folders, entry.ref);
        config->prepare();
        details_config = std::move(config);
        config_menu = host->config_menu_for(*details_config);
    } catch (const zul::string_exception_t& error) {
        details_note.set_text(error.what());
        fit(details_note, 1.0f);
        if (log.level >= 1)
            log.output(zul::string_t<char>().format("Cannot prepare %s: %s\n", entry.ref.key().c_str(), error.what()));
    }
    // An empty text marks an option button as unused, and select_tab keeps such buttons hidden.
    if (config_menu)
        build_config_buttons();
    else
        for (ui_button_t& button : option_buttons)
            button.set_text("");
    // Moving the focus to the launch button means no tab header is focused below, so stepping to
    // another copy opens on the status tab. With step 0, a focused tab header keeps its tab.
    if (step != 0)
        screen.set_focus(cmd_launch);
    const int32_t focused = screen.focused_id();
    select_tab(focused == cmd_configure_tab ? configure_tab : focused == cmd_manage_tab ? manage_tab : status_tab);
    config_section_t section = host->settings_group();
    section.set_string("lasticon", desc.icon.c_str());
    section.set_string(("lastvariant/" + std::string(desc.icon)).c_str(), entry.ref.key().c_str());
    return true;
}

void frontend_t::select_tab(ui_tab_t& tab)
{
    const bool has_menu = config_menu != nullptr;
    // Asking for the configure tab without a menu selects the status tab instead, so one of the
    // three is selected in every case.
    status_tab.selected = &tab == &status_tab || (&tab == &configure_tab && !has_menu);
    manage_tab.selected = &tab == &manage_tab;
    configure_tab.selected = &tab == &configure_tab && has_menu;
    for (ui_tab_t* header : {&status_tab, &manage_tab, &configure_tab})
        header->update();
    configure_tab.set_visible(has_menu);
    details_note.set_visible(status_tab.selected);
    for (ui_button_t* button : {&verify_button, &uninstall_button, &view_install_button, &view_data_button})
        button->set_visible(manage_tab.selected);
    bool screenshots = false;
    if (const variant_ref_t ref = selected_variant_ref(); ref.desc) {
        // The error_code overload makes a missing or unreadable folder count as no screenshots
        // instead of throwing.
        std::error_code error;
        screenshots = stdfs::is_directory(game_screenshot_path(folders, *ref.desc), error);
    }
    view_screenshots_button.set_visible(manage_tab.selected && screenshots);
    for (ui_button_t& button : option_buttons)
        button.set_visible(configure_tab.selected && !button.label.text.empty());
    screen.changed = true;
    // The last branch is reached only for the configure tab with a menu, as the fallback above has
    // turned the other case into the status tab.
    screen.set_focus(status_tab.selected ? int32_t(cmd_launch)
                     : &tab == &manage_tab ? int32_t(cmd_verify)
                                           : option_buttons[0].id);
    host->redraw(true);
}

void frontend_t::build_config_buttons()
{
    auto& items = config_menu->items;
    // Titles, separators and the close item are removed from the menu itself, so that items[i]
    // matches option_buttons[i] from here on.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const std::unique_ptr<ui_menu_item_t>& item) {
                                   return item->title || item->separator || item->id == int32_t(cmd_close_menu);
                               }),
                items.end());
    config_menu->update();
    int32_t widest = 0;
    const size_t n = std::min<size_t>(items.size(), option_buttons.size());
    for (size_t i = 0; i < option_buttons.size(); ++i) {
        ui_button_t& button = option_buttons[i];
        if (i >= n) {
            button.set_text("");
            continue;
        }
        button.set_text(without_markup(items[i]->label.text).c_str());
        button.id = items[i]->id;
        const int32_t width = button.label.pixel_size().first + 104;
        button.set_size(width, 64);
        widest = std::max(widest, width);
    }
    if (n == 0)
        return;
    // Four or more options use two columns, with the rows rounded up: five options need three
    // rows.
    const int32_t rows = n >= 4 ? int32_t((n + 1) / 2) : int32_t(n);
    // Each row takes 72 pixels, a 64-pixel button and an 8-pixel gap, with no gap after the last.
    // Three rows are 208 high, so top is 796 - 104 = 692.
    const int32_t top = content_y + content_h / 2 - (72 * rows - 8) / 2;
    const int32_t column = n >= 4 ? std::min(content_w / 2 - 28, widest) : std::min(content_w - 48, widest);
    for (size_t i = 0; i < n; ++i) {
        ui_button_t& button = option_buttons[i];
        if (n >= 4) {
            // Even items go left and odd ones right, so the order reads across the rows. The
            // columns end at 626 and start at 634, 8 pixels apart around the middle.
            button.x = i % 2 == 0 ? content_x + content_w / 2 - 4 - column : content_x + content_w / 2 + 4;
            button.y = top + 72 * int32_t(i / 2);
        } else {
            button.x = content_x + content_w / 2 - column / 2;
            button.y = top + 72 * int32_t(i);
        }
        button.set_size(column, 64);
    }
}

void frontend_t::prelaunch_remove_game()
{
    message_box("UNINSTALL GAME?",
                "Uninstalling this game will remove all installed files, but will not remove any data saved by the "
                "game. Are you sure you want to uninstall?",
                "*_U_*ninstall", 'u', "*_C_*ancel", 'c', [this](int answer) {
                    // The selection is checked again because the answer comes later. A
                    // selected_game of uint32_t(-1), meaning no selection, fails this bound too.
                    if (answer != 0 || selected_game >= games.size())
                        return;
                    const variant_ref_t copy = selected_variant_ref();
                    if (!copy.desc || !copy.variant) {
                        uninstall_done();
                        return;
                    }
                    const stdfs::path folder = game_install_path(folders, copy);
                    // Both callbacks end in uninstall_done, so the page is rebuilt from the
                    // current list whether or not the folder was removed.
                    when_game_free(
                        replacing, folder,
                        [this, folder] {
                            remove_installed_copy(folders, folder);
                            replacement_done();
                            uninstall_done();
                        },
                        [this] { uninstall_done(); });
                });
}

void frontend_t::show_copy_gone()
{
    selected_game = uint32_t(-1);
    refresh_game_list(false);
    set_screen(state_games, true);
}

void frontend_t::uninstall_done()
{
    // The icon name is copied before the refresh because the group may sit at another index
    // afterwards, or be gone if its last copy was removed.
    const std::string icon = selected_game < games.size() ? games[selected_game].icon : std::string();
    refresh_game_list(false);
    selected_game = uint32_t(-1);
    for (uint32_t i = 0; i < games.size(); ++i)
        if (games[i].icon == icon)
            selected_game = i;
    if (selected_game == uint32_t(-1)) {
        set_screen(state_games);
        return;
    }
    // The remainder in refresh_details brings an old index back into range: if the last of three
    // copies was removed, (2 + 0 + 2) % 2 gives 0.
    if (refresh_details(0))
        set_screen(state_details);
}
