// The emulated DLLs as guest code sees them: the stub of every export row,
// the modules that export them, the COM vtables and the internal code page.

#include "tests/windows/core/process_fixture.h"

#include "lib/exception.h"
#include "programs/guest_qsort.h"
#include "windows/core/export_tables.h"
#include "windows/core/ldt.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace windows_test {
namespace {

using windows::api_table_entry_t;
using windows::live_handle_t;
using windows::process_t;
using windows::windows_process_t;

constexpr uint32_t descriptor_block_size = 73132;

struct export_stubs_test : process_fixture_t {
    windows_process_t& make_process(bool sixteen_bit = false)
    {
        process = add_process(0, sixteen_bit);
        windows_process_t& p = *process->process;
        if (sixteen_bit) {
            const windows_process_t::reservation_t tables = p.reserve_virtual(descriptor_block_size, 0);
            p.descriptor_tables = tables.host;
            p.descriptor_tables_base = tables.address;
        }
        return p;
    }

    std::vector<uint8_t> guest_bytes(uint32_t address, uint32_t size)
    {
        std::vector<uint8_t> bytes(size);
        process->process->cpu->memory_read_block(bytes.data(), address, size, false);
        return bytes;
    }
    uint32_t guest_u32(uint32_t address)
    {
        const std::vector<uint8_t> bytes = guest_bytes(address, 4);
        uint32_t value;
        std::memcpy(&value, bytes.data(), 4);
        return value;
    }

    // The module name under which get_proc_address finds a header's group.
    static std::string module_name(const char* header)
    {
        std::string name(header);
        return name.find('.') == std::string::npos ? name + ".dll" : name;
    }

    live_handle_t<process_t> process;
};

// Each row's expected stub: the hook with operand 1000h + row, then the
// return that removes the row's argument words.
void expect_dll_stubs(export_stubs_test& t, const api_table_entry_t* table, uint32_t block, uint8_t return_opcode,
                      uint32_t word_size)
{
    const std::vector<uint8_t> stubs = t.guest_bytes(block, 8 * windows::table_row_count(table));
    bool group_pops = false;
    for (uint32_t row = 0; table[row].name; ++row) {
        const api_table_entry_t& entry = table[row];
        const uint8_t* stub = stubs.data() + 8 * row;
        if (entry.is_header())
            group_pops = entry.flags & api_table_entry_t::caller_pops;
        if (entry.is_header() || (entry.flags & api_table_entry_t::constant)) {
            EXPECT_EQ(std::vector<uint8_t>(stub, stub + 8), std::vector<uint8_t>(8, 0)) << entry.name;
            continue;
        }
        const bool pops = group_pops || (entry.flags & api_table_entry_t::caller_pops);
        const uint16_t operand = uint16_t(0x1000 + row);
        const std::vector<uint8_t> expected = {0x0F, 0x0B, uint8_t(operand), uint8_t(operand >> 8), return_opcode,
                                               uint8_t(pops ? 0 : entry.args * word_size), 0, 0};
        ASSERT_EQ(std::vector<uint8_t>(stub, stub + 8), expected) << entry.name << " row " << row;
    }
}

// Every export resolves through get_proc_address to the stub of the last row
// of its name, or to its constant; by ordinal likewise.
void expect_exports_resolve(windows_process_t& p, const api_table_entry_t* table, uint32_t export_base)
{
    std::map<std::pair<std::string, std::string>, uint32_t> by_name;
    std::map<std::pair<std::string, uint16_t>, uint32_t> by_ordinal;
    std::string group;
    for (uint32_t row = 0; table[row].name; ++row) {
        const api_table_entry_t& entry = table[row];
        if (entry.is_header()) {
            group = export_stubs_test::module_name(entry.name);
            continue;
        }
        const uint32_t value = (entry.flags & api_table_entry_t::constant) ? entry.args : export_base + 8 * row;
        by_name[{group, entry.name}] = value;
        if (entry.ordinal)
            by_ordinal[{group, entry.ordinal}] = value;
    }
    for (const auto& [key, value] : by_name)
        ASSERT_EQ(p.get_proc_address(key.first.c_str(), key.second.c_str()), value) << key.first << " " << key.second;
    for (const auto& [key, value] : by_ordinal) {
        const windows::module_t* module = nullptr;
        for (const auto& [handle, m] : p.modules)
            if (!module && m->path.ends_with(key.first.c_str()))
                module = m.get();
        ASSERT_NE(module, nullptr) << key.first;
        ASSERT_EQ(module->find_ordinal(key.second), value) << key.first << " #" << key.second;
    }
}

TEST_F(export_stubs_test, every_32bit_row_has_its_stub_and_export)
{
    windows_process_t& p = make_process();
    p.create_api_stubs();
    EXPECT_EQ(p.dll_row_count, 2093u);
    // The block is the first reservation; row 1 is the first export.
    const uint32_t block = p.get_proc_address("**internal.dll", "__InternalThreadAttach") - 8;
    EXPECT_EQ(block, 0x100000u);
    expect_dll_stubs(*this, windows::api_table32, block, 0xC2, 4);
    expect_exports_resolve(p, windows::api_table32, block);

    struct {
        const char* module;
        const char* name;
        std::vector<uint8_t> tail;
    } returns[] = {
        {"kernel32.dll", "ReadFile", {0xC2, 0x14, 0x00}},   {"gdi32.dll", "CreateFontA", {0xC2, 0x38, 0x00}},
        {"user32.dll", "wsprintfA", {0xC2, 0x00, 0x00}},    {"user32.dll", "wvsprintfA", {0xC2, 0x0C, 0x00}},
        {"msvcrt.dll", "fread", {0xC2, 0x00, 0x00}},        {"crtdll.dll", "fopen", {0xC2, 0x00, 0x00}},
    };
    for (const auto& r : returns)
        EXPECT_EQ(guest_bytes(p.get_proc_address(r.module, r.name) + 4, 3), r.tail) << r.name;
    EXPECT_EQ(p.exception_filter, p.get_proc_address("kernel32.dll", "UnhandledExceptionFilter"));
    EXPECT_NE(p.exception_filter, 0u);
}

TEST_F(export_stubs_test, modules_and_lookups)
{
    windows_process_t& p = make_process();
    p.create_api_stubs();
    ASSERT_EQ(p.modules.size(), 21u);
    EXPECT_EQ(p.modules.begin()->second->path.text(), "C:\\Windows\\System32\\**internal.dll");
    for (const auto& [handle, module] : p.modules) {
        EXPECT_EQ(handle % 4096, 0u) << module->path.c_str();
        EXPECT_EQ(module->base(), handle);
        EXPECT_EQ(module->emulated, 1);
        EXPECT_EQ(module->selector16, 0);
        EXPECT_EQ(p.instance_map16.at(uint16_t(handle >> 12)), handle);
    }

    const uint32_t sleep = p.get_proc_address("kernel32.dll", "Sleep");
    EXPECT_NE(sleep, 0u);
    struct {
        const char* module;
        const char* name;
        uint32_t expected;
    } lookups[] = {
        {"KERNEL32.DLL", "Sleep", sleep}, {"ERNEL32.DLL", "Sleep", sleep}, {"kernel32.dll", "sleep", 0},
        {"kernel32.dll", "NoSuchExport", 0}, {"nosuch.dll", "Sleep", 0},   {"winspool.drv", "ClosePrinter", 0xFFFFFFFF},
    };
    for (const auto& l : lookups) {
        const uint32_t found = p.get_proc_address(l.module, l.name);
        if (l.expected == 0xFFFFFFFF)
            EXPECT_NE(found, 0u) << l.module << " " << l.name;
        else
            EXPECT_EQ(found, l.expected) << l.module << " " << l.name;
    }
    // Of two rows of one name the later one, which has the handler's
    // argument count, is the one found.
    for (const auto& [module, name] : std::vector<std::pair<const char*, const char*>>{
             {"gdi32.dll", "SetDIBColorTable"}, {"kernel32.dll", "GetStringTypeW"}, {"kernel32.dll", "LCMapStringW"}}) {
        const std::vector<uint8_t> stub = guest_bytes(p.get_proc_address(module, name), 8);
        EXPECT_NE(stub[5], 0) << name;
    }
}

TEST_F(export_stubs_test, sixteen_bit_stubs_are_far_exports_over_one_code_selector)
{
    windows_process_t& p = make_process(true);
    p.create_api_stubs();
    EXPECT_EQ(p.dll_row_count, 1004u);
    const uint32_t first = p.get_proc_address("**INTERNAL.DLL", "__INTERNALTHREADATTACH");
    const uint16_t selector = uint16_t(first >> 16);
    EXPECT_EQ(first & 0xFFFF, 8u);
    EXPECT_EQ(selector, 0x8007);

    // The descriptor covers the block, as 16-bit readable code.
    uint32_t descriptor[2];
    std::memcpy(descriptor, p.descriptor_tables + windows::ldt_t::table_offset + (selector & 0xFFF8), 8);
    const i386::segment_cache_t code(selector, descriptor[0], descriptor[1]);
    const uint32_t block = code.base;
    EXPECT_EQ((descriptor[1] >> 8) & 0xFF, 0xFBu);
    EXPECT_EQ(code.read_hi, 8 * 1004u - 1);
    expect_dll_stubs(*this, windows::api_table16, block, 0xCA, 2);
    expect_exports_resolve(p, windows::api_table16, uint32_t(selector) << 16);

    EXPECT_EQ(guest_bytes(block + (p.get_proc_address("USER.EXE", "CREATEWINDOWEX") & 0xFFFF) + 4, 3),
              (std::vector<uint8_t>{0xCA, 0x22, 0x00}));
    EXPECT_EQ(p.get_proc_address("KERNEL.EXE", "__WINFLAGS"), 0x2C29u);
    EXPECT_EQ(p.get_proc_address("KERNEL.EXE", "__AHSHIFT"), 3u);
    EXPECT_EQ(p.exception_filter, 0u);
    EXPECT_EQ(p.modules.begin()->second->path.text(), "C:\\WINDOWS\\SYSTEM\\**INTERNAL.DLL");
    for (const auto& [handle, module] : p.modules)
        EXPECT_EQ(module->selector16, selector);
    // Ordinal 10005 comes twice in USER.EXE; the later row, DEFDLGPROCA, wins.
    for (const auto& [handle, module] : p.modules)
        if (module->path.ends_with("USER.EXE"))
            EXPECT_EQ(module->find_ordinal(10005), p.get_proc_address("USER.EXE", "DEFDLGPROCA"));
}

TEST_F(export_stubs_test, com_vtables_point_at_method_stubs)
{
    windows_process_t& p = make_process();
    p.create_com_stubs();
    EXPECT_EQ(p.com_row_count, 906u);
    EXPECT_EQ(p.com_classes.size(), 44u);
    const uint32_t vtable = p.com_classes.at("IDirectDraw");
    const uint32_t stubs = guest_u32(vtable) - 8;  // row 1 is IDD_QueryInterface
    for (uint32_t slot = 0; slot < 3; ++slot) {
        const uint32_t row = slot + 1;
        EXPECT_EQ(guest_u32(vtable + 4 * slot), stubs + 8 * row);
        const uint16_t operand = uint16_t(0x8000 + row);
        const uint8_t removed = uint8_t(windows::com_api_table[row].args * 4);
        EXPECT_EQ(guest_bytes(stubs + 8 * row, 8), (std::vector<uint8_t>{0x0F, 0x0B, uint8_t(operand),
                                                                         uint8_t(operand >> 8), 0xC2, removed, 0, 0}));
    }
    EXPECT_STREQ(windows::com_api_table[1].name, "IDD_QueryInterface");
    EXPECT_STREQ(windows::com_api_table[3].name, "IDD_Release");
    // The vtable of each interface starts at the slot after its header.
    for (uint32_t row = 0; row < 906; ++row)
        if (windows::com_api_table[row].is_header())
            EXPECT_EQ(guest_u32(p.com_classes.at(windows::com_api_table[row].name)), stubs + 8 * (row + 1));
}

TEST_F(export_stubs_test, internal_code_page_32bit)
{
    windows_process_t& p = make_process();
    p.create_api_stubs();
    p.create_internal_code();
    const uint32_t page = p.thread_start_code;
    EXPECT_EQ(page % 4096, 0u);
    EXPECT_EQ(p.callback_return_stub, page + 15);
    EXPECT_EQ(p.debug_break_stub, page + 20);
    EXPECT_EQ(p.qsort_code, page + 22);
    const uint32_t attach = p.get_proc_address("**internal.dll", "__InternalThreadAttach") - (page + 6);
    const uint32_t exit = p.get_proc_address("kernel32.dll", "ExitThread") - (page + 14);
    const std::vector<uint8_t> expected = {
        0x50, 0xE8, uint8_t(attach), uint8_t(attach >> 8), uint8_t(attach >> 16), uint8_t(attach >> 24),
        0xFF, 0xD3, 0x50, 0xE8, uint8_t(exit), uint8_t(exit >> 8), uint8_t(exit >> 16), uint8_t(exit >> 24),
        0xCC, 0x0F, 0x0B, 0xFF, 0xEF, 0xC3, 0xCC, 0xC3};
    EXPECT_EQ(guest_bytes(page, 22), expected);
    EXPECT_EQ(guest_bytes(page + 22, sizeof programs::guest_qsort),
              std::vector<uint8_t>(std::begin(programs::guest_qsort), std::end(programs::guest_qsort)));
    EXPECT_EQ(p.get_proc_address("msvcrt.dll", "qsort"), p.qsort_code);
    EXPECT_NE(p.get_proc_address("crtdll.dll", "atoi"), 0u);
}

TEST_F(export_stubs_test, internal_code_page_16bit)
{
    windows_process_t& p = make_process(true);
    p.create_api_stubs();
    p.create_internal_code();
    const uint16_t selector = uint16_t(p.thread_start_code >> 16);
    EXPECT_EQ(selector, 0x800F);  // the one after the stub block's
    EXPECT_EQ(p.thread_start_code & 0xFFFF, 0u);
    EXPECT_EQ(p.callback_return_stub, (uint32_t(selector) << 16) + 8);
    EXPECT_EQ(p.debug_break_stub, (uint32_t(selector) << 16) + 13);
    EXPECT_EQ(p.qsort_code, (uint32_t(selector) << 16) + 15);
    uint32_t descriptor[2];
    std::memcpy(descriptor, p.descriptor_tables + windows::ldt_t::table_offset + (selector & 0xFFF8), 8);
    const i386::segment_cache_t code(selector, descriptor[0], descriptor[1]);
    EXPECT_EQ(code.read_hi, 4095u);
    const uint32_t attach = p.get_proc_address("**INTERNAL.DLL", "__INTERNALTHREADATTACH");
    const std::vector<uint8_t> expected = {
        0x66, 0x53, 0x9A, uint8_t(attach), uint8_t(attach >> 8), uint8_t(attach >> 16), uint8_t(attach >> 24),
        0xCB, 0x0F, 0x0B, 0xFF, 0xEF, 0xCB, 0xCC, 0xCB};
    EXPECT_EQ(guest_bytes(code.base, 15), expected);
    EXPECT_EQ(guest_bytes(code.base + 15, sizeof programs::guest_qsort),
              std::vector<uint8_t>(std::begin(programs::guest_qsort), std::end(programs::guest_qsort)));
}

TEST_F(export_stubs_test, builders_fail_without_address_space)
{
    windows_process_t& p = make_process();
    ASSERT_NE(p.va.allocate(0x7FF00000), 0u);
    struct {
        void (windows_process_t::*builder)();
        const char* message;
    } builders[] = {
        {&windows_process_t::create_api_stubs, "Unable to allocate block for API stubs"},
        {&windows_process_t::create_com_stubs, "Unable to allocate block for COM stubs"},
        {&windows_process_t::create_internal_code, "Unable to allocate block for internal code"},
    };
    for (const auto& b : builders) {
        try {
            (p.*b.builder)();
            ADD_FAILURE() << b.message;
        } catch (const zul::file_error_t& error) {
            EXPECT_STREQ(error.what(), b.message);
        }
    }
    EXPECT_TRUE(p.modules.empty());
    const windows_process_t::reservation_t none = p.reserve_virtual(0x1000, 0x12345);
    EXPECT_EQ(none.address, 0u);
    EXPECT_EQ(none.end, 0u);
    EXPECT_EQ(none.host, nullptr);
}

} // namespace
} // namespace windows_test
