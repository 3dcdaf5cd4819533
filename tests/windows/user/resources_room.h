#pragma once

// The resource fuzzer's redirection of a module's resources: data entries
// pointed at an input laid at the very end of the image, in the room the
// module keeps there, and put back when the input is done.

#include "windows/core/module.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace windows_test::resources_fuzz {

constexpr uint32_t resource_directory = 2;

// Whether the last `size` bytes of the image hold no resource table and no
// resource data but that of the resource `room_key` names, when there is
// one: an input there damages nothing the next input reads.
inline bool room_is_free(const windows::module_t& module, uint32_t size, const std::u16string& room_key = u"")
{
    const uint32_t room = module.image.size - size;
    const windows::module_t::directory_t& directory = module.directories.at(resource_directory);
    if (module.image.size < size || directory.rva + directory.size > room)
        return false;
    for (const auto& [key, index] : module.resources) {
        if (!room_key.empty() && key == room_key)
            continue;
        const uint64_t entry = module.resource_entry(index.position);
        const uint32_t offset = uint32_t(entry) - module.base(), end = offset + uint32_t(entry >> 32);
        if (offset < room && end > room)
            return false;
    }
    return true;
}

// Every data entry whose key begins with one of `prefixes` names the input,
// copied to end where the image ends, for the life of the object.
class room_redirect_t {
public:
    room_redirect_t(windows::module_t& module, const std::vector<std::u16string>& prefixes, const uint8_t* input,
                    uint32_t size)
        : module(module)
    {
        const uint32_t offset = module.image.size - size;
        std::memcpy(module.image.host + offset, input, size);
        const uint32_t entry[2] = {offset, size};
        for (const auto& [key, index] : module.resources)
            for (const std::u16string& prefix : prefixes)
                if (key.starts_with(prefix)) {
                    uint8_t* const at = data_entry(index.position);
                    uint64_t old;
                    std::memcpy(&old, at, 8);
                    saved.push_back({index.position, old});
                    std::memcpy(at, entry, 8);
                    break;
                }
    }
    ~room_redirect_t()
    {
        for (const auto& [position, old] : saved)
            std::memcpy(data_entry(position), &old, 8);
    }
    room_redirect_t(const room_redirect_t&) = delete;
    room_redirect_t& operator=(const room_redirect_t&) = delete;

    bool redirected() const { return !saved.empty(); }

private:
    uint8_t* data_entry(uint32_t position) const
    {
        return module.image.host + module.directories[resource_directory].rva + position;
    }

    windows::module_t& module;
    std::vector<std::pair<uint32_t, uint64_t>> saved;
};

} // namespace windows_test::resources_fuzz
