// ole32's CoCreateInstance called through its export stub: only the exact
// class and interface pairs it lists make an object, and a refusal or a full
// heap leaves the caller's pointer as it was.

#include "tests/windows/core/heap_handle.h"
#include "tests/windows/directx/com_fixture.h"

#include "windows/core/guid.h"
#include "windows/core/handle_base.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace windows_test {
namespace {

using windows::guid_t;

// Calls ole32's exports as a guest would and judges them by EAX, the caller's pointer slot and the
// handle table. The create helper places both GUIDs in guest memory, calls the stub and hands back
// EAX, checking that nothing was reported. Where a test passes a slot, it first presets it with a
// marker value, so that any write shows. It then either follows the written pointer back to its
// object or searches the table to show that none of the three types is there.
constexpr uint32_t e_nointerface = 0x80004002, e_outofmemory = 0x8007000E;
constexpr uint32_t untouched = 0x5EE1;

constexpr guid_t clsid_directplay{0xD1EB6D20, 0x8923, 0x11D0, {0x9D, 0x97, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}};
constexpr guid_t iid_idirectplay3{0x133EFE40, 0x32DC, 0x11D0, {0x9C, 0xFB, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}};
// Differs from the interface above by one bit of the first field, so refusing it shows that the
// comparison takes in that bit.
constexpr guid_t iid_idirectplay3a{0x133EFE41, 0x32DC, 0x11D0, {0x9C, 0xFB, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}};
constexpr guid_t clsid_directmusic{0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
constexpr guid_t iid_idirectmusic{0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};
constexpr guid_t clsid_loader{0xD2AC2892, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
constexpr guid_t iid_loader{0x2FFAACA2, 0x5DCA, 0x11D2, {0xAF, 0xA6, 0x00, 0xAA, 0x00, 0x24, 0xD8, 0xB6}};
constexpr guid_t iid_iunknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The handle types of the three classes.
constexpr uint8_t directmusic_type = 42, loader_type = 46, directplay_type = 49;

class ole32_test : public com_fixture_t {
protected:
    // CoCreateInstance of the pair as a guest calls it, with an outer
    // unknown and a context the body must not read.
    uint32_t create(const guid_t& clsid, const guid_t& iid, uint32_t ppv)
    {
        // A GUID takes 16 bytes, so the two fill 0x40 to 0x5F without overlapping and stay clear
        // of the pointer slot the tests keep at 0x10.
        put_guid(at(0x40), clsid);
        put_guid(at(0x50), iid);
        const uint32_t stub_address = process().get_proc_address("ole32.dll", "CoCreateInstance");
        EXPECT_NE(stub_address, 0u);
        const uint32_t eax = call_at(stub_address, {at(0x40), 0xDEAD0000, 0xFFFFFFFF, at(0x50), ppv});
        // This holds for refusals too: an error code in EAX is an ordinary answer and must not
        // come with a report.
        EXPECT_EQ(report, "");
        return eax;
    }
    bool any_object_made()
    {
        // Each search starts from 0 and gives 0 when the table has no handle of that type, so one
        // call per type is enough.
        for (uint8_t type : {directmusic_type, loader_type, directplay_type})
            if (table().find_next(type, 0, true) != 0)
                return true;
        return false;
    }
};

TEST_F(ole32_test, each_listed_pair_makes_its_object_behind_the_interface)
{
    // The version is what the interface pointer must carry as its data: 3 for IDirectPlay3, 1 for
    // the other two.
    struct row_t {
        guid_t clsid, iid;
        uint8_t type;
        uint32_t version;
    };
    for (const row_t& row : {row_t{clsid_directplay, iid_idirectplay3, directplay_type, 3},
                             row_t{clsid_directmusic, iid_idirectmusic, directmusic_type, 1},
                             row_t{clsid_loader, iid_loader, loader_type, 1}}) {
        SCOPED_TRACE(int(row.type));
        put32(at(0x10), untouched);
        // Asserted, because the steps below take the slot's content as an interface pointer and go
        // from it to the handle and then the object.
        ASSERT_EQ(create(row.clsid, row.iid, at(0x10)), 0u);
        const uint32_t interface_pointer = get32(at(0x10));
        ASSERT_NE(interface_pointer, untouched);
        const uint32_t handle = process().com_object_handle(interface_pointer);
        windows::handle_base_t* const object = table().lookup(handle);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->type, row.type);
        EXPECT_EQ(process().com_object_data(interface_pointer), row.version);
        if (row.type == directplay_type) {
            char expected[32];
            // %X writes capitals without leading zeros, so a handle of 0x1C would read
            // 1Ch[IDirectPlay].
            std::snprintf(expected, sizeof expected, "%Xh[IDirectPlay]", handle);
            EXPECT_EQ(std::string(object->describe(handle).c_str()), expected);
        }
    }
}

TEST_F(ole32_test, any_other_pair_is_no_interface_and_makes_nothing)
{
    struct row_t {
        const char* what;
        guid_t clsid, iid;
    };
    // Each row breaks the pair in its own way; the last one passes an interface id where the class
    // id belongs.
    for (const row_t& row : {row_t{"the ANSI interface", clsid_directplay, iid_idirectplay3a},
                             row_t{"IUnknown", clsid_directplay, iid_iunknown},
                             row_t{"another listed class's interface", clsid_directmusic, iid_loader},
                             row_t{"an unlisted class", iid_idirectplay3, iid_idirectplay3}}) {
        SCOPED_TRACE(row.what);
        put32(at(0x10), untouched);
        EXPECT_EQ(create(row.clsid, row.iid, at(0x10)), e_nointerface);
        EXPECT_EQ(get32(at(0x10)), untouched);
    }
    // Checked once after all the rows, so an object left behind by any of them fails the test.
    EXPECT_FALSE(any_object_made());
}

TEST_F(ole32_test, a_null_ppv_still_makes_the_object)
{
    // With no slot to read, the handle table is the only evidence that the object was made.
    EXPECT_EQ(create(clsid_directplay, iid_idirectplay3, 0), 0u);
    EXPECT_NE(table().find_next(directplay_type, 0, true), 0u);
}

TEST_F(ole32_test, a_full_heap_is_out_of_memory_with_nothing_left_behind)
{
    // A small heap that cannot grow, filled up.
    process().process_heap = make_heap_handle(environment(), holder.handle(), 0x1000, false);
    // Each size is allocated until the first failure, and the smaller sizes then use up the gaps
    // the larger ones left. The loops end only because the heap cannot grow.
    for (uint32_t size : {0x100u, 0x10u, 0xCu})
        while (process().heap_alloc(process().process_heap.handle(), 0, size) != 0) {
        }
    put32(at(0x10), untouched);
    EXPECT_EQ(create(clsid_directplay, iid_idirectplay3, at(0x10)), e_outofmemory);
    EXPECT_EQ(create(clsid_loader, iid_loader, at(0x10)), e_outofmemory);
    EXPECT_EQ(get32(at(0x10)), untouched);
    EXPECT_FALSE(any_object_made());
}

TEST_F(ole32_test, initialising_and_uninitialising_do_nothing_but_answer_zero)
{
    for (const char* name : {"CoInitialize", "CoUninitialize"}) {
        SCOPED_TRACE(name);
        const uint32_t stub_address = process().get_proc_address("ole32.dll", name);
        ASSERT_NE(stub_address, 0u);
        // A nonzero start value, so a stub that left EAX alone would answer 0x1234 and fail.
        cpu().regs[i386::EAX] = 0x1234;
        EXPECT_EQ(call_at(stub_address, {0xDEAD0000}), 0u);
        EXPECT_EQ(report, "");
    }
}

} // namespace
} // namespace windows_test
