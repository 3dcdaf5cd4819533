// The NE loader: a 16-bit executable or DLL of the drives becomes a module
// of a 16-bit process, its file copied into one range and each segment
// reached through an LDT selector of its own.

#include "windows/core/ldt.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include "fs/filesystem_collection.h"
#include "game/filesystem_load_file.h"
#include "game/system_config.h"
#include "lib/exception.h"
#include "board/system.h"

#include <cstring>
#include <vector>

namespace windows {

namespace {

constexpr uint16_t mz_signature = 0x5A4D;
constexpr uint16_t ne_signature = 0x454E;
constexpr uint8_t target_windows = 2;
constexpr uint16_t self_loading = 0x0800;
constexpr uint16_t library_module = 0x8000;
constexpr uint16_t has_relocations = 0x0100;
constexpr uint32_t segment_tile = 0x10000;
constexpr uint32_t resource_directory = 2;
// The self-loader's boot arguments: a file handle the loader never opens,
// and the module handle.
constexpr uint16_t boot_file_handle = 0xFEDC;

[[noreturn]] void invalid_file() { throw zul::file_error_t("Invalid file"); }

// The loader's working record of one segment; record 0 is the file image.
struct ne_segment_t {
    uint32_t file_offset = 0;
    uint32_t file_length = 0;
    // Bytes its selector covers, which can be more than the file supplies.
    uint32_t allocated = 0;
    uint32_t minimum = 0;
    uint32_t flags = 0;
    // Equals the file offset for a segment used in place, since the image begins with a copy of
    // the whole file.
    uint32_t image_offset = 0;
    bool in_place = false;
    bool has_data = false;
};

// What the loader takes from the headers, every value checked against the
// file before anything is reserved.
struct ne_headers_t {
    uint32_t ne_offset = 0;
    uint16_t flags = 0;
    uint16_t data_segment = 0;
    uint16_t heap_size = 0;
    uint16_t stack_size = 0;
    // Segment number in the high word, IP in the low word.
    uint32_t cs_ip = 0;
    uint16_t entry_table = 0;
    uint16_t entry_length = 0;
    uint16_t resource_table = 0;
    uint16_t resident_names = 0;
    uint16_t module_references = 0;
    uint16_t reference_count = 0;
    uint16_t imported_names = 0;
    uint32_t nonresident_names = 0;
    uint32_t image_size = 0;
    // IP of the self-loader's boot routine.
    uint16_t boot_ip = 0;
    // Indexed by the file's own segment numbers, which count from 1.
    std::vector<ne_segment_t> segments;
};

// Rounds up to a multiple of 16: 0x1234 becomes 0x1240, and 0x1240 stays.
uint32_t round16(uint64_t value) { return uint32_t((value + 15) & ~uint64_t(15)); }

// Follows the MZ header to the NE header, then plans the image: the file comes first, and `cursor`
// hands out the space behind it to the segments that cannot be used where they lie in the file.
ne_headers_t read_headers(const zul::safe_buffer_t& file)
{
    if (file.get<uint16_t>(0) != mz_signature || file.get<uint16_t>(0x18) != 0x40)
        invalid_file();
    ne_headers_t ne;
    ne.ne_offset = file.get<uint32_t>(0x3C);
    // The min makes the length 0, not a wrapped huge value, when the offset lies past the end of
    // the file.
    const zul::safe_buffer_t header = file.subset(ne.ne_offset, file.size() - std::min<uint64_t>(ne.ne_offset, file.size()));
    if (header.get<uint16_t>(0) != ne_signature || header.get<uint8_t>(0x36) != target_windows)
        invalid_file();
    ne.entry_table = header.get<uint16_t>(4);
    ne.entry_length = header.get<uint16_t>(6);
    ne.flags = header.get<uint16_t>(0x0C);
    ne.data_segment = header.get<uint16_t>(0x0E);
    ne.heap_size = header.get<uint16_t>(0x10);
    ne.stack_size = header.get<uint16_t>(0x12);
    ne.cs_ip = header.get<uint32_t>(0x14);
    const uint16_t count = header.get<uint16_t>(0x1C);
    ne.reference_count = header.get<uint16_t>(0x1E);
    const uint16_t segment_table = header.get<uint16_t>(0x22);
    ne.resource_table = header.get<uint16_t>(0x24);
    ne.resident_names = header.get<uint16_t>(0x26);
    ne.module_references = header.get<uint16_t>(0x28);
    ne.imported_names = header.get<uint16_t>(0x2A);
    ne.nonresident_names = header.get<uint32_t>(0x2C);
    const uint16_t shift = header.get<uint16_t>(0x32);
    // A shift of 32 or more has no meaning in the format, and none in C++.
    if (shift >= 32 || ne.data_segment > count)
        invalid_file();
    // The boot IP is read through segment 1 below, so a self-loader needs at least one segment.
    if (ne.flags & self_loading && count == 0)
        invalid_file();

    const zul::safe_buffer_t table = header.subset(segment_table, 8 * uint64_t(count));
    ne.segments.push_back({0, uint32_t(file.size()), uint32_t(file.size()), 0, 0, 0, true, true});
    uint64_t cursor = round16(file.size());
    for (uint32_t n = 0; n < count; ++n) {
        const zul::safe_buffer_t entry = table.subset(8 * n, 8);
        const uint16_t sector = entry.get<uint16_t>(0);
        const uint16_t length = entry.get<uint16_t>(2);
        const uint16_t minimum = entry.get<uint16_t>(6);
        ne_segment_t segment;
        // Sector 0x12 with a shift of 9 lies at file offset 0x2400.
        segment.file_offset = uint32_t(uint64_t(sector) << shift);
        segment.file_length = length ? length : segment_tile;
        segment.minimum = minimum ? minimum : segment_tile;
        segment.flags = entry.get<uint16_t>(4);
        segment.has_data = sector != 0;
        // Checks the full 64-bit offset: the one stored above is cut to 32 bits, and a large shift
        // could make it look small.
        if (segment.has_data)
            file.subset(uint64_t(sector) << shift, segment.file_length);
        const bool data = (segment.flags & 7) == 1;
        if (data) {
            // A data segment gets the full 64K whatever its declared size, which leaves room for
            // the stack behind its contents.
            segment.allocated = segment_tile;
            segment.image_offset = uint32_t(cursor);
            cursor += segment_tile;
        } else if (!segment.has_data || segment.file_length < segment.minimum) {
            // Growing this segment in place would make the file bytes that follow it part of the
            // segment. With 0x300 bytes in the file and a minimum of 0x500, it moves behind the
            // file and takes 0x500 bytes.
            segment.allocated = segment.minimum;
            segment.image_offset = uint32_t(cursor);
            cursor += round16(segment.minimum);
        } else {
            // The file holds the whole segment, so its selector points straight into the file copy
            // and `cursor` does not move.
            segment.allocated = segment.file_length;
            segment.image_offset = segment.file_offset;
            segment.in_place = true;
        }
        ne.segments.push_back(segment);
    }
    if (ne.flags & self_loading)
        ne.boot_ip = file.get<uint16_t>(uint64_t(ne.segments[1].file_offset) + 4);
    // The initial SP lies behind the automatic data's declared contents.
    if (uint64_t(ne.segments[ne.data_segment].minimum) + ne.stack_size > segment_tile)
        invalid_file();
    // The cursor is kept in 64 bits because 65535 segments of 64K already come close to 4 GB; this
    // limit has to be tested before the value is narrowed.
    if (cursor > 0x7FF00000)
        invalid_file();
    ne.image_size = uint32_t(cursor);
    return ne;
}

// The file from `offset` to its end.
zul::safe_buffer_t tail(const zul::safe_buffer_t& file, uint64_t offset)
{
    return file.subset(offset, file.size() - std::min(offset, file.size()));
}

} // namespace

// Starts a journal for a top-level load. Imports go through the overload below with the same
// journal, so every module loaded on the way is known to the one clean-up.
module_t* windows_process_t::ne_load(const dospath_t& path, uint32_t flags)
{
    load_journal_t journal;
    return ne_load(path, flags, journal, "Failed to open NE file %s");
}

module_t* windows_process_t::ne_load(const dospath_t& path, uint32_t flags, load_journal_t& journal,
                                     const char* missing)
{
    const nested_load_t nested(journal, path);
    std::vector<uint32_t>& handles = journal.handles;
    const size_t mark = handles.size();
    try {
        return ne_map(path, flags, journal, missing);
    } catch (...) {
        // Everything added since `mark` goes, newest first, including imports that had loaded
        // successfully. Trimming the list afterwards keeps an outer level from unloading the same
        // handles again when the exception reaches it.
        for (size_t k = handles.size(); k-- > mark;)
            ne_unload(handles[k]);
        handles.resize(mark);
        throw;
    }
}

// Takes a module out by its base address; an unknown handle is ignored. `image` refers into the
// module's record, so the record is erased last.
void windows_process_t::ne_unload(uint32_t handle)
{
    auto listed = modules.find(handle);
    if (listed == modules.end())
        return;
    const guest_block_t& image = listed->second->image;
    // A stopping process's descriptors may still be read by its threads'
    // last steps; they go with the tables.
    if (!stopping && descriptor_tables)
        ldt_t(descriptor_tables).release_range(image.guest_address, image.guest_address + image.capacity);
    auto instance = instance_map16.find(uint16_t(handle >> 12));
    // The key keeps 16 bits of the handle, so bases 0x10000000 apart share one. The entry is
    // erased only if it still names this module.
    if (instance != instance_map16.end() && instance->second == handle)
        instance_map16.erase(instance);
    modules.erase(listed);
}

module_t* windows_process_t::ne_map(const dospath_t& path, uint32_t flags, load_journal_t& journal,
                                    const char* missing)
{
    dospath_t absolute = path;
    absolute.make_absolute(current_directory);
    zul::safe_buffer_t file(filesystem_load_file(*machine->config->filesystems, absolute, image_file_limit));
    // The caller chooses the message, since a missing import is worded differently from a missing
    // file; its %s takes the path.
    if (file.empty())
        throw zul::file_error_t(missing, path.c_str());
    const ne_headers_t ne = read_headers(file);
    if (!descriptor_tables)
        throw zul::string_exception_t("Out of selectors for module %s", path.c_str());

    const reservation_t reserved = reserve_virtual(ne.image_size, 0);
    if (reserved.address == 0)
        machine->fatal_error("Out of VA space for module");
    const uint32_t base = reserved.address;
    guest_block_t image(owner, own_handle());
    image.size = ne.image_size;
    // The capacity is the whole reserved range, and ne_unload() uses it to find the selectors to
    // release.
    image.capacity = reserved.end - reserved.address;
    image.guest_address = base;
    image.host = reserved.host;
    // The file must sit at the very start of the image: segments used in place, the header
    // selector and the resource directory all take file offsets as image offsets.
    std::memcpy(image.host, file.data(), file.size());

    // Registered before anything can fail: a failure takes the module, its
    // range and every selector whose base lies in it back out.
    auto made = std::make_unique<module_t>(path, std::move(image), 0, ne.stack_size, ne.heap_size, 3, 0);
    module_t& module = *made;
    // The base address serves as the module's handle, here and in the journal.
    modules[base] = std::move(made);
    journal.handles.push_back(base);
    instance_map16[uint16_t(base >> 12)] = uint32_t(base);

    ldt_t ldt(descriptor_tables);
    const auto allocate = [&](uint32_t address, uint32_t size, bool code) {
        const uint16_t selector = ldt.allocate(address, size, code);
        if (selector == 0)
            throw zul::string_exception_t("Out of selectors for module %s", path.c_str());
        return selector;
    };
    // Section 0 is the file itself with selector 0, so that section indexes match the segment
    // numbers.
    module.sections.push_back({0, uint32_t(file.size()), 0, {}});
    for (size_t n = 1; n < ne.segments.size(); ++n) {
        const ne_segment_t& segment = ne.segments[n];
        const uint16_t selector = allocate(base + segment.image_offset, segment.allocated, (segment.flags & 7) == 0);
        module.sections.push_back({segment.image_offset, segment.allocated, selector, {}});
        if (!segment.in_place && segment.has_data)
            std::memcpy(module.image.host + segment.image_offset, file.data() + segment.file_offset,
                        std::min(segment.file_length, segment.allocated));
    }
    // Gives 0 for segment 0 and for a number outside the table.
    const auto selector_of = [&](uint32_t n) { return n < module.sections.size() ? module.sections[n].value : 0; };

    const uint16_t code_segment = uint16_t(ne.cs_ip >> 16);
    module.entry_point = ne.cs_ip;
    // An entry point is a far pointer with the selector on top: CS:IP 0001:0200, with segment 1 on
    // selector 0x10F, becomes 0x010F0200. When the segment number is 0 or out of range, the
    // header's value stays as it was.
    if (ne.flags & self_loading)
        module.entry_point = selector_of(1) << 16 | ne.boot_ip;
    else if (code_segment != 0 && code_segment < module.sections.size())
        module.entry_point = selector_of(code_segment) << 16 | (ne.cs_ip & 0xFFFF);

    const ne_segment_t& data = ne.segments[ne.data_segment];
    // The stack starts above the declared contents: a minimum of 0x2000 and a stack of 0x1000 give
    // SP 0x3000. A sum of exactly 64K gives SP 0, from which the first push wraps to the top of
    // the segment.
    uint32_t stack_pointer = (data.minimum + ne.stack_size) & 0xFFFF;
    if (ne.flags & self_loading) {
        // The boot routine's two argument words above its return address.
        stack_pointer = (stack_pointer - 8) & 0xFFFF;
        // A sum that was below 8 has wrapped and is refused: 4 gives 0xFFFC, and 8 more passes the
        // end of a 64K segment. A sum of 0 gives 0xFFF8, which just fits. Without a data segment
        // the arguments would land in the file copy.
        if (ne.data_segment == 0 || stack_pointer + 8 > data.allocated)
            invalid_file();
        uint8_t* const arguments = module.image.host + data.image_offset + stack_pointer;
        const uint16_t header_selector = allocate(base + ne.ne_offset, segment_tile, false);
        std::memcpy(arguments + 4, &boot_file_handle, 2);
        std::memcpy(arguments + 6, &header_selector, 2);
    }
    // The selector half is 0 when the file names no automatic data segment.
    module.initial_stack = selector_of(ne.data_segment) << 16 | stack_pointer;
    module.selector16 = allocate(base, uint32_t(file.size()), false);
    log(log_api, "Loading module %s at %Xh\n", path.c_str(), base);

    // The resource table runs up to the resident names; when both offsets are equal there are no
    // resources and no directory is made.
    if (ne.resident_names > ne.resource_table) {
        module.directories.resize(resource_directory + 1);
        module.directories[resource_directory] = {ne.ne_offset + ne.resource_table,
                                                  uint32_t(ne.resident_names - ne.resource_table)};
        ne_read_resources(module, module.directory_span(resource_directory));
    }
    // A data file needs only its resources: its exports stay empty, and no import is loaded or
    // relocation applied.
    if (flags & load_as_data_file)
        return &module;

    // The tables are read from the loaded file, not from the image, where ne_read_resources() has
    // already rewritten entries.
    const zul::safe_buffer_t header = tail(file, ne.ne_offset);
    // For a program the selector is 0, which tells ne_read_entry_table() to leave the entry
    // prologues alone.
    const uint16_t library_selector = ne.flags & library_module ? uint16_t(module.initial_stack >> 16) : 0;
    // The entry table comes first because ne_read_names() finds each name's address by its
    // ordinal; the other way round, names would be stored with address 0.
    ne_read_entry_table(module, header.subset(ne.entry_table, ne.entry_length), library_selector);
    ne_read_names(module, tail(header, ne.resident_names));
    // Offset 0 marks a file without the table; the bytes there are the MZ
    // header, not names.
    if (ne.nonresident_names != 0)
        ne_read_names(module, tail(file, ne.nonresident_names));
    const zul::safe_buffer_t imported_names = tail(header, ne.imported_names);
    // Exports must be complete by now: an imported library that imports this module back finds it
    // in `modules` and binds to its exports at once. Element 0 of the list is null, as the
    // references count from 1.
    const std::vector<module_t*> references =
        ne_resolve_module_refs(header.subset(ne.module_references, 2 * uint64_t(ne.reference_count)),
                               imported_names, journal);
    // A self-loader relocates its other segments itself.
    const size_t relocated = ne.flags & self_loading ? 2 : ne.segments.size();
    // Relocating comes last, since targets may be ordinals of this module or exports of the
    // references just resolved.
    for (size_t n = 1; n < relocated; ++n) {
        const ne_segment_t& segment = ne.segments[n];
        // The records follow the segment's data in the file.
        if (segment.has_data && segment.flags & has_relocations)
            ne_relocate_segment(module, references, uint32_t(n),
                                tail(file, uint64_t(segment.file_offset) + segment.file_length), imported_names);
    }
    return &module;
}

} // namespace windows
