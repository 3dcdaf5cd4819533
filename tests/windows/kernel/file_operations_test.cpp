// CreateFile's dispositions, copies, folders and the queries on names and
// handles, over a host folder C: and the layers behind it.

#include "tests/windows/kernel/files_fixture.h"

#include "tests/fs/zip_builder.h"

#include "windows/core/standard_handle.h"

#include <optional>

namespace windows_test {
namespace {

// Calls the Win32 file functions by name through the fixture and checks the returned eax, the last
// error and the files left on the host. `create`, `write` and `read` put paths, data and counts at
// fixed offsets of one scratch area, so a result must be read before the next call reuses its
// slot. An expected error of `sentinel` means that the call must leave the last error as it was.
// `copies` adds a fake layer on F:, whose switches force short reads and writes and whose log
// shows the size of each read.
constexpr uint32_t R = 0x80000000, W = 0x40000000;
constexpr uint32_t invalid = 0xFFFFFFFF;

struct file_operations : files_fixture_t {
    // Share mode, security, flags and template are all zero, so a test varies only the name, the
    // access and the disposition.
    result_t create(const std::string& path, uint32_t access, uint32_t disposition)
    {
        return call("CreateFileA", {put(at(0), path), access, 0, 0, disposition, 0, 0});
    }
    // The count written lands at 0x2000 and the data starts at 0x1000, so data longer than 0x1000
    // bytes would run into the count's slot.
    result_t write(uint32_t handle, const std::string& data)
    {
        put(at(0x1000), data);
        return call("WriteFile", {handle, at(0x1000), uint32_t(data.size()), at(0x2000), 0});
    }
    // Returns as many bytes as the call reports, not as many as were asked for: asking 100 of a
    // 13-byte file gives a string of 13.
    std::string read(uint32_t handle, uint32_t count)
    {
        EXPECT_EQ(call("ReadFile", {handle, at(0x3000), count, at(0x2000), 0}).eax, 1u);
        return bytes(at(0x3000), get32(at(0x2000)));
    }
    void close(uint32_t handle) { EXPECT_EQ(environment_handles().close(handle, 4), 1u); }
};

TEST_F(file_operations, create_file_decides_by_disposition_existence_and_access)
{
    struct row_t {
        uint32_t disposition;
        bool exists;
        uint32_t access;
        uint32_t error;  // the last error after the call, `sentinel` when left alone
        bool opens;
        // Nothing here means the file must not exist afterwards; an empty string means it must
        // exist and be empty.
        std::optional<std::string> contents;
    };
    // Dispositions 1 to 5 are CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS and
    // TRUNCATE_EXISTING. The two that create or open report success through the last error too:
    // 183 when the file was there, 0 when it was made. The values 0 and 6 lie outside the range
    // and, with an access bit set, act like OPEN_EXISTING.
    const row_t rows[] = {
        {1, true, R | W, 80, false, "old"},
        {1, false, R | W, sentinel, true, ""},
        {2, true, W, 183, true, ""},
        {2, false, R, 0, true, ""},
        {3, true, R, sentinel, true, "old"},
        {3, false, R, 2, false, std::nullopt},
        {4, true, W, 183, true, "old"},
        {4, false, W, 0, true, ""},
        {5, true, R | W, sentinel, true, ""},
        {5, false, R | W, 2, false, std::nullopt},
        {0, false, R, 2, false, std::nullopt},
        {6, true, W, sentinel, true, "old"},
        // Neither access bit: an existing file is opened unchanged, a
        // missing one created.
        {3, true, 0, sentinel, true, "old"},
        {4, true, 0, 183, true, "old"},
        {0, false, 0, sentinel, true, ""},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << "disposition " << row.disposition << (row.exists ? " existing" : " missing")
                                          << " access " << std::hex << row.access);
        // Each row starts from a known state, since the row before may have left a file; removing
        // a missing one is no error.
        std::filesystem::remove(host_path("GAME\\F.DAT"));
        if (row.exists)
            write_file("GAME\\F.DAT", "old");
        const result_t made = create("F.DAT", row.access, row.disposition);
        EXPECT_EQ(made.error, row.error);
        EXPECT_EQ(made.eax != invalid, row.opens);
        // The handle is closed before the host file is examined, and before the next row removes
        // it.
        if (made.eax != invalid) {
            EXPECT_NE(file_of(made.eax), nullptr);
            close(made.eax);
        }
        EXPECT_EQ(exists("GAME\\F.DAT"), row.contents.has_value());
        if (row.contents)
            EXPECT_EQ(read_file("GAME\\F.DAT"), *row.contents);
    }
}

TEST_F(file_operations, the_access_asked_for_is_the_access_given)
{
    write_file("GAME\\F.DAT", "0123456789");
    // Reads and writes share one file position: after four bytes are read, "ab" replaces the bytes
    // at 4 and 5 and the rest stays.
    const uint32_t both = create("F.DAT", R | W, 3).eax;
    EXPECT_EQ(read(both, 4), "0123");
    EXPECT_EQ(write(both, "ab").eax, 1u);
    close(both);
    EXPECT_EQ(read_file("GAME\\F.DAT"), "0123ab6789");
    const uint32_t reading = create("F.DAT", R, 3).eax;
    // Disposition 3 opens the file in both halves of the test, so the access bits alone make this
    // write fail.
    EXPECT_EQ(write(reading, "zz").eax, 0u);
    close(reading);
    EXPECT_EQ(read_file("GAME\\F.DAT"), "0123ab6789");
}

// Names that begin with dots are ordinary names: the ".." after them still
// fold, so nothing lands outside the drive's folder.
TEST_F(file_operations, a_dotted_name_does_not_escape_the_drive)
{
    // The whole tree is compared before and after, so a file that landed outside the drive's
    // folder but under the root would show up too.
    const auto before = fs_test::tree_of(folder.root);
    // From C:\GAME the name enters "..x", the first ".." returns to GAME, the second reaches the
    // root of C: and the third has nowhere further to go, which leaves C:\OUT.TXT.
    const result_t made = create("..x\\..\\..\\..\\OUT.TXT", W, 2);
    ASSERT_NE(made.eax, invalid);
    EXPECT_EQ(write(made.eax, "escaped?").eax, 1u);
    close(made.eax);
    auto expected = before;
    expected.insert("c/OUT.TXT");
    EXPECT_EQ(fs_test::tree_of(folder.root), expected);
    EXPECT_EQ(read_file("OUT.TXT"), "escaped?");
}

TEST_F(file_operations, a_read_only_layer_is_read_in_place_and_copied_forward_for_writing)
{
    fs_test::write_host_file(folder / "ro" / "DATA.DAT", "from the disc");
    drives.mount("C:", folder / "ro", "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    const uint32_t reading = create("C:\\DATA.DAT", R, 3).eax;
    ASSERT_NE(reading, invalid);
    EXPECT_EQ(read(reading, 100), "from the disc");
    close(reading);
    // Opening for reading alone must not make a copy in the writable folder.
    EXPECT_FALSE(exists("DATA.DAT"));

    const uint32_t writing = create("C:\\DATA.DAT", W, 3).eax;
    ASSERT_NE(writing, invalid);
    // Only four bytes are written, so the " the disc" found afterwards proves that the old
    // contents were copied forward before the write.
    EXPECT_EQ(write(writing, "FROM").eax, 1u);
    close(writing);
    EXPECT_EQ(read_file("DATA.DAT"), "FROM the disc");
    EXPECT_EQ(fs_test::read_host_file(folder / "ro" / "DATA.DAT"), "from the disc");
}

struct copies : file_operations {
    void SetUp() override
    {
        file_operations::SetUp();
        layer = fs_test::mount_fake_layer(drives, "F:\\");
    }
    // Fills the source with a repeating pattern, the low byte of k * 7. The file object dies at
    // the end of the helper, so the source is no longer held open here when a copy starts.
    void put_source(uint32_t size)
    {
        std::unique_ptr<zul::file_interface_t> file = drives.open("F:\\SRC.BIN", 2);
        std::vector<uint8_t> data(size);
        for (uint32_t k = 0; k < size; ++k)
            data[k] = uint8_t(k * 7);
        // A fatal assertion leaves only this helper, not the test that called it, and needs the
        // helper to return void.
        ASSERT_EQ(file->write(data.data(), size), size);
    }
    // The second name sits 0x200 bytes after the first, so the source path with its terminator
    // must fit in 512 bytes.
    result_t copy(const std::string& from, const std::string& to, uint32_t fail_if_exists)
    {
        return call("CopyFileA", {put(at(0), from), put(at(0x200), to), fail_if_exists});
    }
    fs_test::fake_layer_t* layer = nullptr;
};

TEST_F(copies, a_copy_moves_chunks_of_at_most_a_mebibyte)
{
    put_source(0x280000);
    // Drops whatever was logged earlier, so that the list holds the reads of the copy alone.
    layer->read_sizes.clear();
    EXPECT_EQ(copy("F:\\SRC.BIN", "F:\\DST.BIN", 0).eax, 1u);
    // 0x280000 bytes are two chunks of 0x100000 and a rest of 0x80000. The list is compared whole,
    // so one more read at the end of the file would fail the test.
    EXPECT_EQ(layer->read_sizes, (std::vector<uint32_t>{0x100000, 0x100000, 0x80000}));
    std::unique_ptr<zul::file_interface_t> copied = drives.open("F:\\DST.BIN", 0);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->size(), 0x280000u);
}

TEST_F(copies, a_failed_copy_leaves_no_destination)
{
    put_source(5000);
    layer->short_reads = true;
    // A short read gives 30, ERROR_READ_FAULT, while a short write below gives 112,
    // ERROR_DISK_FULL. Each switch is turned off again before the next case, so that each error
    // has one cause.
    EXPECT_EQ(copy("F:\\SRC.BIN", "F:\\DST.BIN", 0).error, 30u);
    EXPECT_FALSE(drives.exists("F:\\DST.BIN"));
    layer->short_reads = false;
    layer->short_writes = true;
    EXPECT_EQ(copy("F:\\SRC.BIN", "F:\\DST.BIN", 0).error, 112u);
    EXPECT_FALSE(drives.exists("F:\\DST.BIN"));
    layer->short_writes = false;
    EXPECT_EQ(copy("F:\\MISSING.BIN", "F:\\DST.BIN", 0).error, 2u);
}

TEST_F(copies, an_existing_destination_and_the_same_file)
{
    write_file("GAME\\SAVE.DAT", "mine");
    write_file("GAME\\OTHER.DAT", "theirs");
    // With the last argument set, an existing destination is refused with 80, ERROR_FILE_EXISTS,
    // and both files keep their contents.
    const result_t refused = copy("SAVE.DAT", "OTHER.DAT", 1);
    EXPECT_EQ(refused.eax, 0u);
    EXPECT_EQ(refused.error, 80u);
    EXPECT_EQ(read_file("GAME\\SAVE.DAT"), "mine");
    EXPECT_EQ(read_file("GAME\\OTHER.DAT"), "theirs");
    // Two spellings of one file: copying would empty it.
    const result_t same = copy("SAVE.DAT", "c:\\game\\.\\save.dat", 0);
    EXPECT_EQ(same.eax, 0u);
    // 32 is ERROR_SHARING_VIOLATION. The flag is 0 here, so the refusal comes from the names
    // meeting in one file and not from the destination existing.
    EXPECT_EQ(same.error, 32u);
    EXPECT_EQ(read_file("GAME\\SAVE.DAT"), "mine");
    EXPECT_EQ(copy("SAVE.DAT", "OTHER.DAT", 0).eax, 1u);
    EXPECT_EQ(read_file("GAME\\OTHER.DAT"), "mine");
}

// G: shows F: through a read-only remap and Z: is an archive: a name's layer decides
// what file it is, whatever its text.
TEST_F(copies, sameness_follows_the_layer_that_keeps_each_name)
{
    put_source(3000);
    // A negative result means that the mount failed, and the rows below would then test nothing.
    ASSERT_GE(drives.mount_remap_self("G:", "F:\\", 0, true), 0);
    fs_test::zip_member_t member;
    member.name = "SAVE.DAT";
    member.data = "zipped";
    write_file("Z.ZIP", fs_test::build_zip({member}));
    ASSERT_GE(drives.mount("Z:", host_path("Z.ZIP"), "", filesystem_collection_t::MOUNT_READ_ONLY, true), 0);
    write_file("GAME\\SAVE.DAT", "mine");
    struct row_t {
        const char* from;
        const char* to;
        uint32_t eax, error;
    } rows[] = {
        {"F:\\SRC.BIN", "G:\\SRC.BIN", 0, 32},
        {"G:\\SRC.BIN", "f:\\src.bin", 0, 32},
        {"Z:\\SAVE.DAT", "z:\\save.dat", 0, 32},
        {"G:\\SRC.BIN", "F:\\DST.BIN", 1, sentinel},
        {"Z:\\SAVE.DAT", "C:\\GAME\\SAVE.DAT", 1, sentinel},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(std::string(row.from) + " to " + row.to);
        const result_t copied = copy(row.from, row.to, 0);
        EXPECT_EQ(copied.eax, row.eax);
        EXPECT_EQ(copied.error, row.error);
        // Checked after every row, since a copy onto the source under another name could cut it to
        // nothing even while reporting failure.
        std::unique_ptr<zul::file_interface_t> source = drives.open("F:\\SRC.BIN", 0);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->size(), 3000u);
    }
    EXPECT_EQ(read_file("GAME\\SAVE.DAT"), "zipped");

    // The archive's member and the host file stay two files to MoveFile too.
    const result_t moved = call("MoveFileA", {put(at(0), "Z:\\SAVE.DAT"), put(at(0x200), "C:\\GAME\\SAVE.DAT")});
    EXPECT_EQ(moved.eax, 0u);
    // The answer is 183, the destination exists, and not the 32 that CopyFile gives for two names
    // of one file.
    EXPECT_EQ(moved.error, 183u);
}

// A call that fails says why, whatever the last error was before it.
TEST_F(file_operations, folders_deletes_and_attributes)
{
    write_file("GAME\\F.DAT", "x");
    EXPECT_EQ(call("CreateDirectoryW", {put(at(0), u"SAVES"), 0}).eax, 1u);
    EXPECT_TRUE(std::filesystem::is_directory(host_path("GAME\\SAVES")));
    struct refusal_t {
        const char* name;
        uint32_t error;
    };
    // A folder and a plain file in the way both give 183. A parent that is a file, or a drive this
    // test does not mount, gives 3, ERROR_PATH_NOT_FOUND.
    const refusal_t refusals[] = {{"C:\\GAME", 183}, {"F.DAT", 183}, {"F.DAT\\SUB", 3}, {"Q:\\SUB", 3}};
    for (const refusal_t& row : refusals) {
        SCOPED_TRACE(row.name);
        const result_t refused = call("CreateDirectoryA", {put(at(0), row.name), 0});
        EXPECT_EQ(refused.eax, 0u);
        EXPECT_EQ(refused.error, row.error);
    }

    struct attribute_t {
        const char* name;
        uint32_t attributes;
        uint32_t error;  // `sentinel` when left alone
    };
    // 0x80 is a normal file and 0x10 a folder, with or without a trailing backslash; the pattern
    // F.* answers for F.DAT. A missing last part gives 2, a missing folder before it 3.
    const attribute_t attributes[] = {
        {"F.DAT", 0x80, sentinel},     {"C:\\GAME", 0x10, sentinel}, {"C:\\GAME\\", 0x10, sentinel},
        {"SAVES\\", 0x10, sentinel}, {"C:\\", 0x10, sentinel},     {"F.*", 0x80, sentinel},
        {"MISSING", invalid, 2},      {"MISSING\\", invalid, 2},   {"MISSING\\F.DAT", invalid, 3},
    };
    for (const attribute_t& row : attributes) {
        SCOPED_TRACE(row.name);
        const result_t got = call("GetFileAttributesA", {put(at(0), row.name)});
        EXPECT_EQ(got.eax, row.attributes);
        EXPECT_EQ(got.error, row.error);
        // Asks for the read-only bit, 1. The call succeeds for the same names whose attributes
        // could be read.
        EXPECT_EQ(call("SetFileAttributesA", {put(at(0), row.name), 1}).eax, row.attributes != invalid);
    }
    // The read-only request was accepted but does not show: the file still reads as normal, and
    // the delete below succeeds.
    EXPECT_EQ(call("GetFileAttributesA", {put(at(0), "F.DAT")}).eax, 0x80u);

    const result_t deleted = call("DeleteFileW", {put(at(0), u"F.DAT")});
    EXPECT_EQ(deleted.eax, 1u);
    EXPECT_EQ(deleted.error, sentinel);
    EXPECT_FALSE(exists("GAME\\F.DAT"));
    const refusal_t deletes[] = {{"F.DAT", 2}, {"MISSING\\F.DAT", 3}};
    for (const refusal_t& row : deletes) {
        SCOPED_TRACE(row.name);
        const result_t refused = call("DeleteFileA", {put(at(0), row.name)});
        EXPECT_EQ(refused.eax, 0u);
        EXPECT_EQ(refused.error, row.error);
    }
}

TEST_F(file_operations, sizes_and_types_of_handles)
{
    write_file("BIG.BIN", "");
    // Sets the length without writing the bytes. 5,000,000,000 is 0x12A05F200, so the high half is
    // 1 and the low half 0x2A05F200.
    std::filesystem::resize_file(host_path("BIG.BIN"), 5'000'000'000ull);
    const uint32_t big = create("C:\\BIG.BIN", R, 3).eax;
    ASSERT_NE(big, invalid);
    // Cleared first, so that the 1 read back can only come from the call.
    put32(at(0x100), 0);
    EXPECT_EQ(call("GetFileSize", {big, at(0x100)}).eax, 0x2A05F200u);
    EXPECT_EQ(get32(at(0x100)), 1u);
    // The pointer for the high half may be null; the low half is returned all the same.
    EXPECT_EQ(call("GetFileSize", {big, 0}).eax, 0x2A05F200u);
    EXPECT_EQ(call("GetFileType", {big}).eax, 1u);
    close(big);

    windows::handle_table_t& table = environment_handles();
    // A standard output with a null target still counts as a character device, type 2, and reports
    // all ten bytes of a write as written.
    const uint32_t output = table.allocate(std::make_unique<windows::file_t>(
        table, std::make_unique<windows::standard_out_handle_t>(nullptr, windows::standard_handle_t::output_number)));
    EXPECT_EQ(call("GetFileType", {output}).eax, 2u);
    EXPECT_EQ(call("GetFileSize", {output, 0}).eax, 0u);
    const result_t written = write(output, "to nowhere");
    EXPECT_EQ(written.eax, 1u);
    EXPECT_EQ(get32(at(0x2000)), 10u);

    for (const char* row : {"GetFileType", "GetFileSize"}) {
        // The caller's own handle is valid but names no file, so both calls answer 6,
        // ERROR_INVALID_HANDLE. GetFileSize takes one argument more, hence the two forms.
        const result_t bad = std::string(row) == "GetFileType" ? call(row, {caller.handle()})
                                                               : call(row, {caller.handle(), 0});
        EXPECT_EQ(bad.eax, 0u) << row;
        EXPECT_EQ(bad.error, 6u) << row;
    }
}

} // namespace
} // namespace windows_test
