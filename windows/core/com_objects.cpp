// Guest COM objects: creation for first and further interfaces, the words a
// body reads back, references and release.

#include "windows/core/comobj.h"
#include "windows/core/guid.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"

#include "board/system.h"

namespace windows {

uint32_t windows_process_t::com_vtable(const char* interface_name)
{
    const auto found = com_classes.find(zul::string_t<char>(interface_name));
    if (found == com_classes.end())
        machine->fatal_error("Unable to find COM class %s", interface_name);
    return found->second;
}

handle_base_t* windows_process_t::com_object_of(uint32_t handle)
{
    handle_base_t* const object = handles->lookup(handle);
    return object && (object->category & handle_base_t::com) ? object : nullptr;
}

uint32_t windows_process_t::place_com_object(uint32_t out, uint32_t vtable, const char* interface_name,
                                             uint32_t handle, uint32_t extra)
{
    const uint32_t address = heap_alloc(process_heap.handle(), 0, sizeof(guest_com_object_t));
    if (address == 0)
        return 0;
    const guest_com_object_t words{vtable, handle, extra};
    write_guest(address, &words, sizeof words);
    log(log_api, "   COM object %Xh, handle %Xh (%s)\n", address, handle, interface_name);
    if (out != 0)
        write_guest(out, &address, 4);
    return address;
}

uint32_t windows_process_t::new_com_object(uint32_t out, const char* interface_name, uint32_t handle, uint32_t extra)
{
    return place_com_object(out, com_vtable(interface_name), interface_name, handle, extra);
}

uint32_t windows_process_t::new_com_interface(uint32_t out, const char* interface_name, uint32_t handle,
                                              uint32_t extra)
{
    const uint32_t vtable = com_vtable(interface_name);
    if (!handles->lookup(handle))
        return place_com_object(out, vtable, interface_name, 0, extra);
    const uint32_t copy = handles->duplicate(handle);
    if (copy == 0)
        return 0;
    const uint32_t address = place_com_object(out, vtable, interface_name, copy, extra);
    if (address == 0) {
        // The heap is full: the duplicate's reference and slot go again.
        handles->close(copy);
        handles->free_duplicate_slot(copy);
    }
    return address;
}

uint32_t windows_process_t::com_object_handle(uint32_t interface_pointer)
{
    uint32_t handle = 0;
    if (interface_pointer != 0)
        read_guest(interface_pointer + 4, &handle, 4);
    return handle;
}

uint32_t windows_process_t::com_object_data(uint32_t interface_pointer)
{
    uint32_t extra = 0;
    if (interface_pointer != 0)
        read_guest(interface_pointer + 8, &extra, 4);
    return extra;
}

void windows_process_t::com_add_ref(uint32_t interface_pointer)
{
    const uint32_t handle = com_object_handle(interface_pointer);
    handle_base_t* const object = com_object_of(handle);
    if (!object || object->ref_count < 0)
        return;
    object->add_ref();
    handle_table_t::slot_t& slot = handles->slots[handle_table_t::index_of(handle)];
    if (slot.open_count != UINT32_MAX)
        ++slot.open_count;
}

bool windows_process_t::com_release(uint32_t interface_pointer, const std::function<void()>& last_reference)
{
    const uint32_t handle = com_object_handle(interface_pointer);
    handle_base_t* const object = com_object_of(handle);
    if (!object)
        return false;
    const live_handle_t<handle_base_t> held(handle, object);
    const int64_t references = object->ref_count;
    if (references == 1 && last_reference)
        last_reference();
    handles->close_category(handle, handle_base_t::com);
    if (references == 1) {
        heap_free(process_heap.handle(), 0, interface_pointer);
        return true;
    }
    // Other interfaces keep the object, but this one has no reference left:
    // its guest object goes, and its slot when it is a duplicate. Keeping
    // them until the object dies would let a program that queries and
    // releases an interface every frame fill the handle table.
    const handle_table_t::slot_t& slot = handles->slots[handle_table_t::index_of(handle)];
    if (slot.object == object && slot.base == handles->base && slot.open_count == 0) {
        heap_free(process_heap.handle(), 0, interface_pointer);
        handles->free_duplicate_slot(handle);
    }
    return false;
}

guid_t windows_process_t::read_guid(uint32_t address)
{
    guid_t guid;
    read_guest(address, &guid, sizeof guid);
    // The text only for a line that may be due: QueryInterface runs often.
    if (log_api->level >= 2)
        log(log_api, "   %08x: %s\n", address, guid_to_string(guid).c_str());
    return guid;
}

} // namespace windows
