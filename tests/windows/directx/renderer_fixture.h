#pragma once

// A process with a 3D renderer over surfaces in plain host memory, and a
// recording sink in place of the rasterisers: every primitive a worker
// hands on is kept with the worker, its kind and its vertex words.

#include "tests/windows/core/thread_fixture.h"

#include "windows/directx/dd_surface.h"
#include "windows/directx/renderer.h"

#include <array>
#include <mutex>
#include <vector>

namespace windows_test {

using windows::dd_surface_t;
using windows::win3d::d3_renderer_t;
using windows::win3d::d3_renderer_thread_t;

struct recorded_primitive_t {
    uint32_t worker;
    uint32_t kind;
    // The pointers as handed on, and the eight words behind each.
    std::vector<const float*> pointers;
    std::vector<std::array<float, 8>> vertices;
};

class primitive_recorder_t {
public:
    static primitive_recorder_t& instance()
    {
        static primitive_recorder_t recorder;
        return recorder;
    }
    void add(d3_renderer_thread_t& worker, uint32_t kind, std::initializer_list<const float*> corners)
    {
        recorded_primitive_t entry{worker.index, kind, {}, {}};
        for (const float* corner : corners) {
            entry.pointers.push_back(corner);
            std::array<float, 8> words;
            std::memcpy(words.data(), corner, sizeof(words));
            entry.vertices.push_back(words);
        }
        std::function<void(const recorded_primitive_t&)> hook;
        {
            std::lock_guard<std::mutex> guard(lock);
            primitives.push_back(entry);
            hook = on_primitive;
        }
        if (hook)
            hook(entry);
    }
    std::vector<recorded_primitive_t> of_worker(uint32_t worker)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<recorded_primitive_t> result;
        for (const recorded_primitive_t& entry : primitives)
            if (entry.worker == worker)
                result.push_back(entry);
        return result;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        primitives.clear();
        on_primitive = nullptr;
    }

    std::mutex lock;
    std::vector<recorded_primitive_t> primitives;
    // Runs on the worker after each primitive is kept; set it while the
    // workers are idle.
    std::function<void(const recorded_primitive_t&)> on_primitive;
};

inline void record_point(d3_renderer_thread_t& worker, const float* a, const float* b, const float* c)
{
    primitive_recorder_t::instance().add(worker, windows::win3d::kind_point, {a, b, c});
}
inline void record_line(d3_renderer_thread_t& worker, const float* a, const float* b)
{
    primitive_recorder_t::instance().add(worker, windows::win3d::kind_line, {a, b});
}
inline void record_triangle(d3_renderer_thread_t& worker, const float* a, const float* b, const float* c)
{
    primitive_recorder_t::instance().add(worker, windows::win3d::kind_triangle, {a, b, c});
}

class renderer_fixture_t : public thread_fixture_t {
protected:
    ~renderer_fixture_t() override { primitive_recorder_t::instance().clear(); }

    // A surface of plain host memory, each row `guard` bytes longer than
    // its pixels, the whole filled with `fill`.
    live_handle_t<dd_surface_t> make_surface(uint32_t width, uint32_t height, uint32_t bits, uint32_t guard = 0,
                                             uint8_t fill = 0xEE)
    {
        live_handle_t<dd_surface_t> surface = process().handles->create<dd_surface_t>();
        const uint32_t pitch = width * bits / 8 + guard;
        surface->desc.dwWidth = width;
        surface->desc.dwHeight = height;
        surface->desc.lPitch = int32_t(pitch);
        surface->desc.ddpfPixelFormat.dwRGBBitCount = bits;
        surface->pixels.resize(pitch * height, true);
        std::memset(surface->pixels.host, fill, pitch * height);
        return surface;
    }

    // The process's renderer with `workers` workers over `target`, drawing
    // into the recorder.
    d3_renderer_t& make_renderer(const live_handle_t<dd_surface_t>& target, int32_t workers = 1, uint32_t version = 7)
    {
        environment().render_threads = workers;
        process().create_renderer(*target.object(), version);
        d3_renderer_t& made = *process().renderer;
        made.rasterizers = {record_point, record_line, record_triangle};
        // Every draw wakes the idle workers, so that a test knows when they
        // start.
        made.publish_batch = 0;
        return made;
    }
    d3_renderer_t& renderer() { return *process().renderer; }

    // Ends the scene and waits until every worker has drawn it.
    void finish_scene()
    {
        if (renderer().scene_open)
            renderer().flush();
        process().wait_renderer_idle();
    }

    // The writer's viewport, depth 0..1.
    void set_viewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
    {
        const uint32_t viewport[6] = {x, y, width, height, 0, 0x3F800000};
        renderer().set_viewport7(reinterpret_cast<const uint8_t*>(viewport));
    }
    // Commands the writer would not make, as they stand.
    void raw(std::initializer_list<uint32_t> words)
    {
        for (uint32_t word : words) {
            std::memcpy(renderer().queue + renderer().write_pos, &word, 4);
            renderer().write_pos += 4;
        }
    }

    // The queue's words from byte `from`.
    std::vector<uint32_t> queue_words(uint32_t from, uint32_t count)
    {
        std::vector<uint32_t> words(count);
        std::memcpy(words.data(), renderer().queue + from, 4 * count);
        return words;
    }

    primitive_recorder_t& recorder() { return primitive_recorder_t::instance(); }

    // Where a scene's own commands start: after opcode 2 and its block and
    // the opcode 10 that follows.
    static constexpr uint32_t scene_start = 4 + 8 + 8 + 4 + sizeof(windows::win3d::d3_render_state_t) + 4;
};

} // namespace windows_test
