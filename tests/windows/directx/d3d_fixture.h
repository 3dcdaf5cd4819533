#pragma once

// The DirectDraw fixture with Direct3D objects made in-process (a Direct3D
// object and a device on an off-screen target, each with its guest COM
// object) and the process's renderer over that target, the rasterisers
// replaced by the recorder unless a test asks for real pixels. A test calls
// the device's methods as a guest does and reads back what was queued as a
// list of texts, one per command.

#include "tests/windows/directx/ddraw_fixture.h"
#include "tests/windows/directx/renderer_fixture.h"

#include "windows/directx/d3d_records.h"
#include "windows/directx/directdraw.h"
#include "windows/directx/renderer.h"

#include <string>
#include <vector>

namespace windows_test {

using windows::d3_device_t;
using windows::direct3d_t;

// Vtable slots of the drawing methods.
namespace draw_slot {
constexpr uint32_t draw_primitive2 = 29, draw_indexed2 = 30;
constexpr uint32_t draw_primitive3 = 28, draw_indexed3 = 29, draw_indexed_strided3 = 33;
constexpr uint32_t draw_primitive7 = 25, draw_indexed7 = 26, draw_indexed_strided7 = 30, draw_indexed_vb7 = 32;
constexpr uint32_t create_execute_buffer = 6, execute = 8;
constexpr uint32_t eb_release = 2, eb_lock = 4, eb_unlock = 5, eb_set_execute_data = 6;
constexpr uint32_t create_vertex_buffer7 = 5;
constexpr uint32_t vb_release = 2, vb_lock = 3, vb_unlock = 4, vb_process_vertices = 5;
} // namespace draw_slot

constexpr uint32_t pt_points = 1, pt_lines = 2, pt_line_strip = 3, pt_triangles = 4, pt_strip = 5, pt_fan = 6;

class d3d_fixture_t : public ddraw_fixture_t {
protected:
    // Guest addresses in the buffer page: the interface slots, then the
    // test's arrays.
    static constexpr uint32_t device_at = 0x3200, d3d_at = 0x3204, object_at = 0x3208, data_at = 0x3400;

    void SetUp() override
    {
        ddraw_fixture_t::SetUp();
        environment().render_threads = 1;
        target_iface = off_screen(64, 32, 16);
        // A page whose end no reservation follows: the next granule is
        // taken and given back.
        const windows::windows_process_t::reservation_t spare = process().reserve_virtual(0x20000, 0);
        process().free_virtual(spare.address);
        edge = process().reserve_virtual(0x10000, spare.address);
        ASSERT_EQ(edge.address, spare.address);
    }
    void TearDown() override
    {
        if (process().renderer && renderer().scene_open)
            finish();
        primitive_recorder_t::instance().clear();
        ddraw_fixture_t::TearDown();
    }

    // A Direct3D object of `version` and a device of it on the target,
    // reached through `interface_name` of interface version `extra`.
    uint32_t make_device(uint32_t version, const char* interface_name, uint32_t extra, bool recorded = true,
                         live_handle_t<windows::dd_surface_t> on = {})
    {
        if (!on)
            on = target();
        d3d_object = table().create<direct3d_t>(version);
        const live_handle_t<d3_device_t> device = table().create<d3_device_t>(d3d_object, on);
        process().create_renderer(*on.object(), version);
        if (recorded)
            renderer().rasterizers = {record_point, record_line, record_triangle};
        renderer().publish_batch = 0;
        // The whole target, depth 0 to 1, as a game's viewport would set.
        const uint32_t viewport[6] = {0, 0, 64, 32, 0, 0x3F800000};
        renderer().set_viewport7(reinterpret_cast<const uint8_t*>(viewport));
        const char* const d3d_names[8] = {"", "IDirect3D", "IDirect3D2", "IDirect3D3", "", "", "", "IDirect3D7"};
        d3d_iface = process().new_com_object(at(d3d_at), d3d_names[version], d3d_object.handle(), version);
        device_iface = process().new_com_object(at(device_at), interface_name, device.handle(), extra);
        return device_iface;
    }
    // A viewport of the device's Direct3D object over the whole target.
    uint32_t make_viewport()
    {
        const live_handle_t<windows::d3_viewport_t> viewport = table().create<windows::d3_viewport_t>(d3d_object);
        viewport->viewport_data = {44, 0, 0, 64, 32, 32, 16, 1, 1, 0, 1};
        return process().new_com_object(at(object_at), "IDirect3DViewport3", viewport.handle(), 3);
    }
    template <class T>
    T* object_of(uint32_t iface)
    {
        return static_cast<T*>(table().lookup(process().com_object_handle(iface)));
    }
    live_handle_t<windows::dd_surface_t> target() { return process().surface_of(target_iface); }
    windows::win3d::d3_renderer_t& renderer() { return *process().renderer; }

    void begin() { renderer().begin_scene(target(), 1); }
    void finish()
    {
        renderer().flush();
        process().wait_renderer_idle();
    }

    uint32_t draw(uint32_t slot, std::vector<uint32_t> arguments) { return call_method(device_iface, slot, arguments); }

    template <class T>
    uint32_t put_array(uint32_t offset, const std::vector<T>& values)
    {
        std::memcpy(host(at(offset)), values.data(), values.size() * sizeof(T));
        return at(offset);
    }
    // TL vertices whose sx is 10 × their number.
    uint32_t put_tl_vertices(uint32_t offset, uint32_t count)
    {
        std::vector<float> words;
        for (uint32_t i = 0; i < count; ++i) {
            const float vertex[8] = {10.0f * float(i), 4.0f * float(i % 7), 0.5f, 1.0f, 0, 0, 0, 0};
            words.insert(words.end(), vertex, vertex + 8);
        }
        return put_array(offset, words);
    }

    // The commands queued from byte `from` up to the write position: "F"
    // and the queued format, "S" state "=" value, "V" slot, "P" and "L"
    // point and line lists, "LS" strips, "T" a,b,c per triangle, "FAN" and
    // the indices, "CLEAR", "VP" for a viewport.
    std::vector<std::string> queued(uint32_t from)
    {
        using namespace windows::win3d;
        std::vector<std::string> events;
        // The format in force at `from`: the last one set before it.
        uint32_t format = 0;
        for (uint32_t at = 0; at < from; at += command_size(at, format)) {
        }
        uint32_t at = from;
        while (at < renderer().write_pos) {
            const uint32_t word = word_at(at);
            const uint32_t size = command_size(at, format);
            const uint32_t count = word >> 16;
            const bool listed = word & 0x100;
            std::string text;
            switch (word & 0xFF) {
            case op_set_vertex_format: text = "F" + hex(word >> 8); break;
            case op_set_render_state:
                text = "S" + std::to_string(word >> 8) + "=" + std::to_string(word_at(at + 4));
                break;
            case op_add_vertex: text = "V" + std::to_string(word >> 16); break;
            case op_set_viewport: text = "VP"; break;
            case op_set_texture: text = "TEX"; break;
            case op_clear_target: case op_clear_zbuffer: text = "CLEAR"; break;
            case op_end_batch: text = "END"; break;
            case op_draw_triangles:
                for (uint32_t t = 0; t < count; ++t) {
                    uint32_t a = 3 * t, b = 3 * t + 1, c = 3 * t + 2;
                    if (listed) {
                        const uint32_t base = at + 4 + 4 * (t / 2 * 3);
                        if (t % 2 == 0) {
                            a = word_at(base) & 0xFFFF, b = word_at(base) >> 16, c = word_at(base + 4) & 0xFFFF;
                        } else {
                            a = word_at(base + 8) & 0xFFFF, b = word_at(base + 8) >> 16, c = word_at(base + 4) >> 16;
                        }
                    }
                    events.push_back("T" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c));
                }
                break;
            default: {
                const char* names[] = {"P", "L", "LS", "", "FAN"};
                const uint32_t kind = (word & 0xFF) - op_draw_points;
                text = std::string(names[kind]) + std::to_string(count);
                if (listed)
                    for (uint32_t i = 0; i < index_count(word); ++i)
                        text += " " + std::to_string(uint16_t(word_at(at + 4 + 4 * (i / 2)) >> (16 * (i & 1))));
            }
            }
            if (!text.empty())
                events.push_back(text);
            at += size;
        }
        return events;
    }
    // The words of the first vertex queued for `slot` from byte `from`.
    std::vector<uint32_t> queued_vertex(uint32_t from, uint32_t slot)
    {
        uint32_t format = 0;
        for (uint32_t at = 0, size = 0; at < renderer().write_pos; at += size) {
            const uint32_t word = word_at(at);
            size = command_size(at, format);
            if (at >= from && (word & 0xFF) == windows::win3d::op_add_vertex && word >> 16 == slot) {
                std::vector<uint32_t> words(size / 4 - 1);
                std::memcpy(words.data(), renderer().queue + at + 4, size - 4);
                return words;
            }
        }
        return {};
    }
    // Where the scene's own commands start.
    static constexpr uint32_t scene_start = 4 + 8 + 8 + 4 + sizeof(windows::win3d::d3_render_state_t) + 4;

    // The last bytes before unmapped memory.
    uint32_t before_hole(uint32_t bytes) const { return edge.end - bytes; }
    void put_at(uint32_t address, const void* bytes, size_t size)
    {
        std::memcpy(edge.host + (address - edge.address), bytes, size);
    }

    uint32_t target_iface = 0;
    uint32_t d3d_iface = 0;
    windows::windows_process_t::reservation_t edge;
    live_handle_t<direct3d_t> d3d_object;
    uint32_t device_iface = 0;

private:
    static std::string hex(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%X", value);
        return text;
    }
    // The indices of a listed point, line, strip or fan command.
    static uint32_t index_count(uint32_t word)
    {
        using namespace windows::win3d;
        const uint32_t count = word >> 16;
        switch (word & 0xFF) {
        case op_draw_lines: return 2 * count;
        case op_draw_line_strip: return count + 1;
        case op_draw_triangle_fan: return count + 2;
        default: return count;
        }
    }
    uint32_t word_at(uint32_t at)
    {
        uint32_t word;
        std::memcpy(&word, renderer().queue + at, 4);
        return word;
    }
    // The bytes of the command at `at`, following the format it sets.
    uint32_t command_size(uint32_t at, uint32_t& format)
    {
        using namespace windows::win3d;
        const uint32_t word = word_at(at);
        const uint32_t count = word >> 16;
        const bool listed = word & 0x100;
        switch (word & 0xFF) {
        case op_begin_scene: return 4 + 8 + 8 + 4 + sizeof(d3_render_state_t);
        case op_set_viewport: return 4 + sizeof(d3_viewport_t);
        case op_set_transform: return 4 + 64;
        case op_set_render_state:
        case op_set_stage_state:
        case op_clear_target:
        case op_clear_zbuffer: return 8;
        case op_set_texture: return 12;
        case op_set_clip_plane: return 20;
        case op_set_vertex_format: format = word >> 8; return 4;
        case op_add_vertex: return 4 + 4 * vertex_words(format);
        case op_draw_triangles: return 4 + (listed ? 4 * (count + (count + 1) / 2) : 0);
        case op_draw_points:
        case op_draw_lines:
        case op_draw_line_strip:
        case op_draw_triangle_fan: return 4 + (listed ? 4 * ((index_count(word) + 1) / 2) : 0);
        default: return 4;
        }
    }
};

} // namespace windows_test
