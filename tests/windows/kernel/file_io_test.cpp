// Bytes between guest memory and files: in place for a buffer inside one
// reservation, through a bounce buffer for any other, and the positions.

#include "tests/windows/kernel/files_fixture.h"

#include "windows/core/event.h"

namespace windows_test {
namespace {

constexpr uint32_t R = 0x80000000, W = 0x40000000;

struct file_io : files_fixture_t {
    void SetUp() override
    {
        files_fixture_t::SetUp();
        std::string data(0x3000, '\0');
        for (size_t k = 0; k < data.size(); ++k)
            data[k] = char(k * 13 + 1);
        contents = data;
        write_file("GAME\\DATA.BIN", data);
        handle = open("DATA.BIN", R | W);
    }
    uint32_t open(const std::string& name, uint32_t access)
    {
        const uint32_t made = call("CreateFileA", {put(at(0), name), access, 0, 0, 3, 0, 0}).eax;
        EXPECT_NE(made, 0xFFFFFFFFu);
        return made;
    }
    result_t read(uint32_t buffer, uint32_t count, uint32_t count_at = 0)
    {
        return call("ReadFile", {handle, buffer, count, count_at ? count_at : at(0x100), 0});
    }
    uint32_t seek(int32_t distance, uint32_t method, uint32_t high_at = 0)
    {
        return call("SetFilePointer", {handle, uint32_t(distance), high_at, method}).eax;
    }

    std::string contents;
    uint32_t handle = 0;
};

TEST_F(file_io, reads_and_writes_in_place_and_their_counts)
{
    put32(at(0x100), 0xDEAD);
    EXPECT_EQ(read(at(0x1000), 0).eax, 1u);
    EXPECT_EQ(get32(at(0x100)), 0u);
    EXPECT_EQ(read(at(0x1000), 0x100).eax, 1u);
    EXPECT_EQ(get32(at(0x100)), 0x100u);
    EXPECT_EQ(bytes(at(0x1000), 0x100), contents.substr(0, 0x100));
    // No count address: the read still happens.
    EXPECT_EQ(call("ReadFile", {handle, at(0x1000), 0x10, 0, 0}).eax, 1u);
    EXPECT_EQ(bytes(at(0x1000), 0x10), contents.substr(0x100, 0x10));
    // Past the end: success with the short count.
    EXPECT_EQ(seek(-4, 2), 0x2FFCu);
    EXPECT_EQ(read(at(0x1000), 0x100).eax, 1u);
    EXPECT_EQ(get32(at(0x100)), 4u);

    EXPECT_EQ(seek(0, 0), 0u);
    put(at(0x2000), "WXYZ");
    const result_t written = call("WriteFile", {handle | 0xABCD0000, at(0x2000), 4, at(0x100), 0});
    EXPECT_EQ(written.eax, 1u);
    EXPECT_EQ(get32(at(0x100)), 4u);
    EXPECT_EQ(environment_handles().close(handle, 4), 1u);
    EXPECT_EQ(read_file("GAME\\DATA.BIN").substr(0, 5), "WXYZ" + contents.substr(4, 1));
}

TEST_F(file_io, bad_handles_and_overlapped_calls)
{
    windows::handle_table_t& table = environment_handles();
    const uint32_t event = table.allocate(std::make_unique<windows::event_t>(table, 0, 0));
    for (uint32_t bad : {event, 0u, 0x12345678u}) {
        SCOPED_TRACE(bad);
        for (const char* row : {"ReadFile", "WriteFile"}) {
            const result_t refused = call(row, {bad, at(0x1000), 4, at(0x100), 0});
            EXPECT_EQ(refused.eax, 0u);
            EXPECT_EQ(refused.error, 6u);
        }
        const result_t moved = call("SetFilePointer", {bad, 0, 0, 0});
        EXPECT_EQ(moved.eax, 0xFFFFFFFFu);
        EXPECT_EQ(moved.error, 6u);
        EXPECT_EQ(call("SetFileTime", {bad, 0, 0, 0}).error, 6u);
    }
    EXPECT_EQ(call("SetFileTime", {handle, 1, 2, 3}).eax, 1u);
    // The overlapped test comes before the handle's.
    EXPECT_EQ(fatal_of("ReadFile", {event, at(0x1000), 4, 0, at(0x200)}), "FATAL ERROR: Overlapped ReadFile\n");
    EXPECT_EQ(fatal_of("WriteFile", {handle, at(0x1000), 4, 0, at(0x200)}), "FATAL ERROR: Overlapped WriteFile\n");
}

TEST_F(file_io, file_pointer_distances)
{
    EXPECT_EQ(seek(4, 0), 4u);
    const result_t back = call("SetFilePointer", {handle, uint32_t(-10), 0, 1});
    EXPECT_EQ(back.eax, 0u);
    EXPECT_EQ(back.error, 0u);
    // Unsigned from the start.
    EXPECT_EQ(seek(-10, 0), 0xFFFFFFF6u);
    EXPECT_EQ(seek(0x20, 3), 0x20u);
    EXPECT_EQ(seek(0x10, 1), 0x30u);
    put32(at(0x200), 0xFFFFFFFF);
    EXPECT_EQ(seek(-1, 2, at(0x200)), 0x2FFFu);
    EXPECT_EQ(get32(at(0x200)), 0u);
    put32(at(0x200), 1);
    EXPECT_EQ(seek(0, 0, at(0x200)), 0u);
    EXPECT_EQ(get32(at(0x200)), 1u);
    EXPECT_EQ(read(at(0x1000), 4).eax, 1u);
    EXPECT_EQ(get32(at(0x100)), 0u);
}

TEST_F(file_io, a_short_write_reports_its_count_and_the_full_disk)
{
    fs_test::fake_layer_t* const layer = fs_test::mount_fake_layer(drives, "F:\\");
    const uint32_t file = call("CreateFileA", {put(at(0), "F:\\OUT.BIN"), W, 0, 0, 2, 0, 0}).eax;
    layer->short_writes = true;
    const result_t short_write = call("WriteFile", {file, at(0x1000), 10, at(0x100), 0});
    EXPECT_EQ(short_write.eax, 0u);
    EXPECT_EQ(short_write.error, 112u);
    EXPECT_EQ(get32(at(0x100)), 9u);
}

// A buffer that crosses from one reservation into the next goes through the
// bounce buffer, with the same bytes.
TEST_F(file_io, a_buffer_across_two_reservations_gets_the_same_bytes)
{
    windows_process_t& p = process();
    const windows_process_t::reservation_t first = p.reserve_virtual(0x10000, 0x30000000);
    const windows_process_t::reservation_t second = p.reserve_virtual(0x10000, 0x30010000);
    ASSERT_EQ(first.address, 0x30000000u);
    ASSERT_EQ(second.address, 0x30010000u);
    EXPECT_EQ(read(0x3000F800, 0x1000).eax, 1u);
    EXPECT_EQ(get32(at(0x100)), 0x1000u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(first.host) + 0xF800, 0x800), contents.substr(0, 0x800));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(second.host), 0x800), contents.substr(0x800, 0x800));

    EXPECT_EQ(seek(0, 0), 0u);
    std::memcpy(first.host + 0xFFFE, "AB", 2);
    std::memcpy(second.host, "CD", 2);
    EXPECT_EQ(call("WriteFile", {handle, 0x3000FFFE, 4, 0, 0}).eax, 1u);
    EXPECT_EQ(environment_handles().close(handle, 4), 1u);
    EXPECT_EQ(read_file("GAME\\DATA.BIN").substr(0, 5), "ABCD" + contents.substr(4, 1));
}

// Past a chunk of the bounce buffer the bytes still arrive whole and in
// order, each way.
TEST_F(file_io, a_bounce_transfer_of_several_chunks_moves_every_byte)
{
    windows_process_t& p = process();
    const windows_process_t::reservation_t first = p.reserve_virtual(0x200000, 0x30000000);
    const windows_process_t::reservation_t second = p.reserve_virtual(0x200000, 0x30200000);
    ASSERT_EQ(second.address, 0x30200000u);
    std::string data(0x300000, '\0');
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = char(k * 7 + k / 4093);
    std::memcpy(first.host + 0x80000, data.data(), 0x180000);
    std::memcpy(second.host, data.data() + 0x180000, 0x180000);
    const uint32_t out = call("CreateFileA", {put(at(0), "OUT.BIN"), R | W, 0, 0, 2, 0, 0}).eax;
    EXPECT_EQ(call("WriteFile", {out, 0x30080000, 0x300000, at(0x100), 0}).eax, 1u);
    EXPECT_EQ(get32(at(0x100)), 0x300000u);
    EXPECT_EQ(read_file("GAME\\OUT.BIN"), data);

    std::memset(first.host, 0, 0x200000);
    std::memset(second.host, 0, 0x200000);
    EXPECT_EQ(call("SetFilePointer", {out, 0, 0, 0}).eax, 0u);
    EXPECT_EQ(call("ReadFile", {out, 0x30080000, 0xFFFFFFF0, at(0x100), 0}).eax, 1u);
    EXPECT_EQ(get32(at(0x100)), 0x300000u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(first.host) + 0x80000, 0x180000), data.substr(0, 0x180000));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(second.host), 0x180000), data.substr(0x180000));
}

// A range that runs off the guest's memory faults at its first missing byte
// before a byte moves, as one whole copy did: a read as far as the file
// goes, a write as far as the count goes.
TEST_F(file_io, a_range_the_guest_holds_in_part_faults_before_a_byte_moves)
{
    const windows_process_t::reservation_t last = process().reserve_virtual(0x10000, 0x31000000);
    ASSERT_EQ(last.address, 0x31000000u);
    const uint32_t end = 0x31010000;
    std::memset(last.host + 0xF000, 'Z', 0x1000);
    for (const char* row : {"ReadFile", "WriteFile"}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(seek(0, 0), 0u);
        cpu().cr[2] = 0;
        EXPECT_EQ(failure_of(row, {handle, end - 0x1000, 0x7FFFFFFF, at(0x100), 0}),
                  "An unhandled exception has occurred.");
        EXPECT_EQ(cpu().cr[2], end);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(last.host) + 0xF000, 0x1000), std::string(0x1000, 'Z'));
    }
    EXPECT_EQ(environment_handles().close(handle, 4), 1u);
    EXPECT_EQ(read_file("GAME\\DATA.BIN"), contents);
}

// A read into a page the guest may not write faults in the guest, where a
// host write into it would bring the host down; the fault leaves the body
// and ends the run.
TEST_F(file_io, a_read_into_a_read_only_page_faults_in_the_guest)
{
    i386::i386_t& c = cpu();
    ASSERT_TRUE(c.mem_iface->commit(i386::i386_t::object_part_size() + at(0x8000), 0x1000, true));
    c.cr[2] = 0;
    EXPECT_EQ(failure_of("ReadFile", {handle, at(0x8000), 0x10, at(0x100), 0}), "An unhandled exception has occurred.");
    EXPECT_EQ(c.cr[2], at(0x8000));
}

TEST_F(file_io, local_file_time_is_utc_minus_eight_hours)
{
    std::memset(host(at(0x300)), 0, 8);
    EXPECT_EQ(call("LocalFileTimeToFileTime", {at(0x300), at(0x308)}).eax, 1u);
    EXPECT_EQ(get32(at(0x308)), 0x0E234000u);
    EXPECT_EQ(get32(at(0x30C)), 0x43u);
}

} // namespace
} // namespace windows_test
