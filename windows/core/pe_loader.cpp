// The PE loader: a file of the drives becomes a mapped, relocated and bound
// module of the process.

#include "windows/core/code_patch.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include "cpu/i386.h"
#include "fs/filesystem_collection.h"
#include "game/filesystem_load_file.h"
#include "game/system_config.h"
#include "lib/exception.h"
#include "board/system.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace windows {

namespace {

constexpr uint16_t mz_signature = 0x5A4D;
constexpr uint32_t pe_signature = 0x00004550;
constexpr uint16_t machine_i386 = 0x014C;
constexpr uint16_t executable_image = 0x0002;
constexpr uint16_t machine_32bit = 0x0100;
constexpr uint16_t pe32_magic = 0x010B;
constexpr uint32_t file_header_size = 20;
constexpr uint32_t optional_header_minimum = 0x60;
constexpr uint32_t section_header_size = 40;
constexpr uint32_t address_space_start = 0x100000;
constexpr uint32_t address_space_end = 0x80000000;

constexpr uint32_t export_directory = 0;
constexpr uint32_t import_directory = 1;
constexpr uint32_t resource_directory = 2;
constexpr uint32_t relocation_directory = 5;

// What the loader takes from the headers, every value checked against the
// file before anything is reserved.
struct pe_headers_t {
    uint32_t entry = 0;
    uint32_t image_base = 0;
    uint32_t version = 0;
    uint32_t stack_size = 0;
    uint32_t heap_size = 0;
    // Everything up to the end of the section table.
    uint64_t header_size = 0;
    // The highest section end, as an offset from the image base; it becomes the module's
    // image.size, which later bounds checks use.
    uint64_t extent = 0;
    struct section_t {
        module_t::section_t record;
        uint32_t raw_size;
        uint32_t raw_offset;
    };
    std::vector<section_t> sections;
    std::vector<module_t::directory_t> directories;
};

[[noreturn]] void invalid_file() { throw zul::file_error_t("Invalid file"); }

// Each test comes before the reads that rely on it. Offsets from the file are added in 64 bits, so
// that a huge one fails the comparison with the file size and does not wrap below it.
pe_headers_t read_headers(const zul::safe_buffer_t& file)
{
    if (file.size() < 2 || file.get<uint16_t>(0) != mz_signature || file.size() < 64)
        invalid_file();
    const uint64_t pe_offset = file.get<uint32_t>(0x3C);
    if (pe_offset + 4 > file.size() || file.get<uint32_t>(pe_offset) != pe_signature)
        invalid_file();
    if (pe_offset + 4 + file_header_size > file.size())
        invalid_file();
    const zul::safe_buffer_t header = file.subset(pe_offset + 4, file_header_size);
    const uint16_t section_count = header.get<uint16_t>(2);
    const uint16_t optional_size = header.get<uint16_t>(0x10);
    const uint16_t characteristics = header.get<uint16_t>(0x12);
    if (header.get<uint16_t>(0) != machine_i386 || (characteristics & executable_image) == 0 ||
        (characteristics & machine_32bit) == 0 || optional_size < optional_header_minimum)
        invalid_file();
    const uint64_t optional_offset = pe_offset + 0x18;
    const zul::safe_buffer_t optional = file.subset(optional_offset, optional_size);
    if (optional.get<uint16_t>(0) != pe32_magic)
        invalid_file();

    pe_headers_t pe;
    pe.entry = optional.get<uint32_t>(0x10);
    pe.image_base = optional.get<uint32_t>(0x1C);
    pe.version = uint32_t(optional.get<uint16_t>(0x28)) << 16 | optional.get<uint16_t>(0x2A);
    pe.stack_size = optional.get<uint32_t>(0x48);
    pe.heap_size = optional.get<uint32_t>(0x50);
    // Each directory is read before the next is stored: a count past the
    // optional header stops at the first entry outside it.
    const uint32_t directory_count = optional.get<uint32_t>(0x5C);
    for (uint64_t k = 0; k < directory_count; ++k) {
        const uint32_t rva = optional.get<uint32_t>(0x60 + 8 * k);
        const uint32_t size = optional.get<uint32_t>(0x64 + 8 * k);
        pe.directories.push_back({rva, size});
    }

    const uint64_t table_offset = optional_offset + optional_size;
    for (uint32_t k = 0; k < section_count; ++k) {
        const zul::safe_buffer_t entry = file.subset(table_offset + uint64_t(section_header_size) * k,
                                                     section_header_size);
        zul::string_t<char> name;
        entry.read_string(0, name, 8);
        const uint32_t virtual_size = entry.get<uint32_t>(8);
        const uint32_t address = entry.get<uint32_t>(0x0C);
        const uint32_t raw_size = entry.get<uint32_t>(0x10);
        const uint32_t raw_offset = entry.get<uint32_t>(0x14);
        // A virtual size of 0 means the raw size: 0 with 600h raw bytes gives a section of 600h.
        const uint32_t size = virtual_size ? virtual_size : raw_size;
        pe.extent = std::max(pe.extent, uint64_t(address) + size);
        pe.sections.push_back({{address, size, entry.get<uint32_t>(0x24), std::move(name)}, raw_size, raw_offset});
    }
    // The subset is dropped; it is made only so that raw data past the end of the file throws
    // here. pe_map copies the same length without a further check.
    for (const pe_headers_t::section_t& section : pe.sections)
        if (section.raw_offset != 0 && section.raw_size != 0)
            file.subset(section.raw_offset, std::min(section.raw_size, section.record.size));
    // Section ends are summed in 64 bits: an image that wraps or cannot fit
    // the address space is refused before anything is mapped.
    if (pe.extent > address_space_end - address_space_start)
        invalid_file();
    pe.header_size = table_offset + uint64_t(section_header_size) * section_count;
    return pe;
}

bool has_directory(const module_t& module, uint32_t index)
{
    return module.directories.size() > index && module.directories[index].size != 0;
}

} // namespace

module_t* windows_process_t::pe_load(const dospath_t& path, uint32_t flags)
{
    load_journal_t journal;
    return pe_load(path, flags, journal);
}

windows_process_t::nested_load_t::nested_load_t(load_journal_t& journal, const dospath_t& path)
    : nesting(journal.nesting)
{
    // Thrown before the count rises: no destructor runs for an object whose constructor throws, so
    // an earlier increment would have nothing here to undo it.
    if (nesting == image_nesting_bound)
        throw image_nesting_error_t("Unable to load %s: its imports nest more than %u DLLs deep", path.c_str(),
                                    image_nesting_bound);
    ++nesting;
}

// Either the module and the DLLs it pulled in all stay, or none do. The journal lists the handles
// in load order and the mark is its length on entry: with a mark of 2 and five handles at the
// failure, entries 4, 3 and 2 are erased and the first two, which came before this load, remain.
module_t* windows_process_t::pe_load(const dospath_t& path, uint32_t flags, load_journal_t& journal)
{
    const nested_load_t nested(journal, path);
    std::vector<uint32_t>& handles = journal.handles;
    const size_t mark = handles.size();
    try {
        return pe_map(path, flags, journal);
    } catch (...) {
        for (size_t k = handles.size(); k-- > mark;)
            modules.erase(handles[k]);
        handles.resize(mark);
        // Passed on so that an outer pe_load can undo its own modules, unless find_or_load_dll
        // turns the failure into a null.
        throw;
    }
}

// Maps one file and, unless it is a data file, relocates and binds it. Failures after the journal
// entry are undone by pe_load; the checks and reservations before it have put nothing in
// `modules`.
module_t* windows_process_t::pe_map(const dospath_t& path, uint32_t flags, load_journal_t& journal)
{
    dospath_t absolute = path;
    absolute.make_absolute(current_directory);
    // The main executable and the DLLs it imports are read here; a DLL
    // loaded once the program runs reads its file in a host job, and the
    // calling thread yields while the others run (with no calling thread
    // `async_run` reads here too). The job touches only the drives, its copy
    // of the path and the bytes, which nothing reads before it ends.
    filesystem_base_t& drives = *machine->config->filesystems;
    std::vector<uint8_t> bytes;
    if (main_module == 0) {
        bytes = filesystem_load_file(drives, absolute, image_file_limit);
    } else {
        async_run("pe_load", [&drives, absolute, &bytes]() -> uint32_t {
            bytes = filesystem_load_file(drives, absolute, image_file_limit);
            return 0;
        });
    }
    zul::safe_buffer_t file(std::move(bytes));
    if (file.empty())
        throw zul::file_error_t("Failed to open PE file %s", absolute.c_str());
    const pe_headers_t pe = read_headers(file);

    // The headers are copied too, so the reservation must hold them even when the sections end
    // sooner or there are none.
    const uint64_t mapped = std::max(pe.extent, pe.header_size);
    // An ImageBase below 1 MiB is raised: 10000h asks for 100000h, and the delta becomes F0000h if
    // that address is given.
    const uint32_t preferred = std::max(pe.image_base, address_space_start);
    reservation_t reserved = reserve_virtual(uint32_t(mapped), preferred);
    if (reserved.address == 0)
        reserved = reserve_virtual(uint32_t(mapped), 0);
    if (reserved.address == 0)
        machine->fatal_error("Out of VA space for module");
    guest_block_t image(owner, own_handle());
    image.size = uint32_t(pe.extent);
    image.capacity = reserved.end - reserved.address;
    image.guest_address = reserved.address;
    image.host = reserved.host;

    std::memcpy(image.host, file.data(), pe.header_size);
    // Of a 1000h section with 600h raw bytes only 600h are copied; with 1200h raw bytes the copy
    // stops at 1000h, inside the extent.
    for (const pe_headers_t::section_t& section : pe.sections) {
        if (section.raw_offset != 0 && section.raw_size != 0)
            std::memcpy(image.host + section.record.address, file.data() + section.raw_offset,
                        std::min(section.raw_size, section.record.size));
    }

    const bool data_file = (flags & load_as_data_file) != 0;
    const uint32_t base = reserved.address;
    const uint32_t entry = pe.entry && !data_file ? base + pe.entry : 0;
    auto made = std::make_unique<module_t>(absolute, std::move(image), entry, pe.stack_size, pe.heap_size,
                                           pe.version, 0);
    // The reference outlives the move below: the map takes over the pointer, the object stays in
    // place.
    module_t& module = *made;
    for (const pe_headers_t::section_t& section : pe.sections)
        module.sections.push_back(section.record);
    module.directories = pe.directories;
    // Entered before the imports are bound, so that a DLL importing back from this module finds it
    // in find_or_load_dll.
    modules[base] = std::move(made);
    journal.handles.push_back(base);
    log(log_api, "Loading module %s at %Xh\n", absolute.c_str(), base);

    if (has_directory(module, resource_directory))
        read_resource_tree(module, module.directory_span(resource_directory));
    if (data_file)
        return &module;
    // Wraps for a lower landing: 350000h less 400000h is FFF50000h, and adding that in 32 bits
    // still gives the moved address.
    const uint32_t delta = base - pe.image_base;
    if (delta != 0 && has_directory(module, relocation_directory))
        pe_relocate(module, delta, module.directory_span(relocation_directory));
    // Exports are read before imports are bound, since a DLL loaded for them may look up exports
    // of this module.
    if (has_directory(module, export_directory))
        pe_read_exports(module, module.directory_span(export_directory));
    if (has_directory(module, import_directory))
        bind_imports(module, module.directory_span(import_directory), journal);
    // Last, so that the expected bytes are compared with relocated code.
    install_code_patches(module, code_patch_table);
    return &module;
}

// A known routine gets its first four bytes replaced by 0F 0B and a 16-bit operand that tells the
// row, low byte first; row 2 writes operand_base + 2. The row order thus fixes the operands. A row
// with no module ends the table.
void windows_process_t::install_code_patches(module_t& module, const code_patch_t* rows)
{
    if (!cpu->flat)
        return;
    const dospath_t name = module.path.filename();
    for (uint32_t row = 0; rows[row].module; ++row) {
        const code_patch_t& patch = rows[row];
        // Only the length of the row's name is compared, so a row "foo" takes FOO.DLL and
        // foobar.dll alike.
        if (dospath_t::strnicmp(name.c_str(), patch.module, int(std::strlen(patch.module))) != 0)
            continue;
        // A routine whose bytes end exactly at the extent is left alone.
        if (uint64_t(patch.rva) + code_patch_t::length >= module.image.size)
            continue;
        uint8_t* start = module.image.host + patch.rva;
        // All the expected bytes must match, so another build of the routine is left as it is.
        if (std::memcmp(start, patch.expected, code_patch_t::length) != 0)
            continue;
        const uint16_t operand = uint16_t(code_patch_t::operand_base + row);
        start[0] = 0x0F;
        start[1] = 0x0B;
        start[2] = uint8_t(operand);
        start[3] = uint8_t(operand >> 8);
    }
}

} // namespace windows
