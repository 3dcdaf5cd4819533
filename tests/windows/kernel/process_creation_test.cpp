// CreateProcess's search and checks, the image tests, the start-up
// information, the command line and the stack blocks.

#include "tests/windows/kernel/kernel_fixture.h"

#include "windows/core/event.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/core/handle_table.h"
#include "windows/core/ustring.h"
#include "windows/kernel/windows_image.h"

#include "lib/exception.h"

#include <optional>

namespace windows_test {
namespace {

using text_t = zul::string_t<char16_t>;

// An executable's first bytes: MZ, the relocation-table offset at 24 and
// the new header at 80h.
std::vector<uint8_t> image(const char* signature, uint16_t relocations = 0x40, size_t size = 0x100)
{
    // A null signature leaves the new-header offset at byte 60 as 0. Otherwise the offset becomes
    // 80h and the signature is copied there with its NUL, so "NE" fills 80h to 82h with N, E, 0.
    // With a signature, `size` must therefore be at least 83h. The remaining bytes stay zero:
    // enough for the image tests, but not a program that can load.
    std::vector<uint8_t> bytes(size, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // Just the low byte is stored, so the value must stay below 100h. It matters to the verdict:
    // with 0 here even an NE signature does not count, which is what OLDNE.EXE is for.
    bytes[24] = uint8_t(relocations);
    if (signature) {
        bytes[60] = 0x80;
        std::memcpy(bytes.data() + 0x80, signature, std::strlen(signature) + 1);
    }
    return bytes;
}

// Builds a small C: drive for the search tests: a folder with a blank in its name, a directory
// that looks like a program, and files whose headers pass or fail the image tests.
struct process_creation_test : kernel_fixture_t {
    void SetUp() override
    {
        // The base set-up comes first, because the drives and the process used below belong to it.
        kernel_fixture_t::SetUp();
        drives.make_directory("C:\\PROGRAM FILES");
        drives.make_directory("C:\\PROGRAM FILES\\GAME");
        drives.make_directory("C:\\GAMES");
        // A directory with a program's name; the search must not take it for a hit.
        drives.make_directory("C:\\GAMES\\FOLDER.EXE");
        write("C:\\PROGRAM FILES\\GAME\\GAME.EXE", image("PE\0"));
        write("C:\\GAMES\\PE.EXE", image("PE\0"));
        write("C:\\GAMES\\SETUP.EXE", image("PE\0"));
        write("C:\\GAMES\\NE.EXE", image("NE"));
        write("C:\\GAMES\\OLDNE.EXE", image("NE", 0));
        write("C:\\GAMES\\DOS.EXE", image(nullptr, 0x1C));
        write("C:\\GAMES\\SHORT.EXE", std::vector<uint8_t>(10, 'M'));
        write("C:\\GAMES\\EMPTY.EXE", {});
        write("C:\\GAMES\\TAB\tX", image("PE\0"));
        // Relative names resolve against this directory, so a bare PE.EXE is expected as
        // C:\GAMES\PE.EXE.
        process().current_directory = "C:\\GAMES";
    }
    // An empty vector still creates the file, with no bytes in it, as EMPTY.EXE needs. A failed
    // open returns from this helper alone: SetUp goes on to its next line, with the test already
    // marked as failed.
    void write(const char* path, const std::vector<uint8_t>& bytes)
    {
        auto file = drives.open(path, 2);
        ASSERT_TRUE(file) << path;
        if (!bytes.empty())
            file->write(bytes.data(), uint32_t(bytes.size()));
    }

    // The program found and the arguments left, or nothing.
    std::optional<std::pair<std::string, std::u16string>> search(const char16_t* application, const char16_t* line,
                                                                 const char* directory)
    {
        // A null `application` and an empty one are different inputs: the text built here for null
        // is not used, and find_command gets a null pointer instead.
        const text_t name(application ? application : u"");
        text_t rest(line);
        std::optional<dospath_t> given;
        if (directory)
            given = dospath_t(directory);
        dospath_t program;
        // find_command works on `rest` in place: what is left in it after a hit is the argument
        // text that the rows compare.
        if (!process().find_command(application ? &name : nullptr, rest, given ? &*given : nullptr, program))
            return std::nullopt;
        return std::make_pair(std::string(program.c_str()), std::u16string(rest.begin(), rest.end()));
    }
};

TEST(ustring_split_at, splits_around_a_position)
{
    // Seven characters, so position 7 is just past the end and 9 is well past it; both give the
    // whole text on the left. A position of -1 gives it on the right. At 3 a skip of 1 drops the
    // blank and a skip of 0 keeps it, while at 5 a skip of 9 runs past the end and leaves the
    // right part empty.
    const text_t source(u"abc def");
    struct {
        int32_t position;
        uint32_t skip;
        std::u16string left, right;
    } rows[] = {
        {-1, 1, u"", u"abc def"}, {7, 1, u"abc def", u""}, {9, 0, u"abc def", u""},
        {3, 1, u"abc", u"def"},   {3, 0, u"abc", u" def"}, {5, 9, u"abc d", u""},
    };
    for (const auto& row : rows) {
        // Both parts start with text in them, so a result that should be empty shows that the call
        // replaced the old contents.
        text_t left(u"x"), right(u"y");
        windows::ustring_split_at(source, row.position, left, right, row.skip);
        EXPECT_EQ(std::u16string(left.begin(), left.end()), row.left) << row.position;
        EXPECT_EQ(std::u16string(right.begin(), right.end()), row.right) << row.position;
    }
    // The source may be the right part.
    text_t line(u"\"a b\" c"), token;
    // The quoted token is five characters long, so position 5 splits right after the closing
    // quote, and a skip of 0 keeps the blank in front of c.
    windows::ustring_split_at(line, 5, token, line, 0);
    EXPECT_EQ(std::u16string(token.begin(), token.end()), u"\"a b\"");
    EXPECT_EQ(std::u16string(line.begin(), line.end()), u" c");
}

TEST(windows_image, the_headers_decide_or_the_bounds_error_says_why)
{
    struct {
        std::vector<uint8_t> bytes;
        int ne, pe;  // -1: the bounds error
    } rows[] = {
        {image("PE\0"), 0, 1},
        {image("NE"), 1, 0},
        {image("NE", 0), 0, 0},
        {image(nullptr, 0x40), 0, 0},
        {image("PE\0", 0x40, 0x84), 0, 0},  // 84h <= 80h + 20
        {{}, -1, -1},
        {{'M', 'Z'}, -1, -1},
        {{'Z', 'M', 0}, 0, 0},
        {std::vector<uint8_t>(10, 'M'), 0, 0},
    };
    // Turns the last row into MZ followed by eight more bytes. With the right magic the tests read
    // on and leave the ten bytes, so the expected answers change from 0 to the bounds error.
    rows[8].bytes[1] = 'Z';
    rows[8].ne = -1;
    rows[8].pe = -1;
    // 65 bytes with e_lfanew 0: the NE test reads MZ at offset 0.
    std::vector<uint8_t> small = image(nullptr, 0x40, 65);
    EXPECT_FALSE(windows::is_ne_image(zul::safe_buffer_t(small.data(), small.size())));
    for (size_t k = 0; k < std::size(rows); ++k) {
        const zul::safe_buffer_t buffer(rows[k].bytes.data(), rows[k].bytes.size());
        // Folds the three outcomes of an image test into one number: 1 for yes, 0 for no, -1 for a
        // read outside the buffer.
        const auto decide = [&buffer](bool (*test)(const zul::safe_buffer_t&)) {
            try {
                return test(buffer) ? 1 : 0;
            } catch (const zul::safe_buffer_error_t&) {
                return -1;
            }
        };
        EXPECT_EQ(decide(windows::is_ne_image), rows[k].ne) << k;
        EXPECT_EQ(decide(windows::is_pe_image), rows[k].pe) << k;
        // The combined test asks the NE question first. A yes or a bounds error there settles the
        // answer; after a no, the PE test's answer stands.
        EXPECT_EQ(decide(windows::is_windows_image), rows[k].ne == 1 ? 1 : rows[k].ne == -1 ? -1 : rows[k].pe) << k;
    }
    // e_lfanew FFFFFFF0h wraps to 4 in the PE test's sum.
    std::vector<uint8_t> wrapped = image(nullptr, 0x40);
    // FFFFFFF0h + 20 is 4 in 32 bits, and 4 is below the size of 100h, so the size check passes.
    // The read at the header then has to throw, and the error text must name the unwrapped offset,
    // 4294967280.
    const uint32_t far_header = 0xFFFFFFF0;
    std::memcpy(wrapped.data() + 60, &far_header, 4);
    try {
        windows::is_pe_image(zul::safe_buffer_t(wrapped.data(), wrapped.size()));
        ADD_FAILURE();
    } catch (const zul::safe_buffer_error_t& error) {
        EXPECT_NE(std::string(error.what()).find("4294967280"), std::string::npos) << error.what();
    }
}

TEST_F(process_creation_test, the_search_grows_the_candidate_token_by_token)
{
    using found_t = std::optional<std::pair<std::string, std::u16string>>;
    const auto hit = [](const char* path, const char16_t* arguments) {
        return found_t(std::make_pair(std::string(path), std::u16string(arguments)));
    };
    // A candidate starts with the first token and grows by the next one: C:\PROGRAM fails, then
    // C:\PROGRAM FILES\GAME\GAME.EXE is found and -window is left over. It does not restart at a
    // later token, so MISSING.EXE PE.EXE finds nothing. A name without an extension is found with
    // .exe added, in lower case. A directory given adds a place to look: PE.EXE is still found in
    // C:\GAMES.
    struct {
        const char16_t* application;
        const char16_t* line;
        const char* directory;
        found_t expected;
    } rows[] = {
        {nullptr, u"PE.EXE -x", nullptr, hit("C:\\GAMES\\PE.EXE", u"-x")},
        {nullptr, u"  \"C:\\PROGRAM FILES\\GAME\\GAME.EXE\"   -window  ", nullptr,
         hit("C:\\PROGRAM FILES\\GAME\\GAME.EXE", u"-window")},
        {nullptr, u"C:\\PROGRAM FILES\\GAME\\GAME.EXE -window", nullptr,
         hit("C:\\PROGRAM FILES\\GAME\\GAME.EXE", u"-window")},
        {nullptr, u"C:\\PROGRAM FILES\\GAME\\GAME", nullptr, hit("C:\\PROGRAM FILES\\GAME\\GAME.exe", u"")},
        {nullptr, u"SETUP /q", nullptr, hit("C:\\GAMES\\SETUP.exe", u"/q")},
        {nullptr, u"NE.EXE", nullptr, hit("C:\\GAMES\\NE.EXE", u"")},
        {nullptr, u"GAME\\GAME.EXE", "C:\\PROGRAM FILES", hit("C:\\PROGRAM FILES\\GAME\\GAME.EXE", u"")},
        {nullptr, u"PE.EXE", "C:\\PROGRAM FILES", hit("C:\\GAMES\\PE.EXE", u"")},
        // A tab does not separate tokens.
        {nullptr, u"PE.EXE\t-x", nullptr, std::nullopt},
        {nullptr, u"TAB\tX", nullptr, hit("C:\\GAMES\\TABX", u"")},
        {nullptr, u"\"PE.EXE -x", nullptr, std::nullopt},
        {nullptr, u"MISSING.EXE PE.EXE", nullptr, std::nullopt},
        // Not a Windows program, or undecidable: no hit, and the search
        // goes on with the next token.
        {nullptr, u"OLDNE.EXE", nullptr, std::nullopt},
        {nullptr, u"DOS.EXE", nullptr, std::nullopt},
        {nullptr, u"SHORT.EXE", nullptr, std::nullopt},
        {nullptr, u"EMPTY.EXE", nullptr, std::nullopt},
        {nullptr, u"FOLDER.EXE", nullptr, std::nullopt},
        {nullptr, u"", nullptr, std::nullopt},
        {nullptr, u"   ", nullptr, std::nullopt},
        // The application name is resolved as given; the command line loses
        // its first token, the program's own name.
        {u"PE.EXE", u"PE.EXE -x", nullptr, hit("C:\\GAMES\\PE.EXE", u"-x")},
        {u"C:\\PROGRAM FILES\\GAME\\GAME.EXE", u"\"C:\\PROGRAM FILES\\GAME\\GAME.EXE\" -x", nullptr,
         hit("C:\\PROGRAM FILES\\GAME\\GAME.EXE", u"-x")},
        {u"SETUP", u"", nullptr, hit("C:\\GAMES\\SETUP.exe", u"")},
        {u"PE.EXE -x", u"PE.EXE -x", nullptr, std::nullopt},
        {u"DOS.EXE", u"DOS.EXE", nullptr, std::nullopt},
    };
    for (const auto& row : rows) {
        const std::u16string line(row.line);
        SCOPED_TRACE(std::string(line.begin(), line.end()));
        EXPECT_EQ(search(row.application, row.line, row.directory), row.expected);
    }
}

TEST_F(process_creation_test, through_the_row_a_missing_program_fails_before_the_startup_flags)
{
    for (const char* name : {"CreateProcessA", "CreateProcessW"}) {
        SCOPED_TRACE(name);
        // Character 13 is the last letter of the name, the A or W that picks the string width.
        const bool wide = name[13] == 'W';
        const uint32_t line = wide ? put(at(0), u"MISSING.EXE -x") : put(at(0), "MISSING.EXE -x");
        // Offset 44 of STARTUPINFO holds dwFlags. This value ends the run once a program has been
        // found, so an empty report shows that the search came first.
        put32(at(0x200 + 44), 0x100);
        // Cleared in each round, so the second name cannot pass on the error left by the first.
        thread->last_error = 0;
        EXPECT_EQ(call(name, {0, line, 0, 0, 0, 0, 0, 0, at(0x200), at(0x300)}), 0u);
        EXPECT_EQ(report, "");
        // Error 2 is ERROR_FILE_NOT_FOUND.
        EXPECT_EQ(last_error(), 2u);
    }
    // PE.EXE exists, but the quote is not closed, so the search gives up with the same error.
    put(at(0), "\"PE.EXE");
    EXPECT_EQ(call("CreateProcessA", {0, at(0), 0, 0, 0, 0, 0, 0, at(0x200), at(0x300)}), 0u);
    EXPECT_EQ(last_error(), 2u);
}

// The machine reports its first fatal error only, so each run is a test.
TEST_F(process_creation_test, a_found_program_with_unknown_startup_flags_ends_the_run)
{
    put(at(0), "\"C:\\PROGRAM FILES\\GAME\\GAME.EXE\" -x");
    put32(at(0x200 + 44), 0x100);
    EXPECT_EQ(fails("CreateProcessA", {0, at(0), 0, 0, 0, 0, 0, 0, at(0x200), at(0x300)}),
              "Unknown flags in STARTUPINFO");
}

// The found image is no loadable program: with a game running, its
// loader error becomes CreateProcess's failure and the machine goes on.
TEST_F(process_creation_test, a_found_program_that_cannot_load_fails_the_call)
{
    put(at(0), "\"C:\\PROGRAM FILES\\GAME\\GAME.EXE\" -x");
    // Flag 1 is STARTF_USESHOWWINDOW, which the start-up check accepts, so the call gets as far as
    // loading the image.
    put32(at(0x200 + 44), 1);
    // Counted before the call, as the first start also makes the system process: one more is
    // expected, and the failed program itself must not remain in the list.
    const size_t before = environment().processes.size();
    EXPECT_EQ(call("CreateProcessA", {0, at(0), 0, 0, 0, 0, 0, 0, at(0x200), at(0x300)}), 0u);
    EXPECT_EQ(report, "");
    EXPECT_EQ(environment().processes.size(), before + 1) << "only the system process is new";
}

// With one slot left the process object takes it and its set-up finds
// none: the start fails like a program that cannot load, and every slot
// it took is given back.
TEST_F(process_creation_test, a_full_handle_table_fails_the_start_and_keeps_the_slots)
{
    windows::windows_t& system = environment();
    const dospath_t program("C:\\PROGRAM FILES\\GAME\\GAME.EXE");
    // The first start makes the system process; this image cannot load.
    ASSERT_EQ(system.create_process(program, u"-x", dospath_t("C:\\GAMES"), {}, 0), 0u);
    windows::handle_table_t& table = *process().handles;
    // Keeps the handles so that they can be closed one by one.
    std::vector<live_handle_t<windows::event_t>> events;
    // Creation gives an empty handle once the table is full, which ends the loop.
    while (live_handle_t<windows::event_t> event = table.create<windows::event_t>(uint8_t(0), uint8_t(1)))
        events.push_back(event);
    ASSERT_FALSE(events.empty());
    // Frees exactly one slot. The test's own reference is dropped with it, so the list then holds
    // just the events whose slots are still taken.
    table.close(events.back().handle());
    events.pop_back();
    ASSERT_EQ(table.free_indices.size(), 1u);
    const size_t processes = system.processes.size();
    EXPECT_EQ(system.create_process(program, u"-x", dospath_t("C:\\GAMES"), {}, 0), 0u);
    // The one free slot must be free again, and the process count unchanged: a failed start leaves
    // nothing behind in either place.
    EXPECT_EQ(table.free_indices.size(), 1u);
    EXPECT_EQ(system.processes.size(), processes);
    for (const live_handle_t<windows::event_t>& event : events)
        table.close(event.handle());
}

TEST_F(process_creation_test, the_wide_form_searches_the_directory_given)
{
    put32(at(0x200 + 44), 0);
    // The program comes from the application name; the command line pointer in the call is 0.
    put(at(0x100), u"GAME.EXE");
    // Made absolute against the caller's current directory, C:\GAMES.
    put(at(0x180), u"..\\PROGRAM FILES\\GAME");
    EXPECT_EQ(call("CreateProcessW", {at(0x100), 0, 0, 0, 0, 0, 0, at(0x180), at(0x200), at(0x300)}), 0u);
    EXPECT_EQ(report, "");
}

TEST_F(process_creation_test, environment_blocks_become_the_new_programs_variables)
{
    // The map's order shows in this list, so the comparisons check order as well as contents. An
    // entry with an empty name comes out as a bare "=value".
    const auto listed = [](const windows::environment_map_t& variables) {
        std::vector<std::string> out;
        for (const auto& [name, value] : variables)
            out.push_back(std::string(name.c_str()) + "=" + value.c_str());
        return out;
    };
    const std::vector<std::string> expected{"=x", "A=2", "E=\xC3\xA9"};
    // The length is given because the block contains NULs. Its 18 bytes hold five entries and the
    // closing NUL. B has no equals sign and is dropped, a=2 replaces the value of A but keeps the
    // first spelling of the name, =x has an empty name, and the byte E9h becomes e-acute, C3 A9 in
    // UTF-8.
    const std::string block("A=1\0B\0a=2\0=x\0E=\xE9\0\0", 18);
    std::memcpy(host(at(0)), block.data(), block.size());
    windows::environment_map_t ansi;
    ASSERT_TRUE(process().child_environment<false>(at(0), ansi));
    EXPECT_EQ(listed(ansi), expected);

    std::u16string units;
    // Going through uint8_t keeps E9h as 00E9h; a signed char would be extended to FFE9h.
    for (char byte : block)
        units.push_back(char16_t(uint8_t(byte)));
    std::memcpy(host(at(0x100)), units.data(), 2 * units.size());
    windows::environment_map_t wide;
    ASSERT_TRUE(process().child_environment<true>(at(0x100), wide));
    EXPECT_EQ(listed(wide), expected);

    // With a block address of 0 the new program takes over the caller's own variables.
    process().environment[u"Path"] = u"C:\\";
    windows::environment_map_t inherited;
    ASSERT_TRUE(process().child_environment<true>(0, inherited));
    EXPECT_EQ(listed(inherited), (std::vector<std::string>{"Path=C:\\"}));
}

TEST_F(process_creation_test, an_environment_block_that_runs_into_a_hole_is_refused)
{
    put(at(0), "PE.EXE");
    put32(at(0x200 + 44), 0);
    // Seven bytes without the double NUL that ends a block. They are placed to end right at the
    // hole, so looking for the end runs into unmapped memory.
    const std::string unterminated("A=1\0B=2", 7);
    const uint32_t block = hole() - uint32_t(unterminated.size());
    std::memcpy(host(block), unterminated.data(), unterminated.size());
    thread->last_error = 0;
    EXPECT_EQ(call("CreateProcessA", {0, at(0), 0, 0, 0, 0, block, 0, at(0x200), at(0x300)}), 0u);
    EXPECT_EQ(report, "");
    // Error 87 is ERROR_INVALID_PARAMETER. The bad block fails the call and leaves no fault
    // pending in the guest.
    EXPECT_EQ(last_error(), 87u);
    EXPECT_EQ(cpu().pending_vector, 0u);

    // A block that never ends within 1 Mi characters is refused too.
    const windows_process_t::reservation_t endless = process().reserve_virtual(0x110000, 0);
    ASSERT_NE(endless.host, nullptr);
    // The fill is longer than the limit of 100000h characters, so the limit is reached before the
    // end of the reservation.
    std::memset(endless.host, 'A', 0x110000);
    windows::environment_map_t variables;
    EXPECT_FALSE(process().child_environment<false>(endless.address, variables));
    // The two closing NULs now take up the last two characters within the limit, which is the
    // longest block accepted.
    endless.host[0x100000 - 2] = 0;
    endless.host[0x100000 - 1] = 0;
    EXPECT_TRUE(process().child_environment<false>(endless.address, variables));
}

TEST_F(process_creation_test, win_exec_of_a_missing_program_gives_0_and_frees_its_stack)
{
    put(at(0), "MISSING.EXE /x");
    // The frame is built by hand and WinExec runs from its stub. `esp` is what the stack pointer
    // must be again afterwards, with the return address and both arguments gone.
    const uint32_t esp = place_frame(0x401005, {at(0), 1});
    const uint32_t eip = stub("WinExec");
    cpu().eip = eip;
    cpu().run(1000);
    EXPECT_EQ(cpu().error_text, "");
    EXPECT_EQ(cpu().regs[i386::EAX], 0u);
    EXPECT_EQ(cpu().regs[i386::ESP], esp);
}

TEST_F(process_creation_test, win_exec_of_a_program_reaches_process_creation)
{
    put(at(0), "PE.EXE /x");
    // PE.EXE is found here, but it is just header bytes and cannot load, so the result is 0
    // without a fatal report.
    EXPECT_EQ(call("WinExec", {at(0), 1}), 0u);
    EXPECT_EQ(report, "");
}

TEST_F(process_creation_test, startup_info_reports_nothing)
{
    for (const char* name : {"GetStartupInfoA", "GetStartupInfoW"}) {
        // Filled beyond the structure's 68 bytes, so a write past its end would show.
        std::memset(host(at(0)), guard, 80);
        EXPECT_EQ(call(name, {at(0)}), 0u);
        std::string expected(68, '\0');
        // The first field, cb, holds the structure's own size, 68, in both forms.
        expected[0] = 68;
        // Offsets 56 to 67 are the three standard handles, each FFFFFFFFh.
        std::memset(expected.data() + 56, 0xFF, 12);
        // The 69th byte must still be the guard value.
        EXPECT_EQ(bytes(at(0), 69), expected + "\xEE") << name;
    }
}

TEST_F(process_creation_test, the_command_line_is_the_quoted_path_a_blank_and_the_arguments)
{
    windows_process_t& p = process();
    p.set_command_line("C:\\PROGRAM FILES\\GAME\\GAME.EXE", u"-x \u4E00");
    const uint32_t ansi = call("GetCommandLineA", {});
    const uint32_t wide = call("GetCommandLineW", {});
    EXPECT_EQ(ansi, p.command_line_a);
    EXPECT_EQ(wide, p.command_line_w);
    const std::u16string line(u"\"C:\\PROGRAM FILES\\GAME\\GAME.EXE\" -x \u4E00");
    // The wide text starts right after the ANSI text's NUL. The sum works because the ANSI form
    // has one byte for each UTF-16 unit of this line.
    EXPECT_EQ(wide, ansi + line.size() + 1);
    // U+4E00 has no ANSI character and becomes a question mark.
    EXPECT_EQ(p.get_string(ansi, -1), "\"C:\\PROGRAM FILES\\GAME\\GAME.EXE\" -x ?");
    EXPECT_EQ(std::u16string(p.get_ustring<true>(wide, -1).c_str()), line);
    EXPECT_EQ(std::u16string(p.image_path.c_str()), u"C:\\PROGRAM FILES\\GAME\\GAME.EXE");

    // It parses back into the program and the arguments.
    text_t parsed = p.get_ustring<true>(wide, -1);
    dospath_t program;
    // The file from SetUp must exist for this to succeed, since the parse is the same search that
    // CreateProcess uses.
    ASSERT_TRUE(p.find_command(nullptr, parsed, nullptr, program));
    EXPECT_STREQ(program.c_str(), "C:\\PROGRAM FILES\\GAME\\GAME.EXE");
    EXPECT_EQ(std::u16string(parsed.c_str()), u"-x \u4E00");

    p.set_command_line("C:\\GAMES\\PE.EXE", u"");
    // A path without blanks gets no quotes, and the blank after it stays even when there are no
    // arguments.
    EXPECT_EQ(p.get_string(p.command_line_a, -1), "C:\\GAMES\\PE.EXE ");
}

TEST_F(process_creation_test, stack_blocks_come_and_go_with_their_contents)
{
    i386::i386_t& c = cpu();
    // Leaves 100h bytes above the starting point, and the blocks grow down from it.
    const uint32_t esp = c.regs[i386::ESP] = stack.end - 0x100;
    uint8_t record[16] = {1, 2, 3, 4};
    {
        // Reserves 16 bytes below ESP and copies the first 4 from `record`. The last argument asks
        // for the contents to be copied back when the block goes.
        windows::guest_stack_buffer_t outer(c, 16, record, 4, true);
        EXPECT_EQ(outer.address(), esp - 16);
        EXPECT_EQ(c.regs[i386::ESP], esp - 16);
        EXPECT_EQ(std::memcmp(stack.host + (outer.address() - stack.address), record, 4), 0);
        {
            // With no source nothing is copied in or out; the block just takes the 8 bytes below
            // the outer one.
            windows::guest_stack_buffer_t inner(c, 8, nullptr, 0, false);
            EXPECT_EQ(inner.address(), esp - 24);
        }
        // Blocks must go in the reverse order of their making, which the nested scopes guarantee;
        // ESP is back at the outer block here.
        EXPECT_EQ(c.regs[i386::ESP], esp - 16);
        // Changes the guest's copy. `record` takes on the 9 when the outer block is destroyed,
        // which the last check relies on.
        stack.host[outer.address() - stack.address] = 9;
    }
    EXPECT_EQ(c.regs[i386::ESP], esp);
    EXPECT_EQ(record[0], 9);
}

} // namespace
} // namespace windows_test
