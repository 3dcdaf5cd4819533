// KERNEL.EXE's own answers and adaptors through their thunks, in a
// hand-built 16-bit process: version and flags, module handles and names,
// strings by far pointer, CATCH's buffer and resources of an NE module.

#include "tests/windows/thunks/thunk16_fixture.h"

#include "windows/core/ldt.h"

#include <string>

namespace windows_test {
namespace {

// Calls KERNEL rows by name and compares their answers with the module, thread and memory objects
// on the host side. The fixture's stack block doubles as string and buffer memory: selector_at
// lays a selector over part of it, while put_text and text_at reach the same bytes by their offset
// in the block. A guest offset therefore adds to the selector's start, so 0x0200 through
// selector_at(0x3000) is text_at(0x3200). Tests on modules load a built NE image first and derive
// the instance handle from its base.
struct kernel16_test : thunk16_fixture_t {
    // A data selector over 64 KiB of the stack block from `offset` on.
    uint16_t selector_at(uint32_t offset)
    {
        return windows::ldt_t(descriptor_block.data()).allocate(stack.address + offset, 0x1000, false);
    }
    void put_text(uint32_t offset, const std::string& text)
    {
        // The extra byte copies the terminator, which the string rows and text_at need to find the
        // end.
        std::memcpy(stack.host + offset, text.c_str(), text.size() + 1);
    }
    std::string text_at(uint32_t offset) const { return reinterpret_cast<const char*>(stack.host + offset); }
};

TEST_F(kernel16_test, answers_of_their_own)
{
    EXPECT_EQ(call("GETVERSION", {}), 4u);
    EXPECT_EQ(dx(), 0u);
    EXPECT_EQ(call("GETWINFLAGS", {}), 0x2C29u);
    // The exported __WINFLAGS symbol resolves to the flags value itself, which must agree with
    // GETWINFLAGS.
    EXPECT_EQ(p().get_proc_address("KERNEL.EXE", "__WINFLAGS"), 0x2C29u);
    EXPECT_EQ(call("FREERESOURCE", {0x1234}), 0u);
    // The answer is the previous mode, 0 at the start, not the 1 being set.
    EXPECT_EQ(call("SETERRORMODE", {1}), 0u);
    EXPECT_EQ(call("WAITEVENT", {0}), 1u);
    EXPECT_EQ(call("__INTERNALINTSTUB", {}), 0u);
    // The task is the calling thread.
    p().CreateThread(0, 0, 0, 0, 4, 0);
    // No scheduler picks a thread here, so the test names the caller itself; flag 4 created the
    // thread suspended.
    p().calling_thread = p().threads.back();
    EXPECT_EQ(call("GETCURRENTTASK", {}), p().GetCurrentThreadId());
    // Without this check the comparison above would also pass if both ids were 0.
    EXPECT_NE(p().GetCurrentThreadId(), 0u);
}

TEST_F(kernel16_test, modules_by_name_and_by_instance)
{
    ne_kit::module_t program;
    program.name = "HELLO16";
    program.segments = {ne_kit::code(std::vector<uint8_t>(0x10, 0xC3))};
    const windows::module_t* module = load("HELLO16.EXE", program);
    // GETMODULEFILENAME with instance 0 below answers for the main module, so this must be set
    // first.
    p().main_module = module->base();
    const uint16_t names = selector_at(0x2000);
    put_text(0x2000, "HELLO16");
    // Not a DLL of that name: the ".EXE" retry finds the program.
    EXPECT_EQ(call("GETMODULEHANDLE", {names, 0}), module->base());
    // The instance handle is the base without its low 12 bits: a base of 0x00400000 would give
    // 0x0400.
    const uint16_t instance = uint16_t(module->base() >> 12);
    // With selector 0 the low word is an instance and not a string's offset, and a known one is
    // returned unchanged.
    EXPECT_EQ(call("GETMODULEHANDLE", {0, instance}), instance);
    EXPECT_EQ(call("GETMODULEHANDLE", {0, 0x7FFF}), 0u);

    // 11 is the length of "HELLO16.EXE" without its terminator.
    EXPECT_EQ(call("GETMODULEFILENAME", {0, names, 0x100, 128}), 11u);
    EXPECT_EQ(text_at(0x2100), "HELLO16.EXE");
    EXPECT_EQ(call("GETMODULEFILENAME", {instance, names, 0x200, 128}), 11u);
    EXPECT_EQ(text_at(0x2200), "HELLO16.EXE");
}

TEST_F(kernel16_test, strings_by_far_pointer)
{
    const uint16_t selector = selector_at(0x3000);
    put_text(0x3010, "alpha");
    put_text(0x3100, "beta");
    EXPECT_EQ(call("LSTRCPY", {selector, 0x0200, selector, 0x0010}), uint32_t(selector) << 16 | 0x0200);
    EXPECT_EQ(dx(), selector);
    // Appends to the "alpha" that LSTRCPY left at 0x0200; both rows return the destination as
    // selector:offset.
    EXPECT_EQ(call("LSTRCAT", {selector, 0x0200, selector, 0x0100}), uint32_t(selector) << 16 | 0x0200);
    EXPECT_EQ(text_at(0x3200), "alphabeta");
    EXPECT_EQ(call("LSTRLEN", {selector, 0x0200}), 9u);
}

TEST_F(kernel16_test, catch_writes_its_buffer)
{
    p().cpu->regs[i386::ESP] = 0x1F00;
    const uint32_t address = 0x04570123;
    // This doubleword at ESP becomes the buffer's first two words, low word first.
    std::memcpy(stack.host + 0x1F00, &address, 4);
    p().cpu->regs[i386::ESI] = 0x51;
    p().cpu->regs[i386::EDI] = 0x61;
    // Only the selector fields change; the cached segment bases stay, so the stack is still read
    // from the same memory.
    p().cpu->seg[i386::DS].selector = 0x1237;
    p().cpu->seg[i386::SS].selector = 0x2347;
    const uint16_t selector = selector_at(0x4000);
    EXPECT_EQ(call("CATCH", {selector, 0x20}), 0u);
    uint16_t buffer[9];
    std::memcpy(buffer, stack.host + 0x4020, sizeof buffer);
    // Words 2 and 3 lie 8 and 2 bytes below the starting ESP of 0x1F00. SI, DI and DS follow, then
    // a 0, and SS comes last; distinct values reveal any swapped slots.
    EXPECT_EQ(std::vector<uint16_t>(buffer, buffer + 9),
              (std::vector<uint16_t>{0x0123, 0x0457, 0x1EF8, 0x1EFE, 0x51, 0x61, 0x1237, 0, 0x2347}));
}

// Data behind the first 64 KiB of the image is reached through the image's
// next selector.
TEST_F(kernel16_test, a_locked_resource_is_a_far_pointer_into_the_image)
{
    ne_kit::module_t program;
    program.name = "RES16";
    // 0x14000 bytes of code push the resource beyond offset 0x10000, which the ASSERT_GE below
    // confirms.
    program.segments = {ne_kit::code(std::vector<uint8_t>(0x14000, 0xC3), 0)};
    std::vector<uint8_t> data(40);
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = uint8_t(k + 1);
    program.resources = {{0x8003, "", 0x8001, "", data}};
    const windows::module_t* module = load("RES16.EXE", program);
    const uint16_t instance = uint16_t(module->base() >> 12);
    // Name 1 and then type 3, each a far pointer with selector 0 whose low word is an integer id;
    // the resource table stores them with the high bit set.
    const uint32_t information = call("FINDRESOURCE", {instance, 0, 1, 0, 3});
    ASSERT_NE(information, 0u);
    const uint32_t resource = call("LOADRESOURCE", {instance, uint16_t(information)});
    ASSERT_NE(resource, 0u);
    const uint32_t pointer = call("LOCKRESOURCE", {uint16_t(resource)});
    const uint32_t offset = uint32_t(module->resource_entry(module->find_resource_entry(u"\\#3\\#1", 0))) -
                            module->base();
    ASSERT_GE(offset, 0x10000u);
    // Neighbouring selectors are 8 apart and 64 KiB further on: offset 0x14010 would be selector16
    // + 8 with offset 0x4010.
    EXPECT_EQ(pointer >> 16, module->selector16 + 8 * (offset >> 16));
    EXPECT_EQ(pointer & 0xFFFF, offset & 0xFFFF);
    // The bytes run from the segment's start to the resource's end, so the last one is the 40th
    // data byte, whose value is 40.
    EXPECT_EQ(segment_bytes(uint16_t(pointer >> 16), (pointer & 0xFFFF) + 40).back(), 40);
    EXPECT_EQ(call("LOCKRESOURCE", {0x7777}), 0u);
}

} // namespace
} // namespace windows_test
