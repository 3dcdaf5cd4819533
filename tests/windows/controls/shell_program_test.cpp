// c2_shell.exe, built by mingw-w64, calls the shell services as a game's
// launcher does; only a Windows image on the emulated drives ever starts,
// and nothing reaches the host: no folder or URL is opened and the shell
// command in the URL does not run.

#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace windows_test {
namespace {

struct shell_program : program_fixture_t {
    shell_program() : program_fixture_t(VELMOX_PE_FIXTURES) {}

};

TEST_F(shell_program, shell_calls_start_only_an_emulated_child_and_reads_its_own_version)
{
    const std::string error = run_program("D:\\C2_SHELL.EXE");
    EXPECT_EQ(error, "");
    const std::string child = output_file("CHILD.TXT");
    EXPECT_TRUE(child.ends_with(" alpha")) << child;
    // The document and the URL have no program on C:, so they start
    // nothing and keep CreateProcess's error; the verb "print" fails at
    // once with NO_UI, else after its box, which the program's second
    // thread answers.
    EXPECT_EQ(output_file("C2SHELL.TXT"),
              " child=00000021 error=00000000 process=00000001 wait=00000000"
              " readme=00000000 error=00000002 process=00000000"
              " url=00000000 error=00000002 process=00000000"
              " print=00000000 error=00000000 process=ffffffff"
              " printbox=00000000 error=00000000 process=ffffffff answered=00000000 Unable to print \"Readme.txt\".\r\n"
              " find=00000021 C:\\Windows\\notepad.exe versionsize=00000168 handle=00000000 versioninfo=00000001"
              " nofile=00000000 handle=0000eeee noversion=00000000 handle=00000000 cut=00000001 cutend=00006800"
              " root=00000001 size=00000034 inside=00000001 translation=00000001 size=00000004 inside=00000001"
              " 1.2.3.4 upper=00000000 size=0000eeee inside=00000000 title=00000000 C2_SHELL.EXE\r\n"
              " coinit=00000000 dplay3=00000000 object=00000001 dplay3a=80004002 unknown=80004002 kept=00000001\r\n"
              " wsastartup=00000000 wsaversion=00000101 wsaerror=00000000 socket=ffffffff wsaerror=00002742"
              " htons=00003412 closesocket=ffffffff wsacleanup=00000000 printers=00000001 needed=00000000"
              " returned=00000000\r\n");
    EXPECT_EQ(host.opened, std::vector<std::string>{});
    for (const std::filesystem::path& folder : {output.root, std::filesystem::path(VELMOX_PE_FIXTURES),
                                               std::filesystem::current_path()})
        EXPECT_FALSE(std::filesystem::exists(folder / "x")) << folder;
}

} // namespace
} // namespace windows_test
