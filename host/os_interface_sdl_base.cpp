/*
 * Builds and tears down the SDL host and supplies its basic services: sleeping, console output,
 * warnings and fatal errors. The constructor registers the events, prepares folders and status
 * boxes, loads the MT-32 library and saves the settings if any of this changed them. Opening
 * folders or links and sending HTTP requests have only plain fallbacks here, which a derived class
 * can override. Messages go to the console first and then to a box or an exception, depending on
 * how serious they are and which thread reports them.
 */
#include "host/os_interface_sdl_base.h"

#include "game/game_folders.h"
#include "host/mt32emu_library.h"
#include "host/report_text.h"
#include "host/scancode_table.h"
#include "lib/config_file.h"
#include "lib/disk_flush.h"
#include "lib/exception.h"
#include "board/system.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

namespace {

// Far below the range of the 32-bit counter, so the total reaches the limit long before it could
// wrap.
constexpr uint32_t console_limit = 100'000'000;

// Trimming lets callers end a message with a newline without leaving a blank line in the box. The
// caller still owns the argument list and must end it.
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
    // Each purpose gets its own event number from SDL, so the loop can tell them apart.
    present_event = sdl.register_events(1);
    warp_event = sdl.register_events(1);
    dialog_event = sdl.register_events(1);

    std::error_code error;
    const std::filesystem::path install =
        install_folder(user_folders_t{this->user_folder, this->program_folder, settings, filesystems});
    // The folder is created only when it is known to be absent; if the check itself fails, nothing
    // is created.
    if (!std::filesystem::exists(install, error) && !error)
        zul::create_folders_on_disk(install);

    scancode_table();

    dim_layer.set_size(ui.width, ui.height);
    dim_layer.modal = true;
    for (status_line_t& line : status_lines) {
        line.box.set_button_count(0);
        line.box.max_width = 1232;
        line.box.update();
    }

    mt32emu_library_t mt32emu = load_mt32emu_library(this->program_folder);
    mt32emu_library = mt32emu.handle;
    mt32emu_service = mt32emu.service;

    load_report_identity();
    // Loading the report identity may have stored a new uid, so the save comes after it and is
    // skipped when nothing changed.
    if (settings.changed())
        settings.save();
}

// SDL objects go in order of dependence: textures, then the renderer, then the window.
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
    // A std::thread destroyed while still joinable ends the process, so it is joined here before
    // the members go.
    if (emulation_thread.joinable())
        emulation_thread.join();
    finish_requests();
}

// When no library was loaded, the caller's pointer is left untouched, so it must be read only
// after true.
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

// A target of all ones means no deadline. The clock then waits with a test that holds while a
// machine exists, is paused and has state 0.
int64_t os_interface_sdl_base_t::sleep_until(uint64_t target)
{
    if (target != ~uint64_t{0})
        return clock.sleep_until(target);
    return clock.pause_wait([this] {
        system_t* machine = system.load();
        return paused.load() && machine && machine->state.load() == 0;
    });
}

// Shows the path in a box and opens nothing.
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

// Answers every request with status 408 and an empty body, without any network access.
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
    // fetch_add returns the old total, so this call's count is added again to get the new one. A
    // negative result from vprintf is an output error and is not counted.
    if (written > 0)
        total = console_bytes.fetch_add(static_cast<uint32_t>(written)) + static_cast<uint32_t>(written);
    if (total >= console_limit) {
        std::fflush(stdout);
        std::fprintf(stderr, "Console output reached %u characters; stopping.\n", console_limit);
        // Reaching the limit ends the whole process: 99,999,990 characters plus 10 more is enough.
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
        // Boxes belong to the main thread, so other threads go through choice_dialog. With neither
        // a machine nor a client there is no loop to draw a box, and SDL's own message box is
        // used.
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
    // Control leaves by exception, so the caller's next line never runs and the text travels to
    // whoever catches it.
    throw zul::string_exception_t(std::string_view(text));
}

void os_interface_sdl_base_t::set_error_text(const char* text)
{
    // The emulation thread and the main thread may both write the text.
    std::lock_guard hold(error_lock);
    error_text = text;
}
