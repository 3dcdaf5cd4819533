#pragma once

#include "lib/dospath.h"
#include "lib/safe_buffer.h"
#include "lib/string.h"
#include "windows/core/guest_block.h"

#include <cstdint>
#include <map>
#include <vector>

namespace windows {

// One module of an emulated process: an executable or DLL loaded from a
// drive (PE or NE) or an emulated DLL made from the export tables. It owns
// its guest image and keeps what the rest of the system looks up in it.
//
// Every view is cut at the end of the image, with its ends computed in 64
// bits: relative addresses and sizes come from the file.
class module_t {
public:
    struct section_t {
        uint32_t address;  // PE: VirtualAddress; NE: offset in the image
        uint32_t size;
        uint32_t value;  // PE: Characteristics; NE: the selector
        zul::string_t<char> name;
    };
    struct directory_t {
        uint32_t rva;
        uint32_t size;
    };
    struct resource_index_t {
        // Offset of the resource's data entry in the resource directory.
        uint32_t position;
        uint32_t language;
    };

    // An emulated module: no start-up values.
    module_t(dospath_t module_path, guest_block_t image);
    module_t(dospath_t module_path, guest_block_t image, uint32_t entry, uint32_t stack, uint32_t heap,
             uint32_t image_version, uint32_t stack_start);
    module_t(const module_t&) = delete;
    module_t& operator=(const module_t&) = delete;
    virtual ~module_t() = default;

    // A null name or a 0 ordinal leaves that map alone.
    void add_export(uint32_t address, const char* name, uint16_t ordinal);
    // Names are case-sensitive; 0 when absent.
    uint32_t find_export(const zul::string_t<char>& name) const;
    uint32_t find_ordinal(uint16_t ordinal) const;
    // The key is "\type\name", numbers as "#n". Language 0 takes the entry
    // registered first. 0 when absent.
    uint32_t find_resource_entry(const zul::string_t<char16_t>& key, uint32_t language) const;

    zul::safe_buffer_t directory_span(uint32_t index) const;
    // Size 0 reaches to the end of the image.
    zul::safe_buffer_t image_span(uint32_t address, uint32_t size) const;
    // The data entry at `position` of the resource directory: the data's
    // guest address in the low half, its size in the high half. Throws when
    // the entry does not lie inside the directory.
    uint64_t resource_entry(uint32_t position) const;
    zul::safe_buffer_t resource_data_span(uint32_t position) const;

    uint32_t base() const { return image.guest_address; }

    dospath_t path;
    uint8_t emulated;
    uint8_t thread_notifications_off = 0;
    uint16_t selector16 = 0;
    // 64 bits: LoadLibrary of a loaded module raises it without end, and a
    // count that wrapped would unload a module still in use.
    uint64_t load_count = 1;
    uint32_t entry_point = 0;
    uint32_t initial_stack = 0;
    uint32_t stack_size = 0;
    uint32_t heap_size = 0;
    uint32_t version = 0;
    guest_block_t image;
    std::vector<section_t> sections;
    std::vector<directory_t> directories;
    std::map<zul::string_t<char>, uint32_t> exports;
    std::map<uint16_t, uint32_t> ordinals;
    std::multimap<zul::string_t<char16_t>, resource_index_t> resources;

private:
    // The image bytes [offset, end), end cut at the image's end.
    zul::safe_buffer_t view(uint64_t offset, uint64_t end) const;
};

} // namespace windows
