/*
 * Looks up a module's exports, ordinals and resources, and hands out bounded views of its guest
 * image. The spans all go through view(), which does the cutting. A resource takes two steps:
 * find_resource_entry() turns a key into a position in the resource directory, and
 * resource_entry() or resource_data_span() reads the data entry at that position.
 */
#include "windows/core/module.h"

#include <algorithm>

namespace windows {

namespace {

constexpr uint32_t resource_directory = 2;

} // namespace

module_t::module_t(dospath_t module_path, guest_block_t memory)
    : path(std::move(module_path)), emulated(1), image(std::move(memory))
{
}

module_t::module_t(dospath_t module_path, guest_block_t memory, uint32_t entry, uint32_t stack, uint32_t heap,
                   uint32_t image_version, uint32_t stack_start)
    : path(std::move(module_path)),
      emulated(0),
      entry_point(entry),
      initial_stack(stack_start),
      stack_size(stack),
      heap_size(heap),
      version(image_version),
      image(std::move(memory))
{
}

void module_t::add_export(uint32_t address, const char* name, uint16_t ordinal)
{
    // A name or ordinal added again replaces the earlier address.
    if (name)
        exports[zul::string_t<char>(name)] = address;
    if (ordinal != 0)
        ordinals[ordinal] = address;
}

uint32_t module_t::find_export(const zul::string_t<char>& name) const
{
    auto entry = exports.find(name);
    return entry == exports.end() ? 0 : entry->second;
}

uint32_t module_t::find_ordinal(uint16_t ordinal) const
{
    auto entry = ordinals.find(ordinal);
    return entry == ordinals.end() ? 0 : entry->second;
}

uint32_t module_t::find_resource_entry(const zul::string_t<char16_t>& key, uint32_t language) const
{
    // A multimap keeps equal keys in insertion order, which is what makes the first match the
    // earliest registered.
    auto [first, last] = resources.equal_range(key);
    for (auto entry = first; entry != last; ++entry) {
        if (language == 0 || entry->second.language == language)
            return entry->second.position;
    }
    return 0;
}

zul::safe_buffer_t module_t::view(uint64_t offset, uint64_t end) const
{
    // Past this test the offset is inside the image, so the subtraction below cannot wrap as long
    // as `end` is not below `offset`. In an image of 0x3000 bytes, offset 0x2F00 and end 0x3400
    // give 0x100 bytes.
    if (!image.host || offset >= image.size)
        return {};
    return zul::safe_buffer_t(image.host + offset, std::min<uint64_t>(end, image.size) - offset);
}

zul::safe_buffer_t module_t::directory_span(uint32_t index) const
{
    if (index >= directories.size() || directories[index].size == 0)
        return {};
    const directory_t& directory = directories[index];
    return view(directory.rva, uint64_t(directory.rva) + directory.size);
}

zul::safe_buffer_t module_t::image_span(uint32_t address, uint32_t size) const
{
    // An address below the base wraps above the image and gets nothing.
    const uint32_t offset = address - base();
    return view(offset, size == 0 ? UINT64_MAX : uint64_t(offset) + size);
}

uint64_t module_t::resource_entry(uint32_t position) const
{
    const zul::safe_buffer_t section = directory_span(resource_directory);
    const uint32_t data = section.get<uint32_t>(position);
    // Added in 64 bits, so a position near the top of the 32-bit range does not wrap round to the
    // start of the directory.
    const uint32_t size = section.get<uint32_t>(uint64_t(position) + 4);
    return uint64_t(base() + data) | uint64_t(size) << 32;
}

zul::safe_buffer_t module_t::resource_data_span(uint32_t position) const
{
    const zul::safe_buffer_t section = directory_span(resource_directory);
    const uint32_t data = section.get<uint32_t>(position);
    const uint32_t size = section.get<uint32_t>(uint64_t(position) + 4);
    // A size of 0, or one past the image, takes the rest of the image.
    const uint64_t end = uint64_t(data) + size;
    return view(data, size == 0 || end > image.size ? UINT64_MAX : end);
}

} // namespace windows
