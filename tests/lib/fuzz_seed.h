#pragma once

// Writing one seed file of a fuzz target's corpus.

#include <cstdio>
#include <string>

namespace fuzz_seed {

// Writes `size` bytes as `folder`/`name`; false, with a message, on failure.
inline bool write(const std::string& folder, const std::string& name, const void* data, size_t size)
{
    const std::string path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file && std::fwrite(data, 1, size, file) == size;
    if (file && std::fclose(file) != 0)
        written = false;
    if (!written)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return written;
}

} // namespace fuzz_seed
