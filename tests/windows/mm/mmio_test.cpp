// mmio over files of C:, and PlaySound of a file: chunk offsets as a game
// walks a WAV file, the searches that find nothing, and the refusals.

#include "tests/windows/kernel/files_fixture.h"
#include "tests/windows/mm/wav_image.h"

#include "audio/digital_generator.h"
#include "audio/audio_event.h"

#include <gtest/gtest.h>

#include <mutex>

namespace windows_test {
namespace {

// Each test writes a WAV image to the emulated disk, makes guest calls into winmm.dll and checks
// the results, the chunk record in guest memory and the file position. The fixture keeps the file
// name, the record and the read buffer at separate guest offsets, so one call's output survives
// into the next. A walk depends on call order: descend fills the record, ascend uses it to leave
// the chunk, and the next search starts from there.
constexpr uint32_t mmio_allocbuf = 0x10000;
constexpr uint32_t find_chunk = 0x10;
constexpr uint32_t find_riff = 0x20;
constexpr uint32_t file_current = 1;

// Packs the first letter into the low byte, as the id lies in the file: "RIFF" gives 46464952h.
// The array type admits just four characters and their zero.
uint32_t fourcc(const char (&id)[5]) { return uint32_t(id[0]) | id[1] << 8 | id[2] << 16 | uint32_t(id[3]) << 24; }

class mmio_test : public files_fixture_t {
protected:
    void put_file(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // Tests write under GAME but open by bare name, so they rely on GAME being the current
        // directory.
        write_file(name, std::string(bytes.begin(), bytes.end()));
    }
    uint32_t open(const char* name)
    {
        return call("mmioOpenA", {put(at(0x100), std::string(name)), 0, mmio_allocbuf}, "winmm.dll").eax;
    }
    // mmioDescend into the MMCKINFO at `info_at`, its ckid and fccType set
    // first and the rest filled with CCh.
    uint32_t descend(uint32_t handle, uint32_t flags, uint32_t id, uint32_t type)
    {
        // A field that still reads CCh afterwards was not written by the call.
        std::memset(host(info_at), 0xCC, 20);
        put32(info_at, id);
        put32(info_at + 8, type);
        return call("mmioDescend", {handle, info_at, 0, flags}, "winmm.dll").eax;
    }
    uint32_t field(uint32_t offset)
    {
        uint32_t value;
        std::memcpy(&value, host(info_at + offset), 4);
        return value;
    }
    // Moving by zero from the current place returns the offset unchanged; the mmio handle also
    // serves as a file handle here.
    uint32_t position(uint32_t handle) { return call("SetFilePointer", {handle, 0, 0, file_current}).eax; }

    void SetUp() override
    {
        files_fixture_t::SetUp();
        info_at = at(0x200);
    }
    uint32_t info_at = 0;
};

TEST_F(mmio_test, walks_a_wav_file)
{
    const std::vector<uint8_t> bytes = wav_image_t()
                                           .riff()
                                           .format(1, 1, 8000, 8)
                                           .chunk("LIST", {'I', 'N', 'F', 'O', 1, 2, 3})
                                           .pad()
                                           .chunk("data", {1, 2, 3, 4})
                                           .bytes;
    put_file("GAME\\SOUND.WAV", bytes);
    const uint32_t handle = open("SOUND.WAV");
    // 257 is also what a missing file answers, and nothing below can run without a real handle.
    ASSERT_NE(handle, 257u);
    const uint32_t lpck = info_at;
    EXPECT_EQ(descend(handle, find_riff, 0, fourcc("WAVE")), 0u);
    EXPECT_EQ(field(0), fourcc("RIFF"));
    EXPECT_EQ(field(8), fourcc("WAVE"));
    // The data offset counts from the form type at 8, while the file position is already past it,
    // at 12.
    EXPECT_EQ(field(12), 8u);
    EXPECT_EQ(field(16), 0u);
    EXPECT_EQ(position(handle), 12u);
    EXPECT_EQ(descend(handle, find_chunk, fourcc("fmt "), 0), 0u);
    EXPECT_EQ(field(4), 16u);
    EXPECT_EQ(field(8), 0u);
    EXPECT_EQ(field(12), 20u);
    EXPECT_EQ(call("mmioAscend", {handle, lpck, 0}, "winmm.dll").eax, 0u);
    // The fmt data starts at 20 and is 16 long, so leaving it lands on 36.
    EXPECT_EQ(position(handle), 36u);
    // Past the odd LIST chunk and its pad byte.
    EXPECT_EQ(descend(handle, find_chunk, fourcc("data"), 0), 0u);
    // From 36: the LIST header, its seven bytes plus pad, then the data header, giving 60.
    EXPECT_EQ(field(12), 36u + 8 + 8 + 8);
    EXPECT_EQ(call("mmioRead", {handle, at(0x300), 100}, "winmm.dll").eax, 4u);
    EXPECT_EQ(std::memcmp(host(at(0x300)), "\1\2\3\4", 4), 0);
    // At the end of the file a read gives 0, unlike the FFFFFFFFh for a handle that is no file.
    EXPECT_EQ(call("mmioRead", {handle, at(0x300), 100}, "winmm.dll").eax, 0u);
    EXPECT_EQ(call("mmioClose", {handle, 0}, "winmm.dll").eax, 0u);
    EXPECT_EQ(file_of(handle), nullptr);
}

TEST_F(mmio_test, searches_that_find_nothing)
{
    put_file("GAME\\SOUND.WAV", wav_file(1, 8000, 8, {1, 2}));
    uint32_t handle = open("SOUND.WAV");
    const uint32_t lpck = info_at;
    // Another form passes over the whole RIFF chunk.
    EXPECT_EQ(descend(handle, find_riff, 0, fourcc("AVI ")), 265u);
    EXPECT_EQ(*host(lpck + 4), 0xCC);
    call("mmioClose", {handle, 0}, "winmm.dll");
    // Without a FIND flag the chunk at the position is taken.
    handle = open("SOUND.WAV");
    EXPECT_EQ(descend(handle, 0, fourcc("data"), 0), 0u);
    uint32_t id;
    std::memcpy(&id, host(lpck), 4);
    // The id asked for, "data", has been overwritten with the one found.
    EXPECT_EQ(id, fourcc("RIFF"));
    call("mmioClose", {handle, 0}, "winmm.dll");
    // A size from 80000000h moves forward, to the end, not back.
    put_file("GAME\\HUGE.WAV", wav_image_t().riff().text("junk").u32(0x80000000).format(1, 1, 8000, 8).bytes);
    handle = open("HUGE.WAV");
    EXPECT_EQ(descend(handle, find_riff, 0, fourcc("WAVE")), 0u);
    // The fmt chunk sits at 20, right behind the junk header, but within junk's claimed size, so
    // the search must not see it.
    EXPECT_EQ(descend(handle, find_chunk, fourcc("fmt "), 0), 265u);
    call("mmioClose", {handle, 0}, "winmm.dll");
}

TEST_F(mmio_test, refusals)
{
    EXPECT_EQ(open("MISSING.WAV"), 257u);
    EXPECT_NE(fatal_of("mmioOpenA", {put(at(0x100), std::string("X.WAV")), 0, 0}, "winmm.dll")
                  .find("Unsupported flags 0h in mmioOpen"),
              std::string::npos);
    // An event is a valid handle of the wrong kind.
    const uint32_t stranger = process().CreateEventAW<false>(0, 0, 0, 0);
    const result_t descended = call("mmioDescend", {stranger, info_at, 0, find_chunk}, "winmm.dll");
    EXPECT_EQ(descended.eax, 0u);
    // The result 0 equals that of success, so only the last error shows the refusal.
    EXPECT_EQ(descended.error, 6u);
    const result_t ascended = call("mmioAscend", {stranger, info_at, 0}, "winmm.dll");
    EXPECT_EQ(ascended.eax, 0u);
    EXPECT_EQ(ascended.error, 6u);
    EXPECT_EQ(call("mmioRead", {stranger, at(0x300), 4}, "winmm.dll").eax, 0xFFFFFFFFu);
}

TEST_F(mmio_test, play_sound_reads_a_file)
{
    put_file("GAME\\BEEP.WAV", wav_file(1, 11025, 8, {0x80, 0x80}));
    EXPECT_EQ(call("PlaySoundA", {put(at(0x100), std::string("BEEP.WAV")), 0, 0}, "winmm.dll").eax, 1u);
    auto& generator = static_cast<digital_generator_t&>(*process().playsound_generator);
    {
        const std::lock_guard<std::recursive_mutex> held(generator.lock);
        ASSERT_EQ(generator.events.size(), 3u);
        // The upper half, 2B11h, is 11025, the file's rate.
        EXPECT_EQ(generator.events[1].word, 0x2B110600u);
        // 80h is the midpoint of unsigned 8-bit sound, so each sample becomes two zero bytes.
        EXPECT_EQ(generator.events[1].payload, (std::vector<uint8_t>{0, 0, 0, 0}));
    }
    EXPECT_EQ(call("PlaySoundA", {put(at(0x100), std::string("NONE.WAV")), 0, 0}, "winmm.dll").eax, 0u);
    EXPECT_EQ(call("sndPlaySoundA", {put(at(0x100), std::string("BEEP.WAV")), 1}, "winmm.dll").eax, 1u);
}

} // namespace
} // namespace windows_test
