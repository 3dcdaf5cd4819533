#pragma once

// A guest program's capture: top-down 32-bit rows written to a file on C:,
// read back for pixel checks and kept beside the test as a PNG for review.

#include "tests/fs/fs_test_support.h"

#include "lib/png_streamer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace windows_test {

class program_capture_t {
public:
    // False, with a test failure, when the file is not width x height.
    bool load(const std::filesystem::path& raw_file, int width, int height, const char* png_name)
    {
        const std::string raw = fs_test::read_host_file(raw_file);
        EXPECT_EQ(raw.size(), size_t(4 * width * height)) << raw_file;
        if (raw.size() != size_t(4 * width * height))
            return false;
        w = width;
        pixels.resize(size_t(width * height));
        std::memcpy(pixels.data(), raw.data(), raw.size());
        zul::argb_bitmap_t sheet(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                sheet.row(uint32_t(y))[x] = 0xFF000000 | rgb(x, y);
        const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / png_name;
        zul::png_streamer_t png(path.c_str(), sheet);
        return true;
    }
    uint32_t rgb(int x, int y) const { return pixels[size_t(y * w + x)] & 0xFFFFFF; }

private:
    std::vector<uint32_t> pixels;
    int w = 0;
};

} // namespace windows_test
