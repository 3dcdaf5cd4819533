// The version and processor answers: Windows 5.0 build 1000 on the 9x
// platform, with MMX and RDTSC.

#include "windows/core/errors.h"
#include "windows/core/windows_process.h"

#include <cstring>
#include <vector>

namespace windows {

namespace {

constexpr uint32_t pf_mmx_instructions_available = 3;
constexpr uint32_t pf_rdtsc_instruction_available = 8;
constexpr char csd_version[] = "Emulated";

void put_dword(std::vector<uint8_t>& record, size_t offset, uint32_t value)
{
    std::memcpy(record.data() + offset, &value, 4);
}

} // namespace

// OSVERSIONINFO is 148 bytes (276 wide), OSVERSIONINFOEX 8 more; the size
// field stays as the caller set it.
template <bool W>
uint32_t windows_process_t::GetVersionExAW(uint32_t lpVersionInformation)
{
    constexpr uint32_t unit = W ? 2 : 1;
    constexpr uint32_t plain_size = 20 + 128 * unit;
    constexpr uint32_t extended_size = plain_size + 8;
    uint32_t size = 0;
    read_guest(lpVersionInformation, &size, 4);
    if (size != plain_size && size != extended_size)
        return set_last_error(error_invalid_parameter, 0);
    std::vector<uint8_t> record(size);
    put_dword(record, 0, size);
    put_dword(record, 4, 5);
    put_dword(record, 8, 0);
    put_dword(record, 12, 1000);
    put_dword(record, 16, 1);  // VER_PLATFORM_WIN32_WINDOWS
    for (size_t k = 0; csd_version[k]; ++k)
        record[20 + k * unit] = uint8_t(csd_version[k]);
    if (size == extended_size) {
        record[plain_size] = 1;      // wServicePackMajor
        record[plain_size + 6] = 1;  // wProductType: VER_NT_WORKSTATION
    }
    write_guest(lpVersionInformation + 4, record.data() + 4, size - 4);
    return 1;
}

uint32_t windows_process_t::IsProcessorFeaturePresent(uint32_t ProcessorFeature)
{
    return ProcessorFeature == pf_mmx_instructions_available || ProcessorFeature == pf_rdtsc_instruction_available;
}

template uint32_t windows_process_t::GetVersionExAW<false>(uint32_t);
template uint32_t windows_process_t::GetVersionExAW<true>(uint32_t);

} // namespace windows
