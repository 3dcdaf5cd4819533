// Surface creation, pixel formats, mip chains, the texel cache and the
// access bodies (locks, keys, attachments, lost and restored memory),
// called through their stubs as a guest calls them.

#include "tests/windows/directx/ddraw_fixture.h"

#include "windows/core/handle_table.h"
#include "windows/directx/dd_palette.h"
#include "windows/directx/directdraw.h"
#include "windows/directx/interface_ids.h"

#include <cstring>
#include <vector>

namespace windows_test {
namespace {

// The tests drive DirectDraw surfaces through their guest interfaces and then look at the host
// objects behind them, so both the returned codes and the internal state are checked. Requests are
// laid out in guest memory, create or make turns them into an interface address, and surface leads
// from that address to the object. The display mode is shared state: it supplies missing sizes and
// formats and decides what a primary may be, so tests set it before creating surfaces that depend
// on it. Several tests also watch the handle table and the object's counters, which must return to
// their former values when creation fails or the primary is released.
struct surfaces_test : ddraw_fixture_t {
    uint32_t chain_length(uint32_t iface)
    {
        uint32_t levels = 0;
        for (dd_surface_t* level = surface(iface); level; level = level->mip_child.object())
            ++levels;
        return levels;
    }
};

TEST_F(surfaces_test, sizes_and_depths_are_checked_before_anything_is_made)
{
    const struct {
        const char* name;
        uint32_t width, height, bits, pitch, result;
    } cases[] = {
        {"1025 wide", 1025, 10, 16, 0, windows::dderr_unsupportedmode},
        {"769 high", 10, 769, 16, 0, windows::dderr_unsupportedmode},
        {"an odd pitch", 10, 10, 16, 21, windows::dderr_unsupportedmode},
        // The pitch of 8 × 2^29 bits wraps to 0 in 32 bits.
        {"2^29 bits", 8, 1, 1u << 29, 0, windows::dderr_invalidpixelformat},
        {"12 bits", 8, 1, 12, 0, windows::dderr_invalidpixelformat},
    };
    // Compared again after the failures: a refused request must not keep a handle slot.
    const size_t free_slots = table().free_indices.size();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        dd_surface_desc_t asked = request(ddscaps_offscreen, k.width, k.height, k.bits);
        // The pitch field is meant to be read when its flag is set, so the cases that leave it at
        // 0 do not raise the flag.
        if (k.pitch != 0) {
            asked.dwFlags |= ddsd_pitch;
            asked.lPitch = int32_t(k.pitch);
        }
        put32(at(out_at), 0xCAFE);
        uint32_t made = 0;
        EXPECT_EQ(create(asked, made), k.result);
        EXPECT_EQ(made, 0u);
    }
    EXPECT_EQ(table().free_indices.size(), free_slots);
    EXPECT_EQ(object()->video_bytes, 0u);

    // Both limits are inclusive: 1024 by 768 passes where 1025 and 769 were refused. Its 1024 *
    // 768 * 2 = 1572864 bytes go into the object's total.
    const uint32_t largest = make(request(ddscaps_offscreen, 1024, 768, 16));
    EXPECT_EQ(surface(largest)->pixels.size, 1024u * 768 * 2);
    EXPECT_EQ(object()->video_bytes, 1024u * 768 * 2);
}

TEST_F(surfaces_test, a_request_without_size_or_format_takes_the_modes)
{
    for (const uint32_t bits : {32u, 16u, 8u}) {
        SCOPED_TRACE(bits);
        set_mode(320, 200, bits);
        const dd_surface_t* s = surface(make(request(ddscaps_offscreen)));
        EXPECT_EQ(s->width(), 320u);
        EXPECT_EQ(s->height(), 200u);
        // The pitch is in bytes, 1280, 640 and 320 for the three depths, with no padding at this
        // width.
        EXPECT_EQ(s->desc.lPitch, int32_t(320 * bits / 8));
        // The flags name the fields that were filled in: caps, height, width and pitch (0xF), the
        // surface pointer (0x800) and the pixel format (0x1000).
        EXPECT_EQ(s->desc.dwFlags, 0x180Fu);
        EXPECT_EQ(s->desc.lpSurface, s->pixels.guest_address);
        const windows::dd_pixel_format_t& f = s->desc.ddpfPixelFormat;
        EXPECT_EQ(f.dwSize, 32u);
        // 0x20 marks an 8-bit palette format and 0x40 plain RGB.
        EXPECT_EQ(f.dwFlags, bits == 8 ? 0x20u : 0x40u);
        EXPECT_EQ(f.dwRGBBitCount, bits);
        // 8 bits carries the 32-bit masks.
        EXPECT_EQ(f.dwRBitMask, bits == 16 ? 0xF800u : 0xFF0000u);
        EXPECT_EQ(f.dwBBitMask, bits == 16 ? 0x1Fu : 0xFFu);
    }
}

TEST_F(surfaces_test, the_request_is_read_to_its_size_and_at_most_124_bytes)
{
    // The second caps word lies at byte 108, just past the older, shorter description. A stated
    // size of 108 therefore leaves it at 0, while 124 and 200 both bring it in.
    for (const auto& [size, caps2] : {std::pair{108u, 0u}, {124u, 0x1234u}, {200u, 0x1234u}}) {
        SCOPED_TRACE(size);
        dd_surface_desc_t asked = request(ddscaps_offscreen, 4, 4, 16);
        asked.ddsCaps[1] = 0x1234;
        asked.dwTextureStage = 5;
        uint32_t made = 0;
        ASSERT_EQ(create(asked, made, size), windows::dd_ok);
        EXPECT_EQ(surface(made)->desc.ddsCaps[1], caps2);
        // Lies at byte 120, within the longer request, and still does not reach the surface.
        EXPECT_EQ(surface(made)->desc.dwTextureStage, 0u);
    }
}

TEST_F(surfaces_test, a_primary_is_the_modes_own_and_flips_with_one_back_buffer)
{
    set_mode(640, 480, 16);
    // A primary may leave its size and format out, but what it does state has to agree with the
    // mode: here one size and two depths do not.
    for (const dd_surface_desc_t& refused :
         {request(ddscaps_primary, 320, 240), request(ddscaps_primary, 0, 0, 32), request(ddscaps_primary, 0, 0, 8)}) {
        uint32_t made = 0;
        EXPECT_EQ(create(refused, made), windows::dderr_unsupportedmode);
    }
    // A 16-bit format with other masks is no format the screen shows.
    dd_surface_desc_t bgr = request(ddscaps_primary, 0, 0, 16);
    bgr.ddpfPixelFormat.dwRBitMask = 0x1F;
    uint32_t made = 0;
    EXPECT_EQ(create(bgr, made), windows::dderr_unsupportedmode);

    dd_surface_desc_t asked = request(ddscaps_primary | ddscaps_complex | ddscaps_flip);
    asked.dwFlags |= ddsd_backbuffercount;
    // Two are asked for and one is made; the count written back below is 1, not the number
    // requested.
    asked.dwBackBufferCount = 2;
    const uint32_t primary = make(asked);
    const dd_surface_t* front = surface(primary);
    ASSERT_TRUE(front->back_buffer);
    const dd_surface_t* back = front->back_buffer.object();
    EXPECT_FALSE(back->back_buffer);
    EXPECT_EQ(front->caps() & (ddscaps_primary | ddscaps_frontbuffer | ddscaps_backbuffer),
              ddscaps_primary | ddscaps_frontbuffer);
    EXPECT_EQ(back->caps() & (ddscaps_primary | ddscaps_frontbuffer | ddscaps_backbuffer),
              ddscaps_primary | ddscaps_backbuffer);
    for (const dd_surface_t* s : {front, back}) {
        // The ordinary 0x180F plus the back buffer count (0x20) and the refresh rate (0x40000).
        EXPECT_EQ(s->desc.dwFlags, 0x4182Fu);
        EXPECT_EQ(s->desc.dwBackBufferCount, 1u);
        // The refresh rate shares this field with the mipmap count, so 60 is a rate in hertz and
        // not a number of levels.
        EXPECT_EQ(s->desc.dwMipMapCount, 60u);
    }
    EXPECT_NE(back->desc.lpSurface, front->desc.lpSurface);
    EXPECT_EQ(object()->primary_surface.object(), front);
    // The back buffer is neither listed nor counted.
    EXPECT_EQ(object()->surfaces.size(), 1u);
    EXPECT_EQ(object()->video_bytes, 640u * 480 * 2);
    // Creating the primary asks for the screen to be composed.
    EXPECT_EQ(environment().screen_dirty, 1);
}

TEST_F(surfaces_test, a_back_buffer_that_cannot_be_made_undoes_the_primary)
{
    // One free slot: the primary takes it and its back buffer finds none.
    std::vector<live_handle_t<windows::dd_palette_t>> filler;
    while (table().free_indices.size() > 1)
        filler.push_back(table().create<windows::dd_palette_t>());
    uint32_t made = 0;
    put32(at(out_at), 0xCAFE);
    EXPECT_EQ(create(request(ddscaps_primary | ddscaps_flip | ddscaps_complex), made), windows::e_outofmemory);
    EXPECT_EQ(made, 0u);
    EXPECT_FALSE(object()->primary_surface);
    EXPECT_TRUE(object()->surfaces.empty());
    EXPECT_EQ(object()->video_bytes, 0u);
    // The slot that the primary took for a moment is free again.
    EXPECT_EQ(table().free_indices.size(), 1u);
    for (const auto& each : filler)
        table().close(each.handle());
}

TEST_F(surfaces_test, mip_chains_halve_down_to_the_count_or_the_smaller_side)
{
    const uint32_t caps = ddscaps_texture | ddscaps_mipmap | ddscaps_complex;
    // A request without a size takes the mode's at the top only; its levels
    // halve the one above like a sized request's.
    const struct {
        // The count leaves out the top level: a count of 3 from 64 gives 64, 32, 16 and 8, four
        // levels. A count of 0 goes on until the smaller side is 1, so 256 by 64 ends at 4 by 1
        // after seven levels. Odd sides round down: 200 runs 100, 50, 25, 12, 6, 3, 1, and 320 has
        // reached 2 by then. A count that is too large stops at the same place.
        uint32_t mode_width, mode_height, mode_bits;
        uint32_t width, height, count, levels, last_width, last_height;
    } cases[] = {
        {640, 480, 16, 64, 64, 0, 7, 1, 1},
        {640, 480, 16, 64, 64, 3, 4, 8, 8},
        {640, 480, 16, 256, 64, 0, 7, 4, 1},
        {320, 200, 8, 0, 0, 100000, 8, 2, 1},
        {320, 200, 8, 0, 0, 3, 4, 40, 25},
        {1024, 768, 32, 0, 0, 0, 10, 2, 1},
    };
    uint32_t surfaces = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.mode_width << " " << k.width << " " << k.count);
        set_mode(k.mode_width, k.mode_height, k.mode_bits);
        // With no width the depth is 0 as well, so the format comes from the mode along with the
        // size.
        dd_surface_desc_t asked = request(caps, k.width, k.height, k.width != 0 ? 16 : 0);
        if (k.count != 0) {
            asked.dwFlags |= ddsd_mipmapcount;
            asked.dwMipMapCount = k.count;
        }
        const uint32_t top = make(asked);
        EXPECT_EQ(chain_length(top), k.levels);
        // The chains of earlier cases are not released, so the final count is the sum over the
        // cases: 7 + 4 + 7 + 8 + 4 + 10 = 40.
        surfaces += k.levels;
        const dd_surface_t* last = surface(top);
        while (last->mip_child)
            last = last->mip_child.object();
        EXPECT_EQ(last->width(), k.last_width);
        EXPECT_EQ(last->height(), k.last_height);
        // A parent keeps an interface address for its child as well as the handle. The shortest
        // chain here has four levels, so the last one does have a parent.
        EXPECT_EQ(last->parent->mip_iface != 0, true);
    }
    // Every level is listed and counted as a texture.
    EXPECT_EQ(object()->texture_count, surfaces);
}

TEST_F(surfaces_test, the_texel_cache_decodes_the_six_formats)
{
    const struct {
        uint32_t alpha, red, green, blue, bits, pixel, texel;
    } cases[] = {
        {0x8000, 0x7C00, 0x3E0, 0x1F, 16, 0x7FFF, 0x00FFFFFF},  {0x8000, 0x7C00, 0x3E0, 0x1F, 16, 0x8000, 0xFF000000},
        {0, 0xF800, 0x7E0, 0x1F, 16, 0xF800, 0xFFFF0000},       {0, 0xF800, 0x7E0, 0x1F, 16, 0x0841, 0xFF080808},
        {0xF000, 0xF00, 0xF0, 0xF, 16, 0xF0F0, 0xFF00FF00},     {0, 0x7C00, 0x3E0, 0x1F, 16, 0x0421, 0xFF080808},
        {0xFF000000, 0xFF0000, 0xFF00, 0xFF, 32, 0x12345678, 0x12345678},
        {0, 0xFF0000, 0xFF00, 0xFF, 32, 0x12345678, 0xFF345678},
    };
    // The cache holds 32-bit texels with alpha on top. In the format with masks 0xF800, 0x7E0 and
    // 0x1F, 0x0841 splits into 1, 2 and 1, and each widens to 8; a full channel widens to 255.
    // Without an alpha mask the texel is opaque, so 0x12345678 becomes 0xFF345678, while a clear
    // alpha bit, as in 0x7FFF, gives alpha 0.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.pixel);
        dd_surface_desc_t asked = request(ddscaps_texture, 1, 1, k.bits);
        asked.ddpfPixelFormat.dwRGBAlphaBitMask = k.alpha;
        asked.ddpfPixelFormat.dwRBitMask = k.red;
        asked.ddpfPixelFormat.dwGBitMask = k.green;
        asked.ddpfPixelFormat.dwBBitMask = k.blue;
        dd_surface_t* s = surface(make(asked));
        // Copies just the pixel's own bytes, two for a 16-bit format; the surface is one pixel
        // large.
        std::memcpy(s->pixels.host, &k.pixel, k.bits / 8);
        s->prepare_texels();
        EXPECT_EQ(s->texel_shift, 0u);
        ASSERT_EQ(s->texels.size(), 1u);
        EXPECT_EQ(s->texels[0], k.texel);
        EXPECT_EQ(s->texels_dirty, 0);
    }
}

TEST_F(surfaces_test, texel_rows_are_padded_and_foreign_or_lost_pixels_are_not_read)
{
    dd_surface_t* wide = surface(off_screen(100, 3, 16, 0xFF));
    wide->desc.ddpfPixelFormat.dwRBitMask = 0xF800;
    wide->prepare_texels();
    // 128 is the smallest power of two that holds 100, so a texel is found at (y << 7) + x.
    EXPECT_EQ(wide->texel_shift, 7u);
    ASSERT_EQ(wide->texels.size(), 3u * 128);
    // The last pixel of the last row, followed by the first padding texel, which stays 0 although
    // the surface was filled with 0xFF bytes.
    EXPECT_EQ(wide->texels[2 * 128 + 99], 0xFFFFFFFFu);
    EXPECT_EQ(wide->texels[2 * 128 + 100], 0u);

    // An 8-bit surface carries the X888 masks: 4 bytes a pixel would read
    // past its rows.
    set_mode(640, 480, 8);
    dd_surface_t* indexed = surface(off_screen(4, 2, 0, 0x7F));
    indexed->prepare_texels();
    // The cache has its full 4 * 2 size but holds zeros, not values made from the 0x7F fill.
    EXPECT_EQ(indexed->texels, std::vector<uint32_t>(8, 0));
    // The refused format still counts as prepared, unlike the lost surface below.
    EXPECT_EQ(indexed->texels_dirty, 0);

    dd_surface_t* lost = surface(off_screen(2, 2, 16, 0xFF));
    // Emptying the pixel memory is what makes a surface lost.
    lost->pixels.resize(0, true);
    lost->prepare_texels();
    EXPECT_TRUE(lost->texels.empty());
    // Stays dirty, so that the texels can be decoded once the memory is back.
    EXPECT_EQ(lost->texels_dirty, 1);
}

TEST_F(surfaces_test, lock_hands_out_the_description_whatever_the_rectangle)
{
    const uint32_t first = off_screen(32, 16, 16);
    const uint32_t rect = at(0x100);
    put32(rect, 10);
    put32(rect + 4, 10);
    put32(rect + 8, 20);
    put32(rect + 12, 20);
    EXPECT_EQ(call_method(first, slot::lock, {rect, at(0x200), 1, 0}), windows::dd_ok);
    EXPECT_EQ(get32(at(0x200)), 108u);
    // The pointer at byte 36 is the start of the surface. An address adjusted to the rectangle
    // would be 10 * 64 + 10 * 2 = 660 bytes further on.
    EXPECT_EQ(get32(at(0x200 + 36)), surface(first)->pixels.guest_address);
    // The older interface gets 108 bytes; the guard byte right behind them shows that no longer
    // description was written.
    EXPECT_EQ(*host(at(0x200 + 108)), guard);
    EXPECT_EQ(call_method(first, slot::unlock, {0}), windows::dd_ok);

    // Through IDirectDrawSurface4 the whole DDSURFACEDESC2.
    put_guid(at(0x300), windows::iid_idirectdraw4);
    ASSERT_EQ(call_method(dd, slot::query_interface, {at(0x300), at(0x310)}), windows::dd_ok);
    const uint32_t dd4 = get32(at(0x310));
    // The request is a temporary that lives until the end of this statement, long enough for the
    // copy.
    std::memcpy(host(at(request_at)), &static_cast<const dd_surface_desc_t&>(request(ddscaps_offscreen, 8, 8, 16)),
                sizeof(dd_surface_desc_t));
    ASSERT_EQ(call_method(dd4, slot::create_surface, {at(request_at), at(0x320), 0}), windows::dd_ok);
    const uint32_t fourth = get32(at(0x320));
    EXPECT_EQ(call_method(fourth, slot::lock, {0, at(0x400), 0, 0}), windows::dd_ok);
    EXPECT_EQ(get32(at(0x400)), 124u);
    EXPECT_EQ(*host(at(0x400 + 124)), guard);
    EXPECT_EQ(get32(at(0x400 + 36)), surface(fourth)->pixels.guest_address);
    // A lock hands the guest a pointer it can write through, so the decoded texels can no longer
    // be relied on.
    EXPECT_EQ(surface(fourth)->texels_dirty, 1);
    EXPECT_EQ(call_method(first, slot::get_surface_desc, {at(0x500)}), windows::dd_ok);
    EXPECT_EQ(get32(at(0x500)), 108u);
}

TEST_F(surfaces_test, a_mode_change_loses_surfaces_and_restore_brings_them_back)
{
    set_mode(640, 480, 16);
    const uint32_t primary = make(request(ddscaps_primary | ddscaps_flip | ddscaps_complex));
    const uint32_t plain = off_screen(16, 16, 16);
    // Takes the memory from all the object's surfaces, in place of the loss that comes with a mode
    // change.
    object()->drop_surface_memory();
    for (const uint32_t each : {primary, plain}) {
        EXPECT_EQ(call_method(each, slot::is_lost, {}), windows::dderr_surfacelost);
        EXPECT_EQ(call_method(each, slot::lock, {0, at(0x200), 0, 0}), windows::dderr_surfacelost);
        EXPECT_EQ(call_method(each, slot::unlock, {0}), windows::dderr_surfacelost);
        // Queries answer for lost surfaces too.
        EXPECT_EQ(call_method(each, slot::get_surface_desc, {at(0x200)}), windows::dd_ok);
    }
    EXPECT_TRUE(surface(primary)->back_buffer->lost());
    // The mode differs from the one at creation, so restoring has to rebuild the primary and not
    // just give it memory.
    set_mode(320, 200, 8);
    for (const uint32_t each : {primary, plain}) {
        // The back buffer is not restored by a call of its own: restoring the primary has to bring
        // it back too.
        EXPECT_EQ(call_method(each, slot::restore, {}), windows::dd_ok);
        EXPECT_EQ(call_method(each, slot::is_lost, {}), windows::dd_ok);
    }
    // The screen's surfaces take the new mode, the others keep their size.
    for (const dd_surface_t* s : {surface(primary), surface(primary)->back_buffer.object()}) {
        EXPECT_EQ(s->width(), 320u);
        EXPECT_EQ(s->desc.lPitch, 320);
        EXPECT_EQ(s->desc.ddpfPixelFormat.dwFlags, 0x20u);
        EXPECT_EQ(s->pixels.size, 320u * 200);
        EXPECT_EQ(s->desc.lpSurface, s->pixels.guest_address);
    }
    // 16 * 16 * 2 = 512 bytes: this surface stays at 16 bits a pixel even though the mode now has
    // 8.
    EXPECT_EQ(surface(plain)->pixels.size, 16u * 16 * 2);
    // Restoring a live surface changes nothing.
    const uint32_t before = surface(plain)->desc.lpSurface;
    EXPECT_EQ(call_method(plain, slot::restore, {}), windows::dd_ok);
    // The same address shows that no new memory was taken.
    EXPECT_EQ(surface(plain)->desc.lpSurface, before);
}

TEST_F(surfaces_test, attachments_are_found_by_caps_and_go_without_references)
{
    set_mode(640, 480, 16);
    const uint32_t primary = make(request(ddscaps_primary | ddscaps_flip | ddscaps_complex));
    const uint32_t depth = make(request(ddscaps_zbuffer, 640, 480, 16));
    const uint32_t plain = off_screen(8, 8, 16);
    EXPECT_EQ(call_method(primary, slot::add_attached, {depth}), windows::dd_ok);
    // Attaching takes no reference, so the guest's own is still the single one.
    EXPECT_EQ(surface(depth)->ref_count, 1);
    call_method(primary, slot::add_attached, {plain});
    // An off-screen surface is neither of the attachable kinds; the test looks at the report and
    // leaves the returned code open.
    EXPECT_EQ(report, "IDDS_AddAttachedSurface called with unknown surface type");

    const struct {
        uint32_t caps, result, found;
    } cases[] = {
        {ddscaps_backbuffer, windows::dd_ok, surface(primary)->back_buffer_iface},
        {ddscaps_backbuffer | ddscaps_zbuffer, windows::dd_ok, surface(primary)->back_buffer_iface},
        {ddscaps_zbuffer, windows::dd_ok, depth},
        {ddscaps_flip, windows::e_invalidarg, 0xCAFE},
        {ddscaps_mipmap, windows::e_invalidarg, 0xCAFE},
    };
    // When both kinds are asked for at once the back buffer wins over the depth buffer. A request
    // that finds nothing leaves the output word as it was, hence the 0xCAFE marker.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.caps);
        put32(at(0x100), k.caps);
        put32(at(0x110), 0xCAFE);
        EXPECT_EQ(call_method(primary, slot::get_attached, {at(0x100), at(0x110)}), k.result);
        EXPECT_EQ(get32(at(0x110)), k.found);
    }

    // Detached, the back buffer lives on but Flip has nothing to flip.
    const live_handle_t<dd_surface_t> back = surface(primary)->back_buffer;
    // A null surface detaches both the back buffer and the depth buffer in one call.
    EXPECT_EQ(call_method(primary, slot::delete_attached, {0, 0}), windows::dd_ok);
    EXPECT_FALSE(surface(primary)->back_buffer);
    EXPECT_FALSE(surface(primary)->zbuffer);
    EXPECT_FALSE(back->parent);
    // Detaching gives up no reference, matching the attach that took none.
    EXPECT_EQ(back->ref_count, 1);
    EXPECT_EQ(call_method(primary, slot::flip, {0, 0}), windows::dderr_invalidobject);
    put32(at(0x100), ddscaps_backbuffer | ddscaps_zbuffer);
    EXPECT_EQ(call_method(primary, slot::get_attached, {at(0x100), at(0x110)}), windows::e_invalidarg);
}

TEST_F(surfaces_test, z_buffers_attached_in_a_ring_or_to_themselves_are_lost_once)
{
    set_mode(640, 480, 16);
    const uint32_t primary = make(request(ddscaps_primary | ddscaps_flip | ddscaps_complex));
    const uint32_t first = make(request(ddscaps_zbuffer, 64, 64, 16));
    const uint32_t second = make(request(ddscaps_zbuffer, 64, 64, 16));
    const uint32_t alone = make(request(ddscaps_zbuffer, 64, 64, 16));
    EXPECT_EQ(call_method(primary, slot::add_attached, {first}), windows::dd_ok);
    EXPECT_EQ(call_method(first, slot::add_attached, {second}), windows::dd_ok);
    // Closes the ring: first leads to second and second back to first.
    EXPECT_EQ(call_method(second, slot::add_attached, {first}), windows::dd_ok);
    EXPECT_EQ(call_method(alone, slot::add_attached, {alone}), windows::dd_ok);
    // The walk goes from the primary to first and second, and has to stop on meeting first again
    // or it would never end.
    windows::drop_surface_chain_memory(*surface(primary));
    for (const uint32_t each : {primary, first, second})
        EXPECT_EQ(call_method(each, slot::is_lost, {}), windows::dderr_surfacelost);
    // Nothing leads from the primary to this surface, so it keeps its memory until the whole
    // object drops it.
    EXPECT_EQ(call_method(alone, slot::is_lost, {}), windows::dd_ok);
    object()->drop_surface_memory();
    EXPECT_EQ(call_method(alone, slot::is_lost, {}), windows::dderr_surfacelost);
}

TEST_F(surfaces_test, releasing_the_primary_releases_its_back_buffer)
{
    set_mode(640, 480, 16);
    const uint32_t primary = make(request(ddscaps_primary | ddscaps_flip | ddscaps_complex));
    // The handles are taken beforehand, so that the two objects can still be examined after the
    // release.
    const live_handle_t<dd_surface_t> front = process().surface_of(primary);
    const live_handle_t<dd_surface_t> back = front->back_buffer;
    EXPECT_EQ(call_method(primary, slot::release, {}), 0u);
    EXPECT_EQ(front->ref_count, 0);
    // The guest released the front buffer alone; the back buffer's reference goes with it.
    EXPECT_EQ(back->ref_count, 0);
    EXPECT_FALSE(front->back_buffer);
    EXPECT_FALSE(back->parent);
    EXPECT_FALSE(object()->primary_surface);
    EXPECT_TRUE(object()->surfaces.empty());
    EXPECT_EQ(object()->video_bytes, 0u);
    EXPECT_FALSE(front->owner);
}

TEST_F(surfaces_test, color_keys_fill_the_flagged_slots_and_a_null_key_removes_them)
{
    const uint32_t s = off_screen(4, 4, 16);
    put32(at(0x100), 0x1234);
    put32(at(0x104), 0x1234);
    // 0x18 combines source blit (0x8) and source overlay (0x10). One pair of words, low then high,
    // goes into both slots, and color_keys_set records the same bits.
    EXPECT_EQ(call_method(s, slot::set_color_key, {0x18, at(0x100)}), windows::dd_ok);
    const dd_surface_t* keyed = surface(s);
    EXPECT_EQ(keyed->color_keys[windows::key_src_blt].low, 0x1234u);
    EXPECT_EQ(keyed->color_keys[windows::key_src_overlay].high, 0x1234u);
    EXPECT_EQ(keyed->color_keys[windows::key_dest_blt].low, 0u);
    EXPECT_EQ(keyed->color_keys_set, 0x18);
    EXPECT_EQ(call_method(s, slot::set_color_key, {0x8, 0}), windows::dd_ok);
    // Removing 0x8 from 0x18 leaves 0x10, so the overlay key survives while the blit key's values
    // are cleared.
    EXPECT_EQ(keyed->color_keys_set, 0x10);
    EXPECT_EQ(keyed->color_keys[windows::key_src_blt].low, 0u);
    // The description's keys are not touched.
    EXPECT_EQ(keyed->desc.ddckCKSrcBlt[0], 0u);
}

TEST_F(surfaces_test, queries_and_a_self_that_is_no_surface)
{
    set_mode(640, 480, 16);
    const uint32_t primary = make(request(ddscaps_primary));
    EXPECT_EQ(call_method(primary, slot::get_caps, {at(0x100)}), windows::dd_ok);
    // A primary made without a flip chain still counts as a front buffer.
    EXPECT_EQ(get32(at(0x100)) & (ddscaps_primary | ddscaps_frontbuffer), ddscaps_primary | ddscaps_frontbuffer);
    // This interface's caps are a single word, so the byte after it has to stay as it was.
    EXPECT_EQ(*host(at(0x104)), guard);
    EXPECT_EQ(call_method(primary, slot::get_pixel_format, {at(0x200)}), windows::dd_ok);
    // The bit count lies at byte 12 of the 32-byte pixel format, and the guard after it shows
    // where writing stops.
    EXPECT_EQ(get32(at(0x200 + 12)), 16u);
    EXPECT_EQ(*host(at(0x200 + 32)), guard);
    EXPECT_EQ(call_method(primary, slot::get_clipper, {at(0x300)}), windows::dderr_noclipperattached);
    // Unlocking the front buffer asks for the frame to be composed anew.
    environment().screen_dirty = 0;
    EXPECT_EQ(call_method(primary, slot::unlock, {0}), windows::dd_ok);
    EXPECT_EQ(environment().screen_dirty, 1);
    EXPECT_EQ(call_method(primary, slot::get_flip_status, {0}), windows::dd_ok);
    EXPECT_EQ(call_method(primary, slot::get_blt_status, {0}), windows::dd_ok);
    put_guid(at(0x400), windows::iid_idirectdraw4);
    put32(at(0x410), 0xCAFE);
    EXPECT_EQ(call_method(primary, slot::query_interface, {at(0x400), at(0x410)}), windows::e_nointerface);
    // A refused interface leaves the output word alone.
    EXPECT_EQ(get32(at(0x410)), 0xCAFEu);

    // The DirectDraw object behind a surface's vtable.
    put32(at(0x500), process().com_classes.at("IDirectDrawSurface"));
    // The handle is valid but names an object of another type, so the surface methods have to
    // check the type as well. Their arguments are all null here, and the refusal must come before
    // any use of them.
    put32(at(0x504), process().com_object_handle(dd));
    for (const uint32_t method : {slot::lock, slot::is_lost, slot::get_caps, slot::flip, slot::blt})
        EXPECT_EQ(call_method(at(0x500), method, {0, 0, 0, 0, 0}), windows::dderr_invalidobject) << method;
}

} // namespace
} // namespace windows_test
