// The winmm joystick and auxiliary rows over a made-up host joystick, and
// auxSetVolume's levels on an open CD device.

#include "tests/windows/kernel/files_fixture.h"

#include "audio/cdda_generator.h"
#include "dos/cdrom.h"
#include "windows/core/windows.h"
#include "windows/mm/mci_device.h"

#include <gtest/gtest.h>

#include <mutex>

namespace windows_test {
namespace {

constexpr uint32_t joy_returnall = 0xFF, joy_returnbuttons = 0x80;

class joystick_test : public files_fixture_t {
protected:
    // Goes through the winmm.dll export by name, as a guest call would, and returns what the
    // function left in EAX.
    uint32_t winmm(const char* name, std::vector<uint32_t> arguments) { return call(name, std::move(arguments), "winmm.dll").eax; }
    // A joystick of the counts, its first hat up and right and its axes at
    // -1, 0 and full.
    void plug(uint32_t buttons, uint32_t hats, uint32_t axes)
    {
        // The counts and the stick's state are set apart from each other. The state has three axes
        // whatever count is given, so with a count of 2 the third value must not show up in any
        // result.
        environment().joystick_buttons = buttons;
        environment().joystick_hats = hats;
        environment().joystick_axes = axes;
        // Bits 0 and 3: the first and the fourth button are held.
        space_host.stick.buttons = 0x9;
        space_host.stick.hats[0] = 3;
        space_host.stick.axes[0] = -1.0f;
        space_host.stick.axes[1] = 32767.0f / 32768.0f;
        space_host.stick.axes[2] = 0.5f;
    }
    uint32_t info_at = 0x300;
};

TEST_F(joystick_test, without_a_joystick_every_axis_is_centred)
{
    EXPECT_EQ(winmm("joyGetNumDevs", {}), 0u);
    const uint32_t info = at(info_at);
    // Having no joystick is not an error here: the call succeeds and reports the middle of the
    // range, 32768, with no buttons down.
    EXPECT_EQ(winmm("joyGetPos", {0, info}), 0u);
    EXPECT_EQ(get32(info), 32768u);
    EXPECT_EQ(get32(info + 8), 32768u);
    EXPECT_EQ(get32(info + 12), 0u);
    const uint32_t caps = at(0x600);
    EXPECT_EQ(winmm("joyGetDevCapsA", {0, caps, 404}), 0u);
    EXPECT_EQ(get32(caps + 104), 0u);
    EXPECT_EQ(get32(caps + 96), 0u);
    EXPECT_EQ(text(caps + 4), "Joystick");
    EXPECT_EQ(text(caps + 144), "joystick");
}

TEST_F(joystick_test, two_axes_one_hat_and_four_buttons)
{
    plug(4, 1, 2);
    EXPECT_EQ(winmm("joyGetNumDevs", {}), 1u);
    const uint32_t caps = at(0x600);
    // Six bytes more than the 404 of the full structure, so that a write past its end shows at
    // offset 404.
    std::memset(host(caps), 0xEE, 410);
    // Only the bytes asked for are written.
    EXPECT_EQ(winmm("joyGetDevCapsA", {0, caps, 40}), 0u);
    EXPECT_EQ(*host(caps + 40), 0xEE);
    EXPECT_EQ(winmm("joyGetDevCapsA", {0, caps, 404}), 0u);
    // JOYCAPS_HASPOV, JOYCAPS_POV4DIR and JOYCAPS_POVCTS, 0x10 + 0x20 + 0x40, which come from the
    // one hat.
    EXPECT_EQ(get32(caps + 96), 0x70u);
    EXPECT_EQ(get32(caps + 104), 2u);
    EXPECT_EQ(get32(caps + 60), 4u);
    EXPECT_EQ(*host(caps + 404), 0xEE);

    const uint32_t info = at(info_at);
    EXPECT_EQ(winmm("joyGetPos", {0, info}), 0u);
    EXPECT_EQ(get32(info), 0u);
    EXPECT_EQ(get32(info + 4), 65534u);
    EXPECT_EQ(get32(info + 8), 32768u); // no third axis
    EXPECT_EQ(get32(info + 12), 9u);

    std::memset(host(info), 0xEE, 56);
    // joyGetPosEx reads the size and the flags from the caller's structure, so both have to be put
    // back after the fill.
    put32(info, 52);
    put32(info + 4, joy_returnall);
    EXPECT_EQ(winmm("joyGetPosEx", {0, info}), 0u);
    EXPECT_EQ(get32(info + 8), 0u);
    EXPECT_EQ(get32(info + 16), 32768u);
    EXPECT_EQ(get32(info + 32), 9u);
    EXPECT_EQ(get32(info + 36), 0u);
    // The hat's direction is in hundredths of a degree clockwise from up, so up and right together
    // is 45 degrees, 4500.
    EXPECT_EQ(get32(info + 40), 4500u);
    EXPECT_EQ(get32(info + 52), 0xEEEEEEEEu);
}

TEST_F(joystick_test, pos_ex_fills_only_what_its_flags_and_size_ask)
{
    plug(4, 1, 2);
    const uint32_t info = at(info_at);
    put32(info, 52);
    put32(info + 4, joy_returnbuttons);
    EXPECT_EQ(winmm("joyGetPosEx", {0, info}), 0u);
    EXPECT_EQ(get32(info + 8), 0u);
    // The third axis and the hat are the telling fields: with joy_returnall they read 32768 and
    // 4500 in the test above. The first axis would read 0 either way, as it is at its low end.
    EXPECT_EQ(get32(info + 16), 0u);
    EXPECT_EQ(get32(info + 32), 9u);
    EXPECT_EQ(get32(info + 40), 0u);
    std::memset(host(info), 0xEE, 56);
    // A size of 20 ends just after the third axis at offset 16, so that is the last field written
    // even though the flags ask for all of them.
    put32(info, 20);
    put32(info + 4, joy_returnall);
    EXPECT_EQ(winmm("joyGetPosEx", {0, info}), 0u);
    EXPECT_EQ(get32(info + 16), 32768u);
    EXPECT_EQ(get32(info + 20), 0xEEEEEEEEu);
    // Joystick 1 does not exist: nothing is written.
    *host(at(0x700)) = 0xEE;
    EXPECT_EQ(winmm("joyGetPos", {1, at(0x700)}), 11u);
    EXPECT_EQ(*host(at(0x700)), 0xEE);
}

TEST_F(joystick_test, aux_volume_sets_the_levels_of_open_cd_devices)
{
    const uint32_t caps = at(0x600);
    EXPECT_EQ(winmm("auxGetNumDevs", {}), 1u);
    EXPECT_EQ(winmm("auxGetDevCapsA", {0, caps, 48}), 0u);
    EXPECT_EQ(text(caps + 8), "CD Audio");
    // AUXCAPS_VOLUME and AUXCAPS_LRVOLUME: volume can be set, and separately for left and right.
    EXPECT_EQ(get32(caps + 44), 3u);
    EXPECT_EQ(winmm("auxGetDevCapsA", {1, caps, 48}), 11u);

    cdda_generator_t& generator = *machine->cdrom->get_cdda_generator(true);
    {
        const std::lock_guard<std::recursive_mutex> held(generator.lock);
        // Whatever is queued already is dropped, so that the single event counted below can only
        // come from auxSetVolume.
        generator.events.clear();
    }
    auto device = std::make_unique<windows::mci_cdaudio_t>(&generator);
    // The mute belongs to the device, while the volume is the process's. Both have to be combined
    // for what reaches the generator.
    device->right_muted = 1;
    process().mci_devices[1000] = std::move(device);
    // The low word is the left channel and the high word the right, scaled to 0 to 256: 0xFFFF
    // gives 256 and 0x8000 gives 128.
    EXPECT_EQ(winmm("auxSetVolume", {0, 0x8000FFFF}), 0u);
    EXPECT_EQ(process().cd_volume_left, 256u);
    EXPECT_EQ(process().cd_volume_right, 128u);
    {
        const std::lock_guard<std::recursive_mutex> held(generator.lock);
        ASSERT_EQ(generator.events.size(), 1u);
        // The right level is sent as 0 because of the mute, although the process keeps 128 for it.
        EXPECT_EQ(generator.events[0].word & 0xFFFFFFFF, cdda_backend_t::volume_word(256, 0));
    }
    EXPECT_EQ(generator.right_volume, 0u);
    EXPECT_EQ(winmm("auxGetVolume", {0, at(0x700)}), 0u);
    // The value comes back exactly as set, with neither the mute nor the coarser 256-step scale
    // showing in it.
    EXPECT_EQ(get32(at(0x700)), 0x8000FFFFu);
    EXPECT_EQ(winmm("auxSetVolume", {0, 0x7FFF}), 0u);
    // Just under half gives 127 and is not rounded up to 128.
    EXPECT_EQ(process().cd_volume_left, 127u);
}

} // namespace
} // namespace windows_test
