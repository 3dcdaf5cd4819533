#pragma once

// One render worker of the software 3D renderer. Every worker replays the
// renderer's whole command queue with its own read position and its own
// copy of the render state, clips every primitive in full, and writes only
// its own rows of the render target and z buffer: worker i of n owns the
// rows y with y mod n = i. A row is thus written by one thread only, in
// command order.
//
// The emulation thread publishes how far a worker may read under `lock`;
// the worker tests for work and waits under the same lock, so no
// publication is missed, and leaves the lock only with work, so a worker
// that looks idle reads nothing until the next publication. `write_pos`,
// `read_pos` and `idle` are atomics so that the other threads test for idle
// workers without the lock.

#include "windows/directx/render_state.h"
#include "windows/directx/rasterizer_registry.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace windows {
class dd_surface_t;
}

namespace windows::win3d {

class d3_renderer_t;
class d3_renderer_thread_t;

// Primitive kinds, as the rasteriser selection and its report number them.
enum primitive_kind_t : uint32_t { kind_point = 0, kind_line = 1, kind_triangle = 2 };

// The part of the render target and z buffer a worker may write:
// columns x0..x1-1 and rows y0..y1-1.
struct clip_rect_t {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
};

class alignas(128) d3_renderer_thread_t {
public:
    static constexpr uint32_t vertex_table_size = 4096;

    // Starts the worker's thread, which finds nothing to read and waits.
    d3_renderer_thread_t(d3_renderer_t* owner, uint32_t version, uint32_t worker_index, uint32_t worker_count);
    // The thread must have been joined (the renderer's `stop`).
    ~d3_renderer_thread_t();
    d3_renderer_thread_t(const d3_renderer_thread_t&) = delete;
    d3_renderer_thread_t& operator=(const d3_renderer_thread_t&) = delete;

    static void thread_main(d3_renderer_thread_t* worker);
    // Runs the published commands; true after the quit command.
    bool run_commands();
    // Called by a pass between its first loads of the two positions; a
    // test stops there to widen the gap.
    using pass_seam_t = void (*)(d3_renderer_thread_t&);
    std::atomic<pass_seam_t> pass_seam{nullptr};
    bool is_idle() const { return read_pos.load() == write_pos.load() && idle.load() != 0; }

    // Items at `read_pos`; an item that would pass the end of the queue is
    // taken from offset 0, where the writer would have put it.
    uint32_t read_u32();
    uint64_t read_u64();
    float read_f32();
    uint32_t read_block(uint32_t size);

    // Interpreter handlers.
    void begin_scene();
    void set_viewport();
    void set_transform(uint32_t type);
    void clear_target();
    void clear_zbuffer();
    void draw_points(uint32_t primitives, bool indexed);
    void draw_lines(uint32_t primitives, bool indexed);
    void draw_line_strip(uint32_t primitives, bool indexed);
    void draw_triangles(uint32_t primitives, bool indexed);
    void draw_triangle_fan(uint32_t primitives, bool indexed);

    // Clippers: queue offsets of the primitive's vertices.
    void clip_point(uint32_t vertex);
    void clip_line(uint32_t first, uint32_t second);
    void clip_triangle(uint32_t first, uint32_t second, uint32_t third);

    // Fills the slot of a primitive kind and its key.
    void select_rasterizer(uint32_t kind);

    const uint8_t* queue_at(uint32_t offset) const;
    const float* vertex_at(uint32_t offset) const { return reinterpret_cast<const float*>(queue_at(offset)); }
    uint8_t clip_flags_of(uint32_t offset) const { return queue_at(offset)[-3]; }

    d3_renderer_t* const renderer;
    const uint32_t index;
    const uint32_t count;
    alignas(128) std::atomic<uint32_t> write_pos{0};
    alignas(128) std::condition_variable wake;
    alignas(128) std::mutex lock;
    alignas(128) std::atomic<uint32_t> read_pos{0};
    alignas(128) std::atomic<uint8_t> idle{1};
    alignas(128) std::thread thread;
    uint64_t key = 0;
    line_fn_t line_fn = nullptr;
    triangle_fn_t triangle_fn = nullptr;
    triangle_fn_t point_fn = nullptr;
    uint64_t line_key = 0;
    uint64_t triangle_key = 0;
    uint64_t point_key = 0;
    dd_surface_t* target = nullptr;
    dd_surface_t* zbuffer = nullptr;
    // Viewport ∩ target ∩ z buffer, the only bound of every write.
    clip_rect_t clip_rect;
    d3_render_state_t state;
    // Queue offsets of the vertices by index; 4 until a scene adds one, so
    // an index the scene never added still reads inside the renderer.
    uint32_t vertex_offsets[vertex_table_size];
    // Rasteriser keys without a draw function of their own, with their kind.
    std::map<uint64_t, uint32_t> missing;
    rasterizer_registry_t registry;
    // Nanoseconds spent running commands since the last begin-scene.
    std::atomic<uint64_t> busy_ticks{0};
    uint64_t triangles_drawn = 0;
    uint64_t triangles = 0;
    uint64_t lines = 0;
    uint64_t points = 0;
    // Primitives of one colour word drawn by a member's flat-colour partner,
    // which draws the same pixels as the member would, only faster: the
    // count is the one sign that the hand-off happened.
    uint64_t flat_hand_offs = 0;

private:
    template <typename T>
    T read();
    void update_clip_rect();
};

} // namespace windows::win3d
