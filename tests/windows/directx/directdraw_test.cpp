// The creation side of the DirectDraw object and its window-free queries,
// called through their stubs as a guest calls them.

#include "tests/windows/directx/com_fixture.h"

#include "windows/directx/directdraw.h"
#include "windows/directx/interface_ids.h"

#include <cstdio>
#include <string>

namespace windows_test {
namespace {

using windows::directdraw_t;
using windows::guid_t;

// Scratch memory at fixed offsets carries every argument: IDs go to 0x100, created interfaces come
// back at 0x110 or 0x120. Tests then look at the result from both sides, as guest words through
// get32 and as the host object through object_of.
struct directdraw_test : com_fixture_t {
    uint32_t ddraw(const char* name) { return process().get_proc_address("ddraw.dll", name); }

    // A DirectDraw object's first interface through DirectDrawCreateEx.
    uint32_t create(const guid_t& iid)
    {
        put_guid(at(0x100), iid);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. After a failure the caller gets whatever word lies at 0x110, so a test that
        // dereferences the object has to check object_of for null first.
        EXPECT_EQ(call_stub(ddraw("DirectDrawCreateEx"), {0, at(0x110), at(0x100), 0}), windows::dd_ok) << report;
        return get32(at(0x110));
    }
    // Interfaces of different versions can lead to the same host object, so comparing these
    // pointers tells whether two guest interfaces share one.
    directdraw_t* object_of(uint32_t self) { return process().directdraw_of(self); }
};

TEST_F(directdraw_test, each_interface_id_makes_its_version)
{
    const struct {
        const guid_t* iid;
        const char* name;
        uint32_t extra;
    } cases[] = {
        {&windows::iid_idirectdraw7, "IDirectDraw7", 7},
        {&windows::iid_idirectdraw, "IDirectDraw", 1},
        {&windows::iid_idirectdraw4, "IDirectDraw4", 4},
        {&windows::iid_idirectdraw2, "IDirectDraw2", 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const uint32_t self = create(*k.iid);
        ASSERT_NE(object_of(self), nullptr);
        uint32_t words[3];
        // A guest interface is three words, 12 bytes: the class's vtable entry, the handle of the
        // host object and the version number.
        process().cpu->memory_read_block(reinterpret_cast<uint8_t*>(words), self, 12, false);
        EXPECT_EQ(words[0], process().com_classes.at(k.name));
        EXPECT_EQ(words[2], k.extra);
        EXPECT_EQ(object_of(self)->ref_count, 1);
        char described[32];
        // The description is the handle in upper-case hex and one name for all versions: handle
        // 0x1C gives "1Ch[IDirectDraw]" even for IDirectDraw7.
        std::snprintf(described, sizeof described, "%Xh[IDirectDraw]", words[1]);
        EXPECT_STREQ(object_of(self)->describe(words[1]).c_str(), described);
    }
    // DirectDrawCreate gives the first version.
    EXPECT_EQ(call_stub(ddraw("DirectDrawCreate"), {0, at(0x120), 0}), windows::dd_ok);
    EXPECT_EQ(process().com_object_data(get32(at(0x120))), 1u);
}

TEST_F(directdraw_test, an_unknown_or_unreadable_interface_id_creates_nothing)
{
    // Compared again at the end: a failed creation that kept a handle would leave fewer free
    // slots.
    const size_t free_slots = table().free_indices.size();
    put_guid(at(0x100), {0x12345678, 0x9ABC, 0xDEF0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x01}});
    // A marker in the result word. It must survive both failed calls, which shows that nothing was
    // stored there.
    put32(at(0x110), 0xCAFE);
    call_stub(ddraw("DirectDrawCreateEx"), {0, at(0x110), at(0x100), 0});
    EXPECT_EQ(report, "DirectDrawCreateEx called with unknown IID "
                      "{0x12345678,0x9abc,0xdef0,0x12,0x34,0x56,0x78,0x9a,0xbc,0xde,0x01}");
    // An IID in an unmapped page is the guest's fault, not the host's.
    const windows_process_t::reservation_t page = process().reserve_virtual(0x1000, 0);
    // Reserving a page and freeing it at once yields an address that is known to be unmapped.
    ASSERT_EQ(process().free_virtual(page.address), 1u);
    call_stub(ddraw("DirectDrawCreateEx"), {0, at(0x110), page.address, 0});
    EXPECT_NE(report, "");
    EXPECT_EQ(get32(at(0x110)), 0xCAFEu);
    EXPECT_EQ(table().free_indices.size(), free_slots);
}

TEST_F(directdraw_test, a_full_heap_is_out_of_memory_and_leaves_no_object)
{
    // Made while the normal heap is still in place, since the QueryInterface call below needs a
    // working interface to start from.
    const uint32_t self = create(windows::iid_idirectdraw);
    windows_process_t& p = process();
    p.process_heap = make_heap_handle(environment(), holder.handle(), 0x1000, false);
    // Filling in steps of 12 bytes, the size of one interface, ends only when not even one more
    // interface fits.
    while (p.heap_alloc(p.process_heap.handle(), 0, 12) != 0) {
    }
    // Counted after the heap was replaced, so that the new heap's own handle does not enter the
    // comparison.
    const size_t free_slots = table().free_indices.size();
    put32(at(0x120), 0xCAFE);
    EXPECT_EQ(call_stub(ddraw("DirectDrawCreate"), {0, at(0x120), 0}), windows::e_outofmemory);
    EXPECT_EQ(get32(at(0x120)), 0xCAFEu);
    put_guid(at(0x100), windows::iid_idirectdraw2);
    EXPECT_EQ(call_method(self, 0, {at(0x100), at(0x120)}), windows::e_outofmemory);
    EXPECT_EQ(get32(at(0x120)), 0xCAFEu);
    EXPECT_EQ(table().free_indices.size(), free_slots);
    // The failed QueryInterface must not leave its reference behind, or the object would outlive
    // its last Release.
    EXPECT_EQ(object_of(self)->ref_count, 1);
}

TEST_F(directdraw_test, query_interface_gives_versions_2_and_4_only)
{
    const uint32_t self = create(windows::iid_idirectdraw);
    for (const auto& [iid, extra] : {std::pair{&windows::iid_idirectdraw2, 2u}, {&windows::iid_idirectdraw4, 4u}}) {
        put_guid(at(0x100), *iid);
        EXPECT_EQ(call_method(self, 0, {at(0x100), at(0x120)}), windows::dd_ok);
        const uint32_t further = get32(at(0x120));
        EXPECT_EQ(process().com_object_data(further), extra);
        // A further interface is a new guest block with its own version word, but its handle leads
        // to the same host object.
        EXPECT_EQ(object_of(further), object_of(self));
    }
    // One reference from the creation and one from each of the two successful queries: 1 + 2 = 3.
    EXPECT_EQ(object_of(self)->ref_count, 3);
    for (const guid_t* iid : {&windows::iid_idirectdraw, &windows::iid_idirectdraw7}) {
        put_guid(at(0x100), *iid);
        call_method(self, 0, {at(0x100), at(0x120)});
        EXPECT_EQ(report, "Unsupported interface " + std::string(windows::guid_to_string(*iid).c_str()) +
                              " in IDirectDraw::QueryInterface");
    }
}

TEST_F(directdraw_test, release_returns_0_and_the_last_one_clears_the_level)
{
    const uint32_t self = create(windows::iid_idirectdraw);
    put_guid(at(0x100), windows::iid_idirectdraw2);
    call_method(self, 0, {at(0x100), at(0x120)});
    const uint32_t further = get32(at(0x120));
    // Holds the host object past the last guest Release, so that its fields can still be read at
    // the end of the test.
    const live_handle_t<directdraw_t> held(process().com_object_handle(self), object_of(self));
    held->cooperative_flags = 0x11;
    // Release gives 0 although the other interface still holds a reference, so the result is not
    // the remaining count. The level has to stay until the count itself reaches 0.
    EXPECT_EQ(call_method(self, 2, {}), 0u);
    EXPECT_EQ(held->cooperative_flags, 0x11u);
    // The object stays usable through the other interface.
    EXPECT_EQ(call_method(further, 17, {at(0x130)}), windows::dd_ok);
    EXPECT_EQ(call_method(further, 2, {}), 0u);
    EXPECT_EQ(held->cooperative_flags, 0u);
    EXPECT_EQ(held->ref_count, 0);
}

TEST_F(directdraw_test, get_caps_checks_the_size_and_writes_exactly_it)
{
    const uint32_t self = create(windows::iid_idirectdraw);
    // 171 is one byte short of the 172 accepted below. The size is read from the record's first
    // word, so it has to be written before the call.
    for (const uint32_t size : {0u, 171u, 381u}) {
        SCOPED_TRACE(size);
        put32(at(0x200), size);
        call_method(self, 11, {at(0x200), 0});
        EXPECT_EQ(report, "Invalid size of DDCAPS");
        // The same record as the second argument: either pointer alone is enough to have its size
        // checked.
        call_method(self, 11, {0, at(0x200)});
        EXPECT_EQ(report, "Invalid size of DDCAPS");
    }
    put32(at(0x200), 172);
    EXPECT_EQ(call_method(self, 11, {at(0x200), 0}), windows::dd_ok);
    EXPECT_EQ(get32(at(0x200)), 172u);
    EXPECT_EQ(get32(at(0x204)), 0x940804C1u);
    // Offset 60 is the total video memory, the same 0x2000000 bytes that slot 23 reports in the
    // video memory test.
    EXPECT_EQ(get32(at(0x200 + 60)), 0x2000000u);
    // The first byte after the 172 still holds the fixture's guard value, so the larger layouts'
    // fields were not written.
    EXPECT_EQ(*host(at(0x200 + 172)), guard);
    // Null pointers write nothing.
    EXPECT_EQ(call_method(self, 11, {0, 0}), windows::dd_ok);
}

TEST_F(directdraw_test, vertical_blank_and_video_memory)
{
    const uint32_t self = create(windows::iid_idirectdraw2);
    for (const uint8_t in_blank : {1, 0}) {
        environment().in_vertical_blank = in_blank;
        EXPECT_EQ(call_method(self, 17, {at(0x300)}), windows::dd_ok);
        EXPECT_EQ(get32(at(0x300)), in_blank);
    }
    // Free memory is the total less the used bytes: 0x2000000 - 0x1000000 leaves 0x1000000. With
    // 0x3000000 used, a plain unsigned subtraction would wrap to 0xFF000000; the answer has to be
    // 0.
    for (const auto& [used, free] : {std::pair{0u, 0x2000000u}, {0x1000000u, 0x1000000u}, {0x3000000u, 0u}}) {
        object_of(self)->video_bytes = used;
        EXPECT_EQ(call_method(self, 23, {0, at(0x304), at(0x308)}), windows::dd_ok);
        EXPECT_EQ(get32(at(0x304)), 0x2000000u);
        EXPECT_EQ(get32(at(0x308)), free);
    }
    EXPECT_EQ(call_method(self, 23, {0, 0, 0}), windows::dd_ok);
}

TEST_F(directdraw_test, a_self_that_is_no_directdraw_object_is_invalid)
{
    // A forged interface with the right class and version, whose handle is live but belongs to a
    // heap. Only a check of the handle's type can tell it from a real one.
    put32(at(0x400), process().com_classes.at("IDirectDraw"));
    put32(at(0x404), process().process_heap.handle());
    put32(at(0x408), 1);
    for (const auto& [slot, arguments] : {std::pair{0u, std::vector<uint32_t>{at(0x100), at(0x120)}},
                                          {2u, std::vector<uint32_t>{}},
                                          {11u, std::vector<uint32_t>{0, 0}},
                                          {17u, std::vector<uint32_t>{at(0x130)}}}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(call_method(at(0x400), slot, arguments), windows::dderr_invalidobject);
    }
    // The vertical blank query must give up before it writes its result.
    EXPECT_EQ(*host(at(0x130)), guard);
}

} // namespace
} // namespace windows_test
