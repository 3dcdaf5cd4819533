/*
 * Records drawing calls as packed commands in one byte queue and manages the workers that replay
 * it. A scene rewinds the queue and sends the whole render state; after that a setter changes the
 * writer's state and, while the scene is open, queues the same change. Vertices are transformed
 * here, so workers receive screen positions. A worker sees commands only once write_pos has been
 * copied to it, which draws and clears do in batches and flush and the waits in full. Surfaces
 * travel as bare pointers, so the handles kept here must outlast the workers' reading.
 */
#include "windows/directx/renderer.h"

#include "board/system.h"
#include "windows/core/windows_process.h"
#include "windows/directx/dd_surface.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

namespace windows::win3d {

namespace {

constexpr uint32_t max_primitives = 0xFFFF;

// floorf without its library call, which a build for no particular
// processor makes: floats from 2^23 up, and NaN, are their own floor.
float floor_of(float value)
{
    // The test is negated so that NaN, which compares false with everything, is returned here too;
    // the conversion to int32_t below is undefined for it and for values out of range.
    if (!(std::fabs(value) < 8388608.0f))
        return value;
    const float truncated = float(int32_t(value));
    return truncated > value ? truncated - 1.0f : truncated;
}

// The nearest multiple of 1/256, halves upward: the rasterisers then see
// screen positions on an exact sub-pixel grid.
float snap_to_subpixel(float value) { return floor_of(value * 256.0f + 0.5f) * 0.00390625f; }

uint32_t read_word(const uint8_t* record, uint32_t offset)
{
    uint32_t value;
    std::memcpy(&value, record + offset, 4);
    return value;
}

float read_float(const uint8_t* record, uint32_t offset)
{
    float value;
    std::memcpy(&value, record + offset, 4);
    return value;
}

} // namespace

uint32_t d3_renderer_t::worker_count_for(int32_t setting)
{
    const uint32_t value = static_cast<uint32_t>(setting);
    return value == 0 ? 1 : std::min(value, max_workers);
}

d3_renderer_t::d3_renderer_t(windows_process_t* owner, system_t* host_machine, int32_t worker_setting,
                             uint32_t target_width, uint32_t target_height, uint32_t interface_version)
    : process(owner), system(host_machine), version(interface_version)
{
    state.reset(version);
    state.viewport.width = target_width;
    state.viewport.height = target_height;
    const uint32_t n = worker_count_for(worker_setting);
    // The slots exist before any thread starts, which the workers' all-idle
    // test reads: an empty slot counts as idle.
    workers.resize(n);
    // C++ runs no destructor for an object whose constructor throws, so the workers already
    // started have to be stopped here.
    try {
        for (uint32_t i = 0; i < n; ++i)
        {
            workers[i] = std::make_unique<d3_renderer_thread_t>(this, version, i, n);
            // Raised only after the slot is filled: a worker already running reads the slots below
            // this count through started_workers_idle.
            started.store(i + 1);
        }
    } catch (...) {
        // Destroying a thread that still runs ends the program.
        stop();
        workers.clear();
        throw;
    }
}

d3_renderer_t::~d3_renderer_t()
{
    stop();
    reported_missing.clear();
    while (!textures_in_use.empty())
        textures_in_use.pop_back();
    while (!workers.empty())
        workers.pop_back();
}

bool d3_renderer_t::all_idle() const
{
    for (const std::unique_ptr<d3_renderer_thread_t>& worker : workers)
        if (worker && !worker->is_idle())
            return false;
    return true;
}

// Runs on worker threads, perhaps while the constructor still fills the slots, so it goes by the
// count and not by the vector. With three workers wanted and one made, it looks at slot 0 only.
bool d3_renderer_t::started_workers_idle() const
{
    const uint32_t made = started.load();
    for (uint32_t i = 0; i < made; ++i)
        if (!workers[i]->is_idle())
            return false;
    return true;
}

void d3_renderer_t::publish(d3_renderer_thread_t& worker)
{
    {
        // A worker compares the positions and starts to wait under this lock. A store without it
        // could fall between the two, and the notification would be lost while the worker slept on
        // with work queued.
        std::lock_guard<std::mutex> guard(worker.lock);
        worker.write_pos.store(write_pos);
    }
    worker.wake.notify_one();
}

void d3_renderer_t::publish_behind()
{
    for (const std::unique_ptr<d3_renderer_thread_t>& worker : workers)
        if (worker && worker->write_pos.load() != write_pos)
            publish(*worker);
}

void d3_renderer_t::publish_to_idle()
{
    if (write_pos - batch_start < publish_batch)
        return;
    // The mark moves even when no worker was idle. With the default batch of 16384 and the mark at
    // 0, a draw ending at 16380 wakes nobody, one ending at 16400 can, and the next wake comes
    // from 32784 on.
    batch_start = write_pos;
    for (const std::unique_ptr<d3_renderer_thread_t>& worker : workers)
        if (worker && worker->idle.load() != 0 && worker->write_pos.load() != write_pos)
            publish(*worker);
}

void d3_renderer_t::stop()
{
    bool running = false;
    for (const std::unique_ptr<d3_renderer_thread_t>& worker : workers)
        running = running || (worker && worker->thread.joinable());
    if (!running)
        return;
    // Only work already queued is waited for.
    publish_behind();
    while (!all_idle())
        std::this_thread::yield();
    for (const std::unique_ptr<d3_renderer_thread_t>& worker : workers) {
        if (!worker)
            continue;
        std::lock_guard<std::mutex> guard(worker->lock);
        worker->write_pos.store(0);
        worker->read_pos.store(0);
    }
    // Rewound only after the drain, so the quit command has room even if the last scene filled the
    // queue.
    write_pos = 0;
    put_command(op_quit);
    scene_open = 1;
    flush();
    for (const std::unique_ptr<d3_renderer_thread_t>& worker : workers)
        if (worker && worker->thread.joinable())
            worker->thread.join();
}

void d3_renderer_t::reserve(uint32_t size)
{
    // put itself checks nothing. The subtraction cannot wrap, as write_pos stays at or below
    // queue_size; at 0x1FFFFC a bare 4-byte command still fits and an 8-byte one does not.
    if (size > queue_size - write_pos)
        system->fatal_error("Out of render queue space");
}

void d3_renderer_t::wait_idle()
{
    if (process) {
        process->wait_renderer_idle();
        return;
    }
    publish_behind();
    while (!all_idle())
        std::this_thread::yield();
}

void d3_renderer_t::begin_scene(const live_handle_t<dd_surface_t>& target_surface, uint32_t number)
{
    // The callers have waited; the queue is rewritten from its start, so a
    // worker still reading it would be a fault.
    if (!all_idle())
        wait_idle();
    scene_open = 1;
    scene_number = number;
    target = target_surface.object();
    zbuffer = target ? target->zbuffer.object() : nullptr;
    // The workers are idle: the surfaces of the last scene may go now.
    target_hold = target_surface;
    zbuffer_hold = target ? target->zbuffer : live_handle_t<dd_surface_t>();
    if (reset_seam)
        reset_seam(*this);
    for (const std::unique_ptr<d3_renderer_thread_t>& worker : workers) {
        {
            // The two stores belong together: between them the write position is 0 and the read
            // position still the old end, which a worker waking by itself would take for work.
            std::lock_guard<std::mutex> guard(worker->lock);
            worker->write_pos.store(0);
            worker->read_pos.store(0);
        }
        std::lock_guard<std::recursive_mutex> guard(stats_lock);
        busy_ticks += worker->busy_ticks.exchange(0);
        // The workers all replay the same commands, so the scene and primitive counts are taken
        // from worker 0 alone, while the busy time above is summed over all of them.
        if (worker->index == 0) {
            scenes += 1;
            triangles_drawn += worker->triangles_drawn;
            triangles += worker->triangles;
            lines += worker->lines;
            points += worker->points;
        }
        worker->triangles_drawn = worker->triangles = worker->lines = worker->points = 0;
    }
    write_pos = 0;
    // Has to go back together with write_pos: publish_to_idle subtracts the two unsigned, and a
    // mark left at 40000 with write_pos at 100 would wrap and pass for a full batch.
    batch_start = 0;
    const live_handle_t<dd_surface_t> current = current_texture;
    textures_in_use.clear();
    // The state copied below carries this texture's pointer to the workers without a set-texture
    // command, so the new list needs to hold it as well.
    if (current)
        textures_in_use.push_back(current);

    reserve(4 + 8 + 8 + 4 + sizeof(d3_render_state_t) + 4);
    put_command(op_begin_scene);
    put(uint64_t(reinterpret_cast<uintptr_t>(target)));
    put(uint64_t(reinterpret_cast<uintptr_t>(zbuffer)));
    put(uint32_t(0));
    put(state);
    // The state just sent holds the writer's format, while vertices are queued in the layout of
    // queued_format, from which the worker takes the size of each vertex.
    put_command(op_set_vertex_format | queued_format(state.fvf) << 8);
    // Scenes 0, 256, 512 and so on report. Nothing of this scene is published yet, so the workers'
    // lists are read while they are idle.
    if ((number & 0xFF) == 0)
        report_missing();
}

void d3_renderer_t::report_missing()
{
    static constexpr const char* kind_names[] = {"POINT16", "LINE16", "TRIANGLE16", "POINT32", "LINE32", "TRIANGLE32"};
    std::string text;
    for (const std::unique_ptr<d3_renderer_thread_t>& worker : workers)
        for (const auto& [missed, kind] : worker->missing) {
            // A key is reported once in the renderer's life, whatever its kind, as the map is
            // keyed by the number alone. Key 0x1a2b with kind 2 adds "TRIANGLE16:1a2b;" to the
            // text.
            if (!reported_missing.emplace(missed, kind).second)
                continue;
            char key_text[24];
            std::snprintf(key_text, sizeof(key_text), "%llx", static_cast<unsigned long long>(missed));
            text += kind < 6 ? kind_names[kind] : "?";
            text += ':';
            text += key_text;
            text += ';';
        }
    if (text.empty())
        return;
    text.insert(0, "Missing rasterizers: ");
    std::fprintf(stderr, "%s\n", text.c_str());
    std::printf("%s\n", text.c_str());
    system->host->report_error(text.c_str(), {});
}

void d3_renderer_t::flush()
{
    scene_open = 0;
    reserve(4);
    put_command(op_end_batch);
    for (const std::unique_ptr<d3_renderer_thread_t>& worker : workers)
        if (worker)
            publish(*worker);
}

void d3_renderer_t::set_viewport(const uint8_t* record)
{
    // Both records open with their size, so the rectangle starts at 4; the depth range lies at 36
    // and 40 in either, behind four floats that are not used here.
    set_viewport_values({read_word(record, 4), read_word(record, 8), read_word(record, 12), read_word(record, 16),
                         read_float(record, 36), read_float(record, 40)});
}

void d3_renderer_t::set_viewport7(const uint8_t* record)
{
    set_viewport_values({read_word(record, 0), read_word(record, 4), read_word(record, 8), read_word(record, 12),
                         read_float(record, 16), read_float(record, 20)});
}

void d3_renderer_t::set_viewport_values(const d3_viewport_t& viewport)
{
    state.viewport = viewport;
    state.update_viewport_matrix();
    if (!scene_open)
        return;
    reserve(4 + sizeof(d3_viewport_t));
    put_command(op_set_viewport);
    put(viewport);
}

void d3_renderer_t::set_transform(uint32_t type, const float matrix[16])
{
    float* const stored[] = {state.world, state.view, state.projection};
    if (type >= 1 && type <= 3)
        std::memcpy(stored[type - 1], matrix, 64);
    state.update_combined();
    if (!scene_open)
        return;
    reserve(4 + 64);
    put_command(op_set_transform | type << 8);
    std::memcpy(queue + write_pos, matrix, 64);
    write_pos += 64;
}

void d3_renderer_t::set_render_state(uint32_t index, uint32_t value)
{
    if (index == rs_textureaddress) {
        set_render_state(rs_textureaddressu, value);
        set_render_state(rs_textureaddressv, value);
        return;
    }
    // The range test comes first because the comparison indexes the array. An unchanged value is
    // not queued, which also spares the workers from dropping their chosen draw functions, as each
    // queued change makes them do.
    if (index >= render_state_count || state.render_state[index] == value)
        return;
    if (scene_open) {
        reserve(8);
        put_command(op_set_render_state | index << 8);
        put(value);
    }
    state.render_state[index] = value;
}

void d3_renderer_t::set_texture(uint32_t stage, const live_handle_t<dd_surface_t>& texture)
{
    dd_surface_t* const surface = texture.object();
    if (surface)
        texel_copies.bind(*surface);
    if (surface && surface->texels_dirty) {
        // Workers may still read the texels of a texture this scene or the
        // last one used; they are refilled once the workers are idle.
        const bool read = std::any_of(textures_in_use.begin(), textures_in_use.end(),
                                      [surface](const live_handle_t<dd_surface_t>& held) {
                                          return held.object() == surface;
                                      });
        if (read && !all_idle())
            wait_idle();
        make_texel_room(*surface);
        texel_copies.fill(*surface);
    }
    if (surface == state.texture)
        return;
    // Outside a scene nothing queued reads the texture: the current one is
    // held by `current_texture`, and the next scene's start lists it.
    if (scene_open) {
        // The queue holds a bare pointer; this handle keeps the surface alive until the next
        // begin_scene clears the list with the workers idle.
        if (surface)
            textures_in_use.push_back(texture);
        reserve(12);
        put_command(op_set_texture | (stage & 0xFF) << 8);
        put(uint64_t(reinterpret_cast<uintptr_t>(surface)));
    }
    state.texture = surface;
    current_texture = texture;
}

// A worker may read any texture bound since the scene began, so copies go
// back only while every worker is idle. The texture bound now stays: the
// draws queued next read it without binding it again.
void d3_renderer_t::make_texel_room(const dd_surface_t& surface)
{
    while (!texel_copies.fits(surface)) {
        dd_surface_t* const oldest = texel_copies.oldest_except(&surface, state.texture);
        if (!oldest)
            return;
        // Published first, since a worker with commands it was not told of would pass as idle and
        // later draw from a copy already given back.
        publish_behind();
        if (all_idle())
            texel_copies.give_back(*oldest);
        else
            // Other emulated threads may run meanwhile: the copies are
            // looked at again after.
            wait_idle();
    }
}

void d3_renderer_t::set_stage_state(uint32_t stage, uint32_t type, uint32_t value)
{
    if (type >= stage_state_count || state.stage_state[type] == value)
        return;
    if (scene_open) {
        reserve(8);
        put_command(op_set_stage_state | (stage & 0xFF) << 8 | type << 16);
        put(value);
    }
    state.stage_state[type] = value;
}

void d3_renderer_t::set_clip_plane(uint32_t plane, const float coefficients[4])
{
    if (plane >= 6)
        return;
    std::memcpy(state.clip_planes[plane], coefficients, 16);
    if (!scene_open)
        return;
    reserve(4 + 16);
    put_command(op_set_clip_plane | plane << 8);
    std::memcpy(queue + write_pos, coefficients, 16);
    write_pos += 16;
}

void d3_renderer_t::set_vertex_format(uint32_t code)
{
    if (code != state.fvf && scene_open) {
        reserve(4);
        put_command(op_set_vertex_format | queued_format(code) << 8);
    }
    state.set_vertex_format(code);
}

void d3_renderer_t::add_vertex(uint32_t vertex_index, const float* vertex, uint8_t clip)
{
    if (!scene_open)
        return;
    if (vertex_index >= d3_renderer_thread_t::vertex_table_size)
        system->fatal_error("add_vertex called with index %d", vertex_index);
    const uint32_t code = state.fvf;
    const uint32_t words = vertex_words(queued_format(code));
    reserve(4 + 4 * words);
    // The vertex is built in place and its command word written last, when the clip flags are
    // known. No worker can see the bytes yet, as write_pos moves only at the end. Commands are
    // multiples of four bytes, which keeps the floats aligned.
    uint8_t* const command = queue + write_pos;
    float* const out = reinterpret_cast<float*>(command + 4);
    uint8_t flags;
    const float* rest;
    if ((code & fvf_position_mask) == fvf_xyzrhw) {
        std::memcpy(out, vertex, 16);
        flags = clip != 255 ? clip : screen_clip_flags(out);
        rest = vertex + 4;
    } else {
        flags = state.transform_vertex(out, vertex);
        rest = vertex + 3;
    }
    // The normal and the reserved word are stepped over, as the queue does not carry them. With a
    // three-float position and a normal, reading goes on at vertex[6].
    rest += (code & fvf_normal ? 3 : 0) + (code & fvf_reserved1 ? 1 : 0);
    std::memcpy(out + 4, rest, 4 * (words - 4));
    // Rounded only after the clip flags were taken from the exact position. An x of 10.3 becomes
    // 2637/256, or 10.30078125.
    out[0] = snap_to_subpixel(out[0]);
    out[1] = snap_to_subpixel(out[1]);
    const uint32_t word = op_add_vertex | uint32_t(flags) << 8 | vertex_index << 16;
    std::memcpy(command, &word, 4);
    write_pos += 4 + 4 * words;
}

// The outcode of a pre-transformed vertex, against the viewport in screen
// space, each axis testing its smaller bound first.
uint8_t d3_renderer_t::screen_clip_flags(const float* vertex) const
{
    const d3_render_state_t& s = state;
    uint8_t flags = 0;
    if (vertex[3] <= 0)
        flags |= CLIP_W_NONPOSITIVE;
    if (vertex[0] < s.offset_x() - s.scale_x())
        flags |= CLIP_X_LOW;
    else if (vertex[0] > s.offset_x() + s.scale_x())
        flags |= CLIP_X_HIGH;
    // The y scale is negative in a usual viewport, as clip space points up and the screen down.
    // With offset 240 and scale -240 the smaller bound is 0, the top, and the larger 480.
    if (vertex[1] < s.offset_y() + s.scale_y())
        flags |= CLIP_Y_HIGH;
    else if (vertex[1] > s.offset_y() - s.scale_y())
        flags |= CLIP_Y_LOW;
    if (vertex[2] < s.offset_z())
        flags |= CLIP_Z_NEAR;
    else if (vertex[2] > s.offset_z() + s.scale_z())
        flags |= CLIP_Z_FAR;
    // No plane is evaluated here: while the state is nonzero each vertex gets the flag.
    if (s.render_state[rs_clipplaneenable] != 0)
        flags |= CLIP_USER;
    return flags;
}

void d3_renderer_t::queue_clear(uint8_t opcode, uint32_t value)
{
    if (!scene_open)
        return;
    reserve(8);
    put_command(opcode);
    put(value);
    publish_to_idle();
}

void d3_renderer_t::clear_target(uint32_t color) { queue_clear(op_clear_target, color); }
void d3_renderer_t::clear_zbuffer(uint32_t depth_bits) { queue_clear(op_clear_zbuffer, depth_bits); }

template <typename Index>
void d3_renderer_t::put_index_pairs(uint32_t index_count, Index index_at)
{
    for (uint32_t i = 0; i < index_count; i += 2) {
        // An odd count leaves the last upper half 0: indices 5, 6, 7 become 0x00060005 and
        // 0x00000007.
        const uint32_t high = i + 1 < index_count ? index_at(i + 1) : 0;
        put(uint32_t(index_at(i)) | high << 16);
    }
}

void d3_renderer_t::queue_draw(uint8_t opcode, uint32_t primitives, const uint16_t* indices, uint32_t centre)
{
    if (!indices) {
        reserve(4);
        put_command(opcode | primitives << 16);
        return;
    }
    const auto listed = [indices](uint32_t i) { return indices[i]; };
    uint32_t index_count = 0;
    switch (opcode) {
    case op_draw_points: index_count = primitives; break;
    case op_draw_lines: index_count = 2 * primitives; break;
    case op_draw_line_strip: index_count = primitives + 1; break;
    case op_draw_triangle_fan: index_count = primitives + 2; break;
    default: break;
    }
    // Two triangles share three words and an odd last one takes two, so three triangles need 3 + 2
    // = 5.
    const uint32_t words = opcode == op_draw_triangles ? primitives + (primitives + 1) / 2 : (index_count + 1) / 2;
    reserve(4 + 4 * words);
    put_command(opcode | 0x100 | primitives << 16);
    if (opcode == op_draw_triangle_fan) {
        put_index_pairs(index_count, [indices, centre](uint32_t i) { return i == 0 ? centre : indices[i - 1]; });
    } else if (opcode == op_draw_triangles) {
        // Each triangle's first two indices fill one word, and the third indices of a pair share
        // the word between. Indices 0 to 5 are queued as (0,1), (2,5), (3,4).
        for (uint32_t t = 0; t < primitives; ++t) {
            put(uint32_t(indices[3 * t]) | uint32_t(indices[3 * t + 1]) << 16);
            if (t % 2 == 0)
                put(uint32_t(indices[3 * t + 2]) | uint32_t(t + 1 < primitives ? indices[3 * t + 5] : 0) << 16);
        }
    } else {
        put_index_pairs(index_count, listed);
    }
}

// A draw of more primitives than the command's 16-bit count holds goes as
// several commands: lists by slices of their indices, strips sharing the
// joining index, fans repeating the centre. Without indices every vertex
// past 4095 is out of range anyway, so one full command draws all there is.
void d3_renderer_t::queue_draws(uint8_t opcode, int32_t primitives, const uint16_t* indices)
{
    if (!scene_open || primitives <= 0)
        return;
    const uint32_t total = uint32_t(primitives);
    if (!indices) {
        queue_draw(opcode, std::min(total, max_primitives), nullptr, 0);
    } else {
        const uint32_t step = opcode == op_draw_lines ? 2 : opcode == op_draw_triangles ? 3 : 1;
        const uint32_t centre = indices[0];
        // 70,000 triangles go as 65,535 and 4,465, the second part starting at index 196,605. A
        // line strip's second part starts at index 65,535, the last one of its first part, and a
        // fan's at 65,536 for the same reason.
        for (uint32_t done = 0; done < total; done += max_primitives) {
            const uint32_t part = std::min(total - done, max_primitives);
            if (opcode == op_draw_triangle_fan)
                queue_draw(opcode, part, indices + 1 + done, centre);
            else
                queue_draw(opcode, part, indices + step * done, 0);
        }
    }
    publish_to_idle();
}

void d3_renderer_t::draw_points(int32_t primitives, const uint16_t* indices)
{
    queue_draws(op_draw_points, primitives, indices);
}
void d3_renderer_t::draw_lines(int32_t primitives, const uint16_t* indices)
{
    queue_draws(op_draw_lines, primitives, indices);
}
void d3_renderer_t::draw_line_strip(int32_t primitives, const uint16_t* indices)
{
    queue_draws(op_draw_line_strip, primitives, indices);
}
void d3_renderer_t::draw_triangles(int32_t primitives, const uint16_t* indices)
{
    queue_draws(op_draw_triangles, primitives, indices);
}
void d3_renderer_t::draw_triangle_fan(int32_t primitives, const uint16_t* indices)
{
    queue_draws(op_draw_triangle_fan, primitives, indices);
}

void d3_renderer_t::take_stats(std::array<uint64_t, 6>& totals)
{
    std::lock_guard<std::recursive_mutex> guard(stats_lock);
    // Busy time is kept in nanoseconds and handed on in host ticks.
    const uint64_t per_second = system->host->ticks_per_second();
    // Computed in doubles because the integer product could pass 64 bits. With 10,000,000 ticks a
    // second, 5,000,000 ns come to 50,000 ticks.
    const uint64_t busy = uint64_t(double(busy_ticks) * double(per_second) / 1e9);
    const uint64_t taken[6] = {scenes, busy, triangles_drawn, triangles, lines, points};
    for (int i = 0; i < 6; ++i)
        totals[i] += taken[i];
    scenes = busy_ticks = triangles_drawn = triangles = lines = points = 0;
}

} // namespace windows::win3d
