// version.dll: the version resource of a module loaded as data, copied as
// stored, and searched in the caller's copy through a bounded view of it:
// the copy is guest memory the game may have changed.

#include "windows/shell/version_walk.h"
#include "windows/core/windows_process.h"

#include <algorithm>
#include <vector>

namespace windows {

namespace {

constexpr uint32_t load_library_as_datafile = 2;
constexpr uint32_t version_resource_name = 1, rt_version = 16;

} // namespace

template <bool W>
uint32_t windows_process_t::GetFileVersionInfoSizeAW(uint32_t lptstrFilename, uint32_t lpdwHandle)
{
    const uint32_t module = LoadLibraryExAW<W>(lptstrFilename, 0, load_library_as_datafile);
    if (module == 0)
        return 0;
    const uint32_t resource = FindResourceAW<W>(module, version_resource_name, rt_version);
    const uint32_t size = resource ? SizeofResource(module, resource) : 0;
    FreeLibrary(module);
    if (lpdwHandle) {
        const uint32_t zero = 0;
        write_guest(lpdwHandle, &zero, 4);
    }
    return size;
}

template <bool W>
uint32_t windows_process_t::GetFileVersionInfoAW(uint32_t lptstrFilename, uint32_t, uint32_t dwLen, uint32_t lpData)
{
    const uint32_t module = LoadLibraryExAW<W>(lptstrFilename, 0, load_library_as_datafile);
    if (module == 0)
        return 0;
    uint32_t result = 0;
    if (const uint32_t resource = FindResourceAW<W>(module, version_resource_name, rt_version)) {
        const uint32_t size = SizeofResource(module, resource);
        const uint32_t loaded = LoadResource(module, resource);
        if (const uint32_t address = loaded ? LockResource(loaded) : 0) {
            std::vector<uint8_t> bytes(std::min(size, dwLen));
            read_guest(address, bytes.data(), uint32_t(bytes.size()));
            write_guest(lpData, bytes.data(), uint32_t(bytes.size()));
            result = 1;
        }
    }
    FreeLibrary(module);
    return result;
}

// The block's size is its first word, which the guest may have changed: 0
// reaches to the end of the block's reservation, and a block that does not
// lie in one reservation is not searched.
template <bool W>
uint32_t windows_process_t::VerQueryValueAW(uint32_t pBlock, uint32_t lpSubBlock, uint32_t lplpBuffer,
                                            uint32_t puLen)
{
    const std::vector<zul::string_t<char16_t>> keys = version_keys(get_ustring<W>(lpSubBlock, -1));
    uint16_t block_size = 0;
    read_guest(pBlock, &block_size, 2);
    const span_t span = guest_span(pBlock, block_size);
    if (span.length == 0)
        return 0;
    const std::optional<version_value_t> value = version_walk(zul::safe_buffer_t(span.host, span.length), keys);
    if (!value)
        return 0;
    const uint32_t address = pBlock + uint32_t(value->offset);
    const uint32_t length = value->length;
    write_guest(lplpBuffer, &address, 4);
    write_guest(puLen, &length, 4);
    return 1;
}

#define VELMOX_VERSION_FORMS(W)                                                                                    \
    template uint32_t windows_process_t::GetFileVersionInfoSizeAW<W>(uint32_t, uint32_t);                         \
    template uint32_t windows_process_t::GetFileVersionInfoAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);         \
    template uint32_t windows_process_t::VerQueryValueAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);
VELMOX_VERSION_FORMS(false)
VELMOX_VERSION_FORMS(true)

} // namespace windows
