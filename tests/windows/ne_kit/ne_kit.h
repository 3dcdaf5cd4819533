/*
 * Builds a complete NE file in memory from a plain description. The helper functions make
 * segment_t and relocation_t values, the caller puts them in a module_t with entries, names and
 * resources, and module_t::build turns that into bytes. It appends the tables one after another to
 * a single vector, recording in layout_t where each begins, then adds the aligned segment and
 * resource data. Fields whose values are not known yet are reserved as zeros and patched later, so
 * the NE header is filled in last. The module itself is not changed, so it can be built
 * repeatedly.
 */
#pragma once

// Writes 16-bit NE executables and DLLs for the tests: there is no NE
// toolchain to build them with. A module is described by its segments,
// entries, names, imports, relocations and resources; `build` lays out the
// MZ stub, the NE header, every table and the segment and resource data at
// the chosen alignment, and `layout_t` says where each table landed so that
// a test can damage one field of a valid file.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ne_kit {

enum class target_t : uint8_t { internal = 0, imported_ordinal = 1, imported_name = 2, os_fixup = 3 };

// Source types: the low byte, a selector, a far pointer, an offset.
enum class source_t : uint8_t { low_byte = 0, selector = 2, far_pointer = 3, offset = 5 };

struct relocation_t {
    source_t source = source_t::far_pointer;
    target_t target = target_t::internal;
    // Additive: one location, added to. Otherwise the locations become a
    // chain through their first words, as linkers write them.
    bool additive = false;
    // Offsets into the segment's bytes. The first goes into the relocation record; the others are
    // reached only through the chain.
    std::vector<uint16_t> locations;
    // Internal: segment number (FFh: `ordinal` names the entry) and offset.
    uint8_t segment = 0;
    uint16_t offset = 0;
    // Imports: the module (as in the reference table) and ordinal or name.
    std::string module;
    uint16_t ordinal = 0;
    std::string name;
};

struct segment_t {
    enum kind_t : uint16_t { code = 0, data = 1 };
    std::vector<uint8_t> bytes;
    kind_t kind = code;
    // 0 is 10000h; the default is the data's own size, which leaves a code
    // segment in place.
    uint32_t minimum = ~0u;
    // No data in the file (sector 0).
    bool empty = false;
    // Sets flag 10h in the segment table. It is separate from entry_t::movable, so a moveable
    // segment needs both when its entries are to go through movable bundles.
    bool moveable = false;
    std::vector<relocation_t> relocations;
};

// The kinds of segment: code that stays in place unless its minimum
// allocation is larger (0 is 10000h), data, and code without file data.
inline segment_t code(std::vector<uint8_t> bytes, uint32_t minimum = ~0u)
{
    segment_t made;
    made.bytes = std::move(bytes);
    made.minimum = minimum;
    return made;
}
inline segment_t data(std::vector<uint8_t> bytes, uint32_t minimum)
{
    segment_t made = code(std::move(bytes), minimum);
    made.kind = segment_t::data;
    return made;
}
// The minimum has no default here: with no bytes, the data's own size would be written as 0, which
// means 10000h.
inline segment_t empty_code(uint32_t minimum)
{
    segment_t made = code({}, minimum);
    made.empty = true;
    return made;
}

// The relocation targets.
inline relocation_t internal(source_t source, std::vector<uint16_t> locations, uint8_t segment, uint16_t offset)
{
    relocation_t made;
    made.source = source;
    made.locations = std::move(locations);
    made.segment = segment;
    made.offset = offset;
    return made;
}
inline relocation_t internal_entry(source_t source, std::vector<uint16_t> locations, uint16_t ordinal)
{
    // Segment FFh makes `build` write the ordinal where it would otherwise write the offset.
    relocation_t made = internal(source, std::move(locations), 0xFF, 0);
    made.ordinal = ordinal;
    return made;
}
inline relocation_t by_ordinal(source_t source, std::vector<uint16_t> locations, std::string module, uint16_t ordinal)
{
    relocation_t made = internal(source, std::move(locations), 0, 0);
    made.target = target_t::imported_ordinal;
    made.module = std::move(module);
    made.ordinal = ordinal;
    return made;
}
inline relocation_t by_name(source_t source, std::vector<uint16_t> locations, std::string module, std::string name)
{
    relocation_t made = internal(source, std::move(locations), 0, 0);
    made.target = target_t::imported_name;
    made.module = std::move(module);
    made.name = std::move(name);
    return made;
}
inline relocation_t os_fixup(std::vector<uint16_t> locations)
{
    relocation_t made = internal(source_t::far_pointer, std::move(locations), 0, 0);
    made.target = target_t::os_fixup;
    return made;
}
// Added to the one location instead of written along a chain.
inline relocation_t additive(relocation_t relocation)
{
    // `build` then leaves the segment's bytes at the location as they are, so they serve as the
    // addend, and records only the first location.
    relocation.additive = true;
    return relocation;
}

// An entry of the entry table; segment 0 is an unused ordinal.
struct entry_t {
    // An entry's ordinal is its index in module_t::entries plus 1, so an unused entry keeps the
    // ordinals after it in place.
    uint8_t segment = 0;
    uint16_t offset = 0;
    bool exported = true;
    bool movable = false;
};

struct name_t {
    std::string name;
    uint16_t ordinal = 0;
};

struct resource_t {
    // Integer ids have bit 15 set; otherwise the name is used.
    uint16_t type = 0;
    std::string type_name;
    uint16_t id = 0;
    std::string id_name;
    std::vector<uint8_t> bytes;
};

// File offsets of what `build` wrote.
struct layout_t {
    uint32_t ne = 0x40;
    uint32_t segment_table = 0;
    uint32_t resource_table = 0;
    uint32_t resident_names = 0;
    uint32_t module_references = 0;
    uint32_t imported_names = 0;
    uint32_t entry_table = 0;
    uint32_t nonresident_names = 0;
    // Both vectors run parallel to module_t::segments, with 0 for an empty segment. For a segment
    // without relocations, the second holds the offset just past its data.
    std::vector<uint32_t> segment_data;
    std::vector<uint32_t> relocation_records;
};

inline void put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    // Low byte first, and only the low 16 bits of the value are kept. at() throws if the field
    // does not lie within the vector.
    bytes.at(at) = uint8_t(value);
    bytes.at(at + 1) = uint8_t(value >> 8);
}
inline void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    put16(bytes, at, value);
    put16(bytes, at + 2, value >> 16);
}
inline void push16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}
inline void push_name(std::vector<uint8_t>& bytes, const std::string& name)
{
    // The length takes one byte, so a name must not exceed 255 characters.
    bytes.push_back(uint8_t(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
}

struct module_t {
    static constexpr uint16_t self_loading = 0x0800;
    static constexpr uint16_t library = 0x8000;

    std::string name = "KITMOD";
    uint16_t flags = 0;
    // Segment numbers count from 1, so 4 is the fourth element of `segments`.
    uint16_t data_segment = 0;
    uint16_t heap_size = 0;
    uint16_t stack_size = 0;
    // Segment number in the high word, IP in the low.
    uint32_t cs_ip = 0;
    // Sector numbers in the segment table are file offsets shifted right by this: with 4, data at
    // 230h is sector 23h.
    uint16_t shift = 4;
    uint16_t resource_shift = 4;
    std::vector<segment_t> segments;
    std::vector<entry_t> entries;
    // Beyond the module's own name (ordinal 0), which comes first.
    std::vector<name_t> resident_names;
    std::vector<name_t> nonresident_names;
    // The referenced modules, reference number = index + 1; relocations
    // add theirs.
    std::vector<std::string> references;
    std::vector<resource_t> resources;

    std::vector<uint8_t> build(layout_t* where = nullptr) const
    {
        layout_t at;
        // 40h bytes of MZ header and 40h of NE header, so the segment table starts at 80h.
        std::vector<uint8_t> file(0x80, 0);
        put16(file, 0, 0x5A4D);
        put16(file, 0x18, 0x40);
        put32(file, 0x3C, at.ne);

        std::vector<std::string> modules = references;
        // The leading zero byte is an empty name at offset 0. With KERNEL as the first module, its
        // name is at offset 1 and the next one at 1 + 1 + 6 = 8.
        std::vector<uint8_t> imported{0};
        // Finds a module by its exact spelling or appends it, and returns its number counted from
        // 1, so relocations that share a module share a reference.
        const auto reference_of = [&](const std::string& module) {
            for (size_t k = 0; k < modules.size(); ++k)
                if (modules[k] == module)
                    return uint16_t(k + 1);
            modules.push_back(module);
            return uint16_t(modules.size());
        };
        const auto imported_name = [&](const std::string& text) {
            const uint16_t offset = uint16_t(imported.size());
            push_name(imported, text);
            return offset;
        };
        // Every imported module must be known before the reference table is written. The calls
        // made later for the relocation records then only find existing numbers.
        for (const segment_t& segment : segments)
            for (const relocation_t& relocation : segment.relocations)
                if (relocation.target == target_t::imported_ordinal || relocation.target == target_t::imported_name)
                    reference_of(relocation.module);
        std::vector<uint16_t> reference_offsets;
        for (const std::string& module : modules)
            reference_offsets.push_back(imported_name(module));

        at.segment_table = uint32_t(file.size());
        // The table is reserved as zeros and filled once each segment's data has been placed.
        file.resize(file.size() + 8 * segments.size());

        // Resource table: entries get their data offsets once it is placed.
        at.resource_table = uint32_t(file.size());
        std::vector<size_t> resource_entries;
        // Pairs the position of an id field with the string that is to replace it, because the
        // strings come after the whole table.
        std::vector<std::pair<size_t, std::string>> named;
        // Without resources nothing is written, and the resource table offset equals that of the
        // resident names.
        if (!resources.empty()) {
            push16(file, resource_shift);
            for (const resource_t& resource : resources) {
                named.push_back({file.size(), resource.type_name});
                push16(file, resource.type);
                // Each resource gets a type block of its own with a count of 1, even when several
                // share a type.
                push16(file, 1);
                file.resize(file.size() + 4);
                resource_entries.push_back(file.size());
                // Offset, length and flags; the first two are patched when the data is placed, and
                // the flags stay 0.
                file.resize(file.size() + 6);
                named.push_back({file.size(), resource.id_name});
                push16(file, resource.id);
                file.resize(file.size() + 4);
            }
            push16(file, 0);
            for (const auto& [field, text] : named) {
                // No name: the integer id already in the field stands.
                if (text.empty())
                    continue;
                // String offsets count from the start of the resource table and have bit 15 clear,
                // which tells them from integer ids.
                put16(file, field, uint32_t(file.size() - at.resource_table));
                push_name(file, text);
            }
        }

        at.resident_names = uint32_t(file.size());
        push_name(file, name);
        push16(file, 0);
        for (const name_t& entry : resident_names) {
            push_name(file, entry.name);
            push16(file, entry.ordinal);
        }
        file.push_back(0);

        at.module_references = uint32_t(file.size());
        for (uint16_t offset : reference_offsets)
            push16(file, offset);
        at.imported_names = uint32_t(file.size());
        const size_t imported_start = file.size();
        // Names of imported-name relocations come after the module names.
        file.insert(file.end(), imported.begin(), imported.end());

        // Records are collected apart from the file because the loop is still appending imported
        // names to it.
        std::vector<std::vector<uint8_t>> records(segments.size());
        for (size_t n = 0; n < segments.size(); ++n) {
            const std::vector<relocation_t>& list = segments[n].relocations;
            if (list.empty())
                continue;
            push16(records[n], uint32_t(list.size()));
            for (const relocation_t& relocation : list) {
                records[n].push_back(uint8_t(relocation.source));
                records[n].push_back(uint8_t(uint8_t(relocation.target) | (relocation.additive ? 4 : 0)));
                // FFFFh is the end of a chain, so a relocation without locations has an empty one.
                push16(records[n], relocation.locations.empty() ? 0xFFFF : relocation.locations[0]);
                switch (relocation.target) {
                case target_t::internal:
                    push16(records[n], relocation.segment);
                    push16(records[n], relocation.segment == 0xFF ? relocation.ordinal : relocation.offset);
                    break;
                case target_t::imported_ordinal:
                    push16(records[n], reference_of(relocation.module));
                    push16(records[n], relocation.ordinal);
                    break;
                case target_t::imported_name:
                    push16(records[n], reference_of(relocation.module));
                    // The name is pushed next, so the current end of the file is its offset. This
                    // holds only while nothing but imported names is appended here.
                    push16(records[n], uint32_t(file.size() - imported_start));
                    push_name(file, relocation.name);
                    break;
                case target_t::os_fixup:
                    push16(records[n], 0);
                    push16(records[n], 0);
                    break;
                }
            }
        }

        at.entry_table = uint32_t(file.size());
        for (size_t k = 0; k < entries.size();) {
            size_t run = k;
            const entry_t& first = entries[k];
            // Unused ordinals go only with each other, fixed entries must share a segment, and
            // movable ones may mix segments since each carries its own number.
            const auto same_bundle = [&](const entry_t& e) {
                return e.segment == 0 ? first.segment == 0 : first.segment != 0 && e.movable == first.movable &&
                                                                   (e.movable || e.segment == first.segment);
            };
            // The count is one byte, hence the limit of 255. The first entry always matches
            // itself, so each pass makes progress. A fixed entry in segment 3 followed by a
            // movable one in segment 2 gives two bundles, headed 01 03 and 01 FF.
            while (run < entries.size() && run - k < 255 && same_bundle(entries[run]))
                ++run;
            file.push_back(uint8_t(run - k));
            file.push_back(first.segment == 0 ? 0 : first.movable ? 0xFF : first.segment);
            // A bundle of unused ordinals is only its two-byte head.
            for (size_t e = k; first.segment != 0 && e < run; ++e) {
                file.push_back(entries[e].exported ? 1 : 0);
                if (first.movable) {
                    // CD 3F is the INT 3Fh instruction, which each movable entry holds ahead of
                    // its segment number.
                    file.push_back(0xCD);
                    file.push_back(0x3F);
                    file.push_back(entries[e].segment);
                }
                push16(file, entries[e].offset);
            }
            k = run;
        }
        file.push_back(0);
        file.push_back(0);

        at.nonresident_names = uint32_t(file.size());
        // The first entry is the module description, with ordinal 0.
        push_name(file, name + " kit module");
        push16(file, 0);
        for (const name_t& entry : nonresident_names) {
            push_name(file, entry.name);
            push16(file, entry.ordinal);
        }
        file.push_back(0);

        // The segment and resource data, each at the alignment.
        const auto align = [&](uint16_t to) { file.resize((file.size() + (1u << to) - 1) & ~size_t((1u << to) - 1)); };
        for (size_t n = 0; n < segments.size(); ++n) {
            const segment_t& segment = segments[n];
            const size_t table = at.segment_table + 8 * n;
            const uint32_t minimum = segment.minimum == ~0u ? uint32_t(segment.bytes.size()) : segment.minimum;
            const uint32_t moveable = segment.moveable ? 0x10 : 0;
            put16(file, table + 4, segment.kind | moveable | (segment.relocations.empty() ? 0 : 0x100));
            // A size of 10000h becomes 0 in this word, which is how the format writes 64 KB.
            put16(file, table + 6, minimum & 0xFFFF);
            put16(file, table + 2, segment.bytes.size() & 0xFFFF);
            // The sector stays 0 from the reserved table; the zeros pushed here keep the layout
            // vectors in step with `segments`.
            if (segment.empty) {
                at.segment_data.push_back(0);
                at.relocation_records.push_back(0);
                continue;
            }
            // The sector number drops the low bits of the offset, so the data must start on the
            // boundary.
            align(shift);
            at.segment_data.push_back(uint32_t(file.size()));
            put16(file, table, uint32_t(file.size() >> shift));
            // The chain is written into a copy, as the segment belongs to the caller's
            // description.
            std::vector<uint8_t> bytes = segment.bytes;
            for (const relocation_t& relocation : segment.relocations) {
                if (relocation.additive)
                    continue;
                // Each location receives the offset of the next, and the last receives FFFFh. For
                // locations 4 and 10h, the word at 4 becomes 10h and the word at 10h becomes
                // FFFFh, while the record names 4.
                for (size_t k = 0; k < relocation.locations.size(); ++k)
                    put16(bytes, relocation.locations[k],
                          k + 1 < relocation.locations.size() ? relocation.locations[k + 1] : 0xFFFF);
            }
            file.insert(file.end(), bytes.begin(), bytes.end());
            // The records follow the data directly, without alignment.
            at.relocation_records.push_back(uint32_t(file.size()));
            file.insert(file.end(), records[n].begin(), records[n].end());
        }
        for (size_t k = 0; k < resources.size(); ++k) {
            align(resource_shift);
            put16(file, resource_entries[k], uint32_t(file.size() >> resource_shift));
            // Lengths are rounded up to whole units: with a shift of 4, 15 bytes take one unit and
            // 17 take two.
            const uint32_t units = uint32_t((resources[k].bytes.size() + (1u << resource_shift) - 1) >> resource_shift);
            put16(file, resource_entries[k] + 2, units);
            file.insert(file.end(), resources[k].bytes.begin(), resources[k].bytes.end());
        }

        std::vector<uint8_t>& header = file;
        const uint32_t ne = at.ne;
        put16(header, ne, 0x454E);
        put16(header, ne + 4, at.entry_table - ne);
        put16(header, ne + 6, at.nonresident_names - at.entry_table);
        put16(header, ne + 0x0C, flags);
        put16(header, ne + 0x0E, data_segment);
        put16(header, ne + 0x10, heap_size);
        put16(header, ne + 0x12, stack_size);
        put32(header, ne + 0x14, cs_ip);
        put16(header, ne + 0x1C, uint32_t(segments.size()));
        put16(header, ne + 0x1E, uint32_t(modules.size()));
        put16(header, ne + 0x20, at.module_references - at.resident_names);
        put16(header, ne + 0x22, at.segment_table - ne);
        put16(header, ne + 0x24, at.resource_table - ne);
        put16(header, ne + 0x26, at.resident_names - ne);
        put16(header, ne + 0x28, at.module_references - ne);
        put16(header, ne + 0x2A, at.imported_names - ne);
        // This offset counts from the start of the file, unlike the table offsets above, which
        // count from the NE header.
        put32(header, ne + 0x2C, at.nonresident_names);
        put16(header, ne + 0x32, shift);
        // Target system 2 is Windows.
        header[ne + 0x36] = 2;
        if (where)
            *where = at;
        return file;
    }
};

} // namespace ne_kit
