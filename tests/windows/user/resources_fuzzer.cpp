// libFuzzer target: resource layouts as the readers of the window manager
// meet them. The first byte picks the reader (resources_modes.h), three
// argument bytes follow, then the layout:
// - in guest memory ending where an unmapped page begins, given to
//   LoadMenuIndirectA/W, CreateDialogIndirectParamA/W,
//   LookupIconIdFromDirectory and its Ex form, or CreateDIBSection as
//   BITMAPINFO, with the bitmap then selected into a memory DC, a pixel set
//   and read where the next bytes say, and GetObjectA;
// - as a resource of resources.exe, the data entries of one kind pointed at
//   it at the image's end: LoadStringA/W, LoadMenuA/W, CreateDialogParamA,
//   LoadAcceleratorsA with TranslateAcceleratorA, LoadIconA, LoadCursorA or
//   LoadImageA then DrawIcon, LoadBitmapA or LoadImageA then BitBlt;
// - as a resource of a kit NE module in a 16-bit process, in the ANSI
//   layouts: LOADSTRING, LOADMENU, CREATEDIALOG, LOADACCELERATORS, LOADICON
//   and LOADCURSOR then DRAWICON, LOADBITMAP then BitBlt.
// What was made is destroyed again and the entries put back. Guest faults,
// error results and fatal stops are fine; a crash, a sanitizer report or a
// hang is a fault.

#include "tests/windows/thunks/bodies16_fixture.h"
#include "tests/windows/user/dialog_fixture.h"
#include "tests/windows/user/resources_modes.h"
#include "tests/windows/user/resources_room.h"

#include "cpu/exception.h"
#include "lib/exception.h"
#include "windows/core/handle_table.h"
#include "windows/gdi/icon.h"
#include "windows/user/accel_table.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace windows_test;
using namespace windows_test::resources_fuzz;

constexpr uint32_t lr_monochrome = 1, lr_loadtransparent = 0x20, lr_loadmap3dcolors = 0x1000, lr_shared = 0x8000;
constexpr uint32_t srccopy = 0xCC0020;
constexpr uint32_t wm_keydown_message = 0x100, wm_syskeydown_message = 0x104;
// The resources of both modules that the loaders ask for.
constexpr uint32_t menu_name = 1, dialog_name = 2, accelerators_name = 1, icon_name = 1, cursor_name = 2,
                   bitmap_name = 3;
// Ids 16 to 31: the string block named 2.
constexpr uint32_t first_string = 16;

// The loader's resource kinds, by the mode's argument.
std::vector<std::u16string> icon_kinds(bool cursor, uint8_t argument)
{
    if (argument & input_is_directory)
        return {cursor ? u"\\#12\\" : u"\\#14\\"};
    return {cursor ? u"\\#1\\" : u"\\#3\\"};
}

uint32_t image_flags(uint8_t argument)
{
    return (argument & 1 ? lr_monochrome : 0) | (argument & 2 ? lr_loadtransparent : 0) |
           (argument & 4 ? lr_loadmap3dcolors : 0) | (argument & 8 ? lr_shared : 0);
}

// The icons LR_SHARED loads keep, keyed by where their data lay: the next
// input must read its own.
void drop_shared_icons(windows::windows_process_t& process)
{
    for (auto& [data, icon] : process.icons)
        if (icon)
            process.handles->close(icon.handle(), windows::icon_t::handle_type);
    process.icons.clear();
}

struct world_t : dialog_fixture_t {
    world_t()
    {
        drives.mount("D:", VELMOX_USER_PROGRAMS, "", 0, false);
        SetUp();
        // The CPU lives in memory the leak checker does not scan.
        memory_interface = machine->cpu->mem_iface;
        module = process().pe_load(dospath_t("D:\\RESOURCES.EXE"), 0);
        if (!module || !room_is_free(*module, room_size))
            __builtin_trap();
        instance = module->base();
        target = create(0, windows::ws_popup | windows::ws_visible, 0, 0, 100, 100);
    }
    void TestBody() override {}

    // EAX of the call, 0 when it ended in a fault or a fatal stop.
    uint32_t result(const char* name, std::vector<uint32_t> arguments, const char* dll = "user32.dll")
    {
        space_host.fatal.clear();
        return failure_of(name, std::move(arguments), dll).empty() ? cpu().regs[i386::EAX] : 0;
    }
    uint32_t gdi(const char* name, std::vector<uint32_t> arguments) { return result(name, std::move(arguments), "gdi32.dll"); }

    void run(uint8_t mode, const uint8_t* arguments, const uint8_t* input, uint32_t length)
    {
        if (mode <= dib_section)
            in_memory(mode, arguments, input, length);
        else
            from_resource(mode, arguments, input, length);
    }

    void in_memory(uint8_t mode, const uint8_t* arguments, const uint8_t* input, uint32_t length)
    {
        const uint32_t address = hole() - length;
        const auto span = process().guest_span(address, length);
        if (!span.host)
            return;
        std::memcpy(span.host, input, length);
        switch (mode) {
        case menu_indirect_a:
        case menu_indirect_w:
            if (const uint32_t menu = result(mode == menu_indirect_w ? "LoadMenuIndirectW" : "LoadMenuIndirectA", {address}))
                result("DestroyMenu", {menu});
            break;
        case dialog_indirect_a:
        case dialog_indirect_w: {
            const char* name = mode == dialog_indirect_w ? "CreateDialogIndirectParamW" : "CreateDialogIndirectParamA";
            if (const uint32_t dialog = result(name, {0x400000, address, 0, 0, 0}))
                result("DestroyWindow", {dialog});
            break;
        }
        case icon_directory:
            result("LookupIconIdFromDirectory", {address, arguments[0] & 1u});
            break;
        case icon_directory_ex:
            result("LookupIconIdFromDirectoryEx",
                   {address, arguments[0] & 1u, arguments[1], arguments[2], uint32_t(arguments[0] >> 1)});
            break;
        case dib_section: {
            const uint32_t dc = gdi("CreateCompatibleDC", {0});
            put32(at(0x3000), 0);
            const uint32_t bitmap = gdi("CreateDIBSection", {dc, address, arguments[0] & 1u, at(0x3000), 0, 0});
            if (bitmap) {
                const uint32_t old = gdi("SelectObject", {dc, bitmap});
                const uint32_t x = int8_t(arguments[1]), y = int8_t(arguments[2]);
                gdi("SetPixel", {dc, x, y, 0x00123456});
                gdi("GetPixel", {dc, x, y});
                gdi("GetObjectA", {bitmap, 24, at(0x3100)});
                gdi("SelectObject", {dc, old});
                gdi("DeleteObject", {bitmap});
            }
            gdi("DeleteDC", {dc});
            break;
        }
        }
    }

    void from_resource(uint8_t mode, const uint8_t* arguments, const uint8_t* input, uint32_t length)
    {
        const auto loaded = [&](std::vector<std::u16string> kinds, const char* name, std::vector<uint32_t> call) {
            const room_redirect_t room(*module, kinds, input, length);
            // A module that lost the resource would fuzz nothing.
            if (!room.redirected())
                __builtin_trap();
            return result(name, std::move(call));
        };
        switch (mode) {
        case load_string_a:
        case load_string_w:
            loaded({u"\\#6\\#2"}, mode == load_string_w ? "LoadStringW" : "LoadStringA",
                   {instance, first_string + (arguments[1] & 15u), at(0x3000), string_buffer_sizes[arguments[0] % 3]});
            break;
        case load_menu_a:
        case load_menu_w:
            if (const uint32_t menu =
                    loaded({u"\\#4\\"}, mode == load_menu_w ? "LoadMenuW" : "LoadMenuA", {instance, menu_name}))
                result("DestroyMenu", {menu});
            break;
        case create_dialog_a:
            if (const uint32_t dialog = loaded({u"\\#5\\"}, "CreateDialogParamA", {instance, dialog_name, 0, 0, 0}))
                result("DestroyWindow", {dialog});
            break;
        case load_accelerators_a:
            if (const uint32_t table = loaded({u"\\#9\\"}, "LoadAcceleratorsA", {instance, accelerators_name})) {
                caller->active_window = wnd(target);
                process().modifier_keys = arguments[2];
                const uint32_t msg = at(0x3200);
                std::memset(host(msg), 0, 28);
                put32(msg + 4, arguments[0] & 1 ? wm_syskeydown_message : wm_keydown_message);
                put32(msg + 8, arguments[1]);
                result("TranslateAcceleratorA", {target, table, msg});
                process().handles->close(table, windows::acceltable_t::handle_type);
            }
            break;
        case load_icon_a:
        case load_cursor_a: {
            const bool cursor = mode == load_cursor_a;
            draw_icon(loaded(icon_kinds(cursor, arguments[2]), cursor ? "LoadCursorA" : "LoadIconA",
                             {instance, cursor ? cursor_name : icon_name}),
                      arguments, false);
            break;
        }
        case load_image_a: {
            const uint32_t type = arguments[2] % 3, flags = image_flags(arguments[2] >> 2);
            const std::vector<std::u16string> kinds = type == 0 ? std::vector<std::u16string>{u"\\#2\\"}
                                                                : icon_kinds(type == 2, arguments[2] >> 6);
            const uint32_t name = type == 0 ? bitmap_name : type == 1 ? icon_name : cursor_name;
            const uint32_t image = loaded(kinds, "LoadImageA", {instance, name, type, 0, 0, flags});
            if (type == 0)
                blit(image, arguments);
            else
                draw_icon(image, arguments, !(flags & lr_shared));
            break;
        }
        case load_bitmap_a:
            blit(loaded({u"\\#2\\"}, "LoadBitmapA", {instance, bitmap_name}), arguments);
            break;
        }
        drop_shared_icons(process());
    }

    void draw_icon(uint32_t icon, const uint8_t* arguments, bool destroy)
    {
        if (!icon)
            return;
        const uint32_t dc = result("GetDC", {0});
        result("DrawIcon", {dc, uint32_t(int8_t(arguments[0])) * 5, uint32_t(int8_t(arguments[1])) * 4, icon});
        result("ReleaseDC", {0, dc});
        if (destroy)
            result("DestroyIcon", {icon});
    }

    void blit(uint32_t bitmap, const uint8_t* arguments)
    {
        if (!bitmap)
            return;
        const uint32_t source = gdi("CreateCompatibleDC", {0});
        const uint32_t old = gdi("SelectObject", {source, bitmap});
        const uint32_t dc = result("GetDC", {0});
        gdi("BitBlt", {dc, uint32_t(int8_t(arguments[0])) * 5, uint32_t(int8_t(arguments[1])) * 4, arguments[2] * 3u,
                       arguments[2] * 2u, source, 0, 0, srccopy});
        result("ReleaseDC", {0, dc});
        gdi("SelectObject", {source, old});
        gdi("DeleteDC", {source});
        gdi("DeleteObject", {bitmap});
    }

    i386::i386_memory_interface_t* memory_interface = nullptr;
    windows::module_t* module = nullptr;
    uint32_t instance = 0;
    uint32_t target = 0;
};

// A 1-bpp 32 x 32 icon image (AND mask over XOR image), a cursor's with
// its hotspot first.
std::vector<uint8_t> mono_image(bool cursor)
{
    std::vector<uint8_t> bytes;
    const auto u16 = [&](uint32_t value) {
        bytes.push_back(uint8_t(value));
        bytes.push_back(uint8_t(value >> 8));
    };
    const auto u32 = [&](uint32_t value) { u16(value), u16(value >> 16); };
    if (cursor)
        u16(5), u16(7);
    u32(40), u32(32), u32(64), u16(1), u16(1);
    for (int k = 0; k < 6; ++k)
        u32(0);
    u32(0), u32(0x00FFFFFF);
    bytes.resize(bytes.size() + 2 * 128, 0x5A);
    return bytes;
}

// A directory of one 32 x 32 image of that bit count, the resource `id`.
std::vector<uint8_t> directory(uint16_t type, uint16_t bits, uint16_t id)
{
    const uint8_t entry[14] = {32, 32, 0, 0, 1, 0, uint8_t(bits), 0, 0, 0, 0, 0, uint8_t(id), uint8_t(id >> 8)};
    std::vector<uint8_t> bytes = {0, 0, uint8_t(type), 0, 1, 0};
    bytes.insert(bytes.end(), entry, entry + sizeof entry);
    return bytes;
}

// A hand-built 16-bit process with a calling thread, a screen under a
// desktop window and FUZZ16.EXE, a kit module of one resource of each kind
// the 16-bit rows load and the room last in its file. It has no window
// classes: CREATEDIALOG reads the template whole and ends where the dialog
// window would be made, which the 32-bit half goes on with.
struct world16_t : bodies16_fixture_t {
    static constexpr uint16_t room_type = 0x800A, room_id = 0x8063;

    world16_t()
    {
        SetUp();
        // The CPUs live in memory the leak checker does not scan.
        memory_interfaces[0] = machine->cpu->mem_iface;
        memory_interfaces[1] = p().cpu->mem_iface;
        p().CreateThread(0, 0, 0, 0, 4, 0);
        p().calling_thread = p().threads.back();
        p().create_stock_cursors();
        // A screen and a desktop window over it for the 16-bit rows' DCs.
        windows::handle_table_t& table = *p().handles;
        table.set_desktop_bitmap(windows::bitmap_t::create(table, 640, 480, 32, windows::guest_block_t(), false));
        const live_handle_t<wnd_t> desktop = make_window(p(), {}, make_class(p(), 0), windows::ws_popup | windows::ws_visible);
        desktop->rect[2] = desktop->client[2] = 640;
        desktop->rect[3] = desktop->client[3] = 480;
        table.set_desktop_window(desktop);
        ne_kit::module_t program;
        program.name = "FUZZ16";
        program.segments = {ne_kit::code({0xC3})};
        program.resources = {
            {0x8006, "", 0x8002, "", {3, 'O', 'n', 'e'}},
            {0x8004, "", 0x8000 | menu_name, "", {0, 0, 0, 0, 0x80, 0, 101, 0, 'x', 0}},
            {0x8005, "", 0x8000 | dialog_name, "", {0, 0, 0xC0, 0x80, 0, 0, 0, 0, 0, 60, 0, 30, 0, 0, 0, 0}},
            {0x8009, "", 0x8000 | accelerators_name, "", {0x81, 0x74, 0, 102, 0}},
            {0x800E, "", 0x8000 | icon_name, "", directory(1, 1, 1)},
            {0x8003, "", 0x8001, "", mono_image(false)},
            {0x800C, "", 0x8000 | cursor_name, "", directory(2, 1, 1)},
            {0x8001, "", 0x8001, "", mono_image(true)},
            {0x8002, "", 0x8000 | bitmap_name, "", mono_image(false)},
            // Past a page of the room: the image ends on a page.
            {room_type, "", room_id, "", std::vector<uint8_t>(room_size + 0x1000)},
        };
        module = load("FUZZ16.EXE", program);
        if (!module || !room_is_free(*module, room_size, u"\\#10\\#99"))
            __builtin_trap();
        instance = uint16_t(module->base() >> 12);
        const live_handle_t<wnd_t> window =
            make_window(p(), p().calling_thread,
                        make_class(p(), p().get_proc_address("USER.EXE", "__STATICWNDPROC"), 8), windows::ws_popup);
        target = uint16_t(window.handle());
    }
    void TestBody() override {}

    // The row's result, 0 when it ended in a guest fault or an error.
    uint32_t call16(const char* name, std::vector<uint16_t> words)
    {
        try {
            return call(name, std::move(words));
        } catch (const zul::string_exception_t&) {
        } catch (const i386::i386_exception_t&) {
        }
        return 0;
    }
    // A 32-bit body the 16-bit rows share, called as they call it.
    template <class Body>
    void body(Body run)
    {
        try {
            run(p());
        } catch (const zul::string_exception_t&) {
        } catch (const i386::i386_exception_t&) {
        }
    }

    void run(uint8_t mode, const uint8_t* arguments, const uint8_t* input, uint32_t length)
    {
        const auto loaded = [&](std::vector<std::u16string> kinds, const char* name, std::vector<uint16_t> words) {
            const room_redirect_t room(*module, kinds, input, length);
            if (!room.redirected())
                __builtin_trap();
            return call16(name, std::move(words));
        };
        switch (mode) {
        case load_string16:
            loaded({u"\\#6\\#2"}, "LOADSTRING",
                   {instance, uint16_t(first_string + (arguments[1] & 15)), data, 0x100,
                    uint16_t(string_buffer_sizes[arguments[0] % 3])});
            break;
        case load_menu16:
            if (const uint32_t menu = loaded({u"\\#4\\"}, "LOADMENU", {instance, 0, menu_name}))
                body([&](windows::windows_process_t& process) { process.DestroyMenu(menu); });
            break;
        case create_dialog16:
            if (const uint32_t dialog = loaded({u"\\#5\\"}, "CREATEDIALOG", {instance, 0, dialog_name, 0, 0, 0}))
                body([&](windows::windows_process_t& process) { process.DestroyWindow(dialog); });
            break;
        case load_accelerators16:
            if (const uint32_t table = loaded({u"\\#9\\"}, "LOADACCELERATORS", {instance, 0, accelerators_name})) {
                p().calling_thread->active_window = windows::lookup_as<wnd_t>(*p().handles, target);
                p().modifier_keys = arguments[2];
                const uint16_t msg[9] = {target, uint16_t(arguments[0] & 1 ? wm_syskeydown_message : wm_keydown_message),
                                         arguments[1]};
                put(0x200, msg, sizeof msg);
                call16("TRANSLATEACCELERATOR", {target, uint16_t(table), data, 0x200});
                p().handles->close(table, windows::acceltable_t::handle_type);
            }
            break;
        case load_icon16:
        case load_cursor16: {
            const bool cursor = mode == load_cursor16;
            if (const uint32_t icon = loaded(icon_kinds(cursor, arguments[2]), cursor ? "LOADCURSOR" : "LOADICON",
                                             {instance, 0, uint16_t(cursor ? cursor_name : icon_name)})) {
                const uint32_t dc = call16("GETDC", {0});
                call16("DRAWICON", {uint16_t(dc), uint16_t(int8_t(arguments[0]) * 5), uint16_t(int8_t(arguments[1]) * 4),
                                 uint16_t(icon)});
                call16("RELEASEDC", {0, uint16_t(dc)});
            }
            break;
        }
        case load_bitmap16:
            if (const uint32_t bitmap = loaded({u"\\#2\\"}, "LOADBITMAP", {instance, 0, bitmap_name}))
                body([&](windows::windows_process_t& process) {
                    const uint32_t source = process.CreateCompatibleDC(0);
                    const uint32_t old = process.SelectObject(source, bitmap);
                    const uint32_t dc = process.GetDC(0);
                    process.BitBlt(dc, uint32_t(int8_t(arguments[0])) * 5, uint32_t(int8_t(arguments[1])) * 4,
                                   arguments[2] * 3u, arguments[2] * 2u, source, 0, 0, srccopy);
                    process.ReleaseDC(0, dc);
                    process.SelectObject(source, old);
                    process.DeleteDC(source);
                    process.DeleteObject(bitmap);
                });
            break;
        }
        drop_shared_icons(p());
    }

    i386::i386_memory_interface_t* memory_interfaces[2] = {};
    windows::module_t* module = nullptr;
    uint16_t instance = 0;
    uint16_t target = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < header_size)
        return 0;
    const uint8_t mode = data[0] % mode_count;
    const uint32_t length = uint32_t(size - header_size);
    if (length > (mode <= dib_section ? layout_limit : room_size))
        return 0;
    // Never destroyed at exit, when the CPUs' registry may have gone first.
    if (mode < load_string16) {
        static world_t* world = new world_t;
        world->run(mode, data + 1, data + header_size, length);
    } else {
        static world16_t* world = new world16_t;
        world->run(mode, data + 1, data + header_size, length);
    }
    return 0;
}
