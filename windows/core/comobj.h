#pragma once

// The host side of the emulated DirectX objects and what the guest sees of
// them. Every interface the guest holds is a 12-byte guest COM object in the
// process heap; the interface pointer is its address, and the word at
// offset 0 leads to the interface's vtable of COM stubs. Each interface has
// a handle of its own (a duplicate for every interface after the first),
// so the object's `ref_count` counts the references of all its interfaces
// and each interface's slot counts its own in the slot's open count.

#include "windows/core/handle_base.h"

#include <cstdint>

namespace windows {

// The guest COM object, little-endian in guest memory.
struct guest_com_object_t {
    uint32_t vtable;
    // The interface's handle of the host object.
    uint32_t handle;
    // Chosen by the creating body: the interface version for DirectDraw and
    // Direct3D.
    uint32_t extra;
};
static_assert(sizeof(guest_com_object_t) == 12, "the guest COM object is three dwords");

// Base of the host objects behind COM interfaces; its `ref_count` is the
// COM reference count.
class comobj_t : public handle_base_t {
public:
    comobj_t(handle_table_t& owner, uint8_t handle_type) : handle_base_t(owner, handle_type, com) {}
};

} // namespace windows
