// Guest COM objects: first and further interfaces, release, references,
// traces, GUID text and foreign pointers, in-process on the COM fixture.

#include "tests/windows/core/guest_page_fault.h"
#include "tests/windows/core/process_fixture.h"
#include "tests/windows/directx/com_fixture.h"

#include "cpu/exception.h"

#include "windows/core/heap.h"

#include <string>
#include <vector>

namespace windows_test {
namespace {

using windows::guid_t;

// A COM object that counts its closes.
class counted_com_t : public windows::comobj_t {
public:
    explicit counted_com_t(windows::handle_table_t& owner, int* closes) : comobj_t(owner, 99), closes(closes) {}
    // The argument is ignored, and the count goes through a pointer into the fixture, so a test
    // can still read it after the object is gone.
    void close(uint32_t) override { ++*closes; }
    // Not owned; the int must outlive each object made with it.
    int* closes;
};

struct com_objects_test : com_fixture_t {
    // A new object with one holder, which the test drops to leave only the
    // open reference.
    uint32_t make_object()
    {
        auto made = table().create<counted_com_t>(&closes);
        return made.handle();
    }
    // Gives null once the handle is closed, which the tests use to see that a slot was released.
    windows::handle_base_t* object_of(uint32_t handle) { return table().lookup(handle); }
    uint32_t used_heap_granules() { return process().process_heap->allocator.used_granules; }

    int closes = 0;
};

TEST_F(com_objects_test, each_interface_has_its_handle_and_the_last_release_closes)
{
    windows_process_t& p = process();
    const uint32_t handle = make_object();
    // Taken before either guest object is allocated, so an equal figure at the end shows that both
    // blocks were freed.
    const uint32_t heap_before = used_heap_granules();
    const uint32_t first = p.new_com_object(at(0), "IDirectDraw", handle, 1);
    // The first interface uses the handle it is given, while a further one gets a new handle to
    // the same object. Each handle holds one reference, hence the count of 2 below.
    const uint32_t second = p.new_com_interface(at(4), "IDirectDraw2", handle, 2);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(get32(at(0)), first);
    EXPECT_EQ(get32(at(4)), second);
    EXPECT_EQ(p.com_object_handle(first), handle);
    EXPECT_EQ(p.com_object_data(second), 2u);
    const uint32_t second_handle = p.com_object_handle(second);
    EXPECT_NE(second_handle, handle);
    EXPECT_EQ(object_of(second_handle), object_of(handle));
    EXPECT_EQ(object_of(handle)->ref_count, 2);

    // The callback and a true result belong to the release that drops the object's last reference;
    // the earlier release must give neither.
    int callbacks = 0;
    const auto count = [&callbacks] { ++callbacks; };
    EXPECT_FALSE(p.com_release(first, count));
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(object_of(handle)->ref_count, 1);

    EXPECT_TRUE(p.com_release(second, count));
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(object_of(handle), nullptr);
    EXPECT_EQ(object_of(second_handle), nullptr);
    // Both guest objects went back to the heap.
    EXPECT_EQ(used_heap_granules(), heap_before);
}

TEST_F(com_objects_test, null_and_foreign_pointers_change_nothing)
{
    windows_process_t& p = process();
    EXPECT_EQ(p.com_object_handle(0), 0u);
    EXPECT_EQ(p.com_object_data(0), 0u);
    EXPECT_FALSE(p.com_release(0, {}));
    // A guest object whose handle is the heap's, and one whose handle is free.
    for (const uint32_t handle : {process().process_heap.handle(), 0x4BFCu}) {
        put32(at(16), 0x1234);
        // The handle lies 4 bytes into a guest object, so this is the handle field of the object
        // at at(16).
        put32(at(20), handle);
        // The heap is a live object in the same table but no COM object. An unchanged count shows
        // that the release checks what the handle refers to before it drops a reference. In the
        // second pass the heap is only a bystander.
        const int32_t references = object_of(process().process_heap.handle())->ref_count;
        EXPECT_FALSE(p.com_release(at(16), [] { ADD_FAILURE() << "callback ran"; }));
        EXPECT_EQ(object_of(process().process_heap.handle())->ref_count, references);
    }
    // There is no result to check; the call only has to return on null without raising anything.
    p.com_add_ref(0);
}

TEST_F(com_objects_test, a_full_heap_gives_0_and_writes_nothing)
{
    windows_process_t& p = process();
    const uint32_t handle = make_object();
    p.process_heap = make_heap_handle(environment(), holder.handle(), 0x1000, false);
    // Runs until a 12-byte block no longer fits. A guest object needs at least that much, since
    // its data word at offset 8 ends at 12, so both creations below must fail.
    while (p.heap_alloc(p.process_heap.handle(), 0, 12) != 0) {
    }
    // A marker that either call would overwrite if it stored its result before the allocation was
    // known to succeed.
    put32(at(0), 0xCAFE);
    EXPECT_EQ(p.new_com_object(at(0), "IDirectDraw", handle, 1), 0u);
    // Counted after the failed first creation, so the comparison below covers only the handle that
    // the further interface takes and gives back.
    const uint32_t free_slots = uint32_t(table().free_indices.size());
    EXPECT_EQ(p.new_com_interface(at(0), "IDirectDraw2", handle, 2), 0u);
    EXPECT_EQ(get32(at(0)), 0xCAFEu);
    // The further interface's duplicate went again.
    EXPECT_EQ(table().free_indices.size(), free_slots);
    // The failed creation did not consume the caller's reference, and the duplicate's reference
    // was dropped with its handle.
    EXPECT_EQ(object_of(handle)->ref_count, 1);
}

TEST_F(com_objects_test, an_unknown_class_is_fatal)
{
    EXPECT_THROW(process().new_com_object(0, "IDirectDraw3", make_object(), 1), zul::string_exception_t);
    EXPECT_EQ(space_host.reports.back(), "Unable to find COM class IDirectDraw3");
}

TEST_F(com_objects_test, creation_and_guids_are_traced)
{
    std::vector<std::string> lines;
    // The sink holds a reference to the local vector, so it is cleared below before the vector
    // goes out of scope.
    environment().trace_sink = [&lines](std::string_view line) { lines.emplace_back(line); };
    process().log_api->level = 2;
    const uint32_t handle = make_object();
    const uint32_t object = process().new_com_object(0, "IDirectDraw", handle, 1);
    put_guid(at(32), {0x12345678, 0x9ABC, 0xDEF0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x01}});
    process().read_guid(at(32));
    process().log_api->level = 0;
    environment().trace_sink = {};
    char expected[2][160];
    // The order matters: the creation comes first, then the GUID read. Exactly two lines are
    // expected, so making the plain object must trace nothing.
    std::snprintf(expected[0], sizeof expected[0], "   COM object %Xh, handle %Xh (IDirectDraw)\n", object, handle);
    std::snprintf(expected[1], sizeof expected[1],
                  "   %08x: {0x12345678,0x9abc,0xdef0,0x12,0x34,0x56,0x78,0x9a,0xbc,0xde,0x01}\n", at(32));
    EXPECT_EQ(lines, (std::vector<std::string>{expected[0], expected[1]}));
}

TEST(guid_text, zero_and_driver_guids)
{
    const std::string zero = windows::guid_to_string(guid_t{}).c_str();
    EXPECT_EQ(zero, "{0x00000000,0x0000,0x0000,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00}");
    // 2 braces, 10 commas, 10 characters for the first field, 6 for each of the next two and 4 for
    // each of the 8 bytes: 2 + 10 + 10 + 12 + 32 = 66.
    EXPECT_EQ(zero.size(), 66u);
    const guid_t driver{0x12345678, 0x9ABC, 0xDEF0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x01}};
    EXPECT_STREQ(windows::guid_to_string(driver).c_str(),
                 "{0x12345678,0x9abc,0xdef0,0x12,0x34,0x56,0x78,0x9a,0xbc,0xde,0x01}");
    guid_t other = driver;
    // Only the last of the 16 bytes differs, so a comparison that stops early would call the two
    // equal.
    other.data4[7] = 2;
    EXPECT_TRUE(windows::guid_equal(driver, driver));
    EXPECT_FALSE(windows::guid_equal(driver, other));
}

// A game that queries and releases an interface of a long-lived object each
// frame must not use up the handle table or the heap.
TEST_F(com_objects_test, released_interfaces_give_back_their_slot_and_block)
{
    windows_process_t& p = process();
    const uint32_t handle = make_object();
    const uint32_t first = p.new_com_object(0, "IDirectDraw", handle, 1);
    // Both baselines are taken with the first interface in place, the state each cycle must return
    // to.
    const size_t free_slots = table().free_indices.size();
    const uint32_t heap_used = used_heap_granules();
    for (int cycle = 0; cycle < 5000; ++cycle) {
        const uint32_t further = p.new_com_interface(0, "IDirectDraw2", handle, 2);
        ASSERT_NE(further, 0u) << cycle;
        // False because the first interface still holds the object; only the further handle and
        // its guest block go.
        ASSERT_FALSE(p.com_release(further, {}));
    }
    EXPECT_EQ(table().free_indices.size(), free_slots);
    EXPECT_EQ(used_heap_granules(), heap_used);
    EXPECT_EQ(object_of(handle)->ref_count, 1);
    EXPECT_EQ(p.com_object_handle(first), handle);
}

TEST_F(com_objects_test, an_added_reference_keeps_the_interface_through_one_release)
{
    windows_process_t& p = process();
    const uint32_t handle = make_object();
    p.new_com_object(0, "IDirectDraw", handle, 1);
    const uint32_t further = p.new_com_interface(0, "IDirectDraw2", handle, 2);
    const uint32_t further_handle = p.com_object_handle(further);
    p.com_add_ref(further);
    // One reference for the first interface, one for the further one and one just added.
    EXPECT_EQ(object_of(handle)->ref_count, 3);
    EXPECT_FALSE(p.com_release(further, {}));
    // Still the interface's: its slot and its guest object stand.
    EXPECT_EQ(object_of(further_handle), object_of(handle));
    EXPECT_EQ(p.com_object_handle(further), further_handle);
    // The further handle's last reference: its slot is freed, but the result is still false
    // because the first interface keeps the object open.
    EXPECT_FALSE(p.com_release(further, {}));
    EXPECT_EQ(object_of(further_handle), nullptr);
    EXPECT_EQ(object_of(handle)->ref_count, 1);
}

// A process on a flat CPU whose page at 13000h is not there: a GUID or a
// guest object across it is the guest's page fault at 13000h.
struct com_bad_pointer_test : process_fixture_t {
    // A fatal failure here keeps the test body from running on an unmapped CPU.
    void SetUp() override { ASSERT_TRUE(i386::testing::map_pages_with_holes(*flat_cpu.cpu)); }
    i386::testing::flat_cpu_t flat_cpu;
};

TEST_F(com_bad_pointer_test, unreadable_guest_memory_is_the_guests_page_fault)
{
    windows_process_t p(environment(), *flat_cpu.cpu, false);
    const auto fault_of = [&](auto&& call) { return page_fault_address(*p.cpu, call); };
    // The 16-byte GUID has its first 8 bytes on the present page, so the fault address is the
    // first missing byte and not the start of the GUID.
    EXPECT_EQ(fault_of([&] { p.read_guid(0x12FF8); }), 0x13000u);
    // The handle field is at offset 4: 12FFCh + 4 = 13000h.
    EXPECT_EQ(fault_of([&] { p.com_object_handle(0x12FFC); }), 0x13000u);
    // The data field is at offset 8: 12FF8h + 8 = 13000h.
    EXPECT_EQ(fault_of([&] { p.com_object_data(0x12FF8); }), 0x13000u);
    // A release has to read the handle field first, so it faults at the same address as the handle
    // lookup.
    EXPECT_EQ(fault_of([&] { p.com_release(0x12FFC, {}); }), 0x13000u);
}

} // namespace
} // namespace windows_test
