// The resource index of PE modules and the lookups by type, name and
// language.

#include "windows/core/handle_table.h"
#include "windows/core/resource.h"
#include "windows/core/windows_process.h"

#include "lib/exception.h"

#include <deque>

namespace windows {

namespace {

constexpr uint32_t directory_header_size = 16;
constexpr uint32_t entry_size = 8;
constexpr uint32_t subdirectory_bit = 0x80000000;
// Type, name and language make three; deeper trees are damaged or loops.
constexpr uint32_t max_depth = 8;

// Writes a numeric id as a path component, `#10` for 10. The index and the lookup both use it, so
// their keys agree.
zul::string_t<char16_t> number_component(uint32_t value)
{
    zul::string_t<char16_t> text = u"#";
    for (char digit : std::to_string(value))
        text.push_back(char16_t(digit));
    return text;
}

// Both limits of the tree walk, on depth and on entries, end here with an error worded as a failed
// bounds check.
[[noreturn]] void tree_too_large(uint32_t offset, uint64_t size)
{
    throw zul::safe_buffer_error_t("Out of bounds subsetting size %u from offset %u/%llu", directory_header_size,
                                   offset, (unsigned long long)size);
}

} // namespace

// Flattens the tree breadth first into `module.resources`. Type 3, name 1 and a leaf with language
// 1033 give the key `\#3\#1` with the leaf's data value and 1033, so the languages of one resource
// share a key.
void windows_process_t::read_resource_tree(module_t& module, zul::safe_buffer_t directory) const
{
    struct pending_t {
        zul::string_t<char16_t> path;
        uint32_t offset;
        uint32_t depth;
    };
    // Every valid tree has fewer entries than this: each takes 8 bytes.
    const uint64_t entry_limit = directory.size() / entry_size;
    uint64_t entries_seen = 0;
    std::deque<pending_t> queue;
    queue.push_back({u"\\", 0, 1});
    while (!queue.empty()) {
        const pending_t current = std::move(queue.front());
        queue.pop_front();
        // The last two fields of the 16-byte header count the named and the numbered entries that
        // follow it.
        const uint16_t named = directory.get<uint16_t>(uint64_t(current.offset) + 12);
        const uint16_t numbered = directory.get<uint16_t>(uint64_t(current.offset) + 14);
        const uint32_t count = uint32_t(named) + numbered;
        // Checked before any entry of this directory is read. The count runs over the whole tree,
        // so directories that point back at each other run into a limit instead of filling the
        // queue without end.
        if (current.depth > max_depth || entries_seen + count > entry_limit)
            tree_too_large(current.offset, directory.size());
        entries_seen += count;
        for (uint32_t k = 0; k < count; ++k) {
            const zul::safe_buffer_t entry =
                directory.subset(uint64_t(current.offset) + directory_header_size + uint64_t(entry_size) * k,
                                 entry_size);
            const uint32_t name = entry.get<uint32_t>(0);
            const uint32_t data = entry.get<uint32_t>(4);
            if (data & subdirectory_bit) {
                zul::string_t<char16_t> component;
                // Named entries come before the numbered ones, so the index alone tells them
                // apart.
                if (k < named) {
                    // Without its high bit the name is an offset in the directory, to a 16-bit
                    // length with the text 2 bytes after it.
                    const uint32_t at = name & ~subdirectory_bit;
                    zul::buffer_read_ustring(directory, uint64_t(at) + 2, component, directory.get<uint16_t>(at));
                } else {
                    component = number_component(name);
                }
                queue.push_back({current.path + component + u"\\", data & ~subdirectory_bit, current.depth + 1});
            } else {
                zul::string_t<char16_t> key = current.path;
                // The path ends in a separator for appending, while `find_resource` asks without
                // one.
                while (!key.empty() && key.back() == u'\\')
                    key.pop_back();
                module.resources.insert({key, {data, name}});
            }
        }
    }
}

template <bool wide>
live_handle_t<resource_t> windows_process_t::find_resource(uint32_t module_handle, uint32_t type, uint32_t name,
                                                            uint32_t language)
{
    // The low two bits are ignored, so a handle with either of them set finds the same module.
    auto found = modules.find(module_handle & ~uint32_t(3));
    if (found == modules.end() || !found->second)
        return {};
    module_t* module = found->second.get();
    // Resource compilers store names in capitals and the lookup matches
    // them whatever case the program asks in.
    const auto component = [this](uint32_t value) {
        // Values below 0x10000 are ids, others guest addresses of strings. A string `#10`
        // therefore gives the same key as the number 10.
        if (value < 0x10000)
            return number_component(value);
        zul::string_t<char16_t> text = get_ustring<wide>(value, -1);
        for (char16_t& unit : text)
            if (unit >= u'a' && unit <= u'z')
                unit = char16_t(unit - u'a' + u'A');
        return text;
    };
    const zul::string_t<char16_t> key = u"\\" + component(type) + u"\\" + component(name);
    const uint32_t position = module->find_resource_entry(key, language);
    if (position == 0)
        return {};
    // Base plus position tells apart equal positions in different modules, and a repeated lookup
    // gets the same handle back.
    const uint32_t cache_key = module->base() + position;
    auto cached = resources.find(cache_key);
    if (cached != resources.end())
        return cached->second;
    auto made = std::make_unique<resource_t>(*handles, module, position);
    // The pointer is taken before the table receives the object, as `made` is empty after the
    // move.
    resource_t* resource = made.get();
    const uint32_t handle = handles->allocate(std::move(made));
    // Nothing has been cached yet, so a later call can try again.
    if (handle == 0)
        return {};
    live_handle_t<resource_t> holder(handle, resource);
    resources[cache_key] = holder;
    return holder;
}

// The template's body is in this source file, so both string widths have to be instantiated here
// for callers elsewhere.
template live_handle_t<resource_t> windows_process_t::find_resource<false>(uint32_t, uint32_t, uint32_t, uint32_t);
template live_handle_t<resource_t> windows_process_t::find_resource<true>(uint32_t, uint32_t, uint32_t, uint32_t);

module_t* windows_process_t::find_module(uint32_t module_handle, uint32_t fallback) const
{
    // A handle of 0 selects the fallback, which is looked up as given, without the mask.
    auto found = modules.find(module_handle ? module_handle & ~uint32_t(3) : fallback);
    return found == modules.end() ? nullptr : found->second.get();
}

} // namespace windows
