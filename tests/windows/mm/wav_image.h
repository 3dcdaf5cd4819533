#pragma once

// RIFF WAVE images built in memory for the reader's tests and fuzz seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace windows_test {

struct wav_image_t {
    std::vector<uint8_t> bytes;

    wav_image_t& u32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(value >> shift));
        return *this;
    }
    wav_image_t& u16(uint16_t value)
    {
        bytes.push_back(uint8_t(value));
        bytes.push_back(uint8_t(value >> 8));
        return *this;
    }
    wav_image_t& text(const char (&id)[5])
    {
        bytes.insert(bytes.end(), id, id + 4);
        return *this;
    }
    wav_image_t& chunk(const char (&id)[5], const std::vector<uint8_t>& data)
    {
        text(id).u32(uint32_t(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    // The pad byte of an odd chunk, which RIFF files have and the WAV
    // reader does not expect.
    wav_image_t& pad()
    {
        bytes.push_back(0);
        return *this;
    }
    wav_image_t& riff() { return text("RIFF").u32(0).text("WAVE"); }
    wav_image_t& format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
    {
        wav_image_t data;
        data.u16(tag).u16(channels).u32(rate).u32(rate * channels * bits / 8).u16(uint16_t(channels * bits / 8));
        data.u16(bits);
        return chunk("fmt ", data.bytes);
    }
};

// A whole sound: header, format and the sample bytes.
inline std::vector<uint8_t> wav_file(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& data)
{
    return wav_image_t().riff().format(1, channels, rate, bits).chunk("data", data).bytes;
}

} // namespace windows_test
