// ole32.dll: CoCreateInstance knows only the DirectX media classes, whose
// makers live with their objects; there is no registry of classes, no
// apartment and no aggregation.

#include "windows/core/errors.h"
#include "windows/core/guid.h"
#include "windows/core/windows_process.h"

#include <array>

namespace windows {

namespace {

// Each maker knows its own class and interface pairs, matched exactly, and
// answers E_NOINTERFACE for any other: a game asking for IDirectPlay3A or
// IUnknown of a listed class is refused as an unknown class is.
using class_maker_t = uint32_t (windows_process_t::*)(const guid_t& clsid, const guid_t& iid, uint32_t ppv);
constexpr std::array<class_maker_t, 2> class_makers{&windows_process_t::directmusic_co_create,
                                                    &windows_process_t::directplay_co_create};

} // namespace

uint32_t windows_process_t::CoCreateInstance(uint32_t rclsid, uint32_t, uint32_t, uint32_t riid, uint32_t ppv)
{
    const guid_t clsid = read_guid(rclsid);
    const guid_t iid = read_guid(riid);
    for (const class_maker_t make : class_makers)
        if (const uint32_t result = (this->*make)(clsid, iid, ppv); result != e_nointerface)
            return result;
    return e_nointerface;
}

uint32_t windows_process_t::CoInitialize(uint32_t) { return s_ok; }

uint32_t windows_process_t::CoUninitialize() { return 0; }

} // namespace windows
