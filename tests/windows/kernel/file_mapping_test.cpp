// Paging-file mappings: named re-creates, the views of the one range and
// their errors, each through its kernel32 stub.

#include "tests/windows/kernel/kernel_fixture.h"

#include "windows/kernel/mapping.h"

#include <gmock/gmock.h>

#include <map>

namespace windows_test {
namespace {

using testing::HasSubstr;

// Creates, opens, maps and unmaps paging-file mappings through the kernel32 stubs and checks each
// result with the thread's last error. A mapping owns one address range, and a view is simply that
// range's start plus the offset, so views of one mapping overlap and share bytes. Handles and
// views both keep the mapping alive; its name goes once the last of them is gone. The error tests
// cover bad view arguments, bad creation arguments and a handle table with no room.
struct file_mapping_test : kernel_fixture_t {
    uint32_t create(uint32_t size, uint32_t name) { return call("CreateFileMappingA", {0xFFFFFFFF, 0, 4, 0, size, name}); }
    windows::mapping_t* mapping(uint32_t handle)
    {
        // The cast is unchecked, so the handle must be a mapping's.
        return static_cast<windows::mapping_t*>(machine->windows->handle_table->lookup(handle));
    }
};

TEST_F(file_mapping_test, views_of_a_named_mapping_through_two_handles)
{
    const uint32_t name = put(at(0), std::string("Shared"));
    // A stale error is planted so that the 0 read below proves a successful creation clears it.
    thread->last_error = 9;
    const uint32_t first = create(0x2001, name);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(last_error(), 0u);
    EXPECT_EQ(mapping(first)->describe(first), zul::string_t<char>().format("%Xh[Mapping:%Xh@2001h]", first,
                                                                             mapping(first)->view_begin));
    // Re-creating the name takes no address space.
    const auto free_ranges = process().va.free_ranges;
    // The wide name finds the mapping made with the narrow one, and the new size of 5000h is
    // ignored: the caller gets another handle and ERROR_ALREADY_EXISTS (183).
    const uint32_t second = call("CreateFileMappingW", {0xFFFFFFFF, 0, 4, 0, 0x5000, put(at(0x40), std::u16string(u"Shared"))});
    EXPECT_EQ(last_error(), 183u);
    EXPECT_EQ(process().va.free_ranges, free_ranges);
    const uint32_t opened = call("OpenFileMappingA", {4, 0, name});
    EXPECT_EQ(mapping(opened), mapping(first));

    const uint32_t view = call("MapViewOfFile", {first, 2, 0, 0, 0});
    // 1000h + 1001h = 2001h, exactly the mapping's end. The requested address is the one place
    // this offset can appear, since the first view starts at offset 0.
    const uint32_t other = call("MapViewOfFileEx", {second, 2, 0, 0x1000, 0x1001, view + 0x1000});
    EXPECT_EQ(other, view + 0x1000);
    process().guest_span(view + 0x1000, 1).host[0] = 0x42;
    EXPECT_EQ(call("MapViewOfFile", {opened, 2, 0, 0x2000, 1}), view + 0x2000);
    for (uint32_t handle : {first, second, opened})
        EXPECT_EQ(call("CloseHandle", {handle}), 1u);
    // The view outlives the handles.
    EXPECT_EQ(process().guest_span(other, 1).host[0], 0x42);
    // This is offset 2000h of the mapping, the last byte of the second view.
    EXPECT_EQ(call("FlushViewOfFile", {other + 0x1000, 1}), 1u);
    EXPECT_EQ(call("UnmapViewOfFile", {other}), 1u);
    EXPECT_EQ(call("UnmapViewOfFile", {other}), 0u);
    EXPECT_EQ(last_error(), 487u);
    // The view from offset 0 was mapped with length 0, which means up to the mapping's end, so it
    // still covers this byte.
    EXPECT_EQ(call("FlushViewOfFile", {other + 0x1000, 1}), 1u);  // still inside the first view
    EXPECT_EQ(call("UnmapViewOfFile", {view}), 1u);
    EXPECT_EQ(call("UnmapViewOfFile", {view + 0x2000}), 1u);
    EXPECT_EQ(call("FlushViewOfFile", {view, 1}), 0u);
    EXPECT_EQ(last_error(), 487u);
    // With the three handles closed and the three views unmapped the mapping is gone, and its name
    // is no longer found (ERROR_FILE_NOT_FOUND, 2).
    EXPECT_EQ(call("OpenFileMappingW", {4, 0, put(at(0x40), std::u16string(u"Shared"))}), 0u);
    EXPECT_EQ(last_error(), 2u);
}

// Their stubs' RET removes the arguments.
TEST_F(file_mapping_test, view_rows_take_their_arguments)
{
    const std::map<std::string, uint32_t> expected = {{"MapViewOfFile", 5},   {"MapViewOfFileEx", 6},
                                                      {"UnmapViewOfFile", 1}, {"FlushViewOfFile", 2},
                                                      {"OpenFileMappingA", 3}, {"OpenFileMappingW", 3}};
    std::map<std::string, uint32_t> found;
    // Only rows with a handler are collected, so a missing or unimplemented function fails the
    // comparison just as a wrong count does.
    for (const windows::api_table_entry_t* row = windows::api_table32; row->name; ++row)
        if (expected.count(row->name) && row->handler)
            found[row->name] = row->args;
    EXPECT_EQ(found, expected);
}

TEST_F(file_mapping_test, view_errors)
{
    const uint32_t h = create(0x3000, 0);
    const uint32_t event = call("CreateEventA", {0, 0, 0, 0});
    struct row_t {
        uint32_t handle;
        uint32_t offset_high;
        uint32_t offset;
        uint32_t bytes;
        uint32_t error;
    };
    // Handles that are not mappings give 6. A range past the end gives 5: 1000h + 2001h is one
    // byte over 3000h, and 1000h + FFFFF000h would wrap to 0 in 32 bits and seem to fit. The last
    // row lies inside the mapping, but its offset is not on a page boundary, which gives 1132.
    for (const row_t row : {row_t{event, 0, 0, 0, 6}, {0x100, 0, 0, 0, 6}, {h, 1, 0, 0, 5}, {h, 0, 0x1000, 0x2001, 5},
                            {h, 0, 0x4000, 0, 5}, {h, 0, 0x1000, 0xFFFFF000, 5}, {h, 0, 0x800, 1, 1132}}) {
        EXPECT_EQ(call("MapViewOfFile", {row.handle, 2, row.offset_high, row.offset, row.bytes}), 0u) << row.offset;
        EXPECT_EQ(last_error(), row.error) << row.offset;
    }
    // A view can only lie at its place in the mapping's range, so any other requested address is
    // refused.
    EXPECT_EQ(call("MapViewOfFileEx", {h, 2, 0, 0, 0, 0x10000}), 0u);
    EXPECT_EQ(last_error(), 487u);
    // An offset equal to the size is still accepted with length 0, where 4000h above was not.
    EXPECT_EQ(call("MapViewOfFile", {h, 2, 0, 0x3000, 0}), mapping(h)->view_begin + 0x3000);

    // Another process's mapping.
    test_process_t& other = paged_process(false);
    // Made directly in the handle table with the other process as its owner: the handle is valid,
    // but the range belongs to another address space, so mapping it is denied.
    const uint32_t foreign =
        machine->windows->handle_table->create<windows::mapping_t>(&other, 0x200000u, 0x201000u).handle();
    EXPECT_EQ(call("MapViewOfFile", {foreign, 2, 0, 0, 0}), 0u);
    EXPECT_EQ(last_error(), 5u);
}

TEST_F(file_mapping_test, creation_errors)
{
    EXPECT_EQ(create(0, 0), 0u);
    EXPECT_EQ(last_error(), 87u);
    // Rounded up to whole pages in 32 bits this size would wrap to 0; it must fail for lack of
    // memory (8), not as the zero size above (87).
    EXPECT_EQ(create(0xFFFFFFFF, 0), 0u);
    EXPECT_EQ(last_error(), 8u);
    // A mapping's name held by an event gives that event.
    const uint32_t name = put(at(0), std::string("Taken"));
    const uint32_t event = call("CreateEventA", {0, 0, 0, name});
    const uint32_t again = create(0x1000, name);
    EXPECT_EQ(last_error(), 183u);
    EXPECT_EQ(machine->windows->handle_table->lookup(again), machine->windows->handle_table->lookup(event));
    // A file handle or a nonzero high size is a fatal error that stops the machine, not a last
    // error the guest can read.
    EXPECT_THAT(fails("CreateFileMappingA", {0, 0, 4, 0, 0x1000, 0}), HasSubstr("CreateFileMapping called with handle"));
    EXPECT_THAT(fails("CreateFileMappingA", {0xFFFFFFFF, 0, 4, 1, 0x1000, 0}),
                HasSubstr("CreateFileMapping called with non-zero maxsizehi"));
}

TEST_F(file_mapping_test, a_full_table_gives_8_and_frees_what_was_made)
{
    auto& table = *machine->windows->handle_table;
    std::deque<uint32_t> saved;
    // Taking away the free indices leaves no slot for a new handle. The reserved regions are noted
    // afterwards, so a call that reserves memory and then gets no handle must give it back to
    // match.
    saved.swap(table.free_indices);
    const auto blocks = reserved_regions();
    for (const char* name : {"CreateFileMappingA", "CreateEventA", "CreateMutexA", "HeapCreate"}) {
        const std::string row = name;
        std::vector<uint32_t> arguments = row == "CreateFileMappingA" ? std::vector<uint32_t>{0xFFFFFFFF, 0, 4, 0, 0x1000, 0}
                                          : row == "CreateEventA"     ? std::vector<uint32_t>{0, 0, 0, 0}
                                          : row == "CreateMutexA"     ? std::vector<uint32_t>{0, 0, 0}
                                                                      : std::vector<uint32_t>{0, 0, 0x10000};
        // Cleared for each row, or the 8 left by the row before would pass for this one's.
        thread->last_error = 0;
        EXPECT_EQ(call(name, arguments), 0u) << name;
        EXPECT_EQ(last_error(), 8u) << name;
        EXPECT_EQ(reserved_regions(), blocks) << name;
    }
    EXPECT_EQ(call("InitializeCriticalSection", {at(0x100)}), 0u);
    EXPECT_EQ(last_error(), 8u);
    // The indices must go back before the test ends. The checks above are EXPECTs, which do not
    // return early and so cannot skip this.
    table.free_indices.swap(saved);
}

} // namespace
} // namespace windows_test
