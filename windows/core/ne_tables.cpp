// The tables of a loaded NE image: resources, entry points and names, the
// module references and the segments' relocation records.

#include "windows/core/utf16_text.h"
#include "windows/core/windows_process.h"

#include "lib/exception.h"

#include <cstring>

namespace windows {

namespace {

constexpr uint32_t resource_directory = 2;
constexpr uint32_t language_us = 0x0409;
constexpr uint8_t movable_bundle = 0xFF;
constexpr uint8_t movable_segment = 0xFF;
constexpr uint8_t exported = 1;
constexpr uint8_t additive = 4;
constexpr uint16_t chain_end = 0xFFFF;
// A longer chain visits a location twice: it has a loop.
constexpr uint32_t chain_limit = 32769;
constexpr uint8_t mov_ax_immediate = 0xB8;

enum class target_t : uint8_t { internal, imported_ordinal, imported_name, os_fixup };

// A length byte and that many characters, cut at a NUL.
zul::string_t<char> table_name(const zul::safe_buffer_t& table, uint64_t offset)
{
    const zul::safe_buffer_t bytes = table.subset(offset + 1, table.get<uint8_t>(offset));
    const char* text = reinterpret_cast<const char*>(bytes.data());
    return zul::string_t<char>(text, bytes.empty() ? 0 : strnlen(text, bytes.size()));
}

// "#n" for an integer id (bit 15), else the name at that offset.
zul::string_t<char16_t> resource_id_text(const zul::safe_buffer_t& table, uint16_t id)
{
    zul::string_t<char16_t> text;
    if (id & 0x8000)
        return append_utf8_as_utf16(text, zul::string_t<char>().format("#%u", unsigned(id & 0x7FFF)));
    return append_utf8_as_utf16(text, table_name(table, id));
}

// The bytes of a segment, as the section list places it in the image.
zul::safe_buffer_t segment_bytes(const module_t& module, uint32_t segment)
{
    const module_t::section_t& section = module.sections[segment];
    return zul::safe_buffer_t(module.image.host + section.address, section.size);
}

uint8_t* segment_host(const module_t& module, uint32_t segment)
{
    return module.image.host + module.sections[segment].address;
}

uint32_t source_width(uint8_t source)
{
    switch (source) {
    case 0: return 1;
    case 2: case 5: return 2;
    case 3: return 4;
    default: return 0;
    }
}

// The value a source type stores of a 32-bit target: the low byte, the
// selector, the whole far pointer or the offset.
uint32_t source_value(uint8_t source, uint32_t target) { return source == 2 ? target >> 16 : target; }

// `width` bytes of the segment at `offset`, checked against its size.
uint8_t* location(const module_t& module, uint32_t segment, uint32_t offset, uint32_t width)
{
    segment_bytes(module, segment).subset(offset, width);
    return segment_host(module, segment) + offset;
}

} // namespace

void windows_process_t::ne_read_resources(module_t& module, zul::safe_buffer_t span)
{
    const uint16_t shift = span.read<uint16_t>();
    if (shift >= 32)
        throw zul::file_error_t("Invalid file");
    const uint32_t table_rva = module.directories[resource_directory].rva;
    while (span.remaining() > 0) {
        const uint16_t type = span.read<uint16_t>();
        if (type == 0)
            break;
        zul::string_t<char16_t> type_text = u"\\";
        type_text += resource_id_text(span, type);
        type_text += u"\\";
        const uint16_t count = span.read<uint16_t>();
        span.read<uint32_t>();
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t position = uint32_t(span.position());
            const zul::safe_buffer_t entry = span.read_subset(12);
            module.resources.insert({type_text + resource_id_text(span, entry.get<uint16_t>(6)),
                                     {position, language_us}});
            // The entry's first 8 bytes, its id among them, become a data
            // entry as a PE resource directory holds: offset and length in
            // bytes. The table is a view of those bytes: the id is read
            // first.
            const uint32_t data[2] = {uint32_t(uint64_t(entry.get<uint16_t>(0)) << shift),
                                      uint32_t(uint64_t(entry.get<uint16_t>(2)) << shift)};
            std::memcpy(module.image.host + table_rva + position, data, sizeof data);
        }
    }
}

void windows_process_t::ne_read_entry_table(module_t& module, zul::safe_buffer_t span, uint16_t data_selector)
{
    uint16_t ordinal = 1;
    for (;;) {
        const uint8_t count = span.read<uint8_t>();
        if (count == 0)
            break;
        const uint8_t indicator = span.read<uint8_t>();
        if (indicator == 0) {
            ordinal = uint16_t(ordinal + count);
            continue;
        }
        for (uint32_t k = 0; k < count; ++k, ++ordinal) {
            const bool movable = indicator == movable_bundle;
            const zul::safe_buffer_t entry = span.read_subset(movable ? 6 : 3);
            const uint8_t flags = entry.get<uint8_t>(0);
            const uint8_t segment = movable ? entry.get<uint8_t>(3) : indicator;
            const uint16_t offset = entry.get<uint16_t>(movable ? 4 : 1);
            const bool listed = segment < module.sections.size();
            const uint32_t selector = listed ? module.sections[segment].value : 0;
            module.ordinals[ordinal] = selector << 16 | offset;
            // A library's entry prologue (PUSH DS; POP AX or MOV AX, DS)
            // becomes MOV AX, its data selector: DS of the caller is not
            // the library's.
            if (data_selector != 0 && flags & exported && listed && segment != 0) {
                uint8_t* const code = location(module, segment, offset, 3);
                code[0] = mov_ax_immediate;
                std::memcpy(code + 1, &data_selector, 2);
            }
        }
    }
}

void windows_process_t::ne_read_names(module_t& module, zul::safe_buffer_t span)
{
    for (;;) {
        const uint64_t at = span.position();
        const uint8_t length = span.read<uint8_t>();
        if (length == 0)
            break;
        const zul::string_t<char> name = table_name(span, at);
        span.read_subset(length);
        const uint16_t ordinal = span.read<uint16_t>();
        // Ordinal 0 is the module's own name.
        if (ordinal != 0)
            module.add_export(module.find_ordinal(ordinal), name.c_str(), 0);
    }
}

std::vector<module_t*> windows_process_t::ne_resolve_module_refs(zul::safe_buffer_t references,
                                                                 zul::safe_buffer_t imported_names,
                                                                 load_journal_t& journal)
{
    std::vector<module_t*> list{nullptr};
    for (uint64_t k = 0; k + 2 <= references.size(); k += 2) {
        const zul::string_t<char> name = table_name(imported_names, references.get<uint16_t>(k));
        module_t* found = nullptr;
        // Each suffix is tried over every module before the next.
        for (const char* suffix : {"", ".DLL", ".EXE", ".DRV"}) {
            const zul::string_t<char> wanted = name + suffix;
            for (const auto& [handle, candidate] : modules) {
                if (!wanted.empty() && candidate->path.ends_with(wanted.c_str())) {
                    found = candidate.get();
                    break;
                }
            }
            if (found)
                break;
        }
        if (!found) {
            zul::string_t<char> file = name;
            if (file.find('.') < 0)
                file += ".DLL";
            found = ne_load(dospath_t(file.c_str()), 0, journal, "Missing import library %s");
        }
        list.push_back(found);
    }
    return list;
}

void windows_process_t::ne_relocate_segment(module_t& module, const std::vector<module_t*>& references,
                                            uint32_t segment, zul::safe_buffer_t records,
                                            zul::safe_buffer_t imported_names)
{
    zul::string_t<char> missing;
    const uint16_t count = records.read<uint16_t>();
    const zul::safe_buffer_t bytes = segment_bytes(module, segment);
    uint8_t* const host = segment_host(module, segment);
    for (uint32_t k = 0; k < count; ++k) {
        const zul::safe_buffer_t record = records.read_subset(8);
        const uint8_t source = record.get<uint8_t>(0) & 0x0F;
        const uint8_t flags = record.get<uint8_t>(1);
        const uint16_t offset = record.get<uint16_t>(2);
        const uint16_t reference = record.get<uint16_t>(4);
        const uint16_t value = record.get<uint16_t>(6);
        const module_t* const exporter =
            reference >= 1 && reference < references.size() ? references[reference] : nullptr;

        uint32_t target = 0;
        switch (target_t(flags & 3)) {
        case target_t::internal: {
            const uint8_t number = uint8_t(reference);
            if (number == movable_segment)
                target = module.find_ordinal(value);
            else
                target = (number < module.sections.size() ? module.sections[number].value : 0) << 16 | value;
            break;
        }
        case target_t::imported_ordinal:
            if (exporter && (target = exporter->find_ordinal(value)) == 0)
                missing.append_format("Missing implementation for ordinal %d in %s\n", int(value),
                                      exporter->path.filename().c_str());
            break;
        case target_t::imported_name:
            if (exporter) {
                const zul::string_t<char> name = table_name(imported_names, value);
                if ((target = exporter->find_export(name)) == 0)
                    missing.append_format("Missing implementation for %s in %s\n", name.c_str(),
                                          exporter->path.filename().c_str());
            }
            break;
        case target_t::os_fixup:
            break;
        }

        const uint32_t width = source_width(source);
        if (width == 0)
            continue;
        const uint32_t stored = source_value(source, target);
        if (flags & additive) {
            uint8_t* const at = location(module, segment, offset, width);
            uint32_t old = 0;
            std::memcpy(&old, at, width);
            old += stored;
            std::memcpy(at, &old, width);
            continue;
        }
        // The chain runs through the old contents of each location's first
        // word, as the linker left them.
        uint32_t written = 0;
        for (uint32_t next = offset; next != chain_end;) {
            if (++written > chain_limit)
                throw zul::string_exception_t("NE relocation error: circular loop detected");
            const uint16_t following = bytes.get<uint16_t>(next);
            bytes.subset(next, width);
            std::memcpy(host + next, &stored, width);
            next = following;
        }
    }
    if (!missing.empty())
        throw zul::string_exception_t("%s", missing.c_str());
}

} // namespace windows
