/*
 * Implements sdl_seam_t in memory, so the host runs without a display, a sound device or a
 * joystick. A test sets the public fields first, such as displays, joysticks, borders or failure
 * counts, lets the host call the virtual methods, and then reads what they recorded. The SDL
 * handles given out are addresses of the fake's own records, cast back by texture(), window() and
 * stick(). The queue is guarded by queue_lock and the counter is atomic; the other fields are
 * plain data, so they must not be changed while another thread uses them.
 */
#pragma once

// A fake SDL for the host's tests: displays, windows and renderers are
// records, textures are padded memory buffers, the event queue is real and
// thread-safe, and the clock is either manual or follows the steady clock.

#include "host/sdl_seam.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class fake_sdl_t : public sdl_seam_t {
public:
    struct texture_t {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;  // width x height, pitch = width
        // Starts as BLEND, so a test that finds NONE knows the host set it.
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        bool locked = false;
    };
    struct window_t {
        std::string title;
        SDL_Rect rect{};
        uint32_t flags = 0;
    };
    // The state vectors must cover each index the host reads, whatever the counts say: the getters
    // use at(), which throws std::out_of_range beyond the end.
    struct joystick_t {
        int axes = 0, buttons = 0, hats = 0;
        std::vector<bool> button_state;
        std::vector<uint8_t> hat_state;
        std::vector<int16_t> axis_state;
        bool open = false;
    };

    // Clock: 1,000,000 ticks per second. Manual by default: delays move time.
    static constexpr uint64_t frequency = 1'000'000;
    // Choose it before other threads use the clock, as it is a plain bool. When true, the counter
    // is ignored and advance() has no effect on the time read.
    bool real_time = false;
    // Starts at the same value as start_counter, so both kinds of clock begin at one second.
    std::atomic<uint64_t> counter{1'000'000};

    std::vector<SDL_Rect> displays{{0, 0, 1024, 768}};
    // The frame a window manager puts around every window, as SDL reports it.
    struct {
        int top = 0, left = 0, bottom = 0, right = 0;
    } borders;
    int output_scale = 1;  // renderer output pixels per window unit
    int texture_failures = 0;  // the next creations that fail
    int lock_failures = 0;  // the next locks that fail, as with a lost texture
    std::vector<joystick_t> joysticks;
    bool relative_mode = false;
    SDL_Point global_mouse{0, 0};
    std::vector<SDL_Point> warps;
    SDL_Cursor* current_cursor = nullptr;
    int textures_created = 0;
    int message_boxes = 0;
    int presents = 0;
    int icon_width = 0;
    uint32_t icon_first_pixel = 0;
    uint32_t next_event_type = SDL_USEREVENT;
    SDL_AudioSpec audio_desired{};
    SDL_AudioSpec audio_grant{};  // zero: grant what was asked
    // Held by pointer, so a handle stays valid when the vector grows. Windows are not removed from
    // it, so a test can still look at one the host destroyed.
    std::vector<std::unique_ptr<window_t>> windows;
    std::vector<std::unique_ptr<texture_t>> textures;
    // Copy n has its source at 2n and its destination at 2n + 1, and its texture is
    // copy_textures[n].
    std::vector<SDL_Rect> copies;  // source, destination, by pairs
    std::vector<SDL_Texture*> copy_textures;
    std::vector<SDL_Rect> fills;
    std::vector<SDL_Color> fill_colors;

    // Valid only for handles made by this fake and, for textures, not yet destroyed; nothing is
    // checked.
    static texture_t& texture(SDL_Texture* t) { return *reinterpret_cast<texture_t*>(t); }
    static window_t& window(SDL_Window* w) { return *reinterpret_cast<window_t*>(w); }

    void advance(uint64_t ticks) { counter += ticks; }

    uint64_t performance_counter() override
    {
        // One tick is one microsecond, so the elapsed time is added without conversion: 1.5 ms
        // after construction the counter reads 1,001,500.
        if (real_time)
            return start_counter + static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                             std::chrono::steady_clock::now() - start_time)
                                                             .count());
        return counter.load();
    }
    uint64_t performance_frequency() override { return frequency; }
    void delay_microseconds(uint64_t microseconds) override
    {
        if (real_time)
            std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
        else {
            // Manual time jumps over the whole delay at once. The yield lets another thread run,
            // so a loop that polls with short delays doesn't starve the one it waits for.
            counter += microseconds;
            std::this_thread::yield();
        }
    }

    uint32_t register_events(int count) override
    {
        // Gives out consecutive ranges as SDL does: a request for 2 types returns 0x8000
        // (SDL_USEREVENT) and the next request starts at 0x8002.
        uint32_t first = next_event_type;
        next_event_type += static_cast<uint32_t>(count);
        return first;
    }
    // Stores a copy and may be called from any thread. The queue has no limit, so pushing doesn't
    // fail as it can in SDL.
    bool push_event(SDL_Event& event) override
    {
        std::lock_guard hold(queue_lock);
        queue.push_back(event);
        queue_ready.notify_all();
        return true;
    }
    bool wait_event_timeout(SDL_Event& event, int timeout_ms) override
    {
        std::unique_lock hold(queue_lock);
        // Manual time: wait a little real time, then let the timeout pass.
        auto wait = real_time ? std::chrono::milliseconds(timeout_ms) : std::chrono::milliseconds(1);
        // The predicate is checked before waiting, so an event already queued is returned at once,
        // and a wake-up with an empty queue goes on waiting.
        if (!queue_ready.wait_for(hold, wait, [this] { return !queue.empty(); })) {
            // Only a wait that ends without an event moves manual time: a timeout of 20 ms adds
            // 20,000 ticks after about 1 ms of real time, and a timeout of 0 adds none.
            if (!real_time)
                counter += static_cast<uint64_t>(timeout_ms) * 1000;
            return false;
        }
        event = queue.front();
        queue.pop_front();
        return true;
    }
    void flush_events(uint32_t first_type, uint32_t last_type) override
    {
        std::lock_guard hold(queue_lock);
        // Both ends of the range are included.
        std::erase_if(queue, [=](const SDL_Event& e) { return e.type >= first_type && e.type <= last_type; });
    }
    int remove_events(uint32_t type) override
    {
        std::lock_guard hold(queue_lock);
        return static_cast<int>(std::erase_if(queue, [=](const SDL_Event& e) { return e.type == type; }));
    }
    // Not part of the seam: lets a test count the waiting events of a type without taking them
    // out.
    size_t queued(uint32_t type)
    {
        std::lock_guard hold(queue_lock);
        size_t n = 0;
        for (const SDL_Event& e : queue)
            n += e.type == type;
        return n;
    }
    void set_hint(const char* name, const char* value) override { hints[name] = value; }
    const char* get_error() override { return "fake failure"; }
    void show_simple_message_box(uint32_t, const char*, const char*) override { ++message_boxes; }

    int get_num_video_displays() override { return static_cast<int>(displays.size()); }
    SDL_Rect get_display_usable_bounds(int display) override
    {
        // A display index out of range gives an empty rectangle instead of a read past the vector.
        return display >= 0 && display < static_cast<int>(displays.size()) ? displays[display] : SDL_Rect{};
    }
    SDL_Window* create_window(const char* title, const SDL_Rect& rect, uint32_t flags) override
    {
        windows.push_back(std::make_unique<window_t>(window_t{title, rect, flags}));
        return reinterpret_cast<SDL_Window*>(windows.back().get());
    }
    // The record stays, with its last flags and rectangle, for the test to read.
    void destroy_window(SDL_Window*) override {}
    void set_window_title(SDL_Window* w, const char* title) override { window(w).title = title; }
    void set_window_icon(SDL_Window*, const uint32_t* pixels, int width, int, int) override
    {
        // Only the width and the first pixel are kept, which is enough to tell whether an icon was
        // set and in which channel order. The image needs at least one pixel.
        icon_width = width;
        icon_first_pixel = pixels[0];
    }
    uint32_t get_window_flags(SDL_Window* w) override { return window(w).flags; }
    SDL_Rect get_window_rect(SDL_Window* w) override { return window(w).rect; }
    // Changes the record only. No window event is queued for a move or a resize, so a test that
    // needs one has to push it.
    void set_window_position(SDL_Window* w, int x, int y) override
    {
        window(w).rect.x = x;
        window(w).rect.y = y;
    }
    void set_window_size(SDL_Window* w, int width, int height) override
    {
        window(w).rect.w = width;
        window(w).rect.h = height;
    }
    void get_window_borders(SDL_Window*, int& top, int& left, int& bottom, int& right) override
    {
        top = borders.top;
        left = borders.left;
        bottom = borders.bottom;
        right = borders.right;
    }
    // SHOWN and HIDDEN exclude each other, so both calls clear one flag as they set the other.
    void show_window(SDL_Window* w) override { window(w).flags = (window(w).flags & ~SDL_WINDOW_HIDDEN) | SDL_WINDOW_SHOWN; }
    void hide_window(SDL_Window* w) override { window(w).flags = (window(w).flags & ~SDL_WINDOW_SHOWN) | SDL_WINDOW_HIDDEN; }
    void raise_window(SDL_Window*) override {}
    void maximize_window(SDL_Window* w) override { window(w).flags |= SDL_WINDOW_MAXIMIZED; }
    void restore_window(SDL_Window* w) override { window(w).flags &= ~(SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED); }
    void set_window_fullscreen(SDL_Window* w, uint32_t flags) override
    {
        // SDL_WINDOW_FULLSCREEN_DESKTOP includes the bit of SDL_WINDOW_FULLSCREEN, so the mask
        // clears both modes before the new one is set; flags of 0 return to a plain window.
        window(w).flags = (window(w).flags & ~SDL_WINDOW_FULLSCREEN_DESKTOP) | flags;
    }
    // Records the request only: unlike in SDL, no motion event follows and global_mouse stays as
    // it is.
    void warp_mouse_in_window(SDL_Window*, int x, int y) override { warps.push_back({x, y}); }

    // The renderer handle is the window's own address, which lets get_renderer_output_size find
    // the window again.
    SDL_Renderer* create_renderer(SDL_Window* w, uint32_t) override { return reinterpret_cast<SDL_Renderer*>(w); }
    void destroy_renderer(SDL_Renderer*) override {}
    bool get_renderer_output_size(SDL_Renderer* r, int& width, int& height) override
    {
        const SDL_Rect& rect = window(reinterpret_cast<SDL_Window*>(r)).rect;
        // With output_scale 2 a window of 640 x 480 has an output of 1280 x 960, as on a
        // high-density display.
        width = rect.w * output_scale;
        height = rect.h * output_scale;
        return true;
    }
    void set_render_draw_color(SDL_Renderer*, uint8_t r, uint8_t g, uint8_t b, uint8_t a) override
    {
        draw_color = {r, g, b, a};
    }
    void set_render_draw_blend_mode(SDL_Renderer*, SDL_BlendMode) override {}
    // Uses the colour set last, so the host must set the draw colour before it clears or fills.
    void render_clear(SDL_Renderer*) override { clear_color = draw_color; }
    void render_fill_rect(SDL_Renderer*, const SDL_Rect* rect) override
    {
        // A null rectangle means the whole target and is recorded with a width and height of -1,
        // which no real rectangle has.
        fills.push_back(rect ? *rect : SDL_Rect{0, 0, -1, -1});
        fill_color = draw_color;
        fill_colors.push_back(draw_color);
    }
    // No pixels are drawn. A test checks the picture in the texture's buffer and its place by the
    // recorded rectangles.
    void render_copy(SDL_Renderer*, SDL_Texture* t, const SDL_Rect& source, const SDL_Rect& destination) override
    {
        copy_textures.push_back(t);
        copies.push_back(source);
        copies.push_back(destination);
    }
    void render_present(SDL_Renderer*) override { ++presents; }
    SDL_Texture* create_texture(SDL_Renderer*, uint32_t, int, int width, int height) override
    {
        // Each failure uses up one count and records nothing: with 2 set, two creations return
        // null and the third succeeds.
        if (texture_failures > 0) {
            --texture_failures;
            return nullptr;
        }
        ++textures_created;
        auto t = std::make_unique<texture_t>();
        t->width = width;
        t->height = height;
        // Filled with the sentinel, so a pixel the host never wrote can be told from a written
        // one. The width is widened before the product to avoid an int overflow.
        t->pixels.assign(static_cast<size_t>(width) * height, sentinel);
        textures.push_back(std::move(t));
        return reinterpret_cast<SDL_Texture*>(textures.back().get());
    }
    void destroy_texture(SDL_Texture* t) override
    {
        // Frees the record, so the handle must not be used afterwards. An address that isn't in
        // the list removes nothing.
        std::erase_if(textures, [t](const auto& held) { return held.get() == &texture(t); });
    }
    bool query_texture_size(SDL_Texture* t, int& width, int& height) override
    {
        width = texture(t).width;
        height = texture(t).height;
        return true;
    }
    bool lock_texture(SDL_Texture* t, void*& pixels, int& pitch) override
    {
        // A failed lock leaves pixels and pitch as the caller passed them, so the caller must
        // check the result before it writes.
        if (lock_failures > 0) {
            --lock_failures;
            return false;
        }
        texture(t).locked = true;
        pixels = texture(t).pixels.data();
        // The pitch is in bytes, with four per pixel: a texture 648 wide has a pitch of 2592 and
        // no gap between rows.
        pitch = texture(t).width * 4;
        return true;
    }
    void unlock_texture(SDL_Texture* t) override { texture(t).locked = false; }
    void set_texture_blend_mode(SDL_Texture* t, SDL_BlendMode mode) override { texture(t).blend = mode; }

    bool get_relative_mouse_mode() override { return relative_mode; }
    void set_relative_mouse_mode(bool on) override { relative_mode = on; }
    void get_global_mouse_state(int& x, int& y) override
    {
        x = global_mouse.x;
        y = global_mouse.y;
    }
    SDL_Cursor* create_blank_cursor(int, int) override { return reinterpret_cast<SDL_Cursor*>(&cursors[0]); }
    SDL_Cursor* create_system_cursor(SDL_SystemCursor id) override
    {
        // Slot 0 is the blank cursor, slot 2 the hand, and slot 1 stands for each other system
        // cursor, so those can't be told apart.
        return reinterpret_cast<SDL_Cursor*>(&cursors[id == SDL_SYSTEM_CURSOR_HAND ? 2 : 1]);
    }
    // The same handle that create_blank_cursor returns, to compare with current_cursor.
    SDL_Cursor* hidden_cursor() { return reinterpret_cast<SDL_Cursor*>(&cursors[0]); }
    void set_cursor(SDL_Cursor* c) override { current_cursor = c; }
    void free_cursor(SDL_Cursor*) override {}

    int num_joysticks() override { return static_cast<int>(joysticks.size()); }
    SDL_Joystick* joystick_open(int index) override
    {
        joysticks[index].open = true;
        // The handle points into the vector itself, so joysticks must not be resized or reassigned
        // while one is open. The index isn't checked.
        return reinterpret_cast<SDL_Joystick*>(&joysticks[index]);
    }
    void joystick_close(SDL_Joystick* j) override { stick(j).open = false; }
    int joystick_num_axes(SDL_Joystick* j) override { return stick(j).axes; }
    int joystick_num_buttons(SDL_Joystick* j) override { return stick(j).buttons; }
    int joystick_num_hats(SDL_Joystick* j) override { return stick(j).hats; }
    void joystick_event_state(int) override {}
    void lock_joysticks() override {}
    void unlock_joysticks() override {}
    bool joystick_get_button(SDL_Joystick* j, int b) override { return stick(j).button_state.at(b); }
    uint8_t joystick_get_hat(SDL_Joystick* j, int h) override { return stick(j).hat_state.at(h); }
    int16_t joystick_get_axis(SDL_Joystick* j, int a) override { return stick(j).axis_state.at(a); }

    SDL_AudioDeviceID open_audio_device(const SDL_AudioSpec& desired, SDL_AudioSpec& obtained) override
    {
        // Keeps the request, callback included. The fake has no audio thread, so the callback runs
        // only if a test calls it.
        audio_desired = desired;
        // Only the frequency decides: a grant with other fields set but freq 0 is ignored.
        obtained = audio_grant.freq ? audio_grant : desired;
        return 7;
    }
    void pause_audio_device(SDL_AudioDeviceID, bool pause) override { audio_paused = pause; }
    void close_audio_device(SDL_AudioDeviceID) override { audio_closed = true; }

    static constexpr uint32_t sentinel = 0xDEADBEEF;
    std::map<std::string, std::string> hints;
    SDL_Color draw_color{}, clear_color{}, fill_color{};
    // An SDL audio device is paused when opened, so false here shows that the host started
    // playback.
    bool audio_paused = true;
    bool audio_closed = false;

private:
    static joystick_t& stick(SDL_Joystick* j) { return *reinterpret_cast<joystick_t*>(j); }

    // Guards the queue and nothing else.
    std::mutex queue_lock;
    std::condition_variable queue_ready;
    std::deque<SDL_Event> queue;
    // Only the addresses of the three slots matter; their values aren't read.
    int cursors[3] = {};
    const std::chrono::steady_clock::time_point start_time = std::chrono::steady_clock::now();
    const uint64_t start_counter = 1'000'000;
};
