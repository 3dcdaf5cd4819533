// The C runtime's streams through their rows of msvcrt.dll and crtdll.dll:
// fopen's modes, whole elements from fread and fwrite, the positions, and
// the record on the process heap.

#include "tests/windows/core/heap_handle.h"
#include "tests/windows/kernel/files_fixture.h"

#include "windows/core/heap.h"

namespace windows_test {
namespace {

// Drives the stream calls as guest calls on SAVE.DAT and checks their results, the guest memory
// they fill and the file's bytes after closing. SetUp gives each test a process heap and a file of
// ten bytes. fopen answers with the address of a record on that heap: its first dword is the file
// handle, its second the binary flag, and the other calls take that address as the stream. Because
// the heap hands a freed block out again, the tests compare block addresses to see whether a
// record was freed.
struct c_streams : files_fixture_t {
    void SetUp() override
    {
        files_fixture_t::SetUp();
        process().process_heap = make_heap_handle(environment(), holder.handle(), 0x10000);
        write_file("GAME\\SAVE.DAT", "0123456789");
    }
    // The heap goes here, while the rest of the fixture still stands, since the fixture's members
    // are destroyed only after TearDown.
    void TearDown() override { process().process_heap = {}; }

    result_t crt(const char* name, std::vector<uint32_t> arguments, const char* dll = "msvcrt.dll")
    {
        return call(name, std::move(arguments), dll);
    }
    // Name and mode have separate slots, so a name must fit in 80h bytes with its terminator or
    // the mode overwrites its end.
    uint32_t fopen(const std::string& file, const std::string& mode, const char* dll = "msvcrt.dll")
    {
        return crt("fopen", {put(at(0), file), put(at(0x80), mode)}, dll).eax;
    }
    // Elements of size 1 make the result a count of bytes.
    uint32_t fwrite(uint32_t stream, const std::string& text)
    {
        return crt("fwrite", {put(at(0x100), text), 1, uint32_t(text.size()), stream}).eax;
    }
    // Where the heap puts the next small block: a block given back comes
    // out again.
    uint32_t next_block()
    {
        const uint32_t block = crt("malloc", {8}).eax;
        crt("free", {block});
        return block;
    }
};

TEST_F(c_streams, modes_open_create_and_append)
{
    // Taken before the failing fopen: the same address afterwards shows that the failure kept no
    // block.
    const uint32_t free_block = next_block();
    const result_t missing = crt("fopen", {put(at(0), "NONE.DAT"), put(at(0x80), "r")});
    EXPECT_EQ(missing.eax, 0u);
    EXPECT_EQ(missing.error, 2u);
    EXPECT_EQ(next_block(), free_block);

    // The empty mode behaves as "r+": writable, not truncated, starting at 0. The append modes
    // stand at the end, 10, as soon as the file is open.
    struct {
        const char* mode;
        bool writes;
        uint32_t binary;
        const char* after;  // SAVE.DAT after writing "ab"
        uint32_t position;  // ftell after opening
    } cases[] = {
        {"r", false, 0, "0123456789", 0},   {"rb", false, 1, "0123456789", 0},
        {"r+", true, 0, "ab23456789", 0},   {"r+b", true, 1, "ab23456789", 0},
        {"rb+", true, 1, "ab23456789", 0},  {"w", true, 0, "ab", 0},
        {"wb", true, 1, "ab", 0},           {"a", true, 0, "0123456789ab", 10},
        {"ab", true, 1, "0123456789ab", 10}, {"", true, 0, "ab23456789", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each row needs the ten digits back, as the row before may have truncated or extended the
        // file.
        write_file("GAME\\SAVE.DAT", "0123456789");
        const uint32_t stream = fopen("SAVE.DAT", c.mode);
        ASSERT_NE(stream, 0u);
        EXPECT_TRUE(process().process_heap->validate(stream));
        EXPECT_NE(file_of(get32(stream)), nullptr);
        EXPECT_EQ(get32(stream + 4), c.binary);
        EXPECT_EQ(crt("ftell", {stream}).eax, c.position);
        // On a stream opened for reading only, fwrite gives 0 elements and the file keeps its
        // digits.
        EXPECT_EQ(fwrite(stream, "ab"), c.writes ? 2u : 0u);
        EXPECT_EQ(crt("fclose", {stream}).eax, 0u);
        EXPECT_EQ(read_file("GAME\\SAVE.DAT"), c.after);
    }
    // Missing files are made by every mode but 'r'.
    EXPECT_NE(crt("fclose", {fopen("NEW.DAT", "a")}).eax, 0xFFFFFFFFu);
    EXPECT_EQ(read_file("GAME\\NEW.DAT"), "");
    // "r+" may write but doesn't create, so the name must still be absent afterwards.
    EXPECT_EQ(fopen("OTHER.DAT", "r+"), 0u);
    EXPECT_FALSE(exists("GAME\\OTHER.DAT"));
}

TEST_F(c_streams, whole_elements_and_positions)
{
    const uint32_t stream = fopen("SAVE.DAT", "rb");
    EXPECT_EQ(crt("fseek", {stream, 3, 0}).eax, 0u);
    EXPECT_EQ(crt("ftell", {stream}).eax, 3u);
    // 7 bytes are left: one whole element of 4.
    const uint32_t buffer = at(0x200);
    EXPECT_EQ(crt("fread", {buffer, 4, 10, stream}).eax, 1u);
    EXPECT_EQ(bytes(buffer, 7), "3456789");
    // The 3 bytes past the whole element were read too: the position is 3 + 7 = 10, not 3 + 4 = 7.
    EXPECT_EQ(crt("ftell", {stream}).eax, 10u);
    EXPECT_EQ(crt("fread", {buffer, 1, 4, stream}).eax, 0u);
    // Origin 2 counts from the end, 10 - 4 = 6. The fread of size 0 must not move that position,
    // because the next one expects "6789" and gets 4 of its 6 bytes, 2 elements.
    EXPECT_EQ(crt("fseek", {stream, uint32_t(-4), 2}).eax, 0u);
    EXPECT_EQ(crt("fread", {buffer, 0, 4, stream}).eax, 0u);
    const uint32_t esp = cpu().regs[i386::ESP];
    EXPECT_EQ(crt("fread", {buffer, 2, 3, stream}).eax, 2u);
    EXPECT_EQ(bytes(buffer, 4), "6789");
    // The count's slot came off the stack again.
    EXPECT_EQ(cpu().regs[i386::ESP], esp);
    EXPECT_EQ(crt("fclose", {stream}).eax, 0u);

    const uint32_t out = fopen("OUT.DAT", "wb");
    // 2 elements of 3 write "abcdef". Seeking to 1 and then 2 further gives 3, where Z replaces d.
    EXPECT_EQ(crt("fwrite", {put(at(0x100), "abcdefgh"), 3, 2, out}).eax, 2u);
    EXPECT_EQ(crt("fwrite", {at(0x100), 0, 2, out}).eax, 0u);
    EXPECT_EQ(crt("fseek", {out, 1, 0}).eax, 0u);
    EXPECT_EQ(crt("fseek", {out, 2, 1}).eax, 0u);
    EXPECT_EQ(fwrite(out, "Z"), 1u);
    EXPECT_EQ(crt("fclose", {out}).eax, 0u);
    EXPECT_EQ(read_file("GAME\\OUT.DAT"), "abcZef");
}

// A stream whose handle was closed behind its back: the calls fail as the
// kernel's do, fseek still gives 0, and fclose frees the record anyway.
TEST_F(c_streams, a_closed_handle)
{
    const uint32_t stream = fopen("SAVE.DAT", "r+");
    EXPECT_EQ(environment_handles().close(get32(stream), 4), 1u);
    const result_t read = crt("fread", {at(0x200), 1, 4, stream});
    EXPECT_EQ(read.eax, 0u);
    // 6 is ERROR_INVALID_HANDLE.
    EXPECT_EQ(read.error, 6u);
    EXPECT_EQ(fwrite(stream, "x"), 0u);
    EXPECT_EQ(crt("fseek", {stream, 2, 0}).eax, 0u);
    EXPECT_EQ(crt("ftell", {stream}).eax, 0xFFFFFFFFu);
    const result_t closed = crt("fclose", {stream});
    EXPECT_EQ(closed.eax, 0xFFFFFFFFu);
    EXPECT_EQ(closed.error, 6u);
    EXPECT_EQ(next_block(), stream);
    EXPECT_EQ(read_file("GAME\\SAVE.DAT"), "0123456789");
}

TEST_F(c_streams, crtdll_reaches_the_same_bodies)
{
    // Opened through crtdll.dll but written through msvcrt.dll, as the helper's default: a stream
    // from one DLL works in the other.
    const uint32_t stream = fopen("SAVE.DAT", "a+", "crtdll.dll");
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(fwrite(stream, "!"), 1u);
    // Read before fclose, which frees the record that holds it.
    const uint32_t handle = get32(stream);
    EXPECT_EQ(crt("fclose", {stream}, "crtdll.dll").eax, 0u);
    EXPECT_EQ(file_of(handle), nullptr);
    EXPECT_EQ(next_block(), stream);
    EXPECT_EQ(read_file("GAME\\SAVE.DAT"), "0123456789!");
}

// No room for the record: the file is not left open.
TEST_F(c_streams, no_record_no_handle)
{
    // Counts file handles by asking for the next one after h until 0 comes back.
    const auto open_files = [&] {
        uint32_t count = 0;
        for (uint32_t h = 0; (h = environment_handles().find_next(windows::file_t::handle_type, h, true)) != 0;)
            ++count;
        return count;
    };
    const uint32_t before = open_files();
    process().process_heap = make_heap_handle(environment(), holder.handle(), 0x1000, false);
    windows::heap_t& heap = *process().process_heap.object();
    // Uses up the small heap in blocks of 8, so that fopen can open the file but finds no room for
    // its record.
    while (heap.alloc(8) != 0) {
    }
    EXPECT_EQ(fopen("SAVE.DAT", "r"), 0u);
    EXPECT_EQ(open_files(), before);
}

} // namespace
} // namespace windows_test
