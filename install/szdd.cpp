#include "install/szdd.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "lib/safe_buffer.h"

namespace {

constexpr uint8_t magic[8] = {0x53, 0x5A, 0x44, 0x44, 0x88, 0xF0, 0x27, 0x33};
constexpr size_t window_size = 4096;
constexpr size_t window_start = 0xFF0;

} // namespace

std::optional<szdd_header_t> read_szdd_header(const uint8_t* data, size_t length)
{
    if (length < szdd_header_t::size)
        return std::nullopt;
    const zul::safe_buffer_t header(data, szdd_header_t::size);
    if (std::memcmp(data, magic, sizeof(magic)) != 0 || header.get<uint8_t>(8) != 'A')
        return std::nullopt;
    return szdd_header_t{char(header.get<uint8_t>(9)), header.get<uint32_t>(10)};
}

bool is_szdd_name_character(char c)
{
    return uint8_t(c) > 0x20 && c != 0x7F && !std::strchr("\\/:*?\"<>|", c);
}

std::vector<uint8_t> szdd_expand(const uint8_t* data, size_t length, uint32_t maximum)
{
    const std::optional<szdd_header_t> header = read_szdd_header(data, length);
    if (!header)
        return {};
    std::vector<uint8_t> output(std::min(header->expanded_size, maximum), 0);
    const zul::safe_buffer_t stream(data + szdd_header_t::size, length - szdd_header_t::size);

    std::array<uint8_t, window_size> window;
    window.fill(' ');
    size_t write = window_start;
    size_t in = 0;
    size_t out = 0;
    const auto put = [&](uint8_t byte) {
        output[out++] = byte;
        window[write] = byte;
        write = (write + 1) % window_size;
    };
    while (out < output.size() && in < stream.size()) {
        const uint8_t flags = stream.get<uint8_t>(in++);
        for (int bit = 0; bit < 8 && out < output.size() && in < stream.size(); ++bit) {
            if (flags >> bit & 1) {
                put(stream.get<uint8_t>(in++));
                continue;
            }
            const uint8_t b0 = stream.get<uint8_t>(in++);
            const uint8_t b1 = stream.get<uint8_t>(in++);
            size_t offset = b0 | size_t(b1 & 0xF0) << 4;
            for (size_t count = (b1 & 0x0F) + 3; count > 0 && out < output.size(); --count) {
                put(window[offset]);
                offset = (offset + 1) % window_size;
            }
        }
    }
    return output;
}
