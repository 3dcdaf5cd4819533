// OpenFile: its flags over CreateFile and DeleteFile, the search for a bare
// name and the OFSTRUCT it fills.

#include "tests/windows/kernel/files_fixture.h"

namespace windows_test {
namespace {

// Runs OpenFile against files on a host folder that the guest sees as C: and compares the record
// it fills byte for byte. The open helper floods the record with 0xCC before each call, so a test
// can tell a record that was written from one that was left alone. The expected bytes are built
// from the path alone. The reopen test makes its calls directly, since there the record is input,
// and the last test goes through CreateFileA's stub instead.
constexpr uint32_t error_value = 0xFFFFFFFF;
// The styles are bits to be combined, except of_read, which is 0: a style without of_write or
// of_readwrite asks for reading.
enum : uint32_t {
    of_read = 0,
    of_write = 1,
    of_readwrite = 2,
    of_parse = 0x100,
    of_delete = 0x200,
    of_create = 0x1000,
    of_exist = 0x4000,
    of_reopen = 0x8000,
};

struct open_file : files_fixture_t {
    // Far enough above at(0), where the file name goes, that the 203-character path used below
    // cannot run into the record.
    static constexpr uint32_t ofstruct = 0x1000;

    result_t open(const std::string& name, uint32_t style)
    {
        std::memset(host(at(ofstruct)), 0xCC, 140);
        return call("OpenFile", {put(at(0), name), at(ofstruct), style});
    }
    // The 136 bytes OpenFile writes for the path.
    static std::string record_of(const std::string& path)
    {
        // Byte 0 holds the length 136, byte 1 is 1 only for a path starting with a capital C, and
        // bytes 2 to 7 stay zero even after a failed delete. The path starts at byte 8, which
        // leaves 128 bytes: 127 characters and the closing zero. A path longer than 128 would make
        // this string outgrow the record.
        std::string record(136, '\0');
        record[0] = char(136);
        record[1] = path[0] == 'C';
        record.replace(8, path.size(), path);
        return record;
    }
    std::string record() const { return bytes(at(ofstruct), 136); }
    bool untouched() const { return record() == std::string(136, '\xCC'); }
    uint32_t open_files() const
    {
        uint32_t count = 0;
        // Walks the handles of type 4, the type the tests also close files with, each search going
        // on from the last handle found until 0 comes back.
        for (uint32_t h = environment_handles().find_next(4, 0, true); h; h = environment_handles().find_next(4, h, true))
            ++count;
        return count;
    }
};

TEST_F(open_file, flags_on_a_full_path)
{
    struct row_t {
        uint32_t style;
        bool exists;
        bool handle;     // a file handle comes back; else `result`
        uint32_t result;
        const char* contents;  // after the call; null: no file
    };
    // Writing to a missing file creates it empty, while writing to an existing one keeps its
    // contents; only of_create empties it. The last row adds further bits to a plain read and
    // expects the same outcome as without them.
    const row_t rows[] = {
        {of_read, true, true, 0, "old"},
        {of_read, false, false, error_value, nullptr},
        {of_write, false, true, 0, ""},
        {of_write, true, true, 0, "old"},
        {of_readwrite | of_create, true, true, 0, ""},
        {of_exist, true, false, 0, "old"},
        {of_exist, false, false, error_value, nullptr},
        {of_parse, false, false, 0, nullptr},
        {of_delete, true, false, 0, nullptr},
        {of_delete, false, false, error_value, nullptr},
        {of_read | 0x70 | 0x400 | 0x800 | 0x2000, true, true, 0, "old"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << row.style << (row.exists ? " existing" : " missing"));
        // Every row starts without the file, so nothing the previous row created or deleted
        // carries over.
        std::filesystem::remove(host_path("GAME\\F.DAT"));
        if (row.exists)
            write_file("GAME\\F.DAT", "old");
        const uint32_t before = open_files();
        const result_t opened = open("C:\\GAME\\F.DAT", row.style);
        if (row.handle) {
            EXPECT_NE(file_of(opened.eax), nullptr);
            environment_handles().close(opened.eax, 4);
        } else {
            EXPECT_EQ(opened.eax, row.result);
        }
        // The returned handle is closed by now, so a higher count means the call kept a file open,
        // for example one opened only to answer of_exist.
        EXPECT_EQ(open_files(), before);
        // A failed delete still fills the record; any other failure leaves it alone. Parsing
        // answers 0 and so counts as filled, though no file exists.
        const bool filled = opened.eax != error_value || (row.style & of_delete);
        if (filled)
            EXPECT_EQ(record(), record_of("C:\\GAME\\F.DAT"));
        else
            EXPECT_TRUE(untouched());
        EXPECT_EQ(exists("GAME\\F.DAT"), row.contents != nullptr);
        if (row.contents)
            EXPECT_EQ(read_file("GAME\\F.DAT"), row.contents);
    }
}

TEST_F(open_file, the_path_written_is_normalised_not_completed_and_cut)
{
    write_file("GAME\\F.DAT", "x");
    // Slashes become backslashes, but the .. and the small drive letter stay. With that small c,
    // byte 1 of the expected record is 0.
    EXPECT_EQ(open("c:/GAME/../GAME/F.DAT", of_exist).eax, 0u);
    EXPECT_EQ(record(), record_of("c:\\GAME\\..\\GAME\\F.DAT"));
    // The path has 203 characters, of which the first 127 are kept. They end at byte 134, and byte
    // 135 is the closing zero.
    const std::string longer = "D:\\" + std::string(200, 'N');
    EXPECT_EQ(open(longer, of_parse).eax, 0u);
    EXPECT_EQ(record(), record_of(longer.substr(0, 127)));
}

TEST_F(open_file, a_bare_name_is_searched_in_order)
{
    write_file("WINDOWS\\ONLY.INI", "w");
    write_file("WINDOWS\\SYSTEM32\\BOTH.INI", "s");
    write_file("WINDOWS\\BOTH.INI", "w");
    // Moved away from C:\GAME, so that the executable's folder and the current directory are two
    // different candidates.
    process().current_directory = "C:\\HERE";
    write_file("HERE\\CURRENT.INI", "c");
    write_file("GAME\\CURRENT.INI", "g");

    EXPECT_EQ(open("ONLY.INI", of_exist).eax, 0u);
    EXPECT_EQ(record(), record_of("C:\\WINDOWS\\ONLY.INI"));
    EXPECT_EQ(open("BOTH.INI", of_exist).eax, 0u);
    EXPECT_EQ(record(), record_of("C:\\WINDOWS\\SYSTEM32\\BOTH.INI"));
    EXPECT_EQ(open("CURRENT.INI", of_exist).eax, 0u);
    EXPECT_EQ(record(), record_of("C:\\GAME\\CURRENT.INI"));
    // With the first candidate gone, the same name must now be found in the current directory.
    std::filesystem::remove(host_path("GAME\\CURRENT.INI"));
    EXPECT_EQ(open("CURRENT.INI", of_exist).eax, 0u);
    EXPECT_EQ(record(), record_of("C:\\HERE\\CURRENT.INI"));
    // Parsing takes the first candidate, the executable's folder.
    EXPECT_EQ(open("NONE.INI", of_parse).eax, 0u);
    EXPECT_EQ(record(), record_of("C:\\GAME\\NONE.INI"));
    const result_t missing = open("NONE.INI", of_read);
    EXPECT_EQ(missing.eax, error_value);
    EXPECT_EQ(missing.error, 2u);
    EXPECT_TRUE(untouched());
    // A delete fills the record at every attempt, the last one in C:\WINDOWS.
    EXPECT_EQ(open("NONE.INI", of_delete).eax, error_value);
    EXPECT_EQ(record(), record_of("C:\\WINDOWS\\NONE.INI"));
}

TEST_F(open_file, reopen_takes_the_name_of_the_record)
{
    write_file("WINDOWS\\GAME.INI", "x");
    // Set up by hand, because open would overwrite the name this call has to read from byte 8.
    std::memset(host(at(ofstruct)), 0, 136);
    put(at(ofstruct + 8), "GAME.INI");
    EXPECT_EQ(call("OpenFile", {0, at(ofstruct), of_exist | of_reopen}).eax, 0u);
    EXPECT_EQ(record(), record_of("C:\\WINDOWS\\GAME.INI"));
    // The record now holds the full path from the call before. C:\NOT.INI was never created, so
    // getting a handle shows that the name argument is ignored.
    const result_t full = call("OpenFile", {put(at(0), "C:\\NOT.INI"), at(ofstruct), of_read | of_reopen});
    EXPECT_NE(file_of(full.eax), nullptr);
    EXPECT_EQ(record(), record_of("C:\\WINDOWS\\GAME.INI"));
}

// A guest calls CreateFileA through its stub: one slice leaves the handle in
// EAX and the file on the disk.
TEST_F(open_file, create_file_through_its_stub)
{
    i386::i386_t& c = cpu();
    const uint32_t stub = process().get_proc_address("kernel32.dll", "CreateFileA");
    ASSERT_NE(stub, 0u);
    const uint32_t esp = c.regs[i386::ESP];
    // It returns to the spinner.
    const uint32_t back = process().spinner;
    // The return address and seven arguments, 32 bytes in all: write access, disposition 2 (create
    // always) and normal attributes.
    const uint32_t frame[] = {back, put(at(0), "STUB.TXT"), 0x40000000, 0, 0, 2, 0x80, 0};
    std::memcpy(process().guest_span(esp, sizeof frame).host, frame, sizeof frame);
    c.eip = stub;
    // Bounded, so a call that never returns fails the check on EIP instead of hanging. The caller
    // is switched back in whenever another thread runs and it has nothing to wait for.
    for (int slice = 0; slice < 10'000'000 && c.eip != back; ++slice) {
        if (running() != caller.object() && caller->wait_word.load() == 0)
            environment().switch_thread(caller.handle());
        run(1);
    }
    EXPECT_EQ(c.eip, back);
    // The callee removes its own arguments: 4 bytes of return address and 7 times 4 of arguments
    // make 32.
    EXPECT_EQ(c.regs[i386::ESP], esp + 32);
    EXPECT_NE(file_of(c.regs[i386::EAX]), nullptr);
    EXPECT_TRUE(exists("GAME\\STUB.TXT"));
}

} // namespace
} // namespace windows_test
