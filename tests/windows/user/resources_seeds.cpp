// Writes the resource fuzzer's seeds into the corpus folder: the selector
// byte and three argument bytes, then a menu template of each layout, a
// dialog template, an icon directory and a BITMAPINFO.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct bytes_t {
    bytes_t& u8(uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    bytes_t& u16(uint16_t value) { return u8(uint8_t(value)).u8(uint8_t(value >> 8)); }
    bytes_t& u32(uint32_t value) { return u16(uint16_t(value)).u16(uint16_t(value >> 16)); }
    std::vector<uint8_t> bytes;
};

}  // namespace

int main(int count, char** arguments)
{
    if (count < 2)
        return 1;
    const uint16_t mf_popup = 0x10, mf_end = 0x80;
    const std::vector<std::vector<uint8_t>> seeds = {
        bytes_t().u32(0).u16(0).u16(0).u16(mf_popup | mf_end).u8('P').u8(0).u16(mf_end).u16(42).u8('x').u8(0).bytes,
        bytes_t().u32(1).u16(0).u16(0).u16(mf_popup | mf_end).u16('P').u16(0).u16(mf_end).u16(42).u16('x').u16(0)
            .bytes,
        // A popup dialog with one button.
        bytes_t().u32(2).u32(0x80C00000).u32(0).u16(1).u16(0).u16(0).u16(100).u16(50).u16(0).u16(0).u16('T').u16(0)
            .u16(0).u32(0x50010000).u32(0).u16(5).u16(5).u16(40).u16(14).u16(1).u16(0xFFFF).u16(0x0080).u16('O')
            .u16('K').u16(0).u16(0).bytes,
        bytes_t().u32(0x0105).u16(0).u16(1).u16(1).u8(16).u8(16).u8(0).u8(0).u16(1).u16(32).u32(1128).u16(12).bytes,
        bytes_t().u8(5).u8(0x41).u8(32).u8(32).u16(0).u16(1).u16(1).u8(32).u8(32).u8(0).u8(0).u16(1).u16(8)
            .u32(2216).u16(13).bytes,
        bytes_t().u8(6).u8(0).u8(3).u8(4).u32(40).u32(8).u32(8).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0)
            .u32(0).bytes,
        bytes_t().u8(6).u8(0).u8(0xF0).u8(2).u32(40).u32(16).u32(-16).u16(1).u16(8).u32(0).u32(0).u32(0).u32(0)
            .u32(2).u32(0).u32(0x00FF0000).u32(0x0000FF00).bytes,
    };
    for (size_t index = 0; index < seeds.size(); ++index) {
        std::ofstream out(std::string(arguments[1]) + "/seed" + std::to_string(index), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seeds[index].data()), std::streamsize(seeds[index].size()));
    }
    return 0;
}
