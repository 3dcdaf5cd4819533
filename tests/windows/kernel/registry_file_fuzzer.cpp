// Loads arbitrary bytes as C:\REGISTRY.REG, saves what was read and loads it
// again: the second tree must equal the first. A crash or a read past the
// text is a fault. An even first byte puts the header in front of the rest,
// so that most inputs reach the key and value readers.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fs/filesystem_collection.h"
#include "lib/file.h"
#include "windows/kernel/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes;
    if (data[0] % 2 == 0) {
        for (char16_t unit : std::u16string(u"\uFEFFREGEDIT4\r\n")) {
            bytes.push_back(uint8_t(unit));
            bytes.push_back(uint8_t(unit >> 8));
        }
    }
    bytes.insert(bytes.end(), data + 1, data + size);

    filesystem_collection_t drives;
    drives.mount("C:", "ram", "", 0, false);
    {
        std::unique_ptr<zul::file_interface_t> file = drives.open(dospath_t("C:\\REGISTRY.REG"), 2);
        file->write(bytes.data(), uint32_t(bytes.size()));
    }
    windows::registry_t first;
    first.load(drives);
    first.changed = 1;
    first.save(drives);
    windows::registry_t second;
    second.load(drives);
    if (second.keys != first.keys)
        __builtin_trap();
    return 0;
}
