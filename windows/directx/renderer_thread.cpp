#include "windows/directx/renderer_thread.h"

#include "windows/core/windows_process.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/renderer.h"

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cstring>

namespace windows::win3d {

d3_renderer_thread_t::d3_renderer_thread_t(d3_renderer_t* owner, uint32_t version, uint32_t worker_index,
                                           uint32_t worker_count)
    : renderer(owner), index(worker_index), count(worker_count)
{
    state.reset(version);
    std::fill(std::begin(vertex_offsets), std::end(vertex_offsets), 4u);
    thread = std::thread(thread_main, this);
}

d3_renderer_thread_t::~d3_renderer_thread_t() = default;

void d3_renderer_thread_t::thread_main(d3_renderer_thread_t* worker)
{
    std::fesetround(FE_TONEAREST);
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(worker->lock);
            if (worker->read_pos.load() == worker->write_pos.load()) {
                worker->idle.exchange(1);
                // The last worker to run dry releases the emulated thread
                // that waits for them all.
                if (worker->renderer->started_workers_idle() && worker->renderer->process)
                    worker->renderer->process->wake_render_waiter();
                worker->wake.wait(guard);
                // A wake without work (a spurious one, or one for work a
                // pass already read) runs no pass and stays idle. The
                // positions are tested here under the lock only: a scene's
                // start resets them to 0 under the same lock once every
                // worker looks idle, and a pass running meanwhile could
                // take the old read position with the new write position
                // and read a scene not yet published.
                if (worker->read_pos.load() == worker->write_pos.load())
                    continue;
            }
            // Also when work was there before the first wait: a worker
            // that runs must never look idle, since its read position
            // reaches the published end while it still draws the last
            // command.
            worker->idle.exchange(0);
        }
        const auto start = std::chrono::steady_clock::now();
        const bool done = worker->run_commands();
        const auto end = std::chrono::steady_clock::now();
        worker->busy_ticks.fetch_add(
            uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()));
        if (done)
            return;
    }
}

const uint8_t* d3_renderer_thread_t::queue_at(uint32_t offset) const { return renderer->queue + offset; }

uint32_t d3_renderer_thread_t::read_block(uint32_t size)
{
    const uint32_t at = read_pos.load();
    if (at + uint64_t(size) > d3_renderer_t::queue_size) {
        read_pos.exchange(size);
        return 0;
    }
    read_pos.fetch_add(size);
    return at;
}

template <typename T>
T d3_renderer_thread_t::read()
{
    T value;
    std::memcpy(&value, queue_at(read_block(sizeof(T))), sizeof(T));
    return value;
}

uint32_t d3_renderer_thread_t::read_u32() { return read<uint32_t>(); }
uint64_t d3_renderer_thread_t::read_u64() { return read<uint64_t>(); }
float d3_renderer_thread_t::read_f32() { return read<float>(); }

bool d3_renderer_thread_t::run_commands()
{
    const auto clear_slots = [this] {
        point_fn = nullptr;
        triangle_fn = nullptr;
        line_fn = nullptr;
    };
    uint32_t at = read_pos.load();
    if (const pass_seam_t seam = pass_seam.load(std::memory_order_relaxed))
        seam(*this);
    while (at != write_pos.load()) {
        const uint32_t word = read_u32();
        const uint32_t argument = word >> 8;
        switch (word & 0xFF) {
        case op_quit: return true;
        case op_begin_scene:
            clear_slots();
            begin_scene();
            break;
        case op_set_viewport: set_viewport(); break;
        case op_set_transform: set_transform(argument); break;
        case op_set_render_state: {
            const uint32_t value = read_u32();
            if (argument < render_state_count)
                state.render_state[argument] = value;
            clear_slots();
            break;
        }
        case op_set_texture: {
            const uint64_t texture = read_u64();
            if ((argument & 0xFF) == 0)
                state.texture = reinterpret_cast<dd_surface_t*>(uintptr_t(texture));
            clear_slots();
            break;
        }
        case op_set_stage_state: {
            const uint32_t value = read_u32();
            if ((word >> 16) < stage_state_count)
                state.stage_state[word >> 16] = value;
            clear_slots();
            break;
        }
        case op_set_clip_plane: {
            const uint32_t at = read_block(16);
            if (argument < 6)
                std::memcpy(state.clip_planes[argument], queue_at(at), 16);
            break;
        }
        case op_set_vertex_format:
            state.set_vertex_format(argument);
            clear_slots();
            break;
        case op_add_vertex: vertex_offsets[(word >> 16) % vertex_table_size] = read_block(4 * state.vertex_size); break;
        case op_clear_target: clear_target(); break;
        case op_clear_zbuffer: clear_zbuffer(); break;
        case op_draw_points: draw_points(word >> 16, word & 0x100); break;
        case op_draw_lines: draw_lines(word >> 16, word & 0x100); break;
        case op_draw_line_strip: draw_line_strip(word >> 16, word & 0x100); break;
        case op_draw_triangles: draw_triangles(word >> 16, word & 0x100); break;
        case op_draw_triangle_fan: draw_triangle_fan(word >> 16, word & 0x100); break;
        default: break;
        }
        at = read_pos.load();
    }
    return false;
}

void d3_renderer_thread_t::begin_scene()
{
    target = reinterpret_cast<dd_surface_t*>(uintptr_t(read_u64()));
    zbuffer = reinterpret_cast<dd_surface_t*>(uintptr_t(read_u64()));
    read_u32();
    std::memcpy(&state, queue_at(read_block(sizeof(d3_render_state_t))), sizeof(d3_render_state_t));
    std::fill(std::begin(vertex_offsets), std::end(vertex_offsets), 4u);
    update_clip_rect();
}

// The viewport matrix stays the one of the scene's start.
void d3_renderer_thread_t::set_viewport()
{
    std::memcpy(&state.viewport, queue_at(read_block(sizeof(d3_viewport_t))), sizeof(d3_viewport_t));
    update_clip_rect();
}

void d3_renderer_thread_t::set_transform(uint32_t type)
{
    const uint8_t* const matrix = queue_at(read_block(64));
    float* const stored[] = {state.world, state.view, state.projection};
    if (type >= 1 && type <= 3)
        std::memcpy(stored[type - 1], matrix, 64);
    state.update_combined();
}

// The viewport as the game set it may reach past either surface; nothing
// is written outside both.
void d3_renderer_thread_t::update_clip_rect()
{
    const d3_viewport_t& viewport = state.viewport;
    int64_t right = int64_t(viewport.x) + viewport.width;
    int64_t bottom = int64_t(viewport.y) + viewport.height;
    for (const dd_surface_t* surface : {target, zbuffer}) {
        if (!surface)
            continue;
        right = std::min<int64_t>(right, surface->width());
        bottom = std::min<int64_t>(bottom, surface->height());
    }
    if (!target)
        right = bottom = 0;
    right = std::min<int64_t>(right, INT32_MAX);
    bottom = std::min<int64_t>(bottom, INT32_MAX);
    clip_rect.x1 = int32_t(std::max<int64_t>(right, 0));
    clip_rect.y1 = int32_t(std::max<int64_t>(bottom, 0));
    clip_rect.x0 = int32_t(std::min<int64_t>(viewport.x, clip_rect.x1));
    clip_rect.y0 = int32_t(std::min<int64_t>(viewport.y, clip_rect.y1));
}

} // namespace windows::win3d
