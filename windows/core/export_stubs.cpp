// What guest code sees of the emulated DLLs and COM interfaces: the stubs of
// the export tables, the modules that export them, and the internal code
// page.

#include "windows/core/export_tables.h"
#include "windows/core/ldt.h"
#include "windows/core/windows_process.h"

#include "programs/guest_qsort.h"

#include "lib/exception.h"

#include <cstring>

namespace windows {

namespace {

// The row number is added to the base and must fit in the low 12 bits, so a table can have at most
// 4096 rows.
constexpr uint16_t dll_operand_base = 0x1000;
constexpr uint16_t com_operand_base = 0x8000;
constexpr uint16_t callback_return_operand = 0xEFFF;
// A stub fills seven bytes; the eighth rounds it up, so row n's stub starts at 8 * n.
constexpr uint32_t stub_size = 8;
constexpr uint32_t internal_code_size = 4096;

void put16(uint8_t* at, uint16_t value) { std::memcpy(at, &value, 2); }
void put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

// The hook instruction with the row's operand, then a return that removes
// `removed` bytes of arguments (RET imm16, or RETF imm16 in 16-bit code).
// Byte 7 stays as it is.
void write_stub(uint8_t* at, uint16_t operand, uint8_t return_opcode, uint8_t removed)
{
    at[0] = 0x0F;
    at[1] = 0x0B;
    put16(at + 2, operand);
    // One byte holds the count, which limits a stub to 255 bytes of arguments: five 32-bit
    // arguments give 14h, followed by a zero high byte.
    at[4] = return_opcode;
    at[5] = removed;
    at[6] = 0;
}

} // namespace

// Goes through the table once: a header row creates a module and the rows after it become that
// module's exports. The table has to begin with a header, as `module` is null until then. Header
// and constant rows keep their eight unused bytes, so stub offsets follow from row numbers.
void windows_process_t::create_api_stubs()
{
    static constexpr const char* message = "Unable to allocate block for API stubs";
    const api_table_entry_t* table = is_16bit ? api_table16 : api_table32;
    dll_row_count = table_row_count(table);
    const char* folder = is_16bit ? "C:\\WINDOWS\\SYSTEM\\" : "C:\\Windows\\System32\\";

    const reservation_t block = reserve_or_throw(stub_size * dll_row_count, message);
    uint32_t export_base = block.address;
    uint16_t selector = 0;
    if (is_16bit) {
        selector = descriptor_tables ? ldt_t(descriptor_tables).allocate(block.address, stub_size * dll_row_count, true)
                                     : 0;
        if (selector == 0)
            throw zul::file_error_t(message);
        // Exports of 16-bit modules are selector:offset pairs, with row 3 at offset 18h. Even 4096
        // rows take only 8000h bytes, which a 16-bit offset can reach.
        export_base = uint32_t(selector) << 16;
    }

    const uint8_t return_opcode = is_16bit ? 0xCA : 0xC2;
    const uint32_t word_size = is_16bit ? 2 : 4;
    module_t* module = nullptr;
    bool group_pops = false;
    for (uint32_t row = 0; row < dll_row_count; ++row) {
        const api_table_entry_t& entry = table[row];
        if (entry.is_header()) {
            zul::string_t<char> path(folder);
            path += entry.name;
            if (path.find('.') < 0)
                path += ".dll";
            // The module gets a page of its own so that it has a distinct base address, which
            // serves as its handle and as its key in `modules`.
            guest_block_t image(owner, own_handle());
            image.resize(host_page_size(), true);
            auto made = std::make_unique<module_t>(dospath_t(path.c_str()), std::move(image));
            module = made.get();
            module->selector16 = selector;
            const uint32_t handle = module->base();
            modules[handle] = std::move(made);
            // A 16-bit instance value is the base without its low 12 bits, so base 00450000h is
            // found under 0450h.
            instance_map16[uint16_t(handle >> 12)] = handle;
            // Assigned at each header, so one group's calling convention does not carry over to
            // the next.
            group_pops = entry.flags & api_table_entry_t::caller_pops;
        } else if (entry.flags & api_table_entry_t::constant) {
            module->add_export(entry.args, entry.name, entry.ordinal);
        } else {
            module->add_export(export_base + stub_size * row, entry.name, entry.ordinal);
            const bool pops = group_pops || (entry.flags & api_table_entry_t::caller_pops);
            write_stub(block.host + stub_size * row, uint16_t(dll_operand_base + row), return_opcode,
                       pops ? 0 : uint8_t(entry.args * word_size));
        }
    }
    // Looked up after the loop, when the module that exports it exists.
    if (!is_16bit)
        exception_filter = get_proc_address("kernel32.dll", "UnhandledExceptionFilter");
}

// Fills two blocks in step, stubs and pointers to them, both indexed by row. A class's vtable is
// the run of pointers after its header: with the header in row 10, the vtable starts at byte 44,
// and its second method, row 12, has its stub at byte 96.
void windows_process_t::create_com_stubs()
{
    static constexpr const char* message = "Unable to allocate block for COM stubs";
    com_row_count = table_row_count(com_api_table);
    const reservation_t stubs = reserve_or_throw(stub_size * com_row_count, message);
    const reservation_t vtables = reserve_or_throw(4 * com_row_count, message);
    for (uint32_t row = 0; row < com_row_count; ++row) {
        const api_table_entry_t& entry = com_api_table[row];
        if (entry.is_header()) {
            com_classes[zul::string_t<char>(entry.name)] = vtables.address + 4 * (row + 1);
            continue;
        }
        write_stub(stubs.host + stub_size * row, uint16_t(com_operand_base + row), 0xC2, uint8_t(entry.args * 4));
        put32(vtables.host + 4 * row, stubs.address + stub_size * row);
    }
}

// Builds one page with the thread start code, the callback return, the debug break and the sort
// routine, in that order. It needs the modules from `create_api_stubs`, whose exports it calls.
void windows_process_t::create_internal_code()
{
    static constexpr const char* message = "Unable to allocate block for internal code";
    const reservation_t page = reserve_or_throw(internal_code_size, message);
    uint8_t* code = page.host;
    uint32_t base = page.address;
    uint32_t qsort_offset;
    if (is_16bit) {
        const uint16_t selector = descriptor_tables ? ldt_t(descriptor_tables).allocate(page.address,
                                                                                        internal_code_size, true)
                                                    : 0;
        if (selector == 0)
            throw zul::file_error_t(message);
        base = uint32_t(selector) << 16;
        const uint8_t start[] = {0x66, 0x53, 0x9A, 0, 0, 0, 0, 0xCB};
        std::memcpy(code, start, sizeof start);
        // The far call takes the export's selector:offset as it is, with no displacement to work
        // out.
        put32(code + 3, get_proc_address("**INTERNAL.DLL", "__INTERNALTHREADATTACH"));
        callback_return_stub = base + 8;
        debug_break_stub = base + 13;
        qsort_offset = 15;
    } else {
        const uint8_t start[] = {0x50, 0xE8, 0, 0, 0, 0, 0xFF, 0xD3, 0x50, 0xE8, 0, 0, 0, 0, 0xCC};
        std::memcpy(code, start, sizeof start);
        // A relative call counts from the instruction after it, here at offset 6 and in the next
        // line at 14. A target at base + 1000h gives the displacement FFAh.
        put32(code + 2, get_proc_address("**internal.dll", "__InternalThreadAttach") - (base + 6));
        put32(code + 10, get_proc_address("kernel32.dll", "ExitThread") - (base + 14));
        callback_return_stub = base + 15;
        debug_break_stub = base + 20;
        qsort_offset = 22;
    }
    // The callback return, then the debug break.
    uint8_t* stubs = code + (callback_return_stub - base);
    const uint8_t return_opcode = is_16bit ? 0xCB : 0xC3;
    const uint8_t tail[] = {0x0F, 0x0B, 0, 0, return_opcode, 0xCC, return_opcode};
    std::memcpy(stubs, tail, sizeof tail);
    // This operand makes the dispatcher resume the waiting call; the stub's own return instruction
    // follows it. The stub is five bytes long, which puts the debug break at 13 or 20.
    put16(stubs + 2, callback_return_operand);
    std::memcpy(code + qsort_offset, programs::guest_qsort, sizeof programs::guest_qsort);
    thread_start_code = base;
    qsort_code = base + qsort_offset;

    for (const auto& [handle, module] : modules) {
        // The routine's address is known only now, so `qsort` is exported here and not through a
        // table row. It runs as guest code.
        if (module->path.ends_with("msvcrt.dll")) {
            module->add_export(qsort_code, "qsort", 0);
            break;
        }
    }
}

// Matches the end of the module's path, so a bare file name is enough. The first module that
// matches decides the result; without one it is 0.
uint32_t windows_process_t::get_proc_address(const zul::string_t<char>& module_name,
                                             const zul::string_t<char>& export_name) const
{
    const dospath_t name(module_name.c_str());
    for (const auto& [handle, module] : modules)
        if (module->path.ends_with(name.c_str()))
            return module->find_export(export_name);
    return 0;
}

} // namespace windows
