// Writes execute buffers of the execute tests into the fuzz corpus folder:
// the vertex offset and count and the instruction offset and length, then
// the buffer: TL vertices and the instruction stream after them.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t header(uint8_t opcode, uint16_t count, uint8_t size = 0)
{
    return opcode | uint32_t(size) << 8 | uint32_t(count) << 16;
}

std::vector<uint32_t> seed(uint32_t count, const std::vector<uint32_t>& stream)
{
    std::vector<uint32_t> words = {0, count, 32 * count, uint32_t(4 * stream.size())};
    for (uint32_t i = 0; i < count; ++i) {
        const float vertex[8] = {10.0f * float(i), 4.0f * float(i % 7), 0.5f, 1, 0, 0, 0, 0};
        uint32_t bits[8];
        std::memcpy(bits, vertex, sizeof bits);
        words.insert(words.end(), bits, bits + 8);
    }
    words.insert(words.end(), stream.begin(), stream.end());
    return words;
}

}  // namespace

int main(int count, char** arguments)
{
    if (count < 2)
        return 1;
    const std::vector<std::vector<uint32_t>> seeds = {
        seed(10, {header(3, 3), 0x00010000, 2, 0x0000000A, 3, 0x00020001, 3, header(11, 0)}),
        seed(3, {header(0, 9), header(20, 9), header(8, 4), 1, 0, 1, 0, 154, 5, 7, 1, header(3, 1), 0x00010000, 2}),
        seed(3, {header(9, 1), 2, 0x00030000, 3, 0, header(3, 1), 0x00010000, 2, header(11, 0)}),
    };
    for (size_t index = 0; index < seeds.size(); ++index) {
        std::ofstream out(std::string(arguments[1]) + "/seed" + std::to_string(index), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seeds[index].data()), std::streamsize(4 * seeds[index].size()));
    }
    return 0;
}
