// The device's state bodies on the renderer's queue: scenes, render and
// stage states, transforms, textures and texture handles, clears, and the
// viewport, material and texture objects; and a clear through a viewport
// larger than its surfaces.

#include "tests/windows/directx/d3d_objects_fixture.h"

#include "windows/directx/dd_surface.h"

#include <cstring>
#include <vector>

namespace windows_test {
namespace {

using windows::win3d::op_clear_target;
using windows::win3d::op_clear_zbuffer;
using windows::win3d::op_end_batch;
using windows::win3d::op_set_render_state;
using windows::win3d::op_set_stage_state;

// Calls the state methods of devices, viewports, materials and textures through their vtable slots
// and checks the result, the state the renderer stores and the words it queues for its workers.
// SetUp makes a version 7 device on a 64 by 64 target of 16 bits; tests of older methods make
// version 2 devices beside it, and all of them share the process's one renderer. Render states are
// queued only inside a scene, so begin() and end() frame what a test can read from the queue.
// Drawn pixels may be read only after wait_workers().
constexpr uint32_t scene_in_scene = 0x887602F8, scene_not_in_scene = 0x887602F9;

struct d3d_state_test : d3d_objects_fixture_t {
    void SetUp() override
    {
        d3d_objects_fixture_t::SetUp();
        d3d1 = direct3d(1);
        d3d7 = direct3d(7);
        target = off_screen(64, 64, 16);
        dev7 = device(d3d7, target);
    }
    // BeginScene and a Clear outside a scene may wait for the workers.
    uint32_t begin() { return call_idle(dev7, d3d_slot::begin_scene7, {}); }
    uint32_t end() { return call_method(dev7, d3d_slot::end_scene7, {}); }
    uint32_t set_render_state(uint32_t type, uint32_t value)
    {
        return call_method(dev7, d3d_slot::set_render_state7, {type, value});
    }
    // The IDirect3DTexture2 interface of a surface.
    uint32_t texture_of(uint32_t surface_iface)
    {
        // Every call overwrites guest memory at 400h and 410h, so a test puts its own data there
        // after asking for a texture, not before.
        put_guid(at(0x400), windows::iid_idirect3dtexture2);
        EXPECT_EQ(call_method(surface_iface, slot::query_interface, {at(0x400), at(0x410)}), windows::dd_ok);
        return get32(at(0x410));
    }
    // Slot 7 is CreateViewport in the first Direct3D interface only, so `d3d` has to be of version
    // 1.
    uint32_t viewport_on(uint32_t d3d) { return made_by(d3d, d3d_slot::create_viewport1); }
    // The game lets go of both interfaces of a texture whose handle it has
    // at 500h: one entry keeps the surface for three scenes, then it goes.
    void expect_kept_for_three_scenes(uint32_t texture, uint32_t texture_surface)
    {
        const windows::dd_surface_t* const kept = surface(texture_surface);
        // Read before the releases: from here on the number is all that is left of the texture, as
        // it would be for a game that kept only the handle.
        const uint32_t handle = get32(at(0x500));
        call_idle(texture, slot::release, {});
        call_idle(texture_surface, slot::release, {});
        for (int scene = 0; scene < 3; ++scene) {
            // Looked up ahead of each scene: the handle still resolves before the first, second
            // and third, and the third uses up the entry.
            EXPECT_EQ(table().lookup(handle), kept) << scene;
            ASSERT_EQ(process().texture_keepalive.size(), 1u);
            begin();
            end();
        }
        EXPECT_TRUE(process().texture_keepalive.empty());
        wait_workers();
        EXPECT_EQ(table().lookup(handle), nullptr);
    }

    uint32_t d3d1 = 0, d3d7 = 0, target = 0, dev7 = 0;
};

TEST_F(d3d_state_test, scenes_open_and_end_once)
{
    EXPECT_EQ(end(), scene_not_in_scene);
    // Tests compare with a starting count, since a Clear outside a scene raises it as well as
    // BeginScene.
    const uint32_t scenes = process().scene_count;
    EXPECT_EQ(begin(), windows::dd_ok);
    EXPECT_EQ(process().scene_count, scenes + 1);
    EXPECT_EQ(begin(), scene_in_scene);
    EXPECT_EQ(end(), windows::dd_ok);
    EXPECT_EQ(end(), scene_not_in_scene);
    surface(target)->pixels.resize(0, true);
    EXPECT_EQ(begin(), windows::dderr_surfacelost);
    // Neither the nested BeginScene nor the one on a lost target was counted; only a scene that
    // opens is.
    EXPECT_EQ(process().scene_count, scenes + 1);
    // Called on the process directly, because a Direct3D interface's own vtable would not lead to
    // BeginScene.
    EXPECT_EQ(process().ID3D_BeginScene(d3d7), windows::e_invalidarg);
}

TEST_F(d3d_state_test, render_states_queue_only_changes_inside_a_scene)
{
    // Outside a scene: stored, nothing queued.
    const uint32_t outside = renderer().write_pos;
    EXPECT_EQ(set_render_state(7, 1), windows::dd_ok);
    EXPECT_EQ(renderer().write_pos, outside);
    EXPECT_EQ(renderer().state.render_state[7], 1u);
    // Saved to show later that setting state 3 does not change the stored state 3.
    const uint32_t address_before = renderer().state.render_state[3];

    ASSERT_EQ(begin(), windows::dd_ok);
    const uint32_t from = renderer().write_pos;
    // State 7 already holds 1 from before the scene, so nothing is queued. State 200 queues
    // nothing either.
    set_render_state(7, 1);
    set_render_state(200, 5);
    EXPECT_EQ(renderer().write_pos, from);
    // TEXTUREADDRESS is queued as its U and V states.
    set_render_state(3, 3);
    // A change takes two words, the operation with the state's number from bit 8 up and then the
    // value, so this one call queues four.
    EXPECT_EQ(queued_from(from),
              (std::vector<uint32_t>{op_set_render_state | 44 << 8, 3, op_set_render_state | 45 << 8, 3}));
    // A marker value, so that the read that follows must really write the cell.
    put32(at(0x400), 0x1234);
    // Slot 21 is GetRenderState. State 3 reads back its old value, because the call above went to
    // 44 and 45 alone.
    EXPECT_EQ(call_method(dev7, 21, {3, at(0x400)}), windows::dd_ok);
    EXPECT_EQ(get32(at(0x400)), address_before);
    EXPECT_EQ(call_method(dev7, 21, {200, at(0x400)}), windows::dd_ok);
    // State 200 answers dd_ok, and the cell still holds what the previous read put there.
    EXPECT_EQ(get32(at(0x400)), address_before);

    // Stage 0's ADDRESS sets its U and V states too; 25 is refused.
    const uint32_t stages = renderer().write_pos;
    EXPECT_EQ(call_method(dev7, d3d_slot::set_stage_state7, {0, 12, 3}), windows::dd_ok);
    // Stage states carry their number from bit 16 up. Unlike render state 3, state 12 is queued
    // itself ahead of 13 and 14, which makes six words.
    EXPECT_EQ(queued_from(stages),
              (std::vector<uint32_t>{op_set_stage_state | 12 << 16, 3, op_set_stage_state | 13 << 16, 3,
                                     op_set_stage_state | 14 << 16, 3}));
    EXPECT_EQ(call_method(dev7, d3d_slot::set_stage_state7, {0, 25, 1}), windows::e_invalidarg);
    call_method(dev7, d3d_slot::set_stage_state7, {1, 0, 1});
    EXPECT_EQ(report, "ID3D3_SetTextureStageState - stage 1 specified");
}

TEST_F(d3d_state_test, transforms_and_clip_planes)
{
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i) * 0.5f + 1.0f;
    std::memcpy(host(at(0x400)), matrix, 64);
    // Slots 11 and 12 are SetTransform and GetTransform; the matrix goes in at 400h and must come
    // back at 500h byte for byte.
    EXPECT_EQ(call_method(dev7, 11, {2, at(0x400)}), windows::dd_ok);
    EXPECT_EQ(call_method(dev7, 12, {2, at(0x500)}), windows::dd_ok);
    EXPECT_EQ(std::memcmp(host(at(0x500)), matrix, 64), 0);
    EXPECT_EQ(call_method(dev7, d3d_slot::set_clip_plane7, {5, at(0x400)}), windows::dd_ok);
    // A plane is the first four floats at 400h, so its last one is matrix[3] = 3 * 0.5 + 1 = 2.5.
    EXPECT_EQ(renderer().state.clip_planes[5][3], matrix[3]);
    // Planes run from 0 to 5, and 6 is the first number refused.
    EXPECT_EQ(call_method(dev7, d3d_slot::set_clip_plane7, {6, at(0x400)}), windows::e_invalidarg);
    call_method(dev7, 12, {5, at(0x500)});
    EXPECT_EQ(report, "Unsupported transform 5\n");
    call_method(dev7, 11, {16, at(0x400)});
    EXPECT_EQ(report, "Invalid transform type in SetTransform: 16");
}

TEST_F(d3d_state_test, state_bodies_keep_a_preserved_fpu_set_up)
{
    std::memset(host(at(0x400)), 0, 64);
    // With the flag set the truncating control word survives SetTransform; without it the rounding
    // bits are cleared, 0x0C7F to 0x007F.
    for (const auto& [preserve, after] : {std::pair{1u, 0x0C7F}, {0u, 0x007F}}) {
        process().fpu_preserve = preserve;
        // Set again in each round, because a call without the flag changes it.
        cpu().fpu_cw = 0x0C7F;
        EXPECT_EQ(call_method(dev7, 11, {1, at(0x400)}), windows::dd_ok);
        EXPECT_EQ(cpu().fpu_cw, after) << preserve;
    }
    // Render states leave the FPU alone.
    cpu().fpu_cw = 0x0C7F;
    // The loop ended with the flag at 0, the case in which SetTransform would change the control
    // word, so an unchanged one shows that render states do not touch it.
    set_render_state(7, 0);
    EXPECT_EQ(cpu().fpu_cw, 0x0C7F);
}

TEST_F(d3d_state_test, clear_outside_a_scene_opens_one_of_its_own)
{
    const uint32_t scenes = process().scene_count;
    const float depth = 1.0f;
    uint32_t depth_bits;
    // Method arguments are plain dwords, so the depth travels as the bits of the float.
    std::memcpy(&depth_bits, &depth, 4);
    // One small rectangle; the clear still covers the viewport.
    put32(at(0x400), 0);
    // The flags 3 ask for target and depth buffer together, 1 + 2.
    EXPECT_EQ(call_idle(dev7, d3d_slot::clear7, {1, at(0x400), 3, 0x00FF0000, depth_bits, 0}), windows::dd_ok);
    EXPECT_EQ(process().scene_count, scenes + 1);
    EXPECT_FALSE(renderer().scene_open);
    // The last 20 bytes are five words: two clears of an operation and its value each, then the
    // end of the batch.
    const std::vector<uint32_t> tail = queued_from(renderer().write_pos - 20);
    EXPECT_EQ(tail, (std::vector<uint32_t>{op_clear_target, 0x00FF0000, op_clear_zbuffer, depth_bits, op_end_batch}));
    const uint32_t cleared_scene = renderer().write_pos;
    wait_workers();
    // The corner pixel lies far from the rectangle's origin and is cleared all the same. Full red
    // keeps its top 5 bits in a 16-bit pixel, 0xF800.
    EXPECT_EQ(pixel<uint16_t>(target, 63, 63), 0xF800);
    // A stencil clear alone queues a scene without clears.
    EXPECT_EQ(call_idle(dev7, d3d_slot::clear7, {0, 0, 4, 0, 0, 0}), windows::dd_ok);
    EXPECT_EQ(process().scene_count, scenes + 2);
    // The write position starts each scene at the same place, so a scene without the two clears
    // ends 2 * 2 * 4 = 16 bytes earlier.
    EXPECT_EQ(renderer().write_pos, cleared_scene - 16);
}

TEST_F(d3d_state_test, textures_bind_by_interface_and_by_handle)
{
    const uint32_t texture_surface = off_screen(16, 16, 16);
    const uint32_t texture = texture_of(texture_surface);
    EXPECT_EQ(call_method(dev7, d3d_slot::set_texture7, {0, texture}), windows::dd_ok);
    // The renderer keeps the surface itself, whichever interface it was bound through.
    EXPECT_EQ(renderer().state.texture, surface(texture_surface));
    EXPECT_EQ(call_method(dev7, d3d_slot::set_texture7, {0, 0}), windows::dd_ok);
    EXPECT_EQ(renderer().state.texture, nullptr);

    // D3DRENDERSTATE_TEXTUREHANDLE with the handle GetHandle gave.
    const uint32_t dev2 = device(direct3d(2), off_screen(64, 64, 16));
    EXPECT_EQ(call_method(texture, d3d_slot::get_handle_texture2, {dev2, at(0x500)}), windows::dd_ok);
    const uint32_t handle = get32(at(0x500));
    // The texture handle is the surface's own number in the handle table, which is why it can be
    // resolved with a plain lookup.
    EXPECT_EQ(handle, process().surface_of(texture).handle());
    EXPECT_EQ(call_method(dev2, d3d_slot::set_render_state2, {1, handle}), windows::dd_ok);
    // The state was set on the version 2 device, yet it shows in the renderer that the version 7
    // device uses too.
    EXPECT_EQ(renderer().state.texture, surface(texture_surface));
    EXPECT_EQ(call_method(dev2, d3d_slot::set_render_state2, {1, 0}), windows::dd_ok);
    EXPECT_EQ(renderer().state.texture, nullptr);

    call_method(dev7, d3d_slot::set_texture7, {1, texture});
    EXPECT_EQ(report, "ID3D3_SetTexture - stage 1 specified");
}

TEST_F(d3d_state_test, a_texture_handle_keeps_its_surface_for_three_scenes)
{
    const uint32_t texture_surface = off_screen(16, 16, 16);
    const uint32_t texture = texture_of(texture_surface);
    // The handle is stored at 500h, where the helper reads it.
    ASSERT_EQ(call_method(texture, d3d_slot::get_handle_texture2, {dev7, at(0x500)}), windows::dd_ok);
    expect_kept_for_three_scenes(texture, texture_surface);
}

// A handle asked for again keeps the one entry, for three scenes from the
// last time it was asked for.
TEST_F(d3d_state_test, a_texture_handle_asked_for_again_keeps_one_entry)
{
    const uint32_t texture_surface = off_screen(16, 16, 16);
    const uint32_t texture = texture_of(texture_surface);
    const auto get_handle = [&] { return call_method(texture, d3d_slot::get_handle_texture2, {dev7, at(0x500)}); };
    for (int call = 0; call < 3; ++call)
        ASSERT_EQ(get_handle(), windows::dd_ok);
    ASSERT_EQ(process().texture_keepalive.size(), 1u);
    begin();
    end();
    // One of the three scenes has passed. If this call did not start the count again, the entry
    // would last two more and the helper's third lookup would fail.
    ASSERT_EQ(get_handle(), windows::dd_ok);
    expect_kept_for_three_scenes(texture, texture_surface);
}

// A device lists a viewport once: a second add is refused and changes
// nothing, while another device still takes it.
TEST_F(d3d_state_test, a_device_adds_a_viewport_once)
{
    // add_viewport2 is a slot of the version 2 device interface, so the devices come from a
    // version 2 object.
    const uint32_t d3d2 = direct3d(2);
    const uint32_t viewport = viewport_on(d3d1);
    const uint32_t first = device(d3d2, off_screen(32, 32, 16));
    const uint32_t second = device(d3d2, off_screen(32, 32, 16));
    d3_viewport_t* const object = object_of<d3_viewport_t>(viewport);
    EXPECT_EQ(call_method(first, d3d_slot::add_viewport2, {viewport}), windows::dd_ok);
    EXPECT_EQ(call_method(first, d3d_slot::add_viewport2, {viewport}), windows::e_invalidarg);
    EXPECT_EQ(object_of<d3_device_t>(first)->viewports.size(), 1u);
    EXPECT_EQ(call_method(second, d3d_slot::add_viewport2, {viewport}), windows::dd_ok);
    // The viewport remembers one device, the last that took it, although both lists now hold it.
    EXPECT_EQ(object->device, process().com_object_handle(second));
    // The first device refuses by its own list, not by the viewport's `device`, which names the
    // second one. The refusal must also leave that field as it is.
    EXPECT_EQ(call_method(first, d3d_slot::add_viewport2, {viewport}), windows::e_invalidarg);
    EXPECT_EQ(object->device, process().com_object_handle(second));
    EXPECT_EQ(object_of<d3_device_t>(first)->viewports.size(), 1u);
}

TEST_F(d3d_state_test, viewports_store_their_data_and_clear_through_their_device)
{
    const uint32_t viewport = viewport_on(d3d1);
    // Even a version 1 object hands out a viewport interface of version 3, which is what makes the
    // slots of SetViewport2 and Clear2 usable here.
    EXPECT_EQ(process().com_object_data(viewport), 3u);
    // The viewport has not been added to any device, so there is nothing to clear through.
    EXPECT_EQ(call_idle(viewport, d3d_slot::clear2, {0, 0, 1, 0, 0, 0}), windows::e_invalidarg);
    // SetViewport2 through the viewport of an IDirect3D.
    const uint32_t record[11] = {44, 10, 20, 30, 40, 0, 0, 0, 0, 0, 0x3F800000};
    // Eleven dwords: the size of 44 bytes, x, y, width and height, four clip values, then the
    // depth range from 0 to 0x3F800000, which is 1.0f.
    std::memcpy(host(at(0x400)), record, 44);
    EXPECT_EQ(call_method(viewport, d3d_slot::set_viewport2, {at(0x400)}), windows::dd_ok);
    d3_viewport_t* const object = object_of<d3_viewport_t>(viewport);
    EXPECT_EQ(object->viewport_data.dwX, 10u);
    EXPECT_EQ(object->viewport_data.dwY, 20u);
    EXPECT_EQ(object->viewport_data.dvMaxZ, 1.0f);

    // Backgrounds: a material's handle, 0, or nothing else.
    const uint32_t material = made_by(d3d1, d3d_slot::create_material1);
    EXPECT_EQ(process().com_object_data(material), 1u);
    EXPECT_EQ(process().com_object_data(made_by(direct3d(2), d3d_slot::create_material2)), 2u);
    const uint32_t second_target = off_screen(32, 32, 16);
    const uint32_t dev2 = device(direct3d(2), second_target);
    EXPECT_EQ(call_method(material, d3d_slot::get_handle_material1, {dev2, at(0x500)}), windows::dd_ok);
    EXPECT_EQ(call_method(material, d3d_slot::get_handle_material1, {viewport, at(0x500)}), windows::e_invalidarg);
    // Read after the refused call, so the comparison also shows that the refusal left the earlier
    // handle in place.
    const uint32_t material_handle = get32(at(0x500));
    EXPECT_EQ(material_handle, process().com_object_handle(material));
    EXPECT_EQ(call_method(viewport, d3d_slot::set_background, {material_handle}), windows::dd_ok);
    EXPECT_EQ(object->background.object(), object_of<d3_material_t>(material));
    // A live handle of the wrong type, the viewport's own, is refused and the material set before
    // stays the background.
    EXPECT_EQ(call_method(viewport, d3d_slot::set_background, {process().com_object_handle(viewport)}),
              windows::e_invalidarg);
    EXPECT_TRUE(object->background);
    EXPECT_EQ(call_method(viewport, d3d_slot::set_background, {0}), windows::dd_ok);
    EXPECT_FALSE(object->background);

    // Added and current: the renderer takes the rectangle; Clear2 is the
    // device's Clear.
    EXPECT_EQ(call_method(dev2, d3d_slot::add_viewport2, {viewport}), windows::dd_ok);
    EXPECT_EQ(object->device, process().com_object_handle(dev2));
    EXPECT_EQ(call_method(dev2, d3d_slot::set_current_viewport2, {viewport}), windows::dd_ok);
    // Making the viewport current copies its stored rectangle, 10, 20, 30, 40, into the renderer.
    EXPECT_EQ(renderer().state.viewport.x, 10u);
    EXPECT_EQ(renderer().state.viewport.height, 40u);
    EXPECT_EQ(call_method(dev2, d3d_slot::set_current_viewport2, {material}), windows::e_invalidarg);
    const uint32_t scenes = process().scene_count;
    EXPECT_EQ(call_idle(viewport, d3d_slot::clear2, {0, 0, 1, 0x0000FF, 0, 0}), windows::dd_ok);
    EXPECT_EQ(process().scene_count, scenes + 1);
    // The clear went to the device the viewport was added to: the target is that of dev2, not the
    // one made in SetUp.
    EXPECT_EQ(renderer().target, surface(second_target));
}

TEST_F(d3d_state_test, load_copies_rows_of_equal_surfaces)
{
    const uint32_t source = off_screen(64, 64, 16, 0x5A);
    const uint32_t destination = off_screen(64, 64, 16, 0);
    // Cleared beforehand, so that the 1 found below can only come from Load.
    surface(destination)->texels_dirty = 0;
    EXPECT_EQ(call_method(texture_of(destination), d3d_slot::load_texture2, {texture_of(source)}), windows::dd_ok);
    // The last pixel of the last row: every byte of the source is 5Ah, so a 16-bit pixel reads
    // 0x5A5A.
    EXPECT_EQ(pixel<uint16_t>(destination, 63, 63), 0x5A5A);
    EXPECT_EQ(surface(destination)->texels_dirty, 1);
    EXPECT_EQ(call_method(texture_of(destination), d3d_slot::load_texture2, {texture_of(off_screen(32, 32, 16))}),
              windows::e_invalidarg);
    surface(destination)->pixels.resize(0, true);
    EXPECT_EQ(call_method(texture_of(destination), d3d_slot::load_texture2, {texture_of(source)}),
              windows::dderr_surfacelost);
}

// Surfaces whose rows sit inside a canary frame: rows above and below,
// bytes past each row's end.
struct canary_surface_t {
    // Differs from both bytes the test below draws, FFh for colour and 0 for depth, so a stray
    // write always shows.
    static constexpr uint8_t canary = 0xA5;
    static constexpr uint32_t margin_rows = 2, margin_bytes = 16;

    // Members are initialised in the order they are declared: the surface's own pointer and pitch
    // are saved before the body replaces them, and `row_bytes` is ready for `frame`. A surface of
    // 24 by 8 at 16 bits has rows of 48 bytes, a stride of 64 and 8 + 4 = 12 rows, 768 bytes in
    // all.
    canary_surface_t(windows::dd_surface_t& surface)
        : surface(surface), host(surface.pixels.host), pitch(surface.desc.lPitch),
          row_bytes(surface.width() * surface.bits_per_pixel() / 8),
          frame((surface.height() + 2 * margin_rows) * (row_bytes + margin_bytes), canary)
    {
        surface.desc.lPitch = int32_t(row_bytes + margin_bytes);
        // The first row begins two strides in, 128 bytes in that example. A write before the start
        // of a row lands in the spare bytes of the row above.
        surface.pixels.host = frame.data() + margin_rows * (row_bytes + margin_bytes);
    }
    // Gives the surface its own memory back before `frame` is freed. The workers must be idle by
    // then, because they draw through the replaced pointer.
    ~canary_surface_t()
    {
        surface.pixels.host = host;
        surface.desc.lPitch = pitch;
    }
    // Every byte outside `width` × `height` from the top left is a canary.
    bool frame_intact(uint32_t width, uint32_t height) const
    {
        const uint32_t stride = row_bytes + margin_bytes;
        const uint32_t inside = width * surface.bits_per_pixel() / 8;
        for (uint32_t y = 0; y < frame.size() / stride; ++y)
            for (uint32_t x = 0; x < stride; ++x) {
                // The area may be smaller than the surface. Pixels of the surface outside it were
                // filled with the canary too and must still hold it.
                const bool written = y >= margin_rows && y < margin_rows + height && x < inside;
                if (!written && frame[y * stride + x] != canary)
                    return false;
            }
        return true;
    }

    windows::dd_surface_t& surface;
    uint8_t* const host;
    const int32_t pitch;
    const uint32_t row_bytes;
    std::vector<uint8_t> frame;
};

TEST_F(d3d_state_test, a_viewport_larger_than_its_surfaces_writes_only_inside_both)
{
    // The two surfaces differ so that the depth buffer is the tighter bound: 32 by 16 against 24
    // by 8.
    const uint32_t small_target = off_screen(32, 16, 16);
    const uint32_t depth = make(request(ddscaps_zbuffer, 24, 8, 16));
    ASSERT_EQ(call_method(small_target, slot::add_attached, {depth}), windows::dd_ok);
    const uint32_t dev = device(d3d7, small_target);
    const canary_surface_t target_frame(*surface(small_target));
    const canary_surface_t depth_frame(*surface(depth));
    // The viewport is 64 by 32, larger than either surface, so the drawn area must shrink to the
    // smallest of each side: 24 wide and 8 high.
    const uint32_t viewport[6] = {0, 0, 64, 32, 0, 0x3F800000};
    std::memcpy(host(at(0x400)), viewport, sizeof viewport);
    ASSERT_EQ(call_method(dev, d3d_slot::set_viewport7, {at(0x400)}), windows::dd_ok);
    ASSERT_EQ(call_idle(dev, d3d_slot::clear7, {0, 0, 3, 0x00FFFFFF, 0, 0}), windows::dd_ok);
    // Both the pixel checks and the frames' destructors need the workers to have finished.
    wait_workers();
    // Column 23 of row 7 is the last pixel inside both surfaces, which shows that the clear
    // reached the far corner.
    EXPECT_EQ(pixel<uint16_t>(small_target, 23, 7), 0xFFFF);
    EXPECT_EQ(pixel<uint16_t>(depth, 23, 7), 0);
    // Columns 24 to 31 and rows 8 to 15 belong to the target but not to the depth buffer, and must
    // stay undrawn.
    EXPECT_TRUE(target_frame.frame_intact(24, 8));
    EXPECT_TRUE(depth_frame.frame_intact(24, 8));
}

} // namespace
} // namespace windows_test
