/*
 * Turns a WAV image into interleaved 16-bit samples in one forward pass. load_wav hands its view
 * to parse_wav, which moves it through the header, the format chunk and the data chunk, sizes the
 * sample vector and has decode_wav_samples fill it. The search never goes back, so the format
 * chunk has to come before the data. A throw can leave the sound partly filled.
 */
#include "windows/mm/wav_reader.h"

#include "lib/exception.h"

namespace windows {

namespace {

constexpr uint32_t riff_id = 0x46464952;
constexpr uint32_t wave_id = 0x45564157;
constexpr uint32_t fmt_id = 0x20746D66;
constexpr uint32_t data_id = 0x61746164;
constexpr uint16_t wave_format_pcm = 1;

// The data of the next chunk of that id, the view's position past it.
zul::safe_buffer_t find_chunk(zul::safe_buffer_t& image, uint32_t wanted)
{
    // Ends with a match or with the bounds error once a header or chunk runs past the view; each
    // round takes at least 8 bytes, so a size of 0 cannot hold it up.
    for (;;) {
        const uint32_t id = image.read<uint32_t>();
        const uint32_t size = image.read<uint32_t>();
        zul::safe_buffer_t data = image.read_subset(size);
        if (id == wanted)
            return data;
    }
}

} // namespace

void parse_wav(wav_sound_t& sound, zul::safe_buffer_t& image)
{
    if (image.read<uint32_t>() != riff_id)
        throw zul::string_exception_t("Not a WAV file");
    image.read<uint32_t>();
    if (image.read<uint32_t>() != wave_id)
        throw zul::string_exception_t("Not a WAV file");
    zul::safe_buffer_t format = find_chunk(image, fmt_id);
    if (format.read<uint16_t>() != wave_format_pcm)
        throw zul::string_exception_t("Unsupported WAV format");
    sound.channels = format.read<uint16_t>();
    sound.samples_per_sec = format.read<uint32_t>();
    // Byte rate and block align are passed over; the frame size is worked out from bits and
    // channels instead.
    format.read<uint32_t>();
    format.read<uint16_t>();
    const uint16_t bits = format.read<uint16_t>();
    if (bits != 8 && bits != 16 && bits != 24)
        throw zul::string_exception_t("Unsupported WAV format");
    const zul::safe_buffer_t data = find_chunk(image, data_id);
    // No channels is no frame to divide by.
    const uint64_t frame = uint64_t(bits / 8) * sound.channels;
    // 16-bit stereo has 4-byte frames, so 10 bytes of data are refused; empty data passes and
    // gives no samples.
    if (frame == 0 || data.size() % frame != 0)
        throw zul::string_exception_t("Invalid or corrupt file");
    sound.samples.assign(data.size() / frame * sound.channels, 0);
    decode_wav_samples(sound.samples, data, bits);
}

void load_wav(wav_sound_t& sound, zul::safe_buffer_t image)
{
    try {
        parse_wav(sound, image);
    } catch (const zul::safe_buffer_error_t&) {
        throw zul::string_exception_t("Invalid or corrupt file");
    }
}

// The vector's size sets how much is read: `data` must hold bits / 8 bytes for each element, which
// parse_wav's frame check ensures.
void decode_wav_samples(std::vector<int16_t>& samples, const zul::safe_buffer_t& data, uint32_t bits)
{
    const size_t count = samples.size();
    switch (bits) {
    case 8:
        // 8-bit samples are unsigned with silence at 80h: 80h becomes 0, FFh becomes 7F00h and 0
        // becomes -32768.
        for (size_t index = 0; index < count; ++index)
            samples[index] = int16_t((data.get<uint8_t>(index) ^ 0x80) << 8);
        break;
    case 16:
        for (size_t index = 0; index < count; ++index)
            samples[index] = data.get<int16_t>(2 * index);
        break;
    case 24:
        // The upper two bytes of each sample; the low byte is dropped.
        for (size_t index = 0; index < count; ++index)
            samples[index] = data.get<int16_t>(3 * index + 1);
        break;
    default:
        break;
    }
}

} // namespace windows
