/*
 * Builds source pictures of a chosen depth and runs the matching frame converter on them. A test
 * fills a test_picture_t through set() and hands it to test_output_t, whose constructor chooses
 * the output, converts at once and keeps the result. at() can then be compared with colour(), and
 * fences_intact() tells whether anything was written outside the allowed area.
 */
#pragma once

#include "video/frame_convert.h"
#include "video/video_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// A frame with its 8-element margin and a palette whose colours differ per
// index, converted into a destination fenced by canaries on the right and
// below (past the spare row of the stretch).
struct test_picture_t {
    test_picture_t(uint32_t w, uint32_t h, uint8_t depth_bpp, uint32_t margin_value = 0)
        : width(w), height(h), bpp(depth_bpp), pitch(w + 16), element(bpp <= 8 ? 1 : bpp <= 16 ? 2 : 4),
          bytes(size_t{pitch} * (h + 16) * element), palette(bpp <= 8 ? 512 : 65536)
    {
        // Distinct over 256 successive indices, then repeating. Index 70 gives 02000000h +
        // 0006122Ah + 00400000h = 0246122Ah.
        for (uint32_t i = 0; i < palette.size(); ++i)
            palette[i] = 0x01000000u * (i & 3) + 0x00010307u * (i % 64) + 0x00400000u * (i / 64 % 4);
        if (bpp <= 8)
            for (uint32_t i = 0; i < 256; ++i)
                palette[256 + i] = video_frame_t::dimmed(palette[i]);
        for (int64_t y = -8; y < int64_t{h} + 8; ++y)
            for (int64_t x = -8; x < int64_t{w} + 8; ++x)
                set(x, y, margin_value);
    }

    void set(int64_t x, int64_t y, uint32_t value)
    {
        // Coordinates run from -8 to width + 7. In a 320-pixel wide 16-bit picture the pitch is
        // 336 and (0, 0) lies at byte (8 * 336 + 8) * 2 = 5392.
        const size_t at = ((y + 8) * pitch + x + 8) * element;
        std::memcpy(&bytes[at], &value, element);
    }
    uint32_t get(int64_t x, int64_t y) const
    {
        uint32_t value = 0;
        std::memcpy(&value, &bytes[((y + 8) * pitch + x + 8) * element], element);
        return value;
    }
    uint32_t colour(uint32_t value) const { return bpp == 32 ? value : palette[value]; }
    frame_pixels_t view() const { return {bytes.data(), width, height, pitch, palette.data()}; }

    uint32_t width, height;
    uint8_t bpp;
    // Declared after bpp and before bytes, since members initialise in this order: element reads
    // bpp, and bytes is sized from both.
    uint32_t pitch, element;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> palette;
};

inline constexpr uint32_t canary = 0xDEADBEEF;

struct test_output_t {
    // Converts `picture` with the converter of the applied choice.
    test_output_t(const test_picture_t& picture, uint32_t mode, bool stretch, scale_buffers_t* shared = nullptr)
    {
        const output_choice_t choice = choose_output(mode, stretch, picture.bpp, picture.width, picture.height);
        width = choice.width;
        height = choice.height;
        pitch = width + 3;
        pixels.assign(size_t{pitch} * (height + 3), canary);
        scale_buffers_t local;
        // Without a converter the pixels stay all canary.
        if (const frame_converter_t convert = find_frame_converter(choice.mode, choice.stretch, picture.bpp))
            convert(picture.view(), pixels.data(), pitch, shared ? *shared : local);
        spare = choice.stretch ? 1 : 0;
    }
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[size_t{y} * pitch + x]; }
    // Everything right of the picture and below its spare row is untouched.
    bool fences_intact() const
    {
        // For a stretched 640 x 480 output, rows 0-480 are checked from column 640 on and rows
        // 481-482 in full.
        for (uint32_t y = 0; y < height + 3; ++y)
            for (uint32_t x = y < height + spare ? width : 0; x < pitch; ++x)
                if (at(x, y) != canary)
                    return false;
        return true;
    }

    uint32_t width = 0, height = 0, pitch = 0, spare = 0;
    std::vector<uint32_t> pixels;
};
