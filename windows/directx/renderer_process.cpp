/*
 * Ties a process to its renderer: makes it on first use, takes it down, gathers its counters and
 * parks an emulated thread until the workers run dry. The waiting thread stores itself in
 * render_waiter; the last worker to go idle takes it out and clears its wait word, which lets it
 * run again.
 */
#include "board/system.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/renderer.h"

#include <mutex>
#include <thread>

namespace windows {

void windows_process_t::create_renderer(const dd_surface_t& surface, uint32_t version)
{
    if (!renderer)
        renderer = std::make_unique<win3d::d3_renderer_t>(this, machine, owner->render_threads, surface.width(),
                                                          surface.height(), version);
}

void windows_process_t::destroy_renderer()
{
    if (!renderer)
        return;
    renderer->stop();
    // The workers are joined before the lock is taken; under it, collect_renderer_stats cannot
    // meet a renderer half destroyed.
    std::lock_guard<std::recursive_mutex> guard(owner->lock);
    renderer.reset();
}

bool windows_process_t::renderer_busy_with(const dd_surface_t* first, const dd_surface_t* second)
{
    if (!renderer)
        return false;
    renderer->publish_behind();
    if (renderer->all_idle())
        return false;
    // Two nulls ask about any work at all.
    if (!first && !second)
        return true;
    for (const dd_surface_t* surface : {first, second})
        if (surface && (surface == renderer->target || surface == renderer->zbuffer))
            return true;
    return false;
}

void windows_process_t::wait_renderer_idle()
{
    if (!renderer)
        return;
    renderer->publish_behind();
    if (renderer->all_idle())
        return;
    thread_t* const self = calling_thread.object();
    if (!self) {
        // No emulated thread to park: host code waits in place.
        while (!renderer->all_idle())
            std::this_thread::yield();
        return;
    }
    while (renderer) {
        // Set before the thread is stored: in the other order a worker could clear the word first,
        // and the wait set after it would have nobody left to end it.
        self->set_wait(0xFFFFFFFF);
        render_waiter.exchange(self);
        // The last worker may have run dry before the thread was stored.
        if (renderer->all_idle())
            break;
        yield("Render Thread Wait", 0, 1);
        // The renderer may have been destroyed during the yield.
        if (!renderer || renderer->all_idle())
            break;
    }
    self->wait_word.exchange(0);
    render_waiter.exchange(nullptr);
}

void windows_process_t::wake_render_waiter()
{
    // The count stays above zero while a worker may still use the waiter's pointer.
    render_wakes.fetch_add(1);
    thread_t* const waiter = render_waiter.exchange(nullptr);
    if (waiter)
        waiter->wait_word.exchange(0);
    render_wakes.fetch_sub(1);
    if (waiter)
        machine->raise_idle_request(1);
}

void windows_process_t::take_renderer_stats(std::array<uint64_t, 6>& totals)
{
    if (renderer)
        renderer->take_stats(totals);
}

} // namespace windows

namespace windows {

std::array<uint64_t, 6> windows_t::collect_renderer_stats()
{
    std::array<uint64_t, 6> totals{};
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (const live_handle_t<process_t>& entry : processes)
        if (entry && entry->process)
            entry->process->take_renderer_stats(totals);
    return totals;
}

} // namespace windows
