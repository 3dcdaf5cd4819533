/*
 * Implements the host's SDL interface by passing each call to the linked SDL library. Most methods
 * forward directly; others turn SDL's return codes into bools or replace failed queries by zeros.
 * The class has no data members, so whatever order SDL needs, such as window before renderer and
 * renderer before texture, is up to the caller. sdl_library() hands out the one instance.
 */
#include "host/sdl_seam.h"
#include "host/x_error_guard.h"

#include <chrono>
#include <thread>

namespace {

class sdl_library_t final : public sdl_seam_t {
public:
    uint64_t performance_counter() override { return SDL_GetPerformanceCounter(); }
    uint64_t performance_frequency() override { return SDL_GetPerformanceFrequency(); }
    void delay_microseconds(uint64_t microseconds) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    }

    uint32_t register_events(int count) override { return SDL_RegisterEvents(count); }
    // SDL_PushEvent gives 1 when queued, 0 when an event filter dropped it and a negative value on
    // error; the last two both become false.
    bool push_event(SDL_Event& event) override { return SDL_PushEvent(&event) == 1; }
    bool wait_event_timeout(SDL_Event& event, int timeout_ms) override
    {
        return SDL_WaitEventTimeout(&event, timeout_ms) == 1;
    }
    void flush_events(uint32_t first_type, uint32_t last_type) override { SDL_FlushEvents(first_type, last_type); }
    int remove_events(uint32_t type) override
    {
        // SDL_PeepEvents does not gather input itself, so pending system events are pumped into
        // the queue first and counted too.
        SDL_PumpEvents();
        int removed = 0;
        SDL_Event batch[64];
        for (;;) {
            // Takes out up to 64 events of exactly this type and leaves the others queued. With
            // 150 waiting the rounds give 64, 64, 22 and then 0, and 150 is returned.
            int n = SDL_PeepEvents(batch, 64, SDL_GETEVENT, type, type);
            // A negative count is an error and ends the loop like an empty queue, keeping the
            // total so far.
            if (n <= 0)
                return removed;
            removed += n;
        }
    }
    void set_hint(const char* name, const char* value) override { SDL_SetHint(name, value); }
    const char* get_error() override { return SDL_GetError(); }
    void show_simple_message_box(uint32_t flags, const char* title, const char* text) override
    {
        SDL_ShowSimpleMessageBox(flags, title, text, nullptr);
    }

    int get_num_video_displays() override { return SDL_GetNumVideoDisplays(); }
    SDL_Rect get_display_usable_bounds(int display) override
    {
        SDL_Rect rect{0, 0, 0, 0};
        // Clears the rectangle again on failure, so that a caller can tell by its zero size.
        if (SDL_GetDisplayUsableBounds(display, &rect) != 0)
            rect = {0, 0, 0, 0};
        return rect;
    }
    SDL_Window* create_window(const char* title, const SDL_Rect& rect, uint32_t flags) override
    {
        SDL_Window* window = SDL_CreateWindow(title, rect.x, rect.y, rect.w, rect.h, flags);
        keep_x_errors_from_ending_the_process();
        return window;
    }
    void destroy_window(SDL_Window* window) override { SDL_DestroyWindow(window); }
    void set_window_title(SDL_Window* window, const char* title) override { SDL_SetWindowTitle(window, title); }
    void set_window_icon(SDL_Window* window, const uint32_t* pixels, int width, int height, int pitch) override
    {
        // The surface borrows the caller's pixels without a copy, so they must stay valid until
        // SDL_FreeSurface below. The masks name the ARGB channels, alpha in the top byte. The
        // const_cast is needed only because SDL takes a plain pointer; nothing here writes through
        // it.
        SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(const_cast<uint32_t*>(pixels), width, height, 32, pitch,
                                                        0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
        if (!surface)
            return;
        // SDL keeps its own copy of the icon, so the surface can be freed straight away.
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    uint32_t get_window_flags(SDL_Window* window) override { return SDL_GetWindowFlags(window); }
    SDL_Rect get_window_rect(SDL_Window* window) override
    {
        SDL_Rect rect{0, 0, 0, 0};
        SDL_GetWindowPosition(window, &rect.x, &rect.y);
        SDL_GetWindowSize(window, &rect.w, &rect.h);
        return rect;
    }
    void set_window_position(SDL_Window* window, int x, int y) override { SDL_SetWindowPosition(window, x, y); }
    void set_window_size(SDL_Window* window, int width, int height) override
    {
        SDL_SetWindowSize(window, width, height);
    }
    void get_window_borders(SDL_Window* window, int& top, int& left, int& bottom, int& right) override
    {
        if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
            top = left = bottom = right = 0;
    }
    void show_window(SDL_Window* window) override { SDL_ShowWindow(window); }
    void hide_window(SDL_Window* window) override { SDL_HideWindow(window); }
    void raise_window(SDL_Window* window) override { SDL_RaiseWindow(window); }
    void maximize_window(SDL_Window* window) override { SDL_MaximizeWindow(window); }
    void restore_window(SDL_Window* window) override { SDL_RestoreWindow(window); }
    void set_window_fullscreen(SDL_Window* window, uint32_t flags) override { SDL_SetWindowFullscreen(window, flags); }
    void warp_mouse_in_window(SDL_Window* window, int x, int y) override { SDL_WarpMouseInWindow(window, x, y); }

    SDL_Renderer* create_renderer(SDL_Window* window, uint32_t flags) override
    {
        // -1 lets SDL pick the first render driver that supports the flags; null means none could
        // be made.
        return SDL_CreateRenderer(window, -1, flags);
    }
    void destroy_renderer(SDL_Renderer* renderer) override { SDL_DestroyRenderer(renderer); }
    bool get_renderer_output_size(SDL_Renderer* renderer, int& width, int& height) override
    {
        return SDL_GetRendererOutputSize(renderer, &width, &height) == 0;
    }
    void set_render_draw_color(SDL_Renderer* renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a) override
    {
        SDL_SetRenderDrawColor(renderer, r, g, b, a);
    }
    void set_render_draw_blend_mode(SDL_Renderer* renderer, SDL_BlendMode mode) override
    {
        SDL_SetRenderDrawBlendMode(renderer, mode);
    }
    void render_clear(SDL_Renderer* renderer) override { SDL_RenderClear(renderer); }
    void render_fill_rect(SDL_Renderer* renderer, const SDL_Rect* rect) override { SDL_RenderFillRect(renderer, rect); }
    void render_copy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& source,
                     const SDL_Rect& destination) override
    {
        SDL_RenderCopy(renderer, texture, &source, &destination);
    }
    void render_present(SDL_Renderer* renderer) override { SDL_RenderPresent(renderer); }
    SDL_Texture* create_texture(SDL_Renderer* renderer, uint32_t format, int access, int width, int height) override
    {
        return SDL_CreateTexture(renderer, format, access, width, height);
    }
    void destroy_texture(SDL_Texture* texture) override { SDL_DestroyTexture(texture); }
    bool query_texture_size(SDL_Texture* texture, int& width, int& height) override
    {
        return SDL_QueryTexture(texture, nullptr, nullptr, &width, &height) == 0;
    }
    bool lock_texture(SDL_Texture* texture, void*& pixels, int& pitch) override
    {
        // The null rectangle locks the whole texture. The memory is for writing only: SDL does not
        // promise the old pixels in it, so a caller fills all it wants shown, then calls
        // unlock_texture() to upload.
        return SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0;
    }
    void unlock_texture(SDL_Texture* texture) override { SDL_UnlockTexture(texture); }
    void set_texture_blend_mode(SDL_Texture* texture, SDL_BlendMode mode) override
    {
        SDL_SetTextureBlendMode(texture, mode);
    }

    bool get_relative_mouse_mode() override { return SDL_GetRelativeMouseMode() == SDL_TRUE; }
    void set_relative_mouse_mode(bool on) override { SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE); }
    void get_global_mouse_state(int& x, int& y) override { SDL_GetGlobalMouseState(&x, &y); }
    SDL_Cursor* create_blank_cursor(int width, int height) override
    {
        // One bit per pixel, rows rounded up to whole bytes.
        static uint8_t zeros[64 * 64 / 8] = {};
        // The shared buffer is 512 bytes, enough for 64 by 64; a larger size would make SDL read
        // past its end. A 32 by 32 cursor uses 4 bytes a row, 128 in all.
        if (width > 64 || height > 64)
            return nullptr;
        // Data bit 0 with mask bit 0 is a transparent pixel, so zeros for both make the cursor
        // invisible.
        return SDL_CreateCursor(zeros, zeros, width, height, 0, 0);
    }
    SDL_Cursor* create_system_cursor(SDL_SystemCursor id) override { return SDL_CreateSystemCursor(id); }
    void set_cursor(SDL_Cursor* cursor) override { SDL_SetCursor(cursor); }
    void free_cursor(SDL_Cursor* cursor) override { SDL_FreeCursor(cursor); }

    int num_joysticks() override { return SDL_NumJoysticks(); }
    SDL_Joystick* joystick_open(int index) override { return SDL_JoystickOpen(index); }
    void joystick_close(SDL_Joystick* joystick) override { SDL_JoystickClose(joystick); }
    int joystick_num_axes(SDL_Joystick* joystick) override { return SDL_JoystickNumAxes(joystick); }
    int joystick_num_buttons(SDL_Joystick* joystick) override { return SDL_JoystickNumButtons(joystick); }
    int joystick_num_hats(SDL_Joystick* joystick) override { return SDL_JoystickNumHats(joystick); }
    void joystick_event_state(int state) override { SDL_JoystickEventState(state); }
    // Held around a series of joystick calls, this keeps the device list from changing between
    // them; each lock needs its unlock_joysticks().
    void lock_joysticks() override { SDL_LockJoysticks(); }
    void unlock_joysticks() override { SDL_UnlockJoysticks(); }
    bool joystick_get_button(SDL_Joystick* joystick, int button) override
    {
        return SDL_JoystickGetButton(joystick, button) != 0;
    }
    uint8_t joystick_get_hat(SDL_Joystick* joystick, int hat) override { return SDL_JoystickGetHat(joystick, hat); }
    int16_t joystick_get_axis(SDL_Joystick* joystick, int axis) override { return SDL_JoystickGetAxis(joystick, axis); }

    SDL_AudioDeviceID open_audio_device(const SDL_AudioSpec& desired, SDL_AudioSpec& obtained) override
    {
        // Null picks the default device, the first 0 asks for playback, and the last 0 forbids
        // changes, so SDL converts whenever the hardware differs. The device starts paused: no
        // callback runs until pause_audio_device() is called with false. 0 is returned on failure.
        return SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, 0);
    }
    void pause_audio_device(SDL_AudioDeviceID device, bool pause) override { SDL_PauseAudioDevice(device, pause ? 1 : 0); }
    void close_audio_device(SDL_AudioDeviceID device) override { SDL_CloseAudioDevice(device); }
};

}

sdl_seam_t& sdl_library()
{
    // Created on the first call and kept until the program ends, so callers may hold the
    // reference.
    static sdl_library_t library;
    return library;
}
