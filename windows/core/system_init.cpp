// System initialisation: the first process creation brings the environment
// to life. The keyboard's key listener feeds the environment's key queue,
// the "scheduler" and "audio" timers drive time slicing and sound streaming,
// and the system process gets its desktop thread, the first thread to run.

#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include "host_port/os_interface.h"
#include "board/keyboard.h"
#include "board/system.h"

#include <mutex>

namespace windows {

namespace {

constexpr uint16_t key_down_bit = 0x100;

} // namespace

void windows_t::system_init()
{
    {
        const std::lock_guard<std::recursive_mutex> held(system->keyboard->lock);
        system->keyboard->key_listener = [this](unsigned char key, bool down) { queue_key(key, down); };
    }

    const uint64_t now = system->host->now();
    scheduler_timer = system->timers.add_timer("scheduler", [this](timers_t::id_t, uint64_t) { scheduler_tick(); });
    system->timers.set_timer(scheduler_timer, now + time_slice, time_slice);
    const uint64_t audio_period = system->ticks_per_second / 50;
    const timers_t::id_t audio = system->timers.add_timer("audio", [this](timers_t::id_t, uint64_t) { audio_tick(); });
    system->timers.set_timer(audio, now + audio_period, audio_period);

    create_stock_objects();

    uint32_t buttons = 0, hats = 0, axes = 0;
    system->host->joystick_caps(&buttons, &hats, &axes);
    joystick_buttons = buttons;
    joystick_hats = hats;
    joystick_axes = axes;

    auto emulated = std::make_unique<windows_process_t>(*this, *system->cpu, false);
    const uint16_t id = take_process_id();
    const live_handle_t<process_t> made =
        id ? create_process_object(id, 0, running_process, std::move(emulated)) : live_handle_t<process_t>();
    if (!made)
        return;
    set_running_process(made);
    const live_handle_t<thread_t> desktop = made->process->create_desktop_thread();
    switch_thread(desktop.handle());
    current_thread = desktop;
    const std::lock_guard<std::recursive_mutex> held(lock);
    processes.push_back(made);
}

void windows_t::queue_key(uint8_t key, bool down)
{
    if (shutting_down)
        return;
    const std::lock_guard<std::recursive_mutex> held(lock);
    key_queue.push_back(uint16_t(down ? key | key_down_bit : key));
}

void windows_t::audio_tick()
{
    if (shutting_down)
        return;
    // The list may change under the devices' callbacks: its length is read
    // before every step.
    for (size_t index = 0; index < processes.size(); ++index)
        processes[index]->process->update_sound(system->host->now());
}

} // namespace windows
