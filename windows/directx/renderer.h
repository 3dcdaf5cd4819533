#pragma once

// The software 3D renderer of one emulated process. The Direct3D bodies
// record every scene, on the emulation thread, as commands in a 2 MiB queue
// (render states, transforms, screen-space vertices, clears and draws);
// 1 to 7 render workers replay the published part of it, each for its own
// rows. The writer keeps its own copy of the render state, which every
// scene's first command carries to the workers whole.
//
// A scene is written from offset 0 up and never wraps: a scene that needs
// more ends the run ("Out of render queue space"). Published bytes are not
// rewritten until every worker is idle again, which the callers of
// `begin_scene` wait for.

#include "windows/core/handle_base.h"
#include "windows/directx/render_state.h"
#include "windows/directx/renderer_thread.h"
#include "windows/directx/texel_cache.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class system_t;

namespace windows {
class dd_surface_t;
class windows_process_t;
} // namespace windows

namespace windows::win3d {

// Queue opcodes.
enum render_opcode_t : uint8_t {
    op_quit = 1,
    op_begin_scene = 2,
    op_end_batch = 3,
    op_set_viewport = 4,
    op_set_transform = 5,
    op_set_render_state = 6,
    op_set_texture = 7,
    op_set_stage_state = 8,
    op_set_clip_plane = 9,
    op_set_vertex_format = 10,
    op_add_vertex = 11,
    op_clear_target = 12,
    op_clear_zbuffer = 13,
    op_draw_points = 17,
    op_draw_lines = 18,
    op_draw_line_strip = 19,
    op_draw_triangles = 20,
    op_draw_triangle_fan = 21,
};

// Draw functions that, where set, stand in for the registry's choice of
// their kind: the renderer's own tests record primitives through them.
struct rasterizer_set_t {
    triangle_fn_t point = nullptr;
    line_fn_t line = nullptr;
    triangle_fn_t triangle = nullptr;
};

class alignas(64) d3_renderer_t {
public:
    static constexpr uint32_t queue_size = 0x200000;
    // Zeroed bytes past the end, so that a stale vertex offset or the
    // largest vertex read at the end stays inside the renderer.
    static constexpr uint32_t queue_tail = 256;
    static constexpr uint32_t max_workers = 7;

    // Starts the workers; `worker_setting` 0 gives one and anything from 7
    // up, negative numbers included, seven.
    d3_renderer_t(windows_process_t* owner, system_t* host_machine, int32_t worker_setting, uint32_t target_width,
                  uint32_t target_height, uint32_t interface_version);
    // Stops the workers when `stop` has not.
    ~d3_renderer_t();
    d3_renderer_t(const d3_renderer_t&) = delete;
    d3_renderer_t& operator=(const d3_renderer_t&) = delete;

    static uint32_t worker_count_for(int32_t setting);

    // Ends and joins every worker thread.
    void stop();
    bool all_idle() const;
    // The test of the worker threads, over the workers made so far.
    bool started_workers_idle() const;
    // Hands the write position to a worker and wakes it.
    void publish(d3_renderer_thread_t& worker);
    // Publishes to every worker not yet given the write position, so that a
    // worker that was busy at a draw's publication does not look idle with
    // commands unpublished.
    void publish_behind();

    void begin_scene(const live_handle_t<dd_surface_t>& target_surface, uint32_t number);
    // Called by `begin_scene` between its idle test and its reset of the
    // positions; a test stops there to widen the gap.
    void (*reset_seam)(d3_renderer_t&) = nullptr;
    void flush();
    // A D3DVIEWPORT or D3DVIEWPORT2 record, and a D3DVIEWPORT7 record.
    void set_viewport(const uint8_t* record);
    void set_viewport7(const uint8_t* record);
    void set_transform(uint32_t type, const float matrix[16]);
    void set_render_state(uint32_t index, uint32_t value);
    void set_texture(uint32_t stage, const live_handle_t<dd_surface_t>& texture);
    void set_stage_state(uint32_t stage, uint32_t type, uint32_t value);
    void set_clip_plane(uint32_t plane, const float coefficients[4]);
    void set_vertex_format(uint32_t code);
    // One vertex of the writer's format; `clip` 255 computes the outcode.
    void add_vertex(uint32_t vertex_index, const float* vertex, uint8_t clip);
    void clear_target(uint32_t color);
    void clear_zbuffer(uint32_t depth_bits);
    // Counts of primitives; 0 or less queues nothing, and above 65,535 the
    // command is split.
    void draw_points(int32_t primitives, const uint16_t* indices);
    void draw_lines(int32_t primitives, const uint16_t* indices);
    void draw_line_strip(int32_t primitives, const uint16_t* indices);
    void draw_triangles(int32_t primitives, const uint16_t* indices);
    void draw_triangle_fan(int32_t primitives, const uint16_t* indices);

    // Moves the six counters into `totals`, in field order.
    void take_stats(std::array<uint64_t, 6>& totals);

    windows_process_t* const process;
    system_t* const system;
    std::vector<std::unique_ptr<d3_renderer_thread_t>> workers;
    // Workers made so far: the slots the workers' own all-idle test reads.
    std::atomic<uint32_t> started{0};
    const uint32_t version;
    uint8_t scene_open = 0;
    uint32_t scene_number = 0;
    uint32_t write_pos = 0;
    dd_surface_t* target = nullptr;
    dd_surface_t* zbuffer = nullptr;
    d3_render_state_t state;
    uint64_t scenes = 0;
    // Nanoseconds, summed over the workers.
    uint64_t busy_ticks = 0;
    uint64_t triangles_drawn = 0;
    uint64_t triangles = 0;
    uint64_t lines = 0;
    uint64_t points = 0;
    std::recursive_mutex stats_lock;
    // The copies its textures are drawn from; before the holders, which
    // may be the last of a surface that gives its copy back as it goes.
    texel_cache_t texel_copies;
    // Every texture a worker may read, held until the next scene begins.
    std::vector<live_handle_t<dd_surface_t>> textures_in_use;
    // The scene's target and z buffer, held until the workers are idle at
    // the next scene or the end.
    live_handle_t<dd_surface_t> target_hold;
    live_handle_t<dd_surface_t> zbuffer_hold;
    // The holder of the writer copy's texture.
    live_handle_t<dd_surface_t> current_texture;
    std::map<uint64_t, uint32_t> reported_missing;
    rasterizer_set_t rasterizers;
    // Draws and clears wake idle workers once this many bytes have come
    // since the last such wake: waking every worker for every small draw
    // costs the emulation thread more than the draw. Flush and the waits
    // publish the rest.
    static constexpr uint32_t default_publish_batch = 16384;
    uint32_t publish_batch = default_publish_batch;
    uint32_t batch_start = 0;
    alignas(64) uint8_t queue[queue_size + queue_tail] = {};

private:
    // Room for `size` more bytes, or the run ends.
    void reserve(uint32_t size);
    template <typename T>
    void put(const T& value)
    {
        std::memcpy(queue + write_pos, &value, sizeof(T));
        write_pos += sizeof(T);
    }
    void put_command(uint32_t word) { put(word); }
    void publish_to_idle();
    // Gives back the least recently drawn copies until `surface`'s fits or
    // none but it and the bound texture is left.
    void make_texel_room(const dd_surface_t& surface);
    // Parks the calling emulated thread until every worker is idle.
    void wait_idle();
    void report_missing();
    void set_viewport_values(const d3_viewport_t& viewport);
    uint8_t screen_clip_flags(const float* vertex) const;
    void queue_draws(uint8_t opcode, int32_t primitives, const uint16_t* indices);
    void queue_clear(uint8_t opcode, uint32_t value);
    // One command of at most 65,535 primitives.
    void queue_draw(uint8_t opcode, uint32_t primitives, const uint16_t* indices, uint32_t centre);
    template <typename Pairs>
    void put_index_pairs(uint32_t index_count, Pairs index_at);
};

} // namespace windows::win3d
