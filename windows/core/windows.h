#pragma once

#include "lib/dospath.h"
#include "lib/string.h"
#include "video/video_device.h"
#include "windows/core/environment_map.h"
#include "windows/core/handle_base.h"
#include "windows/core/handle_table.h"
#include "windows/core/host_worker_pool.h"
#include "windows/core/wintypes.h"
#include "windows/kernel/registry.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

class system_t;
namespace zul {
struct logger_t;
}

namespace windows {

class process_t;
class thread_t;
class wnd_t;
class windows_process_t;
class call_record_t;
struct screen_surface_t;

// The first matching entry taken out of a list of holders (nothing when
// none), handed back.
live_handle_t<thread_t> remove_thread_entry(std::vector<live_handle_t<thread_t>>& list,
                                            const live_handle_t<thread_t>& thread);
live_handle_t<process_t> remove_process_entry(std::vector<live_handle_t<process_t>>& list,
                                              const live_handle_t<process_t>& process);

// A display mode: its size, the depth it reports to programs and its
// refresh rate; the screen bitmap stays at 32 bits whatever the depth.
struct display_mode_t {
    uint32_t width = 640;
    uint32_t height = 480;
    uint32_t bits_per_pixel = 32;
    uint32_t refresh_hz = 60;

    friend bool operator==(const display_mode_t&, const display_mode_t&) = default;
};

// The Windows environment of a machine that runs a Windows game: what every
// emulated process shares (the handle table, the process list) and, while
// the game runs, the machine's display adapter.
//
// Emulated threads are register contexts that take turns on the one
// emulation thread: a strict-priority scheduler over 16 ready lists, with
// quanta charged by a periodic tick and a decaying boost. A switch within
// the running process swaps register blocks at once; a switch to another
// process waits for the machine's event processing, since each process has
// a CPU of its own.
class windows_t : public video_device_t {
public:
    using environment_t = environment_map_t;

    // Process ids are 1-4095: a handle value keeps 12 bits of one.
    static constexpr uint16_t last_process_id = 0xFFF;

    explicit windows_t(system_t& machine);
    ~windows_t() override;

    bool render(video_frame_t& frame) override;
    void vsync(int on) override;

    // Starts a Windows program; the handle of its process object. The first
    // call initialises the system. A failure throws while no game runs and
    // gives 0 once one does; either way the caller's process, CPU and
    // handle base are in force again.
    uint32_t create_process(const dospath_t& program, const zul::string_t<char16_t>& arguments,
                            const dospath_t& directory, const environment_t& environment, uint32_t flags);
    // Once per environment, from the first `create_process`: the key
    // listener, the "scheduler" and "audio" timers, and the system process
    // with its desktop thread, which is left running.
    void system_init();
    // The brushes, pens, fonts and default palette of GetStockObject and the
    // window manager's two Tahoma fonts, once, by system initialisation.
    void create_stock_objects();
    // The keyboard's listener, on the host's input thread: a press as
    // 100h + key, a release as the key; nothing once shutting down.
    void queue_key(uint8_t key, bool down);
    // The "audio" timer's body, every 20 ms: each process's sound devices.
    void audio_tick();
    // The hook of the interrupt stub of `vector`: the faults Windows
    // programs handle become structured exceptions, the rest end the game.
    void handle_interrupt(uint8_t vector);
    // A hook operand of 0100h or above that the machine does not serve:
    // the running process's stubs, callback return and code patches.
    void handle_custom_op(uint16_t operation);
    // Registers a process object that owns `process`; a holder of it.
    live_handle_t<process_t> create_process_object(uint16_t id, uint32_t flags, const live_handle_t<process_t>& parent,
                                                   std::unique_ptr<windows_process_t> process);
    // Unwinds an active record's suspended call and destroys the record
    // with its cothread (a dying thread's call); nothing when it is not
    // listed.
    void remove_call_record(call_record_t* record);
    // Every interrupt return ends the slice on a Windows machine.
    void on_idle_tick();
    // The machine's event processing: true when a deferred thread switch
    // was made. A switch waits while the CPU runs below privilege level 3.
    bool run_pending_switch();

    // Requests: 0 or 1 the best ready thread (the running one included), 2
    // the best other than the running one, 0C00h and above a thread handle.
    // Within a process the switch is made now, else deferred.
    void switch_thread(uint32_t request);
    // Inside an API call the request waits until the hook operand has been
    // served; outside it goes to the machine's event processing.
    void request_switch(const char* reason, uint32_t request);
    // The first runnable thread from level 15 down to 1 (list 0 is never
    // scanned), else the running thread.
    live_handle_t<thread_t> pick_next_thread(bool skip_running);
    // Charges the thread; true when a switch was requested.
    bool consume_quantum(const live_handle_t<thread_t>& thread, uint32_t units);
    // Moves the thread to the list of its level, to the back, when the level
    // changed or `force` is given; asks for a switch when it rose above the
    // running thread. Finished threads stay off the lists.
    bool update_thread_priority(const live_handle_t<thread_t>& thread, bool force);
    void update_process_priorities(const live_handle_t<process_t>& process);
    void remove_ready_thread(uint32_t thread_handle);
    void set_foreground_thread(const live_handle_t<thread_t>& thread);
    // The foreground thread's windows; empty without one.
    live_handle_t<wnd_t> thread_active_window() const;
    live_handle_t<wnd_t> thread_focus_window() const;
    live_handle_t<wnd_t> thread_capture_window() const;
    // The deepest visible window holding the screen point, from the
    // desktop, or behind `start` among its siblings and down from there;
    // a disabled child gives its parent. Empty without a desktop.
    live_handle_t<wnd_t> window_from_point(int32_t x, int32_t y, const live_handle_t<wnd_t>& start) const;
    // A new cursor position (clamped to the display) and button bits: the
    // owner of the capture window or of the window under the cursor is
    // woken for the move and gets a message per changed button.
    void set_mouse_state(int32_t x, int32_t y, uint8_t buttons);
    // The "scheduler" timer's body, every `time_slice`.
    void scheduler_tick();
    // The host window's close button, on the host thread: true when the game
    // takes the request itself, which the next retrace then serves.
    bool host_close_request();
    // On the emulation thread: the close the host left, if any, to the game
    // or back to the host's own question.
    void serve_close_request();

    // Ends a process; false for an empty holder, and when the process is the
    // running one, which is queued and ended once another process runs.
    bool terminate_process(const live_handle_t<process_t>& process);
    // Makes the process current: its CPU becomes the machine's and its id
    // the handle base. The previous running process.
    live_handle_t<process_t> set_running_process(const live_handle_t<process_t>& process);
    // The next free process id, wrapping after 4095 and skipping ids whose
    // process object is still in the table; 0 when none is free.
    uint16_t take_process_id();

    // Host time since construction, in milliseconds whatever the CPU speed.
    uint64_t elapsed_ms() const;
    uint64_t host_ticks_since_start() const;

    // First, so that it goes last: its workers are joined after everything
    // a job could reach.
    host_worker_pool_t job_workers;
    system_t* const system;
    uint8_t shutting_down = 0;
    const std::unique_ptr<handle_table_t> handle_table;
    std::vector<live_handle_t<process_t>> processes;
    uint16_t next_process_id = 1;
    std::deque<live_handle_t<process_t>> exit_queue;
    live_handle_t<process_t> running_process;
    std::array<std::vector<live_handle_t<thread_t>>, 16> ready_lists;
    // The thread whose registers are in the CPU.
    live_handle_t<thread_t> running_thread;
    // The target of a deferred switch.
    live_handle_t<thread_t> pending_thread;
    // The foreground thread: its process is the foreground process.
    live_handle_t<thread_t> current_thread;
    // A switch asked for while an API call runs, made after it.
    uint32_t switch_request = 0;
    uint8_t scheduler_timer = 255;
    // 10 ms of host time.
    uint64_t time_slice = 0;
    // Read from the registry file and the game definition at construction;
    // nothing is saved when the machine goes.
    registry_t registry;
    uint8_t in_vertical_blank = 0;
    // Set by the host thread's close request, taken at the next retrace.
    std::atomic<uint8_t> close_requested{0};
    // Host keys on their way to the emulation thread, under `lock`.
    std::recursive_mutex lock;
    std::deque<uint16_t> key_queue;
    uint32_t joystick_buttons = 0;
    uint32_t joystick_hats = 0;
    uint32_t joystick_axes = 0;
    // Seconds since 1970 at construction; the emulated calendar adds the
    // elapsed time to it.
    uint64_t start_unix_time = 0;
    uint64_t start_time = 0;
    // The highest instruction count a process's CPU showed when it was
    // switched out: counts never go backwards across processes.
    uint64_t cycle_high_water = 0;
    // The render workers of each process's 3D renderer, from -threads: 0
    // gives one, anything from 7 up (or negative) seven.
    int32_t render_threads = 2;
    // The mode programs are told of, and the one they go back to.
    display_mode_t display_mode;
    display_mode_t default_display_mode;
    // The mode's depth for the host thread's statistics title, which may
    // read it while a mode change runs.
    std::atomic<uint32_t> display_depth{display_mode_t{}.bits_per_pixel};
    // For the host's statistics title: the 3D renderers' counters since the
    // last call, summed over the processes (scenes, busy host ticks,
    // triangles drawn after clipping, triangles, lines, points), which the
    // call resets. Under `lock`, which the freeing of a renderer takes too.
    std::array<uint64_t, 6> collect_renderer_stats();
    // The records of the API calls running or suspended, in start order, and
    // the idle ones, the last freed reused first.
    std::vector<std::unique_ptr<call_record_t>> active_calls;
    std::vector<std::unique_ptr<call_record_t>> call_pool;
    // RegisterWindowMessage's names, shared by every process: the same
    // name gives the same number for the environment's life, numbered in
    // the order they came from C000h.
    std::map<zul::string_t<char16_t>, uint32_t> registered_messages;
    // Whether the last button press or key taken was the mouse's; keyboard
    // cues start hidden after mouse input.
    uint8_t last_input_from_mouse = 1;
    // The host's mouse buttons last applied: bit 0 left, bit 1 right.
    uint8_t mouse_buttons = 0;
    // The cursor on the screen, clamped to it.
    int32_t cursor_pos[2] = {0, 0};
    // The Windows screen (windows/screen/): the machine's display adapter.
    // Reads the host mouse and applies what changed.
    void poll_mouse();
    // A key event of the queue to its window: a press to the foreground
    // thread's focus window, a release to the window of its press.
    void deliver_key(uint16_t event);
    // What the window shows as an exclusive full-screen DirectDraw program,
    // into `view`; false when it shows the desktop. Without `with_memory`
    // a surface that lost its memory counts too.
    bool exclusive_surface(const wnd_t& window, bool with_memory, screen_surface_t& view) const;
    // A new mode: the desktop resized when the size changed, every visible
    // top-level window repainted and a frame at the next retrace; nothing
    // for the current mode.
    void set_display_mode(const display_mode_t& mode);
    // Each visible top-level window's whole client area, with erase.
    void invalidate_top_level_windows();
    // The next retrace delivers a frame, in either kind of screen.
    void mark_screen_changed();
    // The screen area the last frame showed.
    wintypes::rect_t composition_rect{0, 0, 640, 480};
    // The exclusive screen changed since the last frame request.
    uint8_t screen_dirty = 0;
    // RGB565 to 0x00RRGGBB, made with the first 16-bit exclusive frame.
    std::vector<uint32_t> rgb565_table;
    // By scan code, the window that got the key's last press.
    std::array<uint32_t, 256> key_window{};

    // Where due API trace lines go; none by default.
    std::function<void(std::string_view)> trace_sink;

    zul::logger_t* log = nullptr;
    zul::logger_t* log_msg = nullptr;
    zul::logger_t* log_memory = nullptr;
    zul::logger_t* log_sound = nullptr;
    zul::logger_t* log_longcall = nullptr;
    zul::logger_t* log_rendertiming = nullptr;
    zul::logger_t* log_patches = nullptr;
};

} // namespace windows
