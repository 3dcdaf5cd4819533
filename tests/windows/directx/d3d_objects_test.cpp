// The Direct3D object and its devices: the enumerations over the driver
// block, CreateDevice and the surface's device query with their refusals,
// the device's QueryInterface and Release, and the floating-point set-up.

#include "tests/windows/directx/d3d_objects_fixture.h"

#include "windows/core/guid.h"
#include "windows/directx/dd_surface.h"

#include <cstring>
#include <string>

namespace windows_test {
namespace {

// Each test calls the Direct3D methods through their vtable slots as a guest would, then compares
// the guest-visible answer with the host object behind it. SetUp gets a version 2 and a version 7
// interface from the DirectDraw object, and the tests pass these with an off-screen surface to
// device() or create_device(). Enumerations run a guest callback that records its arguments, so
// finish() has to complete the call before calls() or argument() is read. The device GUID and the
// renderer belong to the process and carry over between the steps of a test, which makes the order
// of those steps part of the check.
struct d3d_objects_test : d3d_objects_fixture_t {
    void SetUp() override
    {
        // direct3d() goes through the DirectDraw interface and guest scratch memory, so the base
        // fixture is set up first.
        d3d_objects_fixture_t::SetUp();
        d3d2 = direct3d(2);
        d3d7 = direct3d(7);
    }
    // The enumerations hand out pointers into this block, which the tests check as fixed offsets
    // from its start, such as 68 for the device description and 588 for the first texture format.
    uint32_t block() { return process().d3d_driver_block; }

    uint32_t d3d2 = 0;
    uint32_t d3d7 = 0;
};

TEST_F(d3d_objects_test, directdraw_makes_a_direct3d_object_for_each_version)
{
    for (const uint32_t version : {1u, 2u, 3u, 7u}) {
        const uint32_t iface = direct3d(version);
        ASSERT_NE(object_of<direct3d_t>(iface), nullptr) << version;
        EXPECT_EQ(object_of<direct3d_t>(iface)->version, version);
        // The version sits in the interface's own data too; create_device() reads it to choose
        // between slot 4 for version 7 and slot 8 for version 2.
        EXPECT_EQ(process().com_object_data(iface), version);
    }
    // Asking again for the same version makes a new object instead of returning the one from
    // SetUp.
    EXPECT_NE(object_of<direct3d_t>(d3d2), object_of<direct3d_t>(direct3d(2)));
}

TEST_F(d3d_objects_test, enum_devices_reports_the_one_device_once)
{
    // Still zero here: the enumeration that follows stores the GUID, as the check of its byte 15
    // shows.
    EXPECT_EQ(process().d3d_device_guid, (std::array<uint8_t, 16>{}));
    // The callback returns 1, which asks for more, so the single call counted below means there is
    // only one device and not that the callback stopped the enumeration.
    EXPECT_EQ(finish(call_method(d3d2, d3d_slot::enum_devices, {callback(6, 1), 0x55})), windows::dd_ok) << report;
    EXPECT_EQ(calls(), 1u);
    // One description as hardware and as software description.
    EXPECT_EQ(argument(3), block() + 68);
    EXPECT_EQ(argument(4), block() + 68);
    EXPECT_EQ(guest32(argument(3)), 252u);
    EXPECT_EQ(argument(5), 0x55u);
    EXPECT_EQ(guest32(argument(0)), 0x12345678u);
    EXPECT_EQ(process().d3d_device_guid[15], 0x02);

    // callback() clears the counter, so the count below belongs to this enumeration alone. Its 0
    // cancels, and the method still answers dd_ok.
    EXPECT_EQ(finish(call_method(d3d7, d3d_slot::enum_devices, {callback(4, 0), 0x66})), windows::dd_ok);
    EXPECT_EQ(calls(), 1u);
    EXPECT_EQ(argument(2), block() + 320);
    EXPECT_EQ(guest32(argument(2)), 0xBFFFFu);

    EXPECT_EQ(finish(call_method(d3d7, d3d_slot::enum_zbuffer_formats7, {0, callback(2, 1), 0x77})), windows::dd_ok);
    EXPECT_EQ(calls(), 1u);
    EXPECT_EQ(argument(0), block() + 556);
    // Offsets within a DDPIXELFORMAT: the flags at 4, where 0x400 is DDPF_ZBUFFER, and the depth
    // in bits at 12.
    EXPECT_EQ(guest32(argument(0) + 4), 0x400u);
    EXPECT_EQ(guest32(argument(0) + 12), 16u);
    EXPECT_EQ(guest32(argument(0) + 20), 0u);
}

TEST_F(d3d_objects_test, texture_formats_are_enumerated_until_the_callback_cancels)
{
    const uint32_t dev2 = device(d3d2, off_screen(64, 64, 16));
    const uint32_t dev7 = device(d3d7, off_screen(64, 64, 16));
    // A callback that returns 0 ends the enumeration after the first format, a count of 1; one
    // that returns 1 each time sees all 6.
    for (const auto& [result, count] : {std::pair{0u, 1u}, {1u, 6u}}) {
        EXPECT_EQ(finish(call_method(dev2, d3d_slot::enum_texture_formats2, {callback(2, result), 9})),
                  windows::dd_ok);
        EXPECT_EQ(calls(), count);
    }
    // The last DDSURFACEDESC: size 0, A8R8G8B8.
    EXPECT_EQ(argument(0), block() + 588 + 5 * 108);
    EXPECT_EQ(guest32(argument(0)), 0u);
    EXPECT_EQ(guest32(argument(0) + 104), 0x7000u);
    // The pixel format starts 72 bytes into a DDSURFACEDESC and its alpha mask lies 28 bytes into
    // that.
    EXPECT_EQ(guest32(argument(0) + 72 + 28), 0xFF000000u);
    // Version 7 passes a bare pixel format, taken from the same 108-byte records: 588 + 72 = 660
    // is the one inside the first record.
    EXPECT_EQ(finish(call_method(dev7, d3d_slot::enum_texture_formats7, {callback(2, 1), 9})), windows::dd_ok);
    EXPECT_EQ(calls(), 6u);
    EXPECT_EQ(argument(0), block() + 660 + 5 * 108);
    EXPECT_EQ(argument(1), 9u);
    // The first pixel format alone: RGB565.
    EXPECT_EQ(finish(call_method(dev7, d3d_slot::enum_texture_formats7, {callback(2, 0), 9})), windows::dd_ok);
    EXPECT_EQ(guest32(argument(0) + 16), 0xF800u);
}

TEST_F(d3d_objects_test, create_device_refuses_what_cannot_be_drawn_into)
{
    const uint32_t lost = off_screen(64, 64, 16);
    // Dropping the pixel memory is what makes a surface count as lost.
    surface(lost)->pixels.resize(0, true);
    uint32_t made = 0;
    EXPECT_EQ(create_device(d3d2, lost, made), windows::dderr_surfacelost);
    EXPECT_EQ(create_device(d3d7, off_screen(64, 64, 8), made), windows::dderr_invalidpixelformat);
    // The target here is a live COM interface of the wrong kind, a Direct3D object in place of a
    // surface.
    EXPECT_EQ(create_device(d3d7, d3d2, made), windows::e_invalidarg);
    // A `this` that is not a Direct3D object.
    EXPECT_EQ(process().ID32_CreateDevice(lost, 0, off_screen(64, 64, 16), at(scratch_at + 32)), windows::e_invalidarg);
    // create_device() zeroes the out cell before its call and reads it afterwards, so 0 means that
    // its last refusal stored no interface.
    EXPECT_EQ(made, 0u);
    // The renderer comes with the first device that is made; a refusal must happen before that
    // point.
    EXPECT_FALSE(process().renderer);
    // 32 bits are drawn by the 32-bit members.
    EXPECT_EQ(create_device(d3d7, off_screen(64, 64, 32), made), windows::dd_ok);
    EXPECT_NE(object_of<d3_device_t>(made), nullptr);
}

TEST_F(d3d_objects_test, a_second_device_of_another_size_draws_through_the_first_renderer)
{
    const uint32_t first = off_screen(640, 480, 16);
    const uint32_t dev = device(d3d2, first);
    d3_device_t* const made = object_of<d3_device_t>(dev);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->render_target.object(), surface(first));
    EXPECT_EQ(made->direct3d.object(), object_of<direct3d_t>(d3d2));
    EXPECT_EQ(process().com_object_data(dev), 2u);
    // Kept as a plain pointer to compare identity: the second device must find this renderer and
    // leave its state alone.
    const windows::win3d::d3_renderer_t* const renderer = process().renderer.get();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->version, 2u);
    device(d3d7, off_screen(320, 240, 32));
    EXPECT_EQ(process().renderer.get(), renderer);
    EXPECT_EQ(renderer->state.viewport.width, 640u);
    EXPECT_EQ(renderer->state.viewport.height, 480u);
}

TEST_F(d3d_objects_test, device_query_interface_serves_only_the_first_device_interface)
{
    const uint32_t dev = device(d3d2, off_screen(64, 64, 16));
    put_guid(at(0x400), windows::iid_idirect3ddevice);
    EXPECT_EQ(call_method(dev, slot::query_interface, {at(0x400), at(0x410)}), windows::dd_ok);
    EXPECT_EQ(object_of<d3_device_t>(get32(at(0x410))), object_of<d3_device_t>(dev));
    // The new interface is a version 1 view of the same device object, whose first interface
    // carries 2.
    EXPECT_EQ(process().com_object_data(get32(at(0x410))), 1u);

    // This is IDirect3DDevice2, the very kind of interface the device was created with; asking for
    // it still ends in the report.
    const windows::guid_t device2{0x93281501, 0x8CF8, 0x11D0, {0x89, 0xAB, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};
    put_guid(at(0x400), device2);
    call_method(dev, slot::query_interface, {at(0x400), at(0x410)});
    EXPECT_EQ(report, "Unsupported interface " + std::string(windows::guid_to_string(device2).c_str()) +
                          " in IDirect3DDevice::QueryInterface");
}

TEST_F(d3d_objects_test, each_device_interface_holds_one_reference_of_its_target)
{
    const uint32_t target = off_screen(64, 64, 16);
    const int64_t held_by_game = surface(target)->ref_count;
    const uint32_t dev = device(d3d2, target);
    put_guid(at(0x400), windows::iid_idirect3ddevice);
    ASSERT_EQ(call_method(dev, slot::query_interface, {at(0x400), at(0x410)}), windows::dd_ok);
    // One reference came with CreateDevice and one with QueryInterface, so a count of 1 would now
    // be 3.
    EXPECT_EQ(surface(target)->ref_count, held_by_game + 2);
    // Releasing both interfaces leaves the game's own references.
    EXPECT_EQ(call_idle(get32(at(0x410)), slot::release, {}), 0u);
    // Each interface counts its own references: the other one already answered 0 while this one
    // was still held.
    EXPECT_EQ(call_idle(dev, slot::release, {}), 0u);
    EXPECT_EQ(surface(target)->ref_count, held_by_game);
    EXPECT_FALSE(surface(target)->lost());
}

TEST_F(d3d_objects_test, the_surface_makes_a_device_for_the_enumerated_guid)
{
    const uint32_t target = off_screen(64, 64, 16);
    // Before any enumeration the device GUID is all zero.
    put_guid(at(0x400), windows::guid_t{});
    ASSERT_EQ(call_method(target, slot::query_interface, {at(0x400), at(0x410)}), windows::dd_ok) << report;
    d3_device_t* const made = object_of<d3_device_t>(get32(at(0x410)));
    ASSERT_NE(made, nullptr);
    // A device made by the surface has no Direct3D object behind it, so code that follows this
    // handle must allow for an empty one.
    EXPECT_FALSE(made->direct3d);
    EXPECT_EQ(surface(target)->device.object(), made);
    EXPECT_EQ(process().renderer->version, 1u);

    ASSERT_EQ(finish(call_method(d3d2, d3d_slot::enum_devices, {callback(6, 1), 0})), windows::dd_ok);
    std::memcpy(host(at(0x400)), process().d3d_device_guid.data(), 16);
    EXPECT_EQ(call_method(off_screen(16, 16, 8), slot::query_interface, {at(0x400), at(0x410)}),
              windows::dderr_invalidpixelformat);
    const uint32_t second = off_screen(32, 32, 16);
    const int64_t held_by_game = surface(second)->ref_count;
    ASSERT_EQ(call_method(second, slot::query_interface, {at(0x400), at(0x410)}), windows::dd_ok);
    EXPECT_EQ(surface(second)->ref_count, held_by_game + 1);
    // The surface's last Release closes it; the device forgets it.
    d3_device_t* const on_second = object_of<d3_device_t>(get32(at(0x410)));
    // This live handle keeps the device readable after the surface is gone.
    const windows::live_handle_t<d3_device_t> kept(process().com_object_handle(get32(at(0x410))), on_second);
    // The device holds a reference as well, so the count is forced to 1 to make the next Release
    // the last.
    surface(second)->ref_count = 1;
    EXPECT_EQ(call_idle(second, slot::release, {}), 0u);
    EXPECT_FALSE(kept->render_target);
}

TEST_F(d3d_objects_test, get_caps_and_get_info_report_the_device)
{
    const uint32_t dev = device(d3d7, off_screen(64, 64, 16));
    ASSERT_EQ(call_method(dev, d3d_slot::get_caps7, {at(0x400)}), windows::dd_ok);
    EXPECT_EQ(get32(at(0x400)), 0xBFFFFu);
    // The line caps start at 4 with their own size. Their 56 bytes and the 56 of the triangle caps
    // put the render depths at 4 + 112 = 116.
    EXPECT_EQ(get32(at(0x400 + 4)), 56u);
    EXPECT_EQ(get32(at(0x400 + 116)), 0x500u);
    EXPECT_EQ(get32(at(0x400 + 132)), 256u);
    EXPECT_EQ(get32(at(0x400 + 184)), 0x01000004u);
    EXPECT_EQ(get32(at(0x400 + 196)), 0x12345678u);
    EXPECT_EQ(get32(at(0x400 + 212)), 0x00060006u);
    EXPECT_EQ(get32(at(0x400 + 216)), 0x3Fu);
    // The description is 236 bytes long, so the byte after it must still be the guard.
    EXPECT_EQ(*host(at(0x400 + 236)), guard);

    // The first dword receives the smaller of the caller's size and 44: 100 gives 44, 8 gives 8.
    // The byte after that dword stays untouched.
    for (const auto& [size, written] : {std::pair{100u, 44u}, {8u, 8u}}) {
        EXPECT_EQ(call_method(dev, d3d_slot::get_info7, {1, at(0x600), size}), windows::dd_ok);
        EXPECT_EQ(get32(at(0x600)), written);
        EXPECT_EQ(*host(at(0x604)), guard);
    }
    EXPECT_EQ(call_method(dev, d3d_slot::get_info7, {2, at(0x600), 44}), windows::e_invalidarg);
}

TEST_F(d3d_objects_test, guest_code_after_create_device_rounds_to_nearest)
{
    // A truncating control word, as a program's own float-to-int code sets.
    cpu().fpu_cw = 0x0C7F;
    // Creating a device changes the rounding even with this set: bits 10 and 11 are cleared, and
    // 0x0C7F becomes 0x007F.
    process().fpu_preserve = 1;
    device(d3d2, off_screen(64, 64, 16));
    EXPECT_EQ(cpu().fpu_cw, 0x007F);
    // fld dword [value]; fistp dword [result]; jmp $
    const float value = 1.75f;
    std::memcpy(host(at(0x700)), &value, 4);
    uint8_t* code = host(at(0x720));
    const uint8_t bytes[] = {0xD9, 0x05, 0, 0, 0, 0, 0xDB, 0x1D, 0, 0, 0, 0, 0xEB, 0xFE};
    std::memcpy(code, bytes, sizeof bytes);
    // Both instructions have a two-byte opcode before their address, so the operands lie at 720h +
    // 2 and 720h + 8.
    put32(at(0x722), at(0x700));
    put32(at(0x728), at(0x704));
    cpu().eip = at(0x720);
    cpu().run(3);
    // 1.75 rounds to 2; with truncation still in force it would be 1.
    EXPECT_EQ(get32(at(0x704)), 2u);
}

} // namespace
} // namespace windows_test
