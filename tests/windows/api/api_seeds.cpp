// Writes the API fuzzer's inputs into a folder: with --harness the harness
// test's (two guest reads of the hole, a GetMessageA that blocks, the
// harness's own null read), else the seeds of ordinary use.

#include "tests/lib/fuzz_seed.h"
#include "tests/windows/api/api_input.h"
#include "tests/windows/api/api_rows.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace windows_api_fuzz;

struct writer_t {
    const std::vector<call_row_t> rows = call_rows();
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

bool harness_inputs(const std::string& folder)
{
    writer_t rows;
    rows.range = uint16_t(rows.rows.size() + 1);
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
    input_writer_t null_read;
    null_read.fill("");
    null_read.call(uint16_t(rows.rows.size()), rows.range);
    return write(folder, "hole_reads", reads) && write(folder, "get_message_blocks", blocked) &&
        write(folder, "harness_null_read", null_read);
}

// Little-endian bytes of dwords and words, for the region's fill.
std::string dwords(std::initializer_list<uint32_t> values)
{
    std::string bytes;
    for (const uint32_t value : values)
        bytes.append(reinterpret_cast<const char*>(&value), 4);
    return bytes;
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
    // A menu template copied into a VirtualAlloc block and loaded from there.
    seed("menu_in_a_virtual_alloc_block", [&](input_writer_t& input) {
        const std::string item("\x80\x00\x01\x00" "A\0\0\0", 8);
        input.fill(std::string(4, '\0') + item);
        if (!rows.call(input, "kernel32.dll", "VirtualAlloc"))
            return false;
        input.edge(0), input.literal(0x1000), input.literal(0x3000), input.literal(4);
        if (!rows.call(input, "msvcrt.dll", "memcpy"))
            return false;
        input.handle(handle_form::result, 0), input.region(0), input.literal(12);
        input.edge(0), input.edge(0), input.edge(0), input.edge(0);
        if (!rows.call(input, "user32.dll", "LoadMenuIndirectA"))
            return false;
        input.handle(handle_form::result, 0);
        return true;
    });
    // The screen's DC held across a switch to 320x200, then drawn on.
    seed("screen_dc_across_a_mode_change", [&](input_writer_t& input) {
        std::string mode(156, '\0');
        const std::string size = dwords({156u << 16});  // dmSize at 36, as the word's high half at 34
        mode.replace(34, 4, size);
        mode.replace(40, 4, dwords({0x180000}));  // DM_PELSWIDTH | DM_PELSHEIGHT
        mode.replace(108, 8, dwords({320, 200}));
        input.fill(mode);
        if (!rows.call(input, "user32.dll", "GetDC"))
            return false;
        input.edge(0);
        if (!rows.call(input, "user32.dll", "ChangeDisplaySettingsA"))
            return false;
        input.region(0), input.edge(0);
        for (const char* name : {"SetPixel", "GetPixel"}) {
            if (!rows.call(input, "gdi32.dll", name))
                return false;
            input.handle(handle_form::result, 0), input.literal(600), input.literal(400);
            if (std::strcmp(name, "SetPixel") == 0)
                input.literal(0xFF);
        }
        return true;
    });
    // A report-style list view with a 16x16 image list.
    seed("report_list_view_with_images", [&](input_writer_t& input) {
        input.fill(std::string("SysListView32\0", 14));
        if (!rows.call(input, "comctl32.dll", "InitCommonControls"))
            return false;
        if (!rows.call(input, "user32.dll", "CreateWindowExA"))
            return false;
        input.edge(0), input.region(0), input.edge(0), input.literal(0x10000001);  // WS_VISIBLE | LVS_REPORT
        input.literal(0), input.literal(0), input.literal(200), input.literal(100);
        input.edge(0), input.edge(0), input.edge(0), input.edge(0);
        if (!rows.call(input, "comctl32.dll", "ImageList_Create"))
            return false;
        input.literal(16), input.literal(16), input.literal(0x18), input.literal(4), input.literal(4);
        if (!rows.call(input, "user32.dll", "SendMessageA"))
            return false;
        input.handle(handle_form::result, 1), input.literal(0x1003), input.literal(1), input.handle(handle_form::result, 2);
        return true;
    });
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--harness") == 0)
        return harness_inputs(argv[2]) ? 0 : 1;
    if (argc != 2)
        return 2;
    return ordinary_seeds(argv[1]) ? 0 : 1;
}
