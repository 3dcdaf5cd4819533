// X2.EXE, a mingw-built flipping DirectDraw program, draws three frames;
// after each the test dumps the screen to PNG and compares every pixel with
// the frame built here from the program's own patterns (RGB565 widened by
// bit replication, 8-bit pixels through the palette entries), then lets
// the program go on.

#include "tests/windows/user/program_fixture.h"

#include "lib/png_bitmap.h"
#include "lib/safe_buffer.h"
#include "video/video_system.h"
#include "windows/directx/dd_palette.h"

extern "C" {
#include "tests/windows/directx/programs/page_flip_patterns.h"
}

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace windows_test {
namespace {

// Each channel repeats its top bits in the low ones, so 31 and 63 both reach 255 and 0 stays 0:
// F800h becomes FFFF0000h. Alpha is fixed at FFh, and poll() sets the same bits in the dumped
// pixels before it compares.
constexpr uint32_t widen565(uint32_t p)
{
    const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return 0xFF000000 | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

struct frame_t {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t& at(uint32_t x, uint32_t y) { return pixels[size_t(y) * width + x]; }
};

frame_t expected_frame(int n)
{
    frame_t f;
    f.width = n == 3 ? 320 : 640;
    f.height = n == 3 ? 200 : 480;
    f.pixels.resize(size_t(f.width) * f.height);
    for (uint32_t y = 0; y < f.height; ++y)
        for (uint32_t x = 0; x < f.width; ++x)
            f.at(x, y) = n == 1   ? widen565(frame1_pixel(int(x), int(y)))
                         : n == 2 ? widen565(frame2_fill)
                                  : 0xFF000000 | windows::palette_entry_pixel(uint32_t(frame3_entry(frame3_index(int(x), int(y)))));
    // Drawing order matters: fill, then sprite, then block, so the block wins where they overlap.
    // Sprite pixels equal to the key are skipped and leave the fill showing.
    if (n == 2) {
        for (uint32_t y = 0; y < sprite_size; ++y)
            for (uint32_t x = 0; x < sprite_size; ++x)
                if (const uint16_t p = sprite_pixel(int(x), int(y)); p != sprite_key)
                    f.at(sprite_x + x, sprite_y + y) = widen565(p);
        // A block row runs on to the frame's right edge, while the number of rows is block_size.
        // at() checks nothing, so the rows must fit in the 480 lines.
        for (uint32_t y = 0; y < block_size; ++y)
            for (uint32_t x = 0; block_x + x < f.width; ++x)
                f.at(block_x + x, block_y + y) = widen565(block_pixel(int(x), int(y)));
    }
    return f;
}

struct page_flip_program_test : program_fixture_t {
    page_flip_program_test() : program_fixture_t(VELMOX_PE_FIXTURES), previous(std::filesystem::current_path())
    {
        // The folder belongs to the whole process, so the old one is saved in the initializer
        // list, before this line changes it. The destructor's body restores it before the member
        // dumps is destroyed.
        std::filesystem::current_path(dumps.root);
    }
    ~page_flip_program_test() override { std::filesystem::current_path(previous); }

    // The frame as the screen shows it now, through the frame dumper.
    frame_t dumped_frame()
    {
        machine->video->update(true);
        ::testing::internal::CaptureStdout();
        machine->dump_frame();
        const std::string said = ::testing::internal::GetCapturedStdout();
        // Takes the last word of the output without its final character: "saved f.png\n" has its
        // last space at 5 and 12 characters, so 5 are taken from 6 on. A name with a space in it
        // would be cut.
        const std::string name = said.substr(said.rfind(' ') + 1, said.size() - said.rfind(' ') - 2);
        std::ifstream file(name, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        const zul::png_bitmap_t png(zul::safe_buffer_t(bytes.data(), bytes.size()));
        frame_t f;
        f.width = png.width;
        f.height = png.height;
        for (uint32_t y = 0; y < png.height; ++y)
            f.pixels.insert(f.pixels.end(), png.row(y), png.row(y) + png.width);
        return f;
    }
    void program_starting() override
    {
        const timers_t::id_t id =
            machine->timers.add_timer("X2 handshake", [this](timers_t::id_t timer, uint64_t) { poll(timer); });
        machine->timers.set_timer(id, config.host->now(), 0);
    }
    // Polled on the machine's timers: each "READY n" is checked once and
    // answered with GO<n>.TXT.
    void poll(timers_t::id_t id)
    {
        const auto report = output / "X2.TXT";
        if (std::filesystem::exists(report)) {
            const std::string said = fs_test::read_host_file(report);
            // Text that is short or different gives 0, which never equals checked + 1, so a report
            // still being written is simply looked at again on the next poll.
            const int n = said.size() >= 7 && said.compare(0, 6, "READY ") == 0 ? said[6] - '0' : 0;
            if (n == checked + 1) {
                ready.push_back(said);
                frame_t shown = dumped_frame();
                const frame_t wanted = expected_frame(n);
                // A frame of the wrong size counts all wanted pixels as wrong, which also keeps
                // the loop below from indexing past the shown ones.
                size_t wrong = shown.width == wanted.width && shown.height == wanted.height ? 0 : wanted.pixels.size();
                // Stops at the first difference, so a frame of the right size records 0 or 1, not
                // a count.
                for (size_t i = 0; wrong == 0 && i < wanted.pixels.size(); ++i)
                    wrong += (shown.pixels[i] | 0xFF000000) != wanted.pixels[i];
                mismatches.push_back(wrong);
                checked = n;
                // Written last: the program goes on once it sees this file, and the screen must
                // hold still until the dump has been taken.
                fs_test::write_host_file(output / ("GO" + std::to_string(n) + ".TXT"), "");
            }
        }
        // Armed again on every poll, whether or not a report was found.
        machine->timers.set_timer(id, config.host->now() + machine_test::fake_host_t::tps / 100, 0);
    }

    fs_test::temp_folder_t dumps;
    std::filesystem::path previous;
    int checked = 0;
    std::vector<std::string> ready;
    std::vector<size_t> mismatches;
};

TEST_F(page_flip_program_test, three_frames_match_the_patterns)
{
    EXPECT_EQ(run_program("D:\\X2.EXE"), "");
    EXPECT_EQ(ready, (std::vector<std::string>{"READY 1", "READY 2", "READY 3"}));
    // Three entries are required, so a program that ends early fails even if the frames it did
    // show were right.
    EXPECT_EQ(mismatches, (std::vector<size_t>{0, 0, 0}));
}

} // namespace
} // namespace windows_test
