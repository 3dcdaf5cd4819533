#include "host/os_interface_sdl_base.h"

#include "app/game_folders.h"
#include "host/mt32emu_library.h"
#include "host/report_text.h"
#include "host/scancode_table.h"
#include "lib/config_file.h"
#include "lib/exception.h"
#include "machine/system.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

namespace {

constexpr uint32_t console_limit = 100'000'000;

zul::string_t<char> format_trimmed(const char* format, va_list args)
{
    zul::string_t<char> text;
    text.append_vformat(format, args);
    text.trim(" \r\n\t");
    return text;
}

}

os_interface_sdl_base_t::os_interface_sdl_base_t(sdl_seam_t& sdl, std::filesystem::path program_folder,
                                                 std::filesystem::path user_folder,
                                                 filesystem_collection_t& filesystems, config_file_t& settings,
                                                 string_t report_endpoint)
    : sdl(sdl),
      filesystems(filesystems),
      settings(settings),
      program_folder(std::move(program_folder)),
      user_folder(std::move(user_folder)),
      main_thread(std::this_thread::get_id()),
      clock(sdl),
      report_endpoint(std::move(report_endpoint))
{
    present_event = sdl.register_events(1);
    warp_event = sdl.register_events(1);
    dialog_event = sdl.register_events(1);

    std::error_code error;
    const std::filesystem::path install =
        install_folder(user_folders_t{this->user_folder, this->program_folder, settings, filesystems});
    if (!std::filesystem::exists(install, error) && !error)
        std::filesystem::create_directories(install, error);

    scancode_table();

    mt32emu_library_t mt32emu = load_mt32emu_library(this->program_folder);
    mt32emu_library = mt32emu.handle;
    mt32emu_service = mt32emu.service;

    config_section_t global(settings);
    if (!global.get_bool("notelemetry", false)) {
        uid = static_cast<uint32_t>(global.get_int("uid", 0));
        if (uid == 0) {
            uid = static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)) ^ now());
            global.set_int("uid", static_cast<int32_t>(uid));
            if (settings.changed())
                settings.save();
        }
    }
}

os_interface_sdl_base_t::~os_interface_sdl_base_t()
{
    if (frame_texture)
        sdl.destroy_texture(frame_texture);
    // The renderer takes its textures with it.
    ui.texture.reset();
    if (renderer)
        sdl.destroy_renderer(renderer);
    if (window)
        sdl.destroy_window(window);
    frame_texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    for (SDL_Cursor* created : {hidden_cursor, arrow_cursor, hand_cursor})
        if (created)
            sdl.free_cursor(created);
    if (emulation_thread.joinable())
        emulation_thread.join();
    finish_requests();
}

bool os_interface_sdl_base_t::get_mt32emu_service(const mt32emu_service_t** service)
{
    if (!mt32emu_library)
        return false;
    *service = mt32emu_service;
    return true;
}


uint32_t os_interface_sdl_base_t::joystick_caps(uint32_t* buttons, uint32_t* hats, uint32_t* axes)
{
    *buttons = joystick ? joystick_buttons : 0;
    *hats = joystick ? joystick_hats : 0;
    *axes = joystick ? joystick_axes : 0;
    return *axes;
}

int64_t os_interface_sdl_base_t::sleep_until(uint64_t target)
{
    if (target != ~uint64_t{0})
        return clock.sleep_until(target);
    return clock.pause_wait([this] {
        system_t* machine = system.load();
        return paused.load() && machine && machine->state.load() == 0;
    });
}

void os_interface_sdl_base_t::open_folder(const std::filesystem::path& path)
{
    zul::string_t<char> text = "The location is:\n";
    text += path.string();
    message_box("PATH LOCATION", text.c_str(), nullptr, 0, nullptr, 0, nullptr);
}

void os_interface_sdl_base_t::open_url(const char* url)
{
    zul::string_t<char> text = "Failed to open the URL:\n";
    text += url;
    message_box("CAN'T OPEN BROWSER", text.c_str(), nullptr, 0, nullptr, 0, nullptr);
}

http_response_t os_interface_sdl_base_t::http_transfer(const char*, const zul::safe_buffer_t&)
{
    return {408, {}};
}

void os_interface_sdl_base_t::console_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int written = std::vprintf(format, args);
    va_end(args);
    uint32_t total = console_bytes.load();
    if (written > 0)
        total = console_bytes.fetch_add(static_cast<uint32_t>(written)) + static_cast<uint32_t>(written);
    if (total >= console_limit) {
        std::fflush(stdout);
        std::fprintf(stderr, "Console output reached %u characters; stopping.\n", console_limit);
        std::exit(1);
    }
    std::fflush(stdout);
}

void os_interface_sdl_base_t::warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    zul::string_t<char> text = format_trimmed(format, args);
    va_end(args);
    console_printf("WARNING: %s\n", text.c_str());
    if (system.load() || ui_client) {
        if (std::this_thread::get_id() != main_thread)
            choice_dialog("WARNING", text.c_str(), "OK", nullptr, nullptr, nullptr);
        else
            message_box("WARNING", text.c_str(), "*_O_*K", 'o', nullptr, 0, nullptr);
    } else {
        sdl.show_simple_message_box(SDL_MESSAGEBOX_WARNING, "WARNING", text.c_str());
    }
}

void os_interface_sdl_base_t::fatal_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    zul::string_t<char> text = format_trimmed(format, args);
    va_end(args);
    console_printf("FATAL ERROR: %s\n", text.c_str());
    throw zul::string_exception_t(std::string_view(text));
}

void os_interface_sdl_base_t::message_box(const char* title, const char* text, const char* button1,
                                          uint32_t hotkey1, const char* button2, uint32_t hotkey2,
                                          std::function<void(int)> completion)
{
    auto box = std::make_unique<message_box_t>();
    box->title = title;
    box->text = text;
    if (button1) {
        box->buttons[0] = button1;
        box->hotkeys[0] = hotkey1;
    }
    if (button2) {
        box->buttons[1] = button2;
        box->hotkeys[1] = hotkey2;
    }
    box->button_count = button2 ? 2 : button1 ? 1 : 0;
    // The first button takes the focus once the UI draws the box.
    dialog_stack.push_back({std::move(box), std::move(completion), 0xFFFFFFFF});
    layers_changed();
}

void os_interface_sdl_base_t::choice_dialog(const char* title, const char* text, const char* button1,
                                            const char* button2, const char* button3,
                                            std::function<void(int)> completion)
{
    std::lock_guard hold(dialog_lock);
    pending_callback = std::move(completion);
    pending_dialog = std::make_unique<message_box_t>();
    pending_dialog->title = title;
    pending_dialog->text = text;
    const char* labels[3] = {button1, button1 ? button2 : nullptr, button1 && button2 ? button3 : nullptr};
    for (int i = 0; i < 3 && labels[i] && *labels[i]; ++i) {
        zul::string_t<char> label = "*_";
        label += labels[i][0];
        label += "_*";
        label += labels[i] + 1;
        pending_dialog->buttons[i] = label;
        pending_dialog->hotkeys[i] = static_cast<uint8_t>(labels[i][0]) + 32u;
        pending_dialog->button_count = static_cast<uint32_t>(i + 1);
    }
    SDL_Event event{};
    event.type = dialog_event;
    sdl.push_event(event);
}

void os_interface_sdl_base_t::close_all_dialogs()
{
    dialog_stack.clear();
    menu_stack.clear();
    layers_changed();
}

void os_interface_sdl_base_t::show_status(int line, uint64_t duration, const void* image, const char* text)
{
    std::lock_guard hold(status_lock);
    status_line_t& status = status_lines[line < 0 ? 0 : line == 0 ? 1 : 2];
    if (!text) {
        clear_status_line(status);
        return;
    }
    if (!status.visible || status.text != text)
        status.changed = true;
    uint64_t counter = sdl.performance_counter();
    status.expires = counter + (duration ? duration : 3600 * ticks_per_second());
    status.image = image;
    status.text = text;
    status.visible = true;
    // The layers are main-thread work; other threads leave them to the next
    // tick's `expire_status_lines`.
    if (std::this_thread::get_id() == main_thread)
        layers_changed();
}

void os_interface_sdl_base_t::clear_status_line(status_line_t& status)
{
    status.changed = status.visible;
    status.image = nullptr;
    status.text.clear();
    status.visible = false;
    status.expires = 0;
}

void os_interface_sdl_base_t::expire_status_lines(uint64_t t)
{
    bool rebuild = false;
    {
        std::lock_guard hold(status_lock);
        for (status_line_t& status : status_lines) {
            if (status.expires < t)
                clear_status_line(status);
            if (status.changed) {
                status.changed = false;
                rebuild = true;
            }
        }
    }
    if (rebuild)
        layers_changed();
}

bool os_interface_sdl_base_t::any_status_line_visible()
{
    std::lock_guard hold(status_lock);
    for (const status_line_t& status : status_lines)
        if (status.visible)
            return true;
    return false;
}

void os_interface_sdl_base_t::set_error_text(const char* text)
{
    std::lock_guard hold(error_lock);
    error_text = text;
}

void os_interface_sdl_base_t::layers_changed()
{
    update_pause();
    wake();
}
