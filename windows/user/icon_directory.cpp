// LookupIconIdFromDirectory: the directory choice over guest memory, whose
// bad pointers raise the guest's own fault.

#include "windows/user/icon_directory.h"

#include "windows/core/windows_process.h"

namespace windows {

uint32_t windows_process_t::LookupIconIdFromDirectoryEx(uint32_t presbits, uint32_t fIcon, uint32_t, uint32_t,
                                                        uint32_t Flags)
{
    const auto read = [this, presbits](uint32_t offset, uint8_t* bytes, uint32_t count) {
        read_guest(presbits + offset, bytes, count);
        return true;
    };
    return choose_directory_image(read, fIcon != 0, Flags);
}

uint32_t windows_process_t::LookupIconIdFromDirectory(uint32_t presbits, uint32_t fIcon)
{
    return LookupIconIdFromDirectoryEx(presbits, fIcon, 32, 32, fIcon ? 0 : lr_monochrome);
}

} // namespace windows
