#pragma once

#include "ui/ui_fill_element.h"
#include "ui/ui_menu.h"
#include "ui/ui_messagebox.h"
#include "ui/user_interface.h"
#include "host/endpoints.h"
#include "host/host_clock.h"
#include "host_port/midi_backends.h"
#include "host_port/os_interface.h"
#include "host/sdl_seam.h"
#include "lib/dospath.h"
#include "lib/string.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class config_file_t;
class config_section_t;
class filesystem_collection_t;
class os_interface_uionly_t;
struct game_preparation_t;
struct user_folders_t;
struct option_choice_t;

// The host interface on SDL2: window, renderer, audio device, joystick, the
// emulation thread beside the 60 Hz host loop, input, status lines and the
// settings of window and volumes. Every SDL call goes through `sdl`.
//
// Threads: the main thread builds the object and runs the loop, event handling
// and all window work; the emulation thread runs the machine and calls the
// clock, input reads, `wake`, `show_status`, the console and dialog services;
// SDL's audio thread runs `audio_callback`.
class os_interface_sdl_base_t : public os_interface_t {
public:
    using string_t = zul::string_t<char>;

    // Reports go to `report_endpoint`; an empty one sends none.
    os_interface_sdl_base_t(sdl_seam_t& sdl, std::filesystem::path program_folder, std::filesystem::path user_folder,
                            filesystem_collection_t& filesystems, config_file_t& settings,
                            string_t report_endpoint = feedback_endpoint());
    ~os_interface_sdl_base_t() override;
    os_interface_sdl_base_t(const os_interface_sdl_base_t&) = delete;
    os_interface_sdl_base_t& operator=(const os_interface_sdl_base_t&) = delete;

    // The operation table, in slot order.
    bool start_system(system_t* machine) override;
    run_result_t run(const char* launch_text) override;
    void stop_system(bool hide_window) override;
    void wake() override;
    void ask_close() override;
    void show_status(int line, uint64_t duration, const zul::bitmap_t<uint32_t>* image, const char* text) override;
    midi_backend_t* create_midi_backend(system_t& machine, bool mt32, const char* port_name) override;
    void mouse_read(input_state_t* state, bool relative) override;
    void mouse_set_position(float x, float y) override;
    void joystick_read(input_state_t* state) override;
    uint32_t joystick_caps(uint32_t* buttons, uint32_t* hats, uint32_t* axes) override;
    uint64_t now() override { return clock.now(); }
    uint64_t ticks_per_second() override { return clock.ticks_per_second(); }
    uint64_t host_microseconds() const { return clock.microseconds(); }
    int64_t sleep_until(uint64_t target) override;
    std::filesystem::path program_path() override { return program_folder; }
    std::filesystem::path user_path() override { return user_folder; }
    filesystem_collection_t* resource_files() override { return &filesystems; }
    std::vector<string_t> game_search_roots() override { return {}; }
    bool is_cdrom_path(const std::filesystem::path&) override { return false; }
    void open_folder(const std::filesystem::path& path) override;
    i386::i386_memory_interface_t* create_memory_interface(uint64_t) override { return nullptr; }
    void report_error(const char* text, std::function<void(bool)> completion) override;
    void choice_dialog(const char* title, const char* text, const char* button1, const char* button2,
                       const char* button3, std::function<void(int)> completion) override;
    void console_printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void warning(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    [[noreturn]] void fatal_error(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void set_paused(bool) override {}
    bool get_mt32emu_service(const mt32emu_service_t** service) override;
    void frame_update() override;
    std::vector<midi_port_t> midi_port_list() override;
    void open_url(const char* url) override;
    http_response_t http_transfer(const char* url, const zul::safe_buffer_t& body) override;
    string_t diagnostic_text() override { return "(No backtrace available.)\n"; }

    // Error reports and HTTP requests. Completions run on the request's
    // own thread.
    void http_request(string_t url, const zul::safe_buffer_t& body,
                      std::function<void(uint32_t, std::vector<uint8_t>)> completion);
    void set_report_variant(const char* key) override;
    bool sends_reports() override;
    void report_unexpected_exception() override;
    // Sends the crash report, waits for it at most 5 seconds, ends the process.
    [[noreturn]] void report_av_error(uint64_t pc, uint64_t address, bool write, const uint64_t* registers,
                                      const char* trace);
    // Waits for the requests in flight to end.
    void wait_for_requests();
    void finish_requests() override;

    // Game run (main thread).
    void create_window();
    void exit_game(bool restart);
    void update_pause();
    void pause_game();
    void resume_game();

    // Events and input.
    bool process_event(SDL_Event& event);
    void game_mouse_event(int x, int y, uint8_t buttons, int dx, int dy);
    static uint8_t button_mask(int sdl_button);
    bool update_mouse_capture(uint64_t t);
    void update_cursor(uint64_t t);
    bool cursor_should_hide(uint64_t t, SDL_Point p);
    bool point_in_game_image(SDL_Point p);
    void post_warp(int x, int y);

    // Layers, message boxes and status lines (main thread unless noted).
    // Rebuilds the root's layer list; `keep_focus` leaves the focus alone.
    static constexpr uint32_t keep_focus = 0xFFFFFFFF;
    void update_layers(uint32_t focus);
    ui_messagebox_t* message_box(const char* title, const char* text, const char* button1, uint32_t hotkey1,
                                 const char* button2, uint32_t hotkey2, std::function<void(int)> completion);
    void expire_status_lines(uint64_t t);
    bool any_status_line_visible();
    void close_all_dialogs();
    // The UI-only loop of the front end and the installer; always true.
    bool run_ui(os_interface_uionly_t* client);

    // Hotkeys, menu commands and the menu stack.
    static bool is_modifier_key(SDL_Keycode key);
    bool handle_key(const SDL_KeyboardEvent& key);
    bool handle_hotkey(const SDL_KeyboardEvent& key);
    // Steps the statistics pages of a mode; the new page.
    uint8_t step_stats(uint8_t mode, uint8_t page_count);
    void route_command(uint32_t id);
    void handle_menu_command(uint32_t id);
    bool handle_common_command(uint32_t id);
    void push_menu(ui_menu_t& menu, uint32_t focus);
    void pop_menu();
    void open_submenu(ui_menu_t& menu, uint32_t focus);
    void process_close();
    void handle_restart();
    void set_hercules_colour(uint32_t colour);
    // Commands 4212 to 4216.
    void toggle_option(uint32_t id);
    // A status text of a command given outside the menus.
    void command_status(const char* text);
    // Command 80000000h: the focused text's link under the pointer.
    void open_focused_link();
    void open_link(const string_t& target);

    // About and licence boxes, the report identity and the sound data.
    void handle_about();
    void show_licences();
    void set_telemetry(bool on);
    string_t sound_data_status();
    user_folders_t folders();
    static std::vector<string_t> soundfont_files(filesystem_collection_t& sound_data);

    // Game configuration changes and the MIDI menus.
    const option_choice_t* config_option(uint32_t group, uint32_t option);
    // A null `midi_value` chooses the option itself.
    void handle_config_change(uint32_t group, uint32_t option, const char* midi_value);
    void refresh_midi_lists(filesystem_collection_t& sound_data);
    ui_menu_t& build_midi_menu(bool mt32, uint32_t& focus);
    // Commands 4329 to 4534 for `pending_config_change`; false for others.
    bool handle_midi_choice(uint32_t id);
    // The launch text and message of the front end's configuration utility n.
    std::pair<string_t, string_t> config_utility(game_preparation_t& game, uint32_t n);

    // In-game menus.
    void build_main_menu();
    void build_options_menu();
    void build_volume_menu();
    void build_hercules_menu();
    // The entries shown: configurations and utilities.
    uint32_t build_config_menu(game_preparation_t& game);
    ui_menu_t* config_menu_for(game_preparation_t& game);
    static void assign_accelerators(ui_menu_t& menu);

    // Menu and dialog navigation.
    void pointer_event(int x, int y, int kind);
    void navigate_key(const SDL_KeyboardEvent& key);
    void dialog_key(const SDL_KeyboardEvent& key);
    void menu_key(const SDL_KeyboardEvent& key);
    void finish_dialog(int answer);
    void close_top_dialog();
    void menu_select(uint32_t id);
    void refresh_hover();
    static bool is_volume_slider(const ui_menu_item_t& item);
    // The top box, else the top menu, else the root.
    ui_compositor_t& pointer_target();

    // Audio output.
    void open_audio();
    static void audio_callback(void* host, uint8_t* stream, int length);
    static float volume_gain(uint32_t level);
    void apply_volumes();
    // One level up or down on a slider of the volume menu.
    void step_volume(ui_menu_item_t& slider, int delta, bool wrap);

    // Settings groups and window geometry.
    config_section_t settings_group();
    void load_window_settings();
    void save_window_settings();
    SDL_Rect window_client_rect();
    SDL_Rect window_to_pixels(SDL_Rect rect);
    SDL_Rect pixels_to_window(SDL_Rect rect);
    SDL_Rect source_rect();
    SDL_Point display_size();
    uint32_t min_scale_factor();
    uint32_t scale_factor_for(SDL_Rect area);
    uint32_t current_scale_factor();
    SDL_Rect canvas_rect();
    uint32_t max_window_scale_factor();
    SDL_Rect best_display_bounds(SDL_Rect rect);
    SDL_Rect default_window_rect();
    // `window_rect` as it is placed and saved: the frame's outer origin (the
    // client's under no window manager) with the client's size.
    SDL_Rect window_frame_rect();
    void place_window(const SDL_Rect& frame);
    // The window manager answers a placement or a change of mode in its own
    // time, and until it has, SDL's position and border sizes can belong to
    // different moments of it. `window_rect` is therefore not taken from the
    // window until half a second has passed since the last such change; the
    // first tick past that takes and saves it.
    void hold_window_rect();
    void settle_window_rect(uint64_t t);
    // A frame whose title bar the user cannot grab on any display (its top
    // above a display's usable bounds, or less than a title bar's height and
    // 100 pixels of it on one) moves onto the display that shows most of it,
    // keeping its size; one that meets no display at all moves to the middle
    // of the display the default rectangle picks.
    SDL_Rect onto_a_display(SDL_Rect frame);
    void set_window_mode(bool fullscreen, bool maximized);
    void toggle_fullscreen();
    void step_scale(int delta);
    void set_title(const char* text);
    void set_window_icon(const uint32_t* pixels, int width, int height, int row_pixels);
    // The definition's icon from the resource folder's "json" folder; a
    // missing or damaged icon leaves the window without one.
    void load_game_icon(const char* name);

    // Dropped files and removable media.
    void process_drop_files(std::vector<string_t> paths);
    void add_media(bool cdrom, const string_t& host_path);
    ui_menu_t& build_media_menu(bool cdrom);
    // Index -1 inserts every image at once.
    void select_media(bool cdrom, int32_t index);
    void insert_disc(uint32_t index);
    // The disc and image commands; false for other ids.
    bool handle_media_command(uint32_t id);
    filesystem_collection_t* game_drives();

    // Screenshots and the statistics title.
    bool take_screenshot();
    void cpu_statistics(string_t& text);
    void video_statistics(string_t& text);
    void audio_statistics(string_t& text);
    // The window title of this tick: the statistics page shown, else the game's.
    string_t current_title();

    // Frame presentation.
    void redraw(bool reuse_texture);
    void present_game(bool reuse_texture);
    SDL_Rect update_frame_texture(bool reuse_texture);
    SDL_Rect game_image_rect();
    // The front end's screens alone, without a machine.
    void present_ui_only();
    // Draws the visible children of `compositor`, whose area in canvas units
    // is `canvas`, into `destination` in output pixels.
    void draw_elements(ui_compositor_t& compositor, const SDL_Rect& destination, const SDL_Rect& canvas);

    struct dialog_entry_t {
        std::unique_ptr<ui_messagebox_t> box;
        std::function<void(int)> completion;
        uint32_t saved_focus = keep_focus;
    };
    struct menu_entry_t {
        ui_menu_t* menu;
        uint32_t saved_focus = keep_focus;
    };
    // The box is the main thread's: other threads leave the text, expiry
    // and flags under `status_lock`, and the main thread writes them into
    // the box when it rebuilds the layers.
    struct status_line_t {
        ui_messagebox_t box;
        string_t text;
        const zul::bitmap_t<uint32_t>* image = nullptr;
        bool visible = false;
        uint64_t expires = 0;  // counter; 0 = not shown
        bool changed = false;  // visibility or text changed: layers need rebuilding
    };
    struct config_submenu_t {
        std::unique_ptr<ui_menu_t> menu;
        uint32_t selected = 0;
        uint32_t group = 0;  // its index among the game's option groups
    };
    struct media_entry_t {
        uint16_t fsid = 0;
        dospath_t path;
    };
    struct midi_port_entry_t {
        uint32_t port = 0;
        string_t label;
    };

    // Identity and references.
    sdl_seam_t& sdl;
    // The resource folder's drives: UI images and game icons.
    filesystem_collection_t& filesystems;
    config_file_t& settings;
    // Loaded at construction and kept until the process ends.
    void* mt32emu_library = nullptr;
    const mt32emu_service_t* mt32emu_service = nullptr;
    // Builds the back ends that `create_midi_backend` chooses between.
    midi_backend_factories_t midi_backends;
    // Set by the main thread while no run is active; cleared by the emulation
    // thread under `lock` at the end of a run; read unlocked by the audio
    // callback and the loop head.
    std::atomic<system_t*> system{nullptr};
    std::recursive_mutex lock;
    os_interface_uionly_t* ui_client = nullptr;
    std::filesystem::path program_folder;

    // Window and run flags.
    bool inactive = false;
    bool maximized = false;
    // From the window's minimise event to the host's handling of its restore
    // event: SDL's own flag clears before the restore event is handled.
    bool minimized = false;
    bool background_paused = false;
    bool user_paused = false;
    bool pause_message_shown = false;
    bool help_hint_shown = false;

    // Run results and identity. Both threads may write `error_text` while
    // both run.
    std::mutex error_lock;
    string_t error_text;
    uint32_t uid = 0;
    bool restart_requested = false;
    bool ignore_next_quit = false;
    bool window_transition = false;
    std::filesystem::path user_folder;

    // Display options, geometry and volumes.
    bool integral_scaling = true;
    bool fix_aspect = true;
    bool smoothing = false;
    bool auto_pause = true;
    SDL_Rect window_rect{100, 100, 640, 480};
    // Counter value from which the window's position is its settled one (0:
    // no change pending).
    uint64_t window_settles_at = 0;
    SDL_Point max_pos{100, 100};
    SDL_Point full_pos{100, 100};
    uint32_t scale_max = 0;
    uint32_t master_volume = 10;
    uint32_t midi_volume = 10;
    uint32_t cdda_volume = 10;

    // Threads and clock.
    std::thread::id main_thread;
    std::thread emulation_thread;
    std::atomic<bool> paused{false};
    host_clock_t clock;

    // Events and SDL objects.
    uint32_t present_event = 0;
    uint32_t warp_event = 0;
    uint32_t dialog_event = 0;
    std::vector<string_t> dropped_files;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* frame_texture = nullptr;
    // The root of the host's own UI, drawn over the game picture.
    user_interface_t ui;
    SDL_Cursor* cursor = nullptr;
    SDL_Cursor* hidden_cursor = nullptr;
    SDL_Cursor* arrow_cursor = nullptr;
    SDL_Cursor* hand_cursor = nullptr;
    string_t window_title;
    string_t base_title;
    bool icon_pending = false;
    uint8_t stats_mode = 0;
    uint8_t stats_page = 0;
    // The pages that refresh once per second keep their text between ticks.
    string_t stats_text;
    uint64_t stats_time = 0;
    uint64_t stats_elapsed = 1;

    // Audio.
    SDL_AudioDeviceID audio_device = 0;
    SDL_AudioSpec audio_spec{};
    float last_sample_left = 0.0f;
    float last_sample_right = 0.0f;

    // Presentation.
    std::atomic<bool> present_pending{false};
    uint64_t last_present = 0;
    string_t scale_mode_name;
    uint64_t scale_ticks = 0;
    uint64_t present_ticks = 0;
    uint32_t present_count = 0;
    uint32_t screenshot_count = 0;

    // Keys.
    uint64_t run_start = 0;
    std::array<bool, 256> held_at_start{};
    std::array<bool, 256> keys_down{};

    // Mouse, shared with the emulation thread under `mouse_lock`.
    std::recursive_mutex mouse_lock;
    uint8_t mouse_buttons = 0;
    uint8_t mouse_pressed = 0;
    int32_t mouse_x = 0;
    int32_t mouse_y = 0;
    int32_t mouse_dx = 0;
    int32_t mouse_dy = 0;
    int32_t global_mouse_x = 0;
    int32_t global_mouse_y = 0;
    uint64_t last_mouse_read = 0;
    uint64_t last_relative_read = 0;
    uint64_t last_mouse_move = 0;
    // The game image as the main thread last computed it; the emulation
    // thread must not query the window or renderer itself.
    SDL_Rect mouse_image_rect{0, 0, 1, 1};

    // Joystick.
    SDL_Joystick* joystick = nullptr;
    uint32_t joystick_axes = 0;
    uint32_t joystick_buttons = 0;
    uint32_t joystick_hats = 0;

    // Dialogs, menus and status lines.
    std::vector<dialog_entry_t> dialog_stack;
    std::mutex dialog_lock;
    std::unique_ptr<ui_messagebox_t> pending_dialog;
    std::function<void(int)> pending_callback;
    std::vector<menu_entry_t> menu_stack;
    std::recursive_mutex status_lock;
    status_line_t status_lines[3];
    // Below the top box or menu while the front end shows; a game's picture
    // is dimmed by the presentation instead.
    ui_fill_element_t dim_layer{0xC0000000};
    uint64_t last_close_request = 0;

    // Pointer on the canvas.
    int32_t pointer_x = 0;
    int32_t pointer_y = 0;
    uint32_t hover_id = keep_focus;
    uint32_t pressed_id = keep_focus;

    // The in-game menus. `config` is the game whose configuration menu
    // was built last.
    ui_menu_t main_menu;
    ui_menu_t options_menu;
    ui_menu_t volume_menu;
    ui_menu_t hercules_menu;
    ui_menu_t config_menu;
    std::vector<config_submenu_t> config_submenus;
    game_preparation_t* config = nullptr;
    ui_menu_t midi_menu;
    ui_menu_t floppy_menu;
    ui_menu_t cdrom_menu;
    // The read-only image mounts at A:\ and D:\ the media menus list.
    std::vector<media_entry_t> floppy_images;
    std::vector<media_entry_t> cdrom_images;
    std::vector<string_t> soundfont_names;
    std::vector<midi_port_entry_t> mt32_ports;
    std::vector<midi_port_entry_t> gmidi_ports;
    // The MIDI option the MIDI menu edits: group and option index.
    std::pair<uint32_t, uint32_t> pending_config_change{0, 0};

    // Characters written by `console_printf`, from any thread.
    std::atomic<uint32_t> console_bytes{0};

    // Reports and requests.
    const string_t report_endpoint;
    std::mutex report_lock;
    string_t report_variant;
    std::mutex request_lock;
    std::vector<std::future<bool>> pending_requests;
    std::atomic<bool> cancel_requests{false};

protected:
    // Reports a change of the program's version; "lastversion" follows only
    // a delivered report. The most derived constructor calls it, so that the
    // request reaches that class's transfer.
    void report_version_change();
    // "uid" of "global", made and stored when telemetry is on and none exists.
    void load_report_identity();

private:
    void emulation_thread_main(string_t launch_text);
    void set_error_text(const char* text);
    void refresh_mouse_image_rect();
    void post_quit();
    void wait_for_held_keys();
    bool game_mode();
    bool windows_crop();
    void clear_status_line(status_line_t& line);
    void place_status_lines();
    // True once a second has passed since the last refresh of `stats_text`.
    bool stats_due();
    void hand_over_dialog();
};
