// Flip, the gamma-control interface, palettes, and the DirectDraw object's
// enumeration, mode and retrace bodies.

#include "tests/windows/directx/ddraw_fixture.h"

#include "windows/core/handle_table.h"
#include "windows/directx/dd_palette.h"
#include "windows/directx/interface_ids.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

namespace windows_test {
namespace {

using windows::dd_palette_t;

// Drives the DirectDraw methods through their guest interfaces and checks both what the guest gets
// back and the host objects behind it. Methods that enumerate call a small piece of x86 code
// written by callback(); finish() then runs the CPU until the call is over, and the counter and
// last argument can be read from the buffer. There is one slot for that code, so a new callback()
// replaces the one before.
struct presentation_test : ddraw_fixture_t {
    // Offsets into the test's buffer. The code takes 23 bytes, well short of the counter at 2100h.
    static constexpr uint32_t code_at = 0x2000, calls_at = 0x2100, last_at = 0x2104;

    // A stdcall callback of `arguments` dwords that counts its calls, keeps
    // its first argument and returns `result`.
    uint32_t callback(uint32_t arguments, uint32_t result)
    {
        // Only the counter starts over with each callback; the last argument keeps its old value
        // until the code runs.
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
        emit({0x8B, 0x44, 0x24, 0x04, 0xA3}); // mov eax, [esp + 4]; mov [last], eax
        emit32(at(last_at));
        emit({0xB8}); // mov eax, result
        emit32(result);
        // stdcall leaves it to the callee to pop its arguments, so the count must match what the
        // caller pushes: three arguments give C2 0C 00. A wrong count would shift the guest's
        // stack.
        emit({0xC2, uint8_t(4 * arguments), 0}); // ret
        return at(code_at);
    }
    // A body that calls guest code comes back to the stub more than once
    // slice: runs it to its end, EAX.
    uint32_t finish(uint32_t eax)
    {
        // The limit of 100 slices turns a callback that never returns into a failed expectation
        // instead of a hang.
        for (int slice = 0; slice < 100 && !environment().active_calls.empty(); ++slice)
            cpu().run(1000);
        // A call still active after all slices yields the EAX passed in, since the register then
        // belongs to unfinished guest code.
        return environment().active_calls.empty() ? cpu().regs[i386::EAX] : eax;
    }
    // Guest memory outside the buffer page.
    std::string guest_text(uint32_t address)
    {
        // One byte more than is read, all zero, so the text ends even if the guest has no
        // terminator within 32 bytes.
        char text[33] = {};
        process().cpu->memory_read_block(reinterpret_cast<uint8_t*>(text), address, 32, false);
        return text;
    }
    uint32_t guest32(uint32_t address)
    {
        uint32_t value = 0;
        process().cpu->memory_read_block(reinterpret_cast<uint8_t*>(&value), address, 4, false);
        return value;
    }
    uint32_t flipping_primary()
    {
        // The mode has to be set first: the request for the primary names no size, and the tests
        // rely on it being 640 x 480 x 16.
        set_mode(640, 480, 16);
        return make(request(ddscaps_primary | ddscaps_flip | ddscaps_complex));
    }
    uint32_t palette_of(const std::vector<uint32_t>& first_entries)
    {
        // Clears all 256 entries, 1024 bytes, so those the caller leaves out are 0. The new
        // interface is written at 800h, right behind them; more than 256 entries would run into
        // it.
        std::memset(host(at(0x400)), 0, 1024);
        std::copy(first_entries.begin(), first_entries.end(), reinterpret_cast<uint32_t*>(host(at(0x400))));
        EXPECT_EQ(call_method(dd, slot::create_palette, {4, at(0x400), at(0x800), 0}), windows::dd_ok);
        return get32(at(0x800));
    }
    dd_palette_t* palette(uint32_t iface)
    {
        return static_cast<dd_palette_t*>(table().lookup(process().com_object_handle(iface)));
    }
};

TEST_F(presentation_test, flip_trades_the_blocks_of_the_primary_and_its_back_buffer)
{
    const uint32_t primary = flipping_primary();
    const uint32_t back = surface(primary)->back_buffer_iface;
    call_method(primary, slot::lock, {0, at(0x100), 0, 0});
    call_method(back, slot::lock, {0, at(0x200), 0, 0});
    // 36 is the offset of lpSurface in DDSURFACEDESC, the guest address of the locked pixels.
    const uint32_t front_memory = get32(at(0x100 + 36)), back_memory = get32(at(0x200 + 36));
    // Set by hand so that the flip can be seen to clear it.
    object()->gdi_visible = 1;
    EXPECT_EQ(call_method(primary, slot::flip, {0, 0}), windows::dd_ok);
    // The retrace waited for is used up.
    EXPECT_EQ(process().WaitForSingleObject(process().vblank_event, 0), 258u);
    EXPECT_EQ(object()->gdi_visible, 0);
    call_method(primary, slot::lock, {0, at(0x100), 0, 0});
    call_method(back, slot::lock, {0, at(0x200), 0, 0});
    EXPECT_EQ(get32(at(0x100 + 36)), back_memory);
    EXPECT_EQ(get32(at(0x200 + 36)), front_memory);
    EXPECT_EQ(surface(primary)->pixels.guest_address, back_memory);

    EXPECT_EQ(call_method(dd, slot::flip_to_gdi, {}), windows::dd_ok);
    EXPECT_EQ(object()->gdi_visible, 1);
    // Without a new retrace the next flip would park instead of returning at once.
    process().SetEvent(process().vblank_event);
    EXPECT_EQ(call_method(primary, slot::flip, {0, 1}), windows::dd_ok);
    EXPECT_EQ(object()->gdi_visible, 0);
    // With two blocks, a second flip brings the first one back to the front.
    EXPECT_EQ(surface(primary)->pixels.guest_address, front_memory);
}

// The retrace is the hand-made event: a Flip after the last one's retrace
// parks until the next is signalled.
TEST_F(presentation_test, a_second_flip_returns_only_after_the_next_retrace)
{
    const uint32_t primary = flipping_primary();
    const uint32_t front_memory = surface(primary)->pixels.guest_address;
    EXPECT_EQ(call_method(primary, slot::flip, {0, 0}), windows::dd_ok);
    // The result is ignored because this call does not finish here: the first flip used up the
    // retrace. EAX is checked once the call has ended.
    call_method(primary, slot::flip, {0, 0});
    // Ten rounds of scheduling without a signal must leave the call waiting; a flip that merely
    // gave up its time slice would finish here.
    for (int slice = 0; slice < 10; ++slice) {
        environment().scheduler_tick();
        environment().run_pending_switch();
        cpu().run(1000);
    }
    ASSERT_FALSE(environment().active_calls.empty());
    // One trade is done and the second still waits, so the primary shows the other block.
    EXPECT_NE(surface(primary)->pixels.guest_address, front_memory);
    process().SetEvent(process().vblank_event);
    for (int slice = 0; slice < 100 && !environment().active_calls.empty(); ++slice) {
        environment().scheduler_tick();
        environment().run_pending_switch();
        cpu().run(1000);
    }
    ASSERT_TRUE(environment().active_calls.empty());
    EXPECT_EQ(cpu().regs[i386::EAX], windows::dd_ok);
    EXPECT_EQ(surface(primary)->pixels.guest_address, front_memory);
}

TEST_F(presentation_test, attached_surfaces_are_enumerated_until_the_callback_cancels)
{
    const uint32_t primary = flipping_primary();
    const uint32_t depth = make(request(ddscaps_zbuffer, 640, 480, 16));
    call_method(primary, slot::add_attached, {depth});
    // A callback returning 0 stops the enumeration after the back buffer; returning 1 lets it
    // reach the depth surface, which was attached later and so comes second.
    for (const auto& [result, calls, last] :
         {std::tuple{0u, 1u, surface(primary)->back_buffer_iface}, {1u, 2u, depth}}) {
        EXPECT_EQ(finish(call_method(primary, slot::enum_attached, {0x77, callback(3, result)})), windows::dd_ok);
        EXPECT_EQ(get32(at(calls_at)), calls);
        EXPECT_EQ(get32(at(last_at)), last);
    }
}

TEST_F(presentation_test, an_override_must_match_the_surface)
{
    const uint32_t primary = flipping_primary();
    const uint32_t before = surface(primary)->pixels.guest_address;
    // Each candidate differs from the primary in just one respect, first the size, then the depth.
    // A refused flip must leave the primary's memory where it was.
    for (const uint32_t other : {off_screen(320, 240, 16), off_screen(640, 480, 32), off_screen(640, 480, 8)}) {
        EXPECT_EQ(call_method(primary, slot::flip, {other, 0}), windows::dderr_invalidparams);
        EXPECT_EQ(surface(primary)->pixels.guest_address, before);
    }
    const uint32_t same = off_screen(640, 480, 16);
    const uint32_t same_memory = surface(same)->pixels.guest_address;
    EXPECT_EQ(call_method(primary, slot::flip, {same, 0}), windows::dd_ok);
    EXPECT_EQ(surface(primary)->pixels.guest_address, same_memory);
    // The override really trades places: it receives the block the primary had, in its descriptor
    // as well.
    EXPECT_EQ(surface(same)->desc.lpSurface, before);
    // After the memory is dropped there is nothing to trade, so even a plain flip must report the
    // loss.
    object()->drop_surface_memory();
    EXPECT_EQ(call_method(primary, slot::flip, {0, 0}), windows::dderr_surfacelost);
}

TEST_F(presentation_test, gamma_ramps_are_kept_and_change_no_pixel)
{
    const uint32_t primary = flipping_primary();
    put_guid(at(0x100), windows::iid_idirectdrawgammacontrol);
    ASSERT_EQ(call_method(primary, slot::query_interface, {at(0x100), at(0x110)}), windows::dd_ok);
    const uint32_t gamma = get32(at(0x110));
    // The gamma interface holds a reference on the surface but counts its own users: its release
    // below returns 0 while the surface goes from 2 back to 1.
    EXPECT_EQ(surface(primary)->ref_count, 2);
    EXPECT_EQ(call_method(gamma, slot::get_gamma_ramp, {0, at(0x200)}), 1u);
    // Three ramps of 256 words follow one another, each starting as the plain count 0 to 255.
    const std::vector<uint16_t> ramp = get16s(at(0x200), 768);
    for (uint32_t i = 0; i < 768; ++i)
        EXPECT_EQ(ramp[i], i % 256) << i;
    // 767 * 85 = 65195 still fits 16 bits, so all words differ and a ramp stored in the wrong
    // place would show.
    for (uint32_t i = 0; i < 768; ++i)
        std::memcpy(host(at(0x800 + 2 * i)), &static_cast<const uint16_t&>(uint16_t(i * 85)), 2);
    std::memset(surface(primary)->pixels.host, 0x42, 64);
    EXPECT_EQ(call_method(gamma, slot::set_gamma_ramp, {0, at(0x800)}), 1u);
    EXPECT_EQ(call_method(gamma, slot::get_gamma_ramp, {0, at(0xE00)}), 1u);
    EXPECT_EQ(std::memcmp(host(at(0xE00)), host(at(0x800)), 1536), 0);
    EXPECT_EQ(surface(primary)->pixels.host[63], 0x42);
    EXPECT_EQ(call_method(gamma, slot::release, {}), 0u);
    EXPECT_EQ(surface(primary)->ref_count, 1);
}

TEST_F(presentation_test, palettes_store_frame_pixels_and_skip_entries_past_255)
{
    // Guest entries hold red in the lowest byte, frame pixels hold blue there, so the outer colour
    // bytes swap: 00302010h becomes 00102030h. The top byte stays, as the 80h of the second entry
    // shows.
    const uint32_t iface = palette_of({0x00302010, 0x80FFEEDD});
    dd_palette_t* p = palette(iface);
    EXPECT_EQ(p->entries[0], 0x00102030u);
    EXPECT_EQ(p->entries[1], 0x80DDEEFFu);
    EXPECT_EQ(p->entries[2], 0u);
    for (uint32_t i = 0; i < 10; ++i)
        put32(at(0x1000 + 4 * i), 0xFF | i << 16);
    // Ten entries from 250 on would end at 259; the first six are stored and the other four
    // dropped, yet the call succeeds. Entry 255 therefore gets number 5.
    EXPECT_EQ(call_method(iface, slot::set_entries, {0, 250, 10, at(0x1000)}), windows::dd_ok);
    EXPECT_EQ(p->entries[249], 0u);
    EXPECT_EQ(p->entries[250], 0x00FF0000u);
    EXPECT_EQ(p->entries[255], 0x00FF0000u | 5);
    // A count of 4 G reads the 256 entries there are and stops: the next
    // would lie in the hole.
    const uint32_t last_page = hole() - 1026;
    // 256 entries of 4 bytes end two bytes before the hole, so reading even one more would touch
    // it.
    std::memset(host(last_page), 0x11, 1024);
    EXPECT_EQ(call_method(iface, slot::set_entries, {0, 0, 0xFFFFFFFF, last_page}), windows::dd_ok) << report;
    EXPECT_EQ(p->entries[255], 0x11111111u);
    EXPECT_EQ(call_method(iface, slot::set_entries, {0, 0xFFFFFFFF, 2, last_page}), windows::dd_ok);
    EXPECT_EQ(p->entries[0], 0x11111111u);
    // This palette belongs to no surface, so its changes do not ask for a redraw.
    EXPECT_EQ(environment().screen_dirty, 0);
}

TEST_F(presentation_test, a_palette_and_its_surface_link_both_ways_until_either_goes)
{
    set_mode(320, 200, 8);
    const uint32_t primary = make(request(ddscaps_primary));
    // Cleared after the primary is made, so that a 1 further down can only come from the palette
    // calls.
    environment().screen_dirty = 0;
    const uint32_t first = palette_of({});
    const uint32_t second = palette_of({});
    EXPECT_EQ(call_method(primary, slot::set_palette, {first}), windows::dd_ok);
    // A null palette is refused and does not detach: the links checked next are still those of the
    // first.
    EXPECT_EQ(call_method(primary, slot::set_palette, {0}), windows::dderr_invalidobject);
    EXPECT_EQ(surface(primary)->palette.object(), palette(first));
    EXPECT_EQ(palette(first)->surface.object(), surface(primary));
    EXPECT_EQ(call_method(first, slot::set_entries, {0, 0, 1, at(0x400)}), windows::dd_ok);
    // Changing an attached palette changes what the screen shows although no pixel was written.
    EXPECT_EQ(environment().screen_dirty, 1);
    // The palette attached before keeps its link, and its release leaves
    // the new one attached.
    EXPECT_EQ(call_method(primary, slot::set_palette, {second}), windows::dd_ok);
    EXPECT_EQ(call_method(first, slot::release, {}), 0u);
    EXPECT_EQ(surface(primary)->palette.object(), palette(second));
    // The extra handle keeps the palette object readable after the guest's last release, so its
    // own link can be checked as well as the surface's.
    const live_handle_t<dd_palette_t> held(process().com_object_handle(second), palette(second));
    EXPECT_EQ(call_method(second, slot::release, {}), 0u);
    EXPECT_FALSE(surface(primary)->palette);
    EXPECT_FALSE(held->owner);
}

TEST_F(presentation_test, display_modes_are_enumerated_until_the_callback_cancels)
{
    // Returning 0 cancels after one mode, returning 1 walks through all 17.
    for (const auto& [result, calls] : {std::pair{0u, 1u}, {1u, 17u}}) {
        const uint32_t entry = callback(2, result);
        EXPECT_EQ(finish(call_method(dd, slot::enum_display_modes, {0, 0, 0x77, entry})), windows::dd_ok) << report;
        EXPECT_EQ(get32(at(calls_at)), calls);
    }
    // The last record: 1024 × 768 × 8, a 108-byte DDSURFACEDESC.
    const uint32_t record = get32(at(last_at));
    // The callback's first argument is the address of the record; 27 dwords are its 108 bytes, so
    // word n lies at byte offset 4 * n.
    std::vector<uint32_t> words(27);
    process().cpu->memory_read_block(reinterpret_cast<uint8_t*>(words.data()), record, 108, false);
    EXPECT_EQ(words[0], 108u);
    // The flags announce the fields checked below: caps, height, width, pitch, back buffer count,
    // pixel format and refresh rate.
    EXPECT_EQ(words[1], 0x4102Fu);
    EXPECT_EQ(words[2], 768u);
    EXPECT_EQ(words[3], 1024u);
    EXPECT_EQ(words[4], 1024);
    EXPECT_EQ(words[5], 1u);
    EXPECT_EQ(words[6], 60u);
    // 20h marks an 8-bit palette-indexed pixel format.
    EXPECT_EQ(words[19], 0x20u);
    EXPECT_EQ(words[21], 8u);
    EXPECT_EQ(words[26], 0xC300u);

    // Right after start the mode is 640 × 480 × 32, record 8.
    EXPECT_EQ(call_method(dd, slot::get_display_mode, {at(0x400)}), windows::dd_ok);
    EXPECT_EQ(get32(at(0x400 + 12)), 640u);
    EXPECT_EQ(get32(at(0x400 + 84)), 32u);
    EXPECT_EQ(get32(at(0x400 + 88)), 0xFF0000u);
    EXPECT_EQ(get32(at(0x400 + 104)), 0xE200u);
    // The guard byte just behind the record must survive, so the method may write 108 bytes and no
    // more.
    EXPECT_EQ(*host(at(0x400 + 108)), guard);
    EXPECT_EQ(call_method(dd, slot::get_monitor_frequency, {at(0x500)}), windows::dd_ok);
    EXPECT_EQ(get32(at(0x500)), 60u);
}

TEST_F(presentation_test, the_one_driver_is_enumerated_once)
{
    EXPECT_EQ(finish(call_stub(process().get_proc_address("ddraw.dll", "DirectDrawEnumerateA"), {callback(4, 0), 0x55})),
              windows::dd_ok);
    EXPECT_EQ(get32(at(calls_at)), 1u);
    // The plain enumeration passes a null GUID pointer for the driver, while the Ex variant below
    // passes the address of a real one.
    EXPECT_EQ(get32(at(last_at)), 0u);
    const uint32_t block = process().ddraw_enum_data;
    EXPECT_EQ(guest_text(block + 20), "Emulated ddraw");
    EXPECT_EQ(guest_text(block + 36), "Emulated ddraw driver");
    EXPECT_EQ(finish(call_stub(process().get_proc_address("ddraw.dll", "DirectDrawEnumerateExA"),
                               {callback(5, 1), 0x55, 0})),
              windows::dd_ok);
    // This callback returns 1 and so asks for more, but is still called once: there is no second
    // driver.
    EXPECT_EQ(get32(at(calls_at)), 1u);
    EXPECT_EQ(get32(at(last_at)), block + 4);
    EXPECT_EQ(guest32(block + 4), 0x12345678u);
    // Both enumerations use the same guest block, so pointers handed out by the first stay valid
    // through the second.
    EXPECT_EQ(process().ddraw_enum_data, block);
}

TEST_F(presentation_test, waiting_for_the_vertical_blank_uses_the_retrace_up)
{
    EXPECT_EQ(call_method(dd, slot::wait_for_vblank, {1, 0}), windows::dd_ok);
    // As with a flip, the wait consumes the retrace, and a second wait would need a new signal.
    EXPECT_EQ(process().WaitForSingleObject(process().vblank_event, 0), 258u);
}

} // namespace
} // namespace windows_test
