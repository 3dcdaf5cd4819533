#pragma once

#include "cpu/interface.h"
#include "lib/cothread.h"
#include "lib/logger.h"
#include "lib/repeat_filter.h"
#include "lib/string.h"
#include "board/hook_table.h"
#include "board/host_audio_clock.h"
#include "board/idle_pattern.h"
#include "board/timers.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The emulated machine of one game launch. It owns the CPU, every component
// (a pointer is null when this machine has no such component), the timer
// list, the log channels and the idle-loop records, and it is the CPU's host
// side: every hook instruction, interrupt acknowledge and return, idle trap
// and divide overflow of the guest arrives here.
//
// Threads: the host's main thread constructs and destroys the machine and
// otherwise only calls `request_stop`, `set_speed_level` and `show_status`;
// everything else runs on the emulation thread.

namespace i386 {
class i386_t;
}
namespace windows {
class windows_t;
}
class os_interface_t;
class dospath_t;
class audio_system_t;
class bios_t;
class cdrom_t;
class cga_t;
class cms_t;
class adlib_t;
class dma_t;
class dos_t;
class fmtowns_t;
class hercules_t;
class keyboard_t;
class midi_t;
class mouse_t;
class pic_t;
class pit_t;
class ppi_t;
class sblaster_t;
class speaker_t;
class tandy_t;
class tandysound_t;
class vga_t;
class video_system_t;
struct system_config_t;
class system_desc_t;

class system_t : public i386::i386_interface_t {
public:
    // The configuration must outlive the machine: its definition and drive
    // collection are read through it for the whole run.
    explicit system_t(system_config_t& configuration);
    ~system_t() override;
    system_t(const system_t&) = delete;
    system_t& operator=(const system_t&) = delete;

    // Installs the machine's own ports, every component's I/O, the "Exit"
    // timer and the idle records; once, before the emulation thread starts.
    void start();
    // Interprets the launch text and runs each program until it stops, on
    // the calling (emulation) thread; throws on failures.
    void execute(const char* launch_text);
    // Starts one program in the machine's environment; false when the
    // environment refused it.
    bool launch(const dospath_t& program, const zul::string_t<char>& arguments);
    // Runs the guest in slices until `state` leaves 0 and 1.
    void run();

    // Any thread: stores `new_state` and posts the "Exit" deadline one
    // second of host time ahead; the emulation thread arms it.
    void request_stop(uint32_t new_state);
    // Any thread: posts the level; the emulation thread applies it between
    // slices. 0 and 1 patch idle loops; above 1 restores them; 3 and above
    // also stop throttling.
    void set_speed_level(uint32_t level);

    // Log channels; `logger` creates a missing one at level 1.
    zul::logger_t* logger(const char* name) override;
    zul::logger_t* find_logger(const char* name);
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Forwards to the host's status lines; a null format clears the line.
    void show_status(int line, uint64_t duration, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // Diagnostics: saves the current video frame, at its own size, as
    // "<configid>-NNNN.png" in the current folder unless it repeats the last
    // frame saved in this process.
    void dump_frame();
    // The CPU's interface.
    i386::i386_memory_interface_t* create_memory_interface(uint64_t size) override;
    // Reports, dumps the CPU's recent history and ends the run by the host's
    // fatal error, which throws.
    [[noreturn]] void fatal_error(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    uint8_t interrupt_acknowledge() override;
    void interrupt_return() override;
    void custom_op(uint16_t operation) override;
    uint16_t idle_trap(uint16_t token) override;
    uint64_t divide_overflow(bool is_signed, uint32_t width, uint64_t quotient) override;
    // Writes through `diagnostics`.
    void diagnostic(const char* line) override;

    // Port handlers: the ports without a device, and the game port.
    uint8_t read_log(uint32_t port);
    void write_log(uint32_t port, uint8_t value);
    uint8_t joystick_read(uint32_t port);
    void joystick_write(uint32_t port, uint8_t value);

    // Raises `idle_request` to at least `level` and ends the current slice.
    void raise_idle_request(uint32_t level);
    // The definition of the launch.
    const system_desc_t& definition() const { return *desc; }
    // Cycles per second of the MIPS setting.
    uint64_t cycles_per_second() const;

    os_interface_t* host;
    system_config_t* config;
    const system_desc_t* desc;
    host_audio_clock_t audio_clock;

    i386::i386_t* cpu = nullptr;
    // The CPU whose slice `raise_idle_request` ends, for host threads: the
    // Windows environment replaces `cpu` when it switches processes.
    std::atomic<i386::i386_t*> slice_cpu{nullptr};
    // Null until the PC chipset and BIOS are part of the machine.
    bios_t* bios = nullptr;
    audio_system_t* audio = nullptr;
    dos_t* dos = nullptr;
    windows::windows_t* windows = nullptr;
    cdrom_t* cdrom = nullptr;
    video_system_t* video = nullptr;
    keyboard_t* keyboard = nullptr;
    mouse_t* mouse = nullptr;
    pic_t* pic = nullptr;
    pit_t* pit = nullptr;
    ppi_t* ppi = nullptr;
    timers_t timers;
    // The services of hook operands below 100h, entered as components are made.
    hook_table_t hooks;
    // The Windows environment's call stacks; they outlive the environment.
    zul::cothread_manager_t cothreads;
    dma_t* dma = nullptr;
    cga_t* cga = nullptr;
    tandy_t* tandy = nullptr;
    vga_t* vga = nullptr;
    hercules_t* hercules = nullptr;
    speaker_t* speaker = nullptr;
    tandysound_t* tandy_sound = nullptr;
    cms_t* cms = nullptr;
    adlib_t* adlib = nullptr;
    sblaster_t* sblaster = nullptr;
    midi_t* midi = nullptr;
    fmtowns_t* fmtowns = nullptr;

    // 1 while the run loop executes.
    std::atomic<uint8_t> running{0};
    // Interrupts acknowledged (vector other than 0) and not yet returned from.
    uint8_t irq_depth = 0;
    // 0 running, 1 stop asked by the user, 2 stop, 3 the program ended, 4
    // the run loop failed. Hooks are held while it is not 0.
    std::atomic<uint32_t> state{0};
    timers_t::id_t exit_timer = timers_t::none;
    // The run-loop request taken between slices: 1 leave the slice, 2 one
    // short sleep, 3 sleep to the next timer, 4 the host's pause wait.
    // Raised only with a compare-and-exchange that keeps higher values.
    std::atomic<uint32_t> idle_request{0};
    uint64_t ticks_per_second = 0;

    // Figures of the last second of host time.
    uint32_t stat_instructions = 0;
    uint32_t stat_idle_us = 0;
    uint32_t stat_sleep_us = 0;
    uint32_t stat_throttle_us = 0;

    // Game port: buttons of the last trigger and the four axis one-shots
    // (deadlines with `timedjoystick`, else reads left).
    uint8_t joy_buttons = 0;
    uint64_t joy_oneshot[4] = {};

    std::vector<idle_record_t> idle_records;
    std::vector<idle_patch_t> idle_patches;
    std::map<std::string, zul::logger_t> loggers;
    // The CPU's diagnostic lines on standard error, repeats held back by the
    // host's clock.
    zul::repeat_filter_t diagnostics;
    zul::logger_t* joystick_log = nullptr;
    zul::logger_t* spinloop_log = nullptr;
    zul::logger_t* ports_log = nullptr;
    uint8_t speed_level = 0;

    // Host ticks of the current statistics period.
    uint64_t idle_ticks = 0;
    uint64_t sleep_ticks = 0;
    uint64_t throttle_ticks = 0;

private:
    void destroy_components();
    // Connects the lines between the components made and enters their hook
    // services; once, at the end of construction.
    void wire_components();
    void install_port_handlers();
    // Takes what the host thread posted: the "Exit" deadline, the speed level.
    void apply_posted_requests();
    void apply_speed_level(uint8_t level);
    void match_idle_loops();
    uint32_t current_instruction_address() const;
    bool peek_word(uint32_t address, uint32_t& word) const;
    void write_guest_word(uint32_t address, uint16_t value);
    void serve_hook(uint16_t operation);
    void handle_idle_request(uint64_t cps);
    bool game_port_running(uint64_t now) const;
    void log_port_access(uint32_t port, bool write, uint8_t value);
    void concatenate(const std::vector<zul::string_t<char>>& words);

    std::atomic<uint64_t> posted_exit{timers_t::never};
    std::atomic<int32_t> posted_speed_level{-1};
    // Per-port access counts for the capped port log: reads, writes.
    struct port_log_count_t {
        uint32_t reads = 0;
        uint32_t writes = 0;
        bool notice_given = false;
    };
    std::map<uint32_t, port_log_count_t> port_log_counts;
    uint32_t divide_overflow_lines = 0;
};
