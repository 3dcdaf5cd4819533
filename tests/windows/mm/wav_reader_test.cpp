// The WAV reader: the formats it decodes, the chunks it walks past, and the
// images it refuses.

#include "tests/windows/mm/wav_image.h"

#include "lib/exception.h"
#include "windows/mm/wav_reader.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::wav_sound_t;

// Lets the reader's exception through: refusal turns it into text, and a test that calls this
// directly fails on a refused image.
wav_sound_t load(const std::vector<uint8_t>& bytes)
{
    wav_sound_t sound;
    windows::load_wav(sound, zul::safe_buffer_t(bytes.data(), bytes.size()));
    return sound;
}

// Gives an empty string when the image loads. No row of the refusal table expects an empty text,
// so a bad image that is accepted fails its comparison.
std::string refusal(const std::vector<uint8_t>& bytes)
{
    try {
        load(bytes);
    } catch (const zul::string_exception_t& error) {
        return error.what();
    }
    return "";
}

TEST(wav_reader, decodes_eight_sixteen_and_twenty_four_bits)
{
    const wav_sound_t eight = load(wav_file(1, 11025, 8, {0x00, 0x80, 0xFF}));
    EXPECT_EQ(eight.channels, 1);
    EXPECT_EQ(eight.samples_per_sec, 11025u);
    // 8-bit samples are unsigned around 0x80 and scaled by 256: 0x00 gives -128 * 256 = -32768,
    // 0x80 gives 0 and 0xFF gives 127 * 256 = 32512.
    EXPECT_EQ(eight.samples, (std::vector<int16_t>{-32768, 0, 32512}));
    const wav_sound_t sixteen = load(wav_file(2, 22050, 16, {0x34, 0x12, 0x00, 0x80}));
    // 16-bit samples are little-endian and signed: 34 12 is 0x1234, and 00 80 is 0x8000, which
    // reads as -32768.
    EXPECT_EQ(sixteen.samples, (std::vector<int16_t>{0x1234, -32768}));
    // The low byte of each 24-bit sample goes.
    const wav_sound_t twenty_four = load(wav_file(1, 8000, 24, {0x11, 0x34, 0x12, 0x22, 0xFF, 0xFF}));
    EXPECT_EQ(twenty_four.samples, (std::vector<int16_t>{0x1234, -1}));
    const wav_sound_t four = load(wav_file(4, 8000, 16, std::vector<uint8_t>(16, 1)));
    EXPECT_EQ(four.channels, 4);
    // The samples vector counts single values over all channels: 16 bytes are 8 values, or 2
    // frames of four channels.
    EXPECT_EQ(four.samples.size(), 8u);
}

TEST(wav_reader, walks_past_other_chunks_without_pad_bytes)
{
    // A LIST before "fmt ", and an odd chunk whose would-be pad byte starts
    // the next header.
    const std::vector<uint8_t> bytes = wav_image_t()
                                           .riff()
                                           .chunk("LIST", {'I', 'N', 'F', 'O', 1, 2, 3, 4})
                                           .format(1, 1, 8000, 8)
                                           .chunk("odd ", {9, 9, 9})
                                           .chunk("data", {0x80, 0x80})
                                           .bytes;
    // Both samples are found only if the walk steps exactly 3 bytes past the odd chunk. A step of
    // 4 would swallow the "d" of "data" and miss the header.
    EXPECT_EQ(load(bytes).samples, (std::vector<int16_t>{0, 0}));
}

TEST(wav_reader, refuses_what_it_cannot_play)
{
    // The last two rows of "fmt " chunks fix the order of the checks: a 2-byte chunk with tag 2 is
    // refused for its format, a 4-byte one with tag 1 for its length. "data of 3" is one and a
    // half 16-bit frames, and "data past the end" claims 9 bytes where 2 follow.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {"not riff", wav_image_t().text("RIFX").u32(0).text("WAVE").bytes, "Not a WAV file"},
        {"not wave", wav_image_t().text("RIFF").u32(0).text("AVI ").bytes, "Not a WAV file"},
        {"adpcm", wav_image_t().riff().format(2, 1, 8000, 4).chunk("data", {0}).bytes, "Unsupported WAV format"},
        {"float", wav_image_t().riff().format(3, 1, 8000, 32).chunk("data", {0}).bytes, "Unsupported WAV format"},
        {"32-bit", wav_image_t().riff().format(1, 1, 8000, 32).chunk("data", {0}).bytes, "Unsupported WAV format"},
        {"data of 3", wav_file(1, 8000, 16, {1, 2, 3}), "Invalid or corrupt file"},
        {"no channels", wav_file(0, 8000, 16, {1, 2}), "Invalid or corrupt file"},
        {"tag alone", wav_image_t().riff().chunk("fmt ", {2, 0}).bytes, "Unsupported WAV format"},
        {"short fmt", wav_image_t().riff().chunk("fmt ", {1, 0, 1, 0}).bytes, "Invalid or corrupt file"},
        {"no data", wav_image_t().riff().format(1, 1, 8000, 8).bytes, "Invalid or corrupt file"},
        {"data past the end", wav_image_t().riff().format(1, 1, 8000, 8).text("data").u32(9).u16(0).bytes,
         "Invalid or corrupt file"},
        {"empty", {}, "Invalid or corrupt file"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The exact text is compared, so an image refused for the wrong reason fails as well.
        EXPECT_EQ(refusal(row.bytes), row.text);
    }
}

} // namespace
} // namespace windows_test
