// libFuzzer target: resource layouts a program hands over in its own
// memory. The input after its first four bytes lies in guest memory ending
// where an unmapped page begins; the first byte picks what reads it:
// LoadMenuIndirectA/W, CreateDialogIndirectParamA/W, LookupIconIdFromDirectory
// and its Ex form, or CreateDIBSection as BITMAPINFO, with the bitmap then
// selected into a memory DC, a pixel set and read where the next bytes say,
// and GetObjectA. What was made is destroyed again. Guest faults, error
// results and fatal stops are fine; a crash, a sanitizer report or a hang
// is a fault.

#include "tests/windows/user/tree_fixture.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace windows_test;

struct world_t : tree_fixture_t {
    world_t()
    {
        SetUp();
        // The CPU lives in memory the leak checker does not scan.
        memory_interface = machine->cpu->mem_iface;
    }
    void TestBody() override {}

    // EAX of the call, 0 when it ended in a fault or a fatal stop.
    uint32_t result(const char* name, std::vector<uint32_t> arguments, const char* dll = "user32.dll")
    {
        space_host.fatal.clear();
        return failure_of(name, std::move(arguments), dll).empty() ? cpu().regs[i386::EAX] : 0;
    }

    void run(const uint8_t* data, size_t size)
    {
        const uint32_t length = uint32_t(size - 4);
        const uint32_t input = hole() - length;
        const auto span = process().guest_span(input, length);
        if (!span.host)
            return;
        std::memcpy(span.host, data + 4, length);
        switch (data[0] % 7) {
        case 0:
        case 1:
            if (const uint32_t menu = result(data[0] % 7 ? "LoadMenuIndirectW" : "LoadMenuIndirectA", {input}))
                result("DestroyMenu", {menu});
            break;
        case 2:
        case 3: {
            const char* name = data[0] % 7 == 3 ? "CreateDialogIndirectParamW" : "CreateDialogIndirectParamA";
            if (const uint32_t dialog = result(name, {0x400000, input, 0, 0, 0}))
                result("DestroyWindow", {dialog});
            break;
        }
        case 4:
            result("LookupIconIdFromDirectory", {input, data[1] & 1u});
            break;
        case 5:
            result("LookupIconIdFromDirectoryEx", {input, data[1] & 1u, data[2], data[3], uint32_t(data[1] >> 1)});
            break;
        case 6: {
            const uint32_t dc = result("CreateCompatibleDC", {0}, "gdi32.dll");
            put32(at(0x3000), 0);
            const uint32_t bitmap =
                result("CreateDIBSection", {dc, input, data[1] & 1u, at(0x3000), 0, 0}, "gdi32.dll");
            if (bitmap) {
                const uint32_t old = result("SelectObject", {dc, bitmap}, "gdi32.dll");
                const uint32_t x = int8_t(data[2]), y = int8_t(data[3]);
                result("SetPixel", {dc, x, y, 0x00123456}, "gdi32.dll");
                result("GetPixel", {dc, x, y}, "gdi32.dll");
                result("GetObjectA", {bitmap, 24, at(0x3100)}, "gdi32.dll");
                result("SelectObject", {dc, old}, "gdi32.dll");
                result("DeleteObject", {bitmap}, "gdi32.dll");
            }
            result("DeleteDC", {dc}, "gdi32.dll");
            break;
        }
        }
    }

    i386::i386_memory_interface_t* memory_interface = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 4 + 0x1000)
        return 0;
    // Never destroyed at exit, when the CPUs' registry may have gone first.
    static world_t* world = new world_t;
    world->run(data, size);
    return 0;
}
