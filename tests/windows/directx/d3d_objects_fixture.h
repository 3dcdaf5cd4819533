#pragma once

// The DirectDraw fixture with Direct3D on top: Direct3D objects from the
// DirectDraw object's QueryInterface, render targets and devices made as a
// guest makes them, a guest callback that records its calls, and the
// renderer's queue read back as words.

#include "tests/windows/directx/ddraw_fixture.h"

#include "windows/core/handle_table.h"
#include "windows/directx/d3d_records.h"
#include "windows/directx/interface_ids.h"
#include "windows/directx/renderer.h"

#include <cstring>
#include <initializer_list>
#include <thread>
#include <utility>
#include <vector>

namespace windows_test {

using windows::d3_device_t;
using windows::d3_material_t;
using windows::d3_viewport_t;
using windows::direct3d_t;

// Vtable slots of the Direct3D interfaces.
namespace d3d_slot {
// IDirect3D, IDirect3D2 and IDirect3D7
constexpr uint32_t enum_devices1 = 4, create_material1 = 6, create_viewport1 = 7;
constexpr uint32_t enum_devices = 3, create_material2 = 5, create_viewport2 = 6, create_device2 = 8;
constexpr uint32_t create_device7 = 4, enum_zbuffer_formats7 = 6;
// IDirect3DDevice2
constexpr uint32_t add_viewport2 = 6, enum_texture_formats2 = 9, begin_scene2 = 10, end_scene2 = 11,
                   set_current_viewport2 = 13, get_render_state2 = 22, set_render_state2 = 23,
                   set_transform2 = 26, get_transform2 = 27;
// IDirect3DDevice7
constexpr uint32_t get_caps7 = 3, enum_texture_formats7 = 4, begin_scene7 = 5, end_scene7 = 6, clear7 = 10,
                   set_viewport7 = 13, set_render_state7 = 20, set_texture7 = 35, set_stage_state7 = 37,
                   set_clip_plane7 = 46, get_info7 = 48;
// IDirect3DViewport3, IDirect3DMaterial, IDirect3DTexture2
constexpr uint32_t set_viewport = 5, set_background = 8, set_viewport2 = 17, clear2 = 20;
constexpr uint32_t set_material1 = 4, get_handle_material1 = 6;
constexpr uint32_t get_handle_texture2 = 3, load_texture2 = 5;
} // namespace d3d_slot

class d3d_objects_fixture_t : public ddraw_fixture_t {
protected:
    static constexpr uint32_t code_at = 0x2000, calls_at = 0x2100, arguments_at = 0x2104, scratch_at = 0x2800;

    // A Direct3D interface of the version from the DirectDraw object.
    uint32_t direct3d(uint32_t version)
    {
        const windows::guid_t* const iids[] = {&windows::iid_idirect3d, &windows::iid_idirect3d2,
                                               &windows::iid_idirect3d3, &windows::iid_idirect3d7};
        put_guid(at(scratch_at), *iids[version == 7 ? 3 : version - 1]);
        EXPECT_EQ(call_method(dd, slot::query_interface, {at(scratch_at), at(scratch_at + 16)}), windows::dd_ok)
            << report;
        return get32(at(scratch_at + 16));
    }
    // CreateDevice of IDirect3D2 or 7 on the surface: the result, the
    // interface at `made`.
    uint32_t create_device(uint32_t d3d, uint32_t target, uint32_t& made)
    {
        put32(at(scratch_at + 32), 0);
        const bool seventh = process().com_object_data(d3d) == 7;
        const uint32_t result = call_method(d3d, seventh ? d3d_slot::create_device7 : d3d_slot::create_device2,
                                            {at(scratch_at), target, at(scratch_at + 32)});
        made = get32(at(scratch_at + 32));
        return result;
    }
    uint32_t device(uint32_t d3d, uint32_t target)
    {
        uint32_t made = 0;
        EXPECT_EQ(create_device(d3d, target, made), windows::dd_ok) << report;
        // The new workers have started and wait.
        wait_workers();
        return made;
    }
    // An interface made into `scratch_at` + 48 by a creating method.
    uint32_t made_by(uint32_t self, uint32_t method_slot)
    {
        EXPECT_EQ(call_method(self, method_slot, {at(scratch_at + 48), 0}), windows::dd_ok) << report;
        return get32(at(scratch_at + 48));
    }

    template <class T>
    T* object_of(uint32_t iface)
    {
        windows::handle_base_t* const object = table().lookup(process().com_object_handle(iface));
        return object && object->type == T::handle_type ? static_cast<T*>(object) : nullptr;
    }
    windows::win3d::d3_renderer_t& renderer() { return *process().renderer; }

    // A stdcall callback of `count` dwords that counts its calls, keeps the
    // arguments of the last one and returns `result`.
    uint32_t callback(uint32_t count, uint32_t result)
    {
        put32(at(calls_at), 0);
        uint8_t* code = host(at(code_at));
        const auto emit = [&code](std::initializer_list<uint8_t> bytes) {
            for (const uint8_t b : bytes)
                *code++ = b;
        };
        const auto emit32 = [&code](uint32_t value) {
            std::memcpy(code, &value, 4);
            code += 4;
        };
        emit({0xFF, 0x05}); // inc dword [calls]
        emit32(at(calls_at));
        for (uint32_t i = 0; i < count; ++i) {
            emit({0x8B, 0x44, 0x24, uint8_t(4 + 4 * i), 0xA3}); // mov eax, [esp + 4 + 4i]; mov [argument i], eax
            emit32(at(arguments_at + 4 * i));
        }
        emit({0xB8}); // mov eax, result
        emit32(result);
        emit({0xC2, uint8_t(4 * count), 0}); // ret
        return at(code_at);
    }
    uint32_t calls() { return get32(at(calls_at)); }
    uint32_t argument(uint32_t i) { return get32(at(arguments_at + 4 * i)); }
    // A body that calls guest code comes back to the stub more than once:
    // runs it to its end, EAX.
    uint32_t finish(uint32_t eax)
    {
        for (int slice = 0; slice < 100 && !environment().active_calls.empty(); ++slice)
            cpu().run(1000);
        return environment().active_calls.empty() ? cpu().regs[i386::EAX] : eax;
    }
    uint32_t guest32(uint32_t address)
    {
        uint32_t value = 0;
        process().cpu->memory_read_block(reinterpret_cast<uint8_t*>(&value), address, 4, false);
        return value;
    }

    // The queue's words from `offset` to the write position.
    std::vector<uint32_t> queued_from(uint32_t offset)
    {
        std::vector<uint32_t> words((renderer().write_pos - offset) / 4);
        std::memcpy(words.data(), renderer().queue + offset, words.size() * 4);
        return words;
    }
    // A method that may wait for the workers, called once they are idle:
    // a guest thread parked in the wait needs a scheduler.
    uint32_t call_idle(uint32_t self, uint32_t method_slot, std::vector<uint32_t> arguments)
    {
        if (process().renderer)
            wait_workers();
        return call_method(self, method_slot, std::move(arguments));
    }
    void wait_workers()
    {
        renderer().publish_behind();
        while (!renderer().all_idle())
            std::this_thread::yield();
    }
};

} // namespace windows_test
