#pragma once

// The published interface identifiers the DirectX bodies compare with, each
// written once here.

#include "windows/core/guid.h"

#include <cstddef>
#include <cstdint>

namespace windows {

inline constexpr guid_t iid_idirectdraw{0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr guid_t iid_idirectdraw2{0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
inline constexpr guid_t iid_idirectdraw4{0x9C59509A, 0x39BD, 0x11D1, {0x8C, 0x4A, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC5}};
inline constexpr guid_t iid_idirectdraw7{0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
inline constexpr guid_t iid_idirect3dtexture{0x2CDCD9E0, 0x25A0, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
inline constexpr guid_t iid_idirect3dtexture2{0x93281502, 0x8CF8, 0x11D0, {0x89, 0xAB, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};
inline constexpr guid_t iid_idirectdrawgammacontrol{
    0x69C11C3E, 0xB46B, 0x11D1, {0xAD, 0x7A, 0x00, 0xC0, 0x4F, 0xC2, 0x9B, 0x4E}};

// An interface a body hands out for an IID: its name and the version in the
// guest object's extra word.
struct interface_version_t {
    const guid_t* iid;
    const char* interface_name;
    uint32_t version;
};

template <size_t N>
const interface_version_t* find_interface(const interface_version_t (&versions)[N], const guid_t& iid)
{
    for (const interface_version_t& entry : versions)
        if (guid_equal(*entry.iid, iid))
            return &entry;
    return nullptr;
}

} // namespace windows
