/*
 * Walks a table in order and tests each record first for a whole dump, then for a piece half its
 * size. Pieces gather in the caller's image, which has to be kept between calls; a CRC over the
 * joined bytes decides between partial and complete.
 */
#include "frontend/mt32_roms.h"

#include <algorithm>

#include "lib/crc32.h"

const mt32_rom_t mt32_control_roms[] = {
    {65536, 0x4C91FA96, 0xA93B65F2, 0xB5EE2192, 0, 0},
    {65536, 0xE6BB2B77, 0x3281216C, 0xE06D8020, 0, 0},
    {65536, 0xD63319E8, 0x29369AE1, 0x4D495D98, 0, 0},
    {65536, 0xA7C1531B, 0x67FD8968, 0x60F45882, 0, 0},
    {65536, 0x627B9A51, 0xD75FC3D9, 0x5816476F, 0, 0},
    {131072, 0x59A49D5C, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0},
};

const mt32_rom_t mt32_pcm_roms[] = {
    {524288, 0x573E31CC, 0, 0, 0xDD9DEAC3, 0x4EE6506C},
    {0, 0, 0, 0, 0, 0},
};

namespace {

rom_match_t completed(const std::vector<uint8_t>& image, const mt32_rom_t& rom)
{
    return zul::crc32(image.data(), image.size()) == rom.whole ? rom_match_t::complete : rom_match_t::partial;
}

} // namespace

rom_match_t match_mt32_rom(std::vector<uint8_t>& image, std::vector<uint8_t>& data, uint32_t crc,
                           const mt32_rom_t* table)
{
    for (const mt32_rom_t* rom = table; rom->size != 0; ++rom) {
        if (data.size() == rom->size && crc == rom->whole) {
            image = std::move(data);
            return rom_match_t::complete;
        }
        // A CRC of 0 has to stop here, or it would equal the zero fields that mean no known dump.
        if (data.size() * 2 != rom->size || crc == 0)
            continue;
        if (crc == rom->even || crc == rom->odd) {
            // Resizing keeps what an earlier piece wrote, so the two pieces may come in either
            // order.
            image.resize(rom->size);
            // Byte i of the odd piece lands at 2 * i + 1.
            const size_t lane = crc == rom->even ? 0 : 1;
            for (size_t i = 0; i < data.size(); ++i)
                image[2 * i + lane] = data[i];
            return completed(image, *rom);
        }
        if (crc == rom->first_half || crc == rom->second_half) {
            image.resize(rom->size);
            std::copy(data.begin(), data.end(), image.begin() + (crc == rom->first_half ? 0 : rom->size / 2));
            return completed(image, *rom);
        }
    }
    return rom_match_t::none;
}
