// Arbitrary blocks through the version walk: it finds a value inside the
// block, finds nothing, or refuses with its bounds error; a crash, a read
// past the block or a walk that does not end is a fault. The first byte is
// the length of the key path that follows it; the rest is the block.

#include "lib/exception.h"
#include "windows/shell/version_walk.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t path_length = std::min<size_t>(data[0], size - 1);
    zul::string_t<char16_t> path;
    for (size_t index = 0; index < path_length; ++index)
        path.push_back(char16_t(data[1 + index]));
    // The block on a heap block of its own size, so that a read past it is
    // caught.
    const std::vector<uint8_t> block(data + 1 + path_length, data + size);
    try {
        const auto value = windows::version_walk(zul::safe_buffer_t(block.data(), block.size()),
                                                 windows::version_keys(path));
        if (value && value->offset + value->length > block.size())
            std::abort();
    } catch (const zul::safe_buffer_error_t&) {
    }
    return 0;
}
