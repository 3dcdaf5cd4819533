// ole32.dll: CoCreateInstance knows only the DirectX media classes, whose
// makers live with their objects; there is no registry of classes, no
// apartment and no aggregation.

#include "windows/core/guid.h"
#include "windows/core/windows_process.h"

#include <array>

namespace windows {

namespace {

constexpr uint32_t s_ok = 0;
constexpr uint32_t e_nointerface = 0x80004002;

struct creatable_class_t {
    guid_t clsid;
    guid_t iid;
    // S_OK with the interface at ppv, or E_OUTOFMEMORY with nothing made.
    uint32_t (windows_process_t::*make)(const guid_t& clsid, const guid_t& iid, uint32_t ppv);
};

// The class and interface must both match: a game asking for IDirectPlay3A
// or IUnknown of a listed class is refused as an unknown class is.
constexpr std::array<creatable_class_t, 3> creatable_classes{{
    {{0xD2AC2892, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}},  // CLSID_DirectMusicLoader
     {0x2FFAACA2, 0x5DCA, 0x11D2, {0xAF, 0xA6, 0x00, 0xAA, 0x00, 0x24, 0xD8, 0xB6}},  // IID_IDirectMusicLoader
     &windows_process_t::directmusic_co_create},
    {{0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}},  // CLSID_DirectMusic
     {0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}},  // IID_IDirectMusic
     &windows_process_t::directmusic_co_create},
    {{0xD1EB6D20, 0x8923, 0x11D0, {0x9D, 0x97, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}},  // CLSID_DirectPlay
     {0x133EFE40, 0x32DC, 0x11D0, {0x9C, 0xFB, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}},  // IID_IDirectPlay3
     &windows_process_t::directplay_co_create},
}};

} // namespace

uint32_t windows_process_t::CoCreateInstance(uint32_t rclsid, uint32_t, uint32_t, uint32_t riid, uint32_t ppv)
{
    const guid_t clsid = read_guid(rclsid);
    const guid_t iid = read_guid(riid);
    for (const creatable_class_t& row : creatable_classes)
        if (guid_equal(clsid, row.clsid) && guid_equal(iid, row.iid))
            return (this->*row.make)(clsid, iid, ppv);
    return e_nointerface;
}

uint32_t windows_process_t::CoInitialize(uint32_t) { return s_ok; }

uint32_t windows_process_t::CoUninitialize() { return 0; }

} // namespace windows
