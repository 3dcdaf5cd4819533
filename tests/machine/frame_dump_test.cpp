// The frame dump of a started VGA machine, read back from its PNG file. A
// program of its own: the dumper's numbering is process-wide.

#include "tests/machine/machine_fixture.h"

#include "lib/png_bitmap.h"
#include "lib/safe_buffer.h"
#include "tests/fs/fs_test_support.h"
#include "video/video_system.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace machine_test {
namespace {

class frame_dump_test : public machine_fixture_t {
protected:
    frame_dump_test() : previous(std::filesystem::current_path()) { std::filesystem::current_path(folder.root); }
    ~frame_dump_test() override { std::filesystem::current_path(previous); }

    // Dumps the frame as the adapter renders it now; the text printed.
    std::string dump()
    {
        machine->video->update(true);
        ::testing::internal::CaptureStdout();
        machine->dump_frame();
        return ::testing::internal::GetCapturedStdout();
    }
    static zul::png_bitmap_t read_png(const char* name)
    {
        std::ifstream file(name, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        return zul::png_bitmap_t(zul::safe_buffer_t(bytes.data(), bytes.size()));
    }

    fs_test::temp_folder_t folder;
    std::filesystem::path previous;
};

TEST_F(frame_dump_test, saves_the_frame_at_its_own_size_once_per_change)
{
    config.videohw = system_config_t::video_vga;
    start(osenv_t::bios);
    // "A" in yellow on blue at the top left of the text screen.
    machine->cpu->memory_write<0u, 16>(0xB8000, 0x1E41);

    EXPECT_EQ(dump(), "#################### Saving generic-0000.png\n");
    const video_frame_t& frame = machine->video->frame;
    const zul::png_bitmap_t png = read_png("generic-0000.png");
    ASSERT_EQ(png.width, frame.width);
    ASSERT_EQ(png.height, frame.height);
    uint32_t blue = 0, yellow = 0;
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x) {
            const uint32_t colour = png.row(y)[x];
            const uint8_t index = frame.pixels[(y + 8) * frame.pitch + x + 8];
            ASSERT_EQ(colour, 0xFF000000u | frame.palette[index]) << x << "," << y;
            blue += colour == 0xFF0000AAu;
            yellow += colour == 0xFFFFFF55u;
        }
    // The one cell of the 80 × 25 is part ground, part glyph; nothing else is lit.
    EXPECT_GT(blue, 0u);
    EXPECT_GT(yellow, 0u);
    EXPECT_EQ(blue + yellow, frame.width / 80 * (frame.height / 25));

    // The same picture again is not saved; the next change takes the next number.
    EXPECT_EQ(dump(), "");
    machine->cpu->memory_write<0u, 16>(0xB8002, 0x1E42);
    EXPECT_EQ(dump(), "#################### Saving generic-0001.png\n");
    EXPECT_TRUE(std::filesystem::exists("generic-0001.png"));
    EXPECT_FALSE(std::filesystem::exists("generic-0002.png"));
}

} // namespace
} // namespace machine_test
