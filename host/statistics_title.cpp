/*
 * Builds the window title, either the base title or live figures on the CPU, video or audio.
 * current_title() picks the builder by stats_mode, and stats_page picks the page within it. The
 * video pages that report on an interval share stats_due(), which lets their figures refresh about
 * once a second; between refreshes the cached stats_text is shown again.
 */
#include "audio/audio_generator.h"
#include "audio/audio_system.h"
#include "cpu/i386.h"
#include "game/system_config.h"
#include "host/os_interface_sdl_base.h"
#include "board/system.h"
#include "video/vga.h"
#include "video/video_system.h"
#include "windows/core/windows.h"
#include "windows/directx/renderer.h"

namespace {

// Stands between width and height in the sizes below.
constexpr const char* times = "\xC3\x97";

}

bool os_interface_sdl_base_t::stats_due()
{
    const uint64_t t = sdl.performance_counter();
    // Strictly more than a second must have passed, so stats_elapsed is never 0 when true is
    // returned and can be a divisor.
    if (t - stats_time <= ticks_per_second())
        return false;
    stats_elapsed = t - stats_time;
    stats_time = t;
    return true;
}

void os_interface_sdl_base_t::cpu_statistics(string_t& text)
{
    system_t* machine = system.load();
    text += "CPU ";
    // A missing CPU also reads as [paged].
    text += machine->cpu && machine->cpu->flat ? "[flat]" : "[paged]";
    text.append_format("%u", machine->stat_instructions / 1'000'000);
    if (stats_page == 2)
        text += " MIPS";
    else if (stats_page == 1)
        text.append_format(" MIPS, %ums throttle", machine->stat_throttle_us / 1000);
    else
        text.append_format(" MIPS, %uus idle, %uus sleep, %uus throttle", machine->stat_idle_us, machine->stat_sleep_us,
                           machine->stat_throttle_us);
}

// Needs a machine with a video system; current_title() checks both before the call.
void os_interface_sdl_base_t::video_statistics(string_t& text)
{
    system_t* machine = system.load();
    video_system_t& video = *machine->video;
    text += "Video: ";
    // A local copy: without Windows the 3D page falls back to page 0, while stats_page keeps its
    // value.
    uint8_t page = stats_page;
    if (page == 2 && !machine->windows)
        page = 0;
    if (page == 1) {
        if (stats_due()) {
            // Ticks times 1000 over elapsed ticks gives milliseconds of work per second: 250,000
            // of 1,000,000 ticks is 250. Both sums restart at 0 afterwards for the next interval.
            stats_text.format("%ufps, expand %llums, blit %llums", present_count,
                              static_cast<unsigned long long>(scale_ticks * 1000 / stats_elapsed),
                              static_cast<unsigned long long>(present_ticks * 1000 / stats_elapsed));
            scale_ticks = present_ticks = 0;
            present_count = 0;
        }
        text += stats_text;
    } else if (page == 2) {
        if (stats_due()) {
            const std::array<uint64_t, 6> counters = machine->windows->collect_renderer_stats();
            const uint64_t scenes = counters[0];
            // Guards the per-scene divisions against 0.
            if (scenes > 0)
                stats_text.format("[%u threads] scenes %llu, time %llums, per scene: tris %llu(%llu), lines %llu",
                                  windows::win3d::d3_renderer_t::worker_count_for(machine->windows->render_threads),
                                  static_cast<unsigned long long>(scenes),
                                  static_cast<unsigned long long>(counters[1] * 1000 / stats_elapsed),
                                  static_cast<unsigned long long>(counters[3] / scenes),
                                  static_cast<unsigned long long>(counters[2] / scenes),
                                  static_cast<unsigned long long>(counters[4] / scenes));
            else
                stats_text = "(No 3D rendering)";
        }
        text += stats_text;
    } else if (page == 3) {
        if (stats_due()) {
            stats_text.format("snaps %u, failed %u, snaptime %llums", video.snap_count.load(), video.snap_failures.load(),
                              static_cast<unsigned long long>(uint64_t{video.snap_ticks.load()} * 1000 / stats_elapsed));
            video.snap_count = 0;
            video.snap_failures = 0;
            video.snap_ticks = 0;
        }
        text += stats_text;
    } else {
        // The first adapter found names the line; with none, no name is added.
        if (machine->vga)
            text += machine->vga->mode == 0 ? "EGA: " : "VGA: ";
        else if (machine->hercules)
            text += "Hercules: ";
        else if (machine->config && machine->config->tandy)
            text += "Tandy: ";
        else if (machine->cga)
            text += "CGA: ";
        const uint32_t bpp = machine->windows ? machine->windows->display_depth.load() : video.frame.bpp;
        const SDL_Rect image = window_to_pixels(game_image_rect());
        text.append_format("%u%s%u%s%u, expanded %s, blit to %d%s%d", video.frame.width, times, video.frame.height,
                           times, bpp, scale_mode_name.c_str(), image.w, times, image.h);
    }
}

// Needs a machine with an audio system. Page 1 replaces the text with the timing corrections;
// other pages list the generators heard lately.
void os_interface_sdl_base_t::audio_statistics(string_t& text)
{
    system_t* machine = system.load();
    audio_system_t& audio = *machine->audio;
    if (stats_page == 1) {
        text.clear();
        if (audio.ahead_count == 0 && audio.behind_count == 0) {
            text = "No audio adjustments needed.";
            return;
        }
        // At least 1, as it is a divisor below.
        const uint64_t machine_ticks = std::max<uint64_t>(machine->ticks_per_second, 1);
        // The average in microseconds: 6,000 ticks over 3 times at 1,000,000 ticks a second gives
        // 2,000.
        if (audio.ahead_count)
            text.append_format("Audio ahead %u times, %lluus avg", audio.ahead_count,
                               static_cast<unsigned long long>(audio.ahead_ticks * 1'000'000 /
                                                               (audio.ahead_count * machine_ticks)));
        if (audio.ahead_count && audio.behind_count)
            text += " / ";
        if (audio.behind_count)
            text.append_format("Audio behind %u times, %lluus avg", audio.behind_count,
                               static_cast<unsigned long long>(audio.behind_ticks * 1'000'000 /
                                                               (audio.behind_count * machine_ticks)));
        return;
    }
    text += "Audio: ";
    const uint64_t t = now();
    // Five seconds ago, or 0 in the first five seconds of the clock, where the subtraction would
    // wrap around.
    const uint64_t recent = t > 5 * ticks_per_second() ? t - 5 * ticks_per_second() : 0;
    bool any = false;
    // generator_at() marks the end of the list with null.
    for (uint32_t n = 0;; ++n) {
        audio_generator_t* generator = audio.generator_at(n);
        if (!generator)
            break;
        if (generator->last_event_time.load() >= recent) {
            text += generator->name.c_str();
            text += " ";
            any = true;
        }
    }
    if (!any)
        text += "None playing";
    // Drops the space left after the last name.
    text.trim(" \r\n\t");
}

// Falls back to the base title when the machine, or the video or audio part to report on, is
// missing, or the mode is not 1 to 3.
zul::string_t<char> os_interface_sdl_base_t::current_title()
{
    system_t* machine = system.load();
    string_t text;
    if (machine && stats_mode == 1)
        cpu_statistics(text);
    else if (machine && stats_mode == 2 && machine->video)
        video_statistics(text);
    else if (machine && stats_mode == 3 && machine->audio)
        audio_statistics(text);
    else
        text = base_title;
    return text;
}
