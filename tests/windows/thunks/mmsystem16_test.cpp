// MMSYSTEM through its thunks: the 16-bit WAVEOUTCAPS, WAVE_MAPPER, the
// 16-bit handle store, wave headers handed on as 16:16 values whose flags
// land in the program's own header, and MCISENDSTRING's texts.

#include "tests/windows/thunks/bodies16_fixture.h"

#include "windows/mm/waveout.h"

namespace windows_test {
namespace {

constexpr uint16_t wave_mapper = 0xFFFF;

struct mmsystem16_test : bodies16_fixture_t {};

TEST_F(mmsystem16_test, device_caps_narrowed_to_48_bytes)
{
    put(0, std::string(64, '\x5A').data(), 64);
    EXPECT_EQ(call("WAVEOUTGETDEVCAPS", {0, data, 0, 64}), 0u);
    EXPECT_EQ(get<uint16_t>(0), 0x1234u);
    EXPECT_EQ(get<uint16_t>(2), 0x5678u);
    // Bits 0-7 and 16-23 of the 32-bit version 100h.
    EXPECT_EQ(get<uint16_t>(4), 0u);
    EXPECT_EQ(bytes(6, 14), std::string("VELMOX Driver\0", 14));
    EXPECT_EQ(get<uint32_t>(38), 0xFFFu);
    EXPECT_EQ(get<uint16_t>(42), 2u);
    EXPECT_EQ(get<uint32_t>(44), 0xFu);
    EXPECT_EQ(bytes(48, 1), "\x5A");

    put(0, std::string(64, '\x5A').data(), 64);
    EXPECT_EQ(call("WAVEOUTGETDEVCAPS", {wave_mapper, data, 0, 10}), 0u);
    EXPECT_EQ(get<uint16_t>(6), uint16_t('V' | 'E' << 8));
    EXPECT_EQ(bytes(10, 1), "\x5A");
    EXPECT_EQ(call("WAVEOUTGETDEVCAPS", {1, data, 0, 48}), 2u);
    EXPECT_EQ(call("WAVEOUTGETNUMDEVS", {}), 1u);
}

TEST_F(mmsystem16_test, wave_headers_travel_as_far_pointers)
{
    // 8-bit mono PCM at 11,025 Hz.
    const uint16_t format[8] = {1, 1, 11025, 0, 11025, 0, 1, 8};
    put(0x20, format, sizeof format);
    put(0x40, std::string(4, '\x5A').data(), 4);
    EXPECT_EQ(call("WAVEOUTOPEN", {data, 0x40, wave_mapper, data, 0x20, 0, 0, 0, 0, 0, 0}), 0u);
    const uint16_t handle = get<uint16_t>(0x40);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(bytes(0x42, 2), "\x5A\x5A");

    // The header at data:0010h: lpData (16:16), length, then the flags.
    const uint32_t header[8] = {uint32_t(data) << 16 | 0x100, 64, 0, 0, 0, 0, 0, 0};
    put(0x10, header, sizeof header);
    EXPECT_EQ(call("WAVEOUTPREPAREHEADER", {handle, data, 0x10, 32}), 0u);
    EXPECT_EQ(get<uint32_t>(0x20), uint32_t(windows::waveout_t::whdr_prepared));
    EXPECT_EQ(call("WAVEOUTWRITE", {handle, data, 0x10, 32}), 0u);
    ASSERT_EQ(p().waveouts.size(), 1u);
    ASSERT_EQ(p().waveouts[0]->headers.size(), 1u);
    EXPECT_EQ(p().waveouts[0]->headers.front().header, uint32_t(data) << 16 | 0x10);
    EXPECT_EQ(call("WAVEOUTRESET", {handle}), 0u);
    EXPECT_EQ(get<uint32_t>(0x20) & windows::waveout_t::whdr_done, uint32_t(windows::waveout_t::whdr_done));
    // Without a callback no WOM_DONE is kept.
    EXPECT_EQ(p().waveouts[0]->pop_done(), 0u);
    EXPECT_EQ(call("WAVEOUTUNPREPAREHEADER", {handle, data, 0x10, 32}), 0u);
    EXPECT_EQ(get<uint32_t>(0x20), 0u);
    EXPECT_EQ(call("WAVEOUTCLOSE", {handle}), 0u);
    EXPECT_EQ(call("WAVEOUTCLOSE", {handle}), 5u);
    EXPECT_EQ(dx(), 0u);
}

// The command and the return buffer as linear addresses: the 16-bit call
// answers as the 32-bit one does on the same bytes.
TEST_F(mmsystem16_test, mcisendstring_passes_its_texts)
{
    for (const char* command : {"frobnicate all", "sysinfo waveaudio quantity"}) {
        SCOPED_TRACE(command);
        put(0x200, command, std::strlen(command) + 1);
        put(0x300, std::string(64, '\0').data(), 64);
        const uint32_t expected = p().mciSendStringAW<false>(linear(0x200), linear(0x380), 64, 0);
        EXPECT_EQ(call("MCISENDSTRING", {data, 0x200, data, 0x300, 64, 0}), expected);
        EXPECT_EQ(bytes(0x300, 64), bytes(0x380, 64));
    }
}

} // namespace
} // namespace windows_test
