// gdistate.exe runs on a win32 machine and writes, call by call, what the
// DC, object and fill bodies answered to C:\GDISTATE.BIN.

#include "tests/fs/fs_test_support.h"
#include "tests/machine/machine_fixture.h"

#include "lib/exception.h"

#include <cstring>
#include <string>
#include <vector>

namespace machine_test {
namespace {

class gdistate_program_test : public machine_fixture_t {
protected:
    gdistate_program_test()
    {
        drives.mount("C:", output.root, "", 0, false);
        drives.mount("D:", VELMOX_GDI_PROGRAMS, "", 0, false);
    }
    // The machine lets go of the drives before their folders go.
    ~gdistate_program_test() override { machine.reset(); }

    fs_test::temp_folder_t output;
};

TEST_F(gdistate_program_test, answers_match_the_table)
{
    config.mips = 8;
    start(osenv_t::win32);
    try {
        machine->execute("D:\\GDISTATE.EXE");
    } catch (const zul::string_exception_t& error) {
        FAIL() << error.what();
    }
    const std::string bytes = fs_test::read_host_file(output / "GDISTATE.BIN");
    std::vector<uint32_t> results(bytes.size() / 4);
    std::memcpy(results.data(), bytes.data(), results.size() * 4);
    const std::vector<uint32_t> expected = {
        1,        // CreateCompatibleDC(0)
        2,        // GetClipBox: SIMPLEREGION
        0, 0, 1, 1,
        1, 2,     // SaveDC twice
        1, 0,     // RestoreDC(1), then nothing left to restore
        0,        // SetTextColor: black before
        0x0000FF, // and the red just set
        0xFFFFFF, // SetBkColor: white before
        0x123456, // GetBkColor
        2, 2, 1,  // SetBkMode 3 (kept 2), 1, 2
        1,        // CreateSolidBrush
        1,        // SelectObject gave WHITE_BRUSH
        1, 0,     // DeleteObject of the selected brush, then again
        1,        // PatBlt with it
        0, 1, 1,  // GetStockObject 9, 18, 0
        1, 0, 1,  // FillRect: good, a brush as DC, a colour index as brush
        1, 0,     // FrameRect: good, a brush as DC
        0,        // PatBlt without DC
        0, 0xFFFFFFFF, // GetLayout
        1,        // GdiFlush
        1, 0,     // DeleteDC twice
    };
    EXPECT_EQ(results, expected);
}

} // namespace
} // namespace machine_test
