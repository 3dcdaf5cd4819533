// HELLO16.EXE, started by create_process as "HELLO16.EXE alpha beta", runs
// to its DOS3CALL exit and leaves RESULT.TXT: the PSP tail, the DOS
// environment, its library's entry registers, KERNEL's version, memory,
// profile and resource rows, the date and a failing read, formatted by
// _WSPRINTF (whose %X writes lower-case digits, as the format engine does).

#include "tests/windows/ne_kit/hello16.h"
#include "tests/windows/ne_kit/program_fixture.h"

#include <regex>

namespace windows_test {
namespace {

struct hello16_program_test : ne_program_fixture_t {};

TEST_F(hello16_program_test, hello16_reports_its_start_and_exits)
{
    put("HELLO16.EXE", ne_kit::hello16_program());
    put("HELLO16L.DLL", ne_kit::hello16_library());
    windows::windows_process_t& game = launch("HELLO16.EXE", u"alpha beta", {{"PATH", "C:\\GAME"}});
    const windows::module_t* library = game.find_loaded_module("HELLO16L.DLL");
    ASSERT_NE(library, nullptr);
    const uint32_t library_instance = library->base() >> 12;
    // The exit ends the game.
    ASSERT_TRUE(run_until([&] { return machine->windows->processes.size() == 1; })) << space_host.fatal;

    auto file = drives.open("C:\\GAME\\RESULT.TXT", 0);
    ASSERT_TRUE(file);
    std::string text(1024, '\0');
    text.resize(file->read(reinterpret_cast<uint8_t*>(text.data()), uint32_t(text.size())));
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(text, parts,
                                 std::regex("tail=\\[ alpha beta\\] env=PATH=C:\\\\GAME ver=0004 mem=1 ini=world "
                                            "res=hello resource lib=([0-9a-f]+),123,([0-9a-f]+),80 "
                                            "year=(\\d{4}) bad=6,1\r\n")))
        << text;
    EXPECT_EQ(std::stoul(parts[1], nullptr, 16), library_instance);
    EXPECT_NE(std::stoul(parts[2], nullptr, 16), 0u);
}

} // namespace
} // namespace windows_test
