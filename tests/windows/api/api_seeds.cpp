// Writes the API fuzzer's inputs into a folder: with --harness the harness
// test's (two guest reads of the hole, a GetMessageA that blocks, the
// harness's own null read and leak, reservations past the memory limit,
// the finds), else the seeds of ordinary use and
// of every row. Built with VELMOX_API16 for the 16-bit fuzzer: its finds,
// and the seeds of every row of the 16-bit modules.

#include "tests/lib/fuzz_seed.h"
#include "tests/windows/api/api_input.h"
#include "tests/windows/api/api_rows.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace windows_api_fuzz;

#ifdef VELMOX_API16
constexpr bool bits16 = true;
#else
constexpr bool bits16 = false;
#endif

struct writer_t {
    const std::vector<call_row_t> rows = bits16 ? call_rows16() : call_rows();
    // The harness inputs are read with the harness's row after the table's.
    uint16_t range = uint16_t(rows.size());

    bool call(input_writer_t& input, const char* group, const char* name)
    {
        const uint16_t number = row_number(rows, group, name);
        if (number == rows.size()) {
            std::fprintf(stderr, "no row %s %s\n", group, name);
            return false;
        }
        input.call(number, range);
        return true;
    }
};

bool write(const std::string& folder, const char* name, const input_writer_t& input)
{
    const std::string bytes = input.text();
    return fuzz_seed::write(folder, name, bytes.data(), bytes.size());
}

// The fuzzer's finds, each as the calls that showed it; the harness test
// expects every call of them to come back, with nothing for the sanitizers
// to report.
bool finds(const std::string& folder, writer_t& rows)
{
    if (bits16) {
        // Blocks above what Win16 gives, allocated and grown to: each was
        // host memory of its size at once.
        input_writer_t huge;
        huge.fill("");
        if (!rows.call(huge, "KERNEL.EXE", "GLOBALALLOC"))
            return false;
        huge.literal(0, true), huge.literal(0x805F, true), huge.literal(0, true);
        if (!rows.call(huge, "KERNEL.EXE", "GLOBALALLOC"))
            return false;
        huge.literal(16, true), huge.literal(0, true), huge.literal(0x42, true);
        if (!rows.call(huge, "KERNEL.EXE", "GLOBALREALLOC"))
            return false;
        huge.literal(2, true), huge.literal(0, true), huge.literal(0x4000, true), huge.handle(handle_form::result, 1);
        return write(folder, "find_huge_global_blocks", huge);
    }
    // A STATIC window at x = 0, 100 wide, at y = the edge value of `y`, its
    // height written by `height`.
    const auto static_window = [&](const char* name, uint8_t y, const auto& height) {
        input_writer_t window;
        window.fill("");
        if (!rows.call(window, "user32.dll", "CreateWindowExA"))
            return false;
        window.edge(0), window.special(special_pointer::first_string, 4), window.edge(0);
        window.edge(0), window.edge(0), window.edge(y), window.literal(100);
        height(window);
        window.edge(0), window.edge(0), window.edge(0), window.edge(0);
        return write(folder, name, window);
    };
    // A window 80000000h high: its client edge was moved by a size
    // difference past the int range.
    if (!static_window("find_window_height_past_the_int_range", 0, [](input_writer_t& window) { window.edge(4); }))
        return false;
    // A window at y = 7FFFFFFFh, 112 high: its bottom edge was summed past
    // the int range.
    if (!static_window("find_window_edge_past_the_int_range", 3, [](input_writer_t& window) { window.literal(112); }))
        return false;
    // A visible list view with scroll bars at y = 80000000h and of no size:
    // its scroll bar, painting, summed its client edges past the int range.
    input_writer_t scrolled_list;
    scrolled_list.fill(std::string("SysListView32", 14));
    if (!rows.call(scrolled_list, "comctl32.dll", "InitCommonControls") ||
        !rows.call(scrolled_list, "user32.dll", "CreateWindowExA"))
        return false;
    scrolled_list.edge(0), scrolled_list.region(0), scrolled_list.edge(0), scrolled_list.literal(0x101B0100);
    scrolled_list.edge(0), scrolled_list.edge(4), scrolled_list.edge(0), scrolled_list.edge(0);
    scrolled_list.edge(0), scrolled_list.edge(0), scrolled_list.edge(0), scrolled_list.edge(0);
    if (!write(folder, "find_scroll_bar_edge_past_the_int_range", scrolled_list))
        return false;
    // A multimedia timer of a 32-bit process whose callback has bit 31 set:
    // it was called as 16:16 code on a 16-bit stack the flat space does not
    // map. Called flat, it faults at FFFFFFF0h, which stops the run.
    input_writer_t high_callback;
    high_callback.fill("");
    if (!rows.call(high_callback, "winmm.dll", "timeSetEvent"))
        return false;
    high_callback.edge(0), high_callback.edge(0), high_callback.edge(7), high_callback.edge(0), high_callback.edge(0);
    if (!write(folder, "find_timer_callback_with_bit_31_stops", high_callback))
        return false;
    // A cursor of no rows: its empty planes were read into no buffer. One
    // of no columns: its empty rows were copied into a mask of no bits.
    input_writer_t empty_cursor, narrow_cursor;
    empty_cursor.fill("");
    narrow_cursor.fill("");
    if (!rows.call(empty_cursor, "user32.dll", "CreateCursor") || !rows.call(narrow_cursor, "user32.dll", "CreateCursor"))
        return false;
    empty_cursor.edge(0), empty_cursor.edge(0), empty_cursor.edge(0), empty_cursor.literal(16), empty_cursor.edge(0);
    empty_cursor.region(0), empty_cursor.region(0x100);
    narrow_cursor.edge(0), narrow_cursor.edge(0), narrow_cursor.edge(0), narrow_cursor.edge(0), narrow_cursor.literal(16);
    narrow_cursor.region(0), narrow_cursor.region(0x100);
    return write(folder, "find_empty_cursor", empty_cursor) && write(folder, "find_narrow_cursor", narrow_cursor);
}

bool harness_inputs(const std::string& folder)
{
    writer_t rows;
    rows.range = uint16_t(rows.rows.size() + 2);
    if (bits16)
        return finds(folder, rows);
    input_writer_t reads;
    reads.fill("");
    for (int i = 0; i < 2; ++i) {
        if (!rows.call(reads, "user32.dll", "CallWindowProcA"))
            return false;
        reads.procedure(procedure_kind::reader);
        reads.special(special_pointer::hole);
        reads.edge(0), reads.edge(0), reads.edge(0);
    }
    input_writer_t blocked;
    blocked.fill("");
    if (!rows.call(blocked, "user32.dll", "GetMessageA"))
        return false;
    blocked.region(0);
    blocked.edge(0), blocked.edge(0), blocked.edge(0);
    for (const char* name : {"GetTickCount", "GetVersion"})
        if (!rows.call(blocked, "kernel32.dll", name))
            return false;
    input_writer_t null_read, leak;
    null_read.fill("");
    null_read.call(uint16_t(rows.rows.size()), rows.range);
    leak.fill("");
    leak.call(uint16_t(rows.rows.size() + 1), rows.range);
    // 40 committed reservations of 100 MiB, then as many of them as the
    // calls left can name each copied onto itself, which writes its pages.
    input_writer_t reservations;
    reservations.fill("");
    for (int i = 0; i < 40; ++i) {
        if (!rows.call(reservations, "kernel32.dll", "VirtualAlloc"))
            return false;
        reservations.edge(0), reservations.literal(100 << 20), reservations.literal(0x3000), reservations.literal(4);
    }
    for (uint8_t i = 0; i < max_calls - 40; ++i) {
        if (!rows.call(reservations, "kernel32.dll", "ReadProcessMemory"))
            return false;
        reservations.edge(2), reservations.handle(handle_form::result, i), reservations.handle(handle_form::result, i);
        reservations.literal(100 << 20), reservations.edge(0);
    }
    return write(folder, "hole_reads", reads) && write(folder, "get_message_blocks", blocked) &&
        write(folder, "harness_null_read", null_read) && write(folder, "harness_leak", leak) &&
        write(folder, "reservations_past_the_memory_limit", reservations) && finds(folder, rows);
}

// Little-endian bytes of dwords and words, for the region's fill.
std::string dwords(std::initializer_list<uint32_t> values)
{
    std::string bytes;
    for (const uint32_t value : values)
        bytes.append(reinterpret_cast<const char*>(&value), 4);
    return bytes;
}

// The rows a call in the pointer form stops or leaves waiting, each with a
// seed of its own in the words that bring it back where there are such:
// a space-separated word per argument, missing ones 0. "r": an offset of
// the region, 4 KiB per word; "k": HKEY_CURRENT_USER; "c": a forged object
// of the method's interface; "p": DefWindowProcA; "sN": dictionary string N; "dN" and "xN": a
// decimal or hexadecimal literal; anything else 0.
struct own_form_t {
    const char* name;
    const char* words;
};
const own_form_t own_forms[] = {
    // Ending the input, waiting or modal whatever the words.
    {"ExitProcess", ""}, {"ExitThread", ""}, {"GetMessageA", "r"}, {"GetMessageW", "r"}, {"WaitMessage", ""},
    {"Sleep", "d0"}, {"WaitForMultipleObjects", ""}, {"GetOpenFileNameA", ""}, {"GetOpenFileNameW", ""},
    {"GetSaveFileNameA", ""}, {"GetSaveFileNameW", ""}, {"PropertySheetA", ""}, {"PropertySheetW", ""},
    {"RtlUnwind", ""}, {"UnhandledExceptionFilter", "r"}, {"LoadMenuIndirectA", "r"}, {"LoadMenuIndirectW", "r"},
    {"CreateDIBSection", "0 r"}, {"DirectDrawCreateEx", "0 r r"},
    // The 16-bit rows, whose words lie last argument first: a far pointer
    // is its offset, then its selector.
    {"GETMESSAGE", ""}, {"WAITMESSAGE", ""}, {"DIALOGBOX", ""}, {"MESSAGEBOX", ""}, {"WAITEVENT", ""},
    {"GETOPENFILENAME", ""}, {"GETSAVEFILENAME", ""}, {"CALLWINDOWPROC", ""}, {"DOS3CALL", ""}, {"__FPMATH", ""},
    {"OPENFILE", ""}, {"GETPRIVATEPROFILESTRING", ""}, {"HMEMCPY", ""}, {"GETFILETITLE", ""},
    {"WAVEOUTGETDEVCAPS", ""}, {"MMIOOPEN", "0 d1 0 0 s1"}, {"FILLRECT", "0 r 0"}, {"ADJUSTWINDOWRECT", "0 0 0 r"},
    {"WINGCREATEBITMAP", "r r 0"}, {"DEFWINDOWPROC", "0 0 0 xE 0"}, {"__BUTTONWNDPROC", "0 0 0 xE 0"},
    {"__STATICWNDPROC", "0 0 0 xE 0"}, {"__EDITWNDPROC", "0 0 0 xE 0"}, {"__LISTBOXWNDPROC", "0 0 0 xE 0"},
    {"__SCROLLBARWNDPROC", "0 0 0 xE 0"}, {"__LISTVIEWWNDPROC", "0 0 0 xE 0"}, {"__MENUWNDPROC", "0 0 0 xE 0"},
    {"__MESSAGEBOXDIALOGPROC", "0 0 0 xE 0"}, {"__OPENSAVEDIALOGPROC", "0 0 0 xE 0"},
    // Counts, sizes and flags that must be small.
    {"CompareStringA", ""}, {"CompareStringW", ""}, {"GetProcessVersion", ""}, {"LCMapStringW", ""},
    {"LoadLibraryExA", ""}, {"LoadLibraryExW", ""}, {"MultiByteToWideChar", ""}, {"ReadFile", ""},
    {"VirtualAlloc", ""}, {"VirtualFree", ""}, {"WideCharToMultiByte", ""}, {"WriteFile", ""},
    {"CharUpperBuffA", ""}, {"CharUpperBuffW", ""}, {"memcmp", ""}, {"memcpy", ""}, {"memmove", ""},
    {"memset", ""}, {"strncpy", ""}, {"IDDS_Blt", "c"}, {"strncat", "r r d4"}, {"wcsncat", "r r d4"},
    {"GetCPInfo", "d1252 r"}, {"GetStringTypeW", "d1 r d1 r"}, {"CreateFileMappingA", "xFFFFFFFF 0 d4 0 d4096"},
    {"CreateFileMappingW", "xFFFFFFFF 0 d4 0 d4096"}, {"GetVolumeInformationA", "s0 r d64 r r r r d64"},
    {"GetVolumeInformationW", "0 r d64 r r r r d64"}, {"EnumDisplaySettingsA", "0 0 r"},
    {"EnumDisplaySettingsW", "0 0 r"}, {"SystemParametersInfoA", "x30 0 r"}, {"SystemParametersInfoW", "x30 0 r"},
    {"mmioOpenA", "s1 0 x10000"}, {"mmioOpenW", "0 0 x10000"}, {"CallWindowProcA", "p"}, {"CallWindowProcW", "p"},
    {"WinHelpW", ""},
    // The registry, from a base key.
    {"RegCreateKeyA", "k s9 r"}, {"RegCreateKeyW", "k r r"}, {"RegCreateKeyExA", "k s9 0 0 0 0 0 r r"},
    {"RegCreateKeyExW", "k r 0 0 0 0 0 r r"}, {"RegDeleteKeyA", "k s9"}, {"RegDeleteKeyW", "k r"},
    {"RegEnumValueA", "k 0 r r 0 r r r"}, {"RegEnumValueW", "k 0 r r 0 r r r"}, {"RegOpenKeyA", "k s9 r"},
    {"RegOpenKeyW", "k r r"}, {"RegOpenKeyExA", "k s9 0 0 r"}, {"RegOpenKeyExW", "k r 0 0 r"},
    {"RegQueryInfoKeyA", "k r r 0 r r r r r r r r"}, {"RegQueryInfoKeyW", "k r r 0 r r r r r r r r"},
    {"RegQueryValueA", "k s9 r r"}, {"RegQueryValueW", "k r r r"}, {"RegQueryValueExA", "k s9 0 r r r"},
    {"RegQueryValueExW", "k r 0 r r r"}, {"RegSetValueA", "k s9 d1 s10 d1"}, {"RegSetValueW", "k r d1 r d0"},
    {"RegSetValueExA", "k s10 0 d1 s10 d2"}, {"RegSetValueExW", "k r 0 d1 r d2"},
};

const own_form_t* own_form(const call_row_t& row)
{
    for (const own_form_t& form : own_forms)
        if (std::strcmp(row.entry->name, form.name) == 0)
            return &form;
    return nullptr;
}

// Every row: the rows of `own_forms` alone, the rest in batches in the
// pointer form, each word an offset of the zero-filled region, 4 KiB
// apart (a COM method's first a forged object of its interface).
bool every_row(const std::string& folder, writer_t& rows)
{
    const std::vector<const char*> names = interfaces();
    const auto put = [&](input_writer_t& input, const call_row_t& row, const char* form) {
        input.call(uint16_t(&row - rows.rows.data()), rows.range);
        const uint32_t words = row.entry->args + (row.caller_pops ? 4 : 0);
        const char* next = form;
        // A pointer is two words in a 16-bit process.
        for (uint32_t i = 0; i < words;) {
            std::string token;
            if (next) {
                while (*next == ' ')
                    ++next;
                while (*next && *next != ' ')
                    token += *next++;
            }
            const char kind = next ? (token.empty() ? '0' : token[0]) : 'r';
            const std::string value = token.empty() ? "" : token.substr(1);
            if (kind == 'c' || (i == 0 && row.table == table_t::com)) {
                input.com_object(interface_number(row.group), uint8_t(names.size()), handle_form::result, 0);
            } else if (kind == 'r') {
                input.region(uint16_t(0x1000 * (i + 1)));
                i += bits16 ? 2 : 1;
                continue;
            } else if (kind == 's') {
                input.special(special_pointer::first_string, uint8_t(std::stoul(value)));
                i += bits16 ? 2 : 1;
                continue;
            } else if (kind == 'p') {
                input.procedure(procedure_kind::default_window_procedure);
                i += bits16 ? 2 : 1;
                continue;
            } else if (kind == 'k') {
                input.literal(0x80000001);
            } else if (kind == 'd' || kind == 'x') {
                input.literal(uint32_t(std::stoul(value, nullptr, kind == 'd' ? 10 : 16)), bits16);
            } else {
                input.edge(0);
            }
            ++i;
        }
    };
    constexpr uint32_t batch = 32;
    bool written = true;
    input_writer_t input;
    input.fill("");
    uint32_t in_batch = 0, seeds = 0;
    const auto flush = [&] {
        if (in_batch)
            written = written && write(folder, ("rows_" + std::to_string(seeds++)).c_str(), input);
        input = {};
        input.fill("");
        in_batch = 0;
    };
    for (const call_row_t& row : rows.rows) {
        if (const own_form_t* form = own_form(row)) {
            input_writer_t alone;
            alone.fill("");
            put(alone, row, form->words);
            const std::string name = "row_" + std::string(row.group) + "_" + row.entry->name;
            written = written && write(folder, name.c_str(), alone);
            continue;
        }
        put(input, row, nullptr);
        if (++in_batch == batch)
            flush();
    }
    flush();
    return written;
}

bool ordinary_seeds(const std::string& folder)
{
    writer_t rows;
    bool written = true;
    const auto seed = [&](const char* name, const std::function<bool(input_writer_t&)>& build) {
        input_writer_t input;
        written = written && build(input) && write(folder, name, input);
    };
    seed("string_at_the_hole", [&](input_writer_t& input) {
        input.fill("ABCDEFGH", true);
        if (!rows.call(input, "kernel32.dll", "lstrlenA"))
            return false;
        input.region(0xFFF8);
        return true;
    });
    // A menu template (a File popup holding Exit) copied to the start of a
    // program's 16 MiB working block from VirtualAlloc and loaded from
    // there.
    seed("menu_in_a_virtual_alloc_block", [&](input_writer_t& input) {
        const std::string popup("\x90\x00" "F\0\0\0", 6);           // MF_POPUP | MF_END
        const std::string item("\x80\x00\x64\x00" "X\0\0\0", 8);  // MF_END, id 100
        const std::string menu = std::string(4, '\0') + popup + item;
        input.fill(menu);
        if (!rows.call(input, "kernel32.dll", "VirtualAlloc"))
            return false;
        input.edge(0), input.literal(0x1000000), input.literal(0x3000), input.literal(4);
        if (!rows.call(input, "msvcrt.dll", "memcpy"))
            return false;
        input.handle(handle_form::result, 0), input.region(0), input.literal(uint32_t(menu.size()));
        input.edge(0), input.edge(0), input.edge(0), input.edge(0);
        if (!rows.call(input, "user32.dll", "LoadMenuIndirectA"))
            return false;
        input.handle(handle_form::result, 0);
        return true;
    });
    // The screen's DC drawn on at the starting 640x480, held across a switch
    // to 320x200 at 8 bits and drawn on at the new screen's corners. The
    // DEVMODE's zero tail is the region's own.
    seed("screen_dc_across_a_mode_change", [&](input_writer_t& input) {
        std::string mode(116, '\0');
        mode.replace(36, 2, dwords({156}).substr(0, 2));       // dmSize
        mode.replace(40, 4, dwords({0x1C0000}));               // DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT
        mode.replace(104, 12, dwords({8, 320, 200}));
        input.fill(mode);
        if (!rows.call(input, "user32.dll", "GetDC"))
            return false;
        input.edge(0);
        const auto draw = [&](uint32_t x, uint32_t y) {
            for (const char* name : {"SetPixel", "GetPixel"}) {
                if (!rows.call(input, "gdi32.dll", name))
                    return false;
                input.handle(handle_form::result, 0), input.literal(x), input.literal(y);
                if (std::strcmp(name, "SetPixel") == 0)
                    input.literal(0xFF);
            }
            return true;
        };
        if (!draw(600, 400) || !rows.call(input, "user32.dll", "ChangeDisplaySettingsA"))
            return false;
        input.region(0), input.edge(0);
        if (!draw(0, 0) || !draw(319, 0) || !draw(0, 199) || !draw(319, 199) ||
            !rows.call(input, "user32.dll", "ReleaseDC"))
            return false;
        input.edge(0), input.handle(handle_form::result, 0);
        return true;
    });
    // A report-style list view with an image list of `side` x `side` images
    // holding one of the system's icons: one column, and one item that shows
    // the icon, painted.
    const auto list_view = [&](uint32_t side, uint32_t icon) {
        return [&rows, side, icon](input_writer_t& input) {
            // The structures' zero tails are the region's own.
            std::string fill(0x24, '\0');
            fill.replace(0, 14, std::string("SysListView32\0", 14));
            fill.replace(0x10, 12, dwords({2, 0, 100}));  // LVCF_WIDTH, 100 wide
            fill.replace(0x20, 4, dwords({2}));           // LVIF_IMAGE, item 0 showing image 0
            input.fill(fill);
            if (!rows.call(input, "comctl32.dll", "InitCommonControls"))
                return false;
            if (!rows.call(input, "user32.dll", "CreateWindowExA"))
                return false;
            input.edge(0), input.region(0), input.edge(0), input.literal(0x10000001);  // WS_VISIBLE | LVS_REPORT
            input.literal(0), input.literal(0), input.literal(200), input.literal(100);
            input.edge(0), input.edge(0), input.edge(0), input.edge(0);
            if (!rows.call(input, "comctl32.dll", "ImageList_Create"))
                return false;
            input.literal(side), input.literal(side), input.literal(0x19);  // ILC_COLOR24 | ILC_MASK
            input.literal(4), input.literal(4);
            if (!rows.call(input, "user32.dll", "LoadIconA"))
                return false;
            input.edge(0), input.literal(icon);
            if (!rows.call(input, "comctl32.dll", "ImageList_ReplaceIcon"))
                return false;
            input.handle(handle_form::result, 2), input.edge(2), input.handle(handle_form::result, 3);
            const auto send = [&](uint32_t message, uint32_t wparam, const std::function<void()>& lparam) {
                if (!rows.call(input, "user32.dll", "SendMessageA"))
                    return false;
                input.handle(handle_form::result, 1), input.literal(message), input.literal(wparam), lparam();
                return true;
            };
            if (!send(0x1003, 1, [&] { input.handle(handle_form::result, 2); }) ||  // LVM_SETIMAGELIST, LVSIL_SMALL
                !send(0x101B, 0, [&] { input.region(0x10); }) ||                    // LVM_INSERTCOLUMNA
                !send(0x1007, 0, [&] { input.region(0x20); }) ||                    // LVM_INSERTITEMA
                !rows.call(input, "user32.dll", "UpdateWindow"))
                return false;
            input.handle(handle_form::result, 1);
            return true;
        };
    };
    // The 16x16 page and the 32x32 information icon.
    seed("report_list_view_with_images", list_view(16, 200));
    seed("report_list_view_with_large_images", list_view(32, 104));
    // DirectDraw's objects made as a program makes them, each interface
    // pointer read back from where the creating call wrote it: the
    // primary surface, a 64x64 one locked, unlocked and drawn through a
    // DC, copied to the primary, then released.
    seed("direct_draw_objects", [&](input_writer_t& input) {
        std::string fill(0x600, '\0');
        const auto surface_description = [&](uint32_t at, uint32_t flags, uint32_t caps) {
            fill.replace(at, 8, dwords({108, flags}));
            fill.replace(at + 8, 8, dwords({64, 64}));
            fill.replace(at + 104, 4, dwords({caps}));
        };
        surface_description(0x200, 1, 0x200);     // DDSD_CAPS, DDSCAPS_PRIMARYSURFACE
        surface_description(0x300, 7, 0x40);      // and the size, DDSCAPS_OFFSCREENPLAIN
        fill.replace(0x400, 4, dwords({108}));
        input.fill(fill);
        const auto method = [&](const char* name, std::initializer_list<std::function<void()>> words) {
            const char* group = std::strncmp(name, "IDDS_", 5) == 0 ? "IDirectDrawSurface" : "IDirectDraw";
            if (!rows.call(input, group, name))
                return false;
            for (const auto& word : words)
                word();
            return true;
        };
        const auto object = [&](uint16_t at) { return [&input, at] { input.written(at); }; };
        const auto value = [&](uint32_t word) { return [&input, word] { input.literal(word); }; };
        const auto pointer = [&](uint16_t at) { return [&input, at] { input.region(at); }; };
        if (!rows.call(input, "ddraw.dll", "DirectDrawCreate"))
            return false;
        input.edge(0), input.region(0x100), input.edge(0);
        return method("IDD_SetCooperativeLevel", {object(0x100), value(0), value(8)}) &&  // DDSCL_NORMAL
            method("IDD_CreateSurface", {object(0x100), pointer(0x200), pointer(0x104), value(0)}) &&
            method("IDD_CreateSurface", {object(0x100), pointer(0x300), pointer(0x108), value(0)}) &&
            method("IDDS_Lock", {object(0x108), value(0), pointer(0x400), value(1), value(0)}) &&
            method("IDDS_Unlock", {object(0x108), value(0)}) &&
            method("IDDS_GetDC", {object(0x108), pointer(0x500)}) &&
            method("IDDS_ReleaseDC", {object(0x108), object(0x500)}) &&
            method("IDDS_Blt", {object(0x104), value(0), object(0x108), value(0), value(0x01000000), value(0)}) &&
            method("IDDS_Release", {object(0x108)}) && method("IDDS_Release", {object(0x104)}) &&
            method("IDD_Release", {object(0x100)});
    });
    // The spinning program's procedures, each given to an API that calls
    // it: the desktop's windows enumerated, a thread, a timer, a hook, a dialog that
    // ends as it starts, and a window procedure that calls GetTickCount
    // from inside CallWindowProcA.
    seed("procedures", [&](input_writer_t& input) {
        std::string fill(0x900, '\0');
        fill.replace(0x800, 4, dwords({0x90000000}));  // WS_POPUP | WS_VISIBLE
        fill.replace(0x80E, 4, dwords({100 | 50 << 16}));
        input.fill(fill);
        const auto call = [&](const char* group, const char* name) { return rows.call(input, group, name); };
        if (!call("user32.dll", "EnumChildWindows"))
            return false;
        input.handle(handle_form::other_type, 1), input.procedure(procedure_kind::enumerator), input.edge(0);
        if (!call("kernel32.dll", "CreateThread"))
            return false;
        input.edge(0), input.edge(0), input.procedure(procedure_kind::thread), input.edge(0), input.edge(0);
        input.region(0x100);
        if (!call("kernel32.dll", "WaitForSingleObject"))
            return false;
        input.handle(handle_form::result, 1), input.literal(1000);
        if (!call("user32.dll", "SetTimer"))
            return false;
        input.edge(0), input.literal(1), input.literal(10), input.procedure(procedure_kind::timer);
        if (!call("kernel32.dll", "GetCurrentThreadId"))
            return false;
        if (!call("user32.dll", "SetWindowsHookExA"))
            return false;
        input.literal(2), input.procedure(procedure_kind::hook), input.edge(0), input.handle(handle_form::result, 4);
        if (!call("user32.dll", "DialogBoxIndirectParamA"))
            return false;
        input.edge(0), input.region(0x800), input.edge(0), input.procedure(procedure_kind::dialog), input.edge(0);
        if (!call("user32.dll", "CallWindowProcA"))
            return false;
        input.procedure(procedure_kind::reentrant);
        if (!call("kernel32.dll", "GetTickCount"))
            return false;
        input.edge(0), input.edge(0), input.edge(0), input.edge(0);
        return call("user32.dll", "UnhookWindowsHookEx") && (input.handle(handle_form::result, 5), true);
    });
    // A 64x64 texture with its chain of six smaller levels.
    seed("mip_mapped_texture", [&](input_writer_t& input) {
        std::string fill(0x20 + 108, '\0');
        fill.replace(0x20, 16, dwords({108, 0x20007, 64, 64}));  // DDSD_CAPS | HEIGHT | WIDTH | MIPMAPCOUNT
        fill.replace(0x20 + 24, 4, dwords({7}));
        fill.replace(0x20 + 104, 4, dwords({0x401008}));  // DDSCAPS_TEXTURE | MIPMAP | COMPLEX
        input.fill(fill);
        if (!rows.call(input, "ddraw.dll", "DirectDrawCreate"))
            return false;
        input.edge(0), input.region(0x10), input.edge(0);
        if (!rows.call(input, "IDirectDraw", "IDD_SetCooperativeLevel"))
            return false;
        input.written(0x10), input.edge(0), input.literal(8);
        if (!rows.call(input, "IDirectDraw", "IDD_CreateSurface"))
            return false;
        input.written(0x10), input.region(0x20), input.region(0x14), input.edge(0);
        if (!rows.call(input, "IDirectDrawSurface", "IDDS_Release"))
            return false;
        input.written(0x14);
        return true;
    });
    // DirectSound's primary buffer, played and stopped.
    seed("direct_sound_primary_buffer", [&](input_writer_t& input) {
        std::string fill(0x500, '\0');
        fill.replace(0x200, 8, dwords({20, 1}));  // DSBCAPS_PRIMARYBUFFER
        fill.replace(0x400, 4, dwords({20}));
        input.fill(fill);
        if (!rows.call(input, "dsound.dll", "DirectSoundCreate"))
            return false;
        input.edge(0), input.region(0x100), input.edge(0);
        if (!rows.call(input, "IDirectSound", "IDS_SetCooperativeLevel"))
            return false;
        input.written(0x100), input.handle(handle_form::other_type, 1), input.literal(2);  // DSSCL_PRIORITY
        if (!rows.call(input, "IDirectSound", "IDS_CreateSoundBuffer"))
            return false;
        input.written(0x100), input.region(0x200), input.region(0x104), input.edge(0);
        for (const char* name : {"IDSB_GetCaps", "IDSB_Play", "IDSB_Stop", "IDSB_Release"}) {
            if (!rows.call(input, "IDirectSoundBuffer", name))
                return false;
            input.written(0x104);
            if (std::strcmp(name, "IDSB_GetCaps") == 0)
                input.region(0x400);
            else if (std::strcmp(name, "IDSB_Play") == 0)
                input.edge(0), input.edge(0), input.literal(1);  // DSBPLAY_LOOPING
        }
        return true;
    });
    return written && every_row(folder, rows);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--harness") == 0)
        return harness_inputs(argv[2]) ? 0 : 1;
    if (argc != 2)
        return 2;
    if (bits16) {
        writer_t rows;
        return every_row(argv[1], rows) ? 0 : 1;
    }
    return ordinary_seeds(argv[1]) ? 0 : 1;
}
