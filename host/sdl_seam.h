#pragma once

#include <SDL.h>

#include <cstdint>

// Every SDL call of the host interface goes through this table, so that the
// host can run against a fake display, event queue, audio device and clock.
// `sdl_library()` is the real one; the method names follow SDL's own.
//
// Threads: the clock, `delay_microseconds`, `push_event`, `wait_event_timeout`,
// `flush_events`, `remove_events` and the joystick calls are made from any
// thread (SDL allows it); everything else only from the main thread.
class sdl_seam_t {
public:
    virtual ~sdl_seam_t() = default;

    // Clock.
    virtual uint64_t performance_counter() = 0;
    virtual uint64_t performance_frequency() = 0;
    virtual void delay_microseconds(uint64_t microseconds) = 0;

    // Events.
    virtual uint32_t register_events(int count) = 0;
    virtual bool push_event(SDL_Event& event) = 0;
    // True with an event in `event`; false when `timeout_ms` passed first.
    virtual bool wait_event_timeout(SDL_Event& event, int timeout_ms) = 0;
    // Drops queued events whose type lies in [first_type, last_type].
    virtual void flush_events(uint32_t first_type, uint32_t last_type) = 0;
    // Drops queued events of one type; returns how many.
    virtual int remove_events(uint32_t type) = 0;
    virtual void set_hint(const char* name, const char* value) = 0;
    virtual const char* get_error() = 0;
    virtual void show_simple_message_box(uint32_t flags, const char* title, const char* text) = 0;

    // Displays and windows.
    virtual int get_num_video_displays() = 0;
    virtual SDL_Rect get_display_usable_bounds(int display) = 0;
    virtual SDL_Window* create_window(const char* title, const SDL_Rect& rect, uint32_t flags) = 0;
    virtual void destroy_window(SDL_Window* window) = 0;
    virtual void set_window_title(SDL_Window* window, const char* title) = 0;
    // Pixels are 32-bit ARGB, `pitch` in bytes.
    virtual void set_window_icon(SDL_Window* window, const uint32_t* pixels, int width, int height, int pitch) = 0;
    virtual uint32_t get_window_flags(SDL_Window* window) = 0;
    virtual SDL_Rect get_window_rect(SDL_Window* window) = 0;
    virtual void set_window_position(SDL_Window* window, int x, int y) = 0;
    virtual void set_window_size(SDL_Window* window, int width, int height) = 0;
    // Zeros when the platform cannot tell.
    virtual void get_window_borders(SDL_Window* window, int& top, int& left, int& bottom, int& right) = 0;
    virtual void show_window(SDL_Window* window) = 0;
    virtual void hide_window(SDL_Window* window) = 0;
    virtual void raise_window(SDL_Window* window) = 0;
    virtual void maximize_window(SDL_Window* window) = 0;
    virtual void restore_window(SDL_Window* window) = 0;
    virtual void set_window_fullscreen(SDL_Window* window, uint32_t flags) = 0;
    virtual void warp_mouse_in_window(SDL_Window* window, int x, int y) = 0;

    // Renderer and textures.
    virtual SDL_Renderer* create_renderer(SDL_Window* window, uint32_t flags) = 0;
    virtual void destroy_renderer(SDL_Renderer* renderer) = 0;
    // False when the size cannot be read.
    virtual bool get_renderer_output_size(SDL_Renderer* renderer, int& width, int& height) = 0;
    virtual void set_render_draw_color(SDL_Renderer* renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;
    virtual void set_render_draw_blend_mode(SDL_Renderer* renderer, SDL_BlendMode mode) = 0;
    virtual void render_clear(SDL_Renderer* renderer) = 0;
    // A null rectangle fills the whole output.
    virtual void render_fill_rect(SDL_Renderer* renderer, const SDL_Rect* rect) = 0;
    virtual void render_copy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& source,
                             const SDL_Rect& destination) = 0;
    virtual void render_present(SDL_Renderer* renderer) = 0;
    virtual SDL_Texture* create_texture(SDL_Renderer* renderer, uint32_t format, int access, int width,
                                        int height) = 0;
    virtual void destroy_texture(SDL_Texture* texture) = 0;
    virtual bool query_texture_size(SDL_Texture* texture, int& width, int& height) = 0;
    // False when the texture cannot be locked; `pitch` in bytes.
    virtual bool lock_texture(SDL_Texture* texture, void*& pixels, int& pitch) = 0;
    virtual void unlock_texture(SDL_Texture* texture) = 0;
    virtual void set_texture_blend_mode(SDL_Texture* texture, SDL_BlendMode mode) = 0;

    // Mouse.
    virtual bool get_relative_mouse_mode() = 0;
    virtual void set_relative_mouse_mode(bool on) = 0;
    virtual void get_global_mouse_state(int& x, int& y) = 0;
    virtual SDL_Cursor* create_blank_cursor(int width, int height) = 0;
    virtual SDL_Cursor* create_system_cursor(SDL_SystemCursor id) = 0;
    virtual void set_cursor(SDL_Cursor* cursor) = 0;
    virtual void free_cursor(SDL_Cursor* cursor) = 0;

    // Joysticks.
    virtual int num_joysticks() = 0;
    virtual SDL_Joystick* joystick_open(int index) = 0;
    virtual void joystick_close(SDL_Joystick* joystick) = 0;
    virtual int joystick_num_axes(SDL_Joystick* joystick) = 0;
    virtual int joystick_num_buttons(SDL_Joystick* joystick) = 0;
    virtual int joystick_num_hats(SDL_Joystick* joystick) = 0;
    virtual void joystick_event_state(int state) = 0;
    virtual void lock_joysticks() = 0;
    virtual void unlock_joysticks() = 0;
    virtual bool joystick_get_button(SDL_Joystick* joystick, int button) = 0;
    virtual uint8_t joystick_get_hat(SDL_Joystick* joystick, int hat) = 0;
    virtual int16_t joystick_get_axis(SDL_Joystick* joystick, int axis) = 0;

    // Audio: the default playback device, no changes allowed.
    virtual SDL_AudioDeviceID open_audio_device(const SDL_AudioSpec& desired, SDL_AudioSpec& obtained) = 0;
    virtual void pause_audio_device(SDL_AudioDeviceID device, bool pause) = 0;
    virtual void close_audio_device(SDL_AudioDeviceID device) = 0;
};

// The seam over the linked SDL library.
sdl_seam_t& sdl_library();
