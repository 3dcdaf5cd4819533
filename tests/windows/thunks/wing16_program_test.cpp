// WING16.EXE, started by create_process, writes two pixels of a WinG
// bitmap through its huge pointer, one past the first 64 KiB, blits them
// to a 32-bpp bitmap and leaves what it read back in RESULT.TXT.

#include "tests/windows/ne_kit/program_fixture.h"
#include "tests/windows/ne_kit/window_programs.h"

namespace windows_test {
namespace {

struct wing16_program_test : ne_program_fixture_t {};

TEST_F(wing16_program_test, wing16_pixels_reach_the_blit_through_the_huge_pointer)
{
    put("WING16.EXE", ne_kit::wing16_program());
    launch("WING16.EXE");
    ASSERT_TRUE(run_until([&] { return machine->windows->processes.size() == 1; })) << space_host.fatal;

    auto file = drives.open("C:\\GAME\\RESULT.TXT", 0);
    ASSERT_TRUE(file) << space_host.fatal;
    std::string text(256, '\0');
    text.resize(file->read(reinterpret_cast<uint8_t*>(text.data()), uint32_t(text.size())));
    // Colour 5 blue and colour 7 green as COLORREFs.
    EXPECT_EQ(text, "pixels=ff0000,ff00 same=1\r\n");
}

} // namespace
} // namespace windows_test
