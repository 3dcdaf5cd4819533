// Mappings of the paging file and the views of their one range. A view is
// the range itself, from an offset; the process counts the views it handed
// out, and a view outlives the mapping's handles.

#include "windows/core/errors.h"
#include "windows/kernel/mapping.h"

#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"

#include "board/system.h"

namespace windows {

namespace {

constexpr uint32_t allocation_granularity = 0x1000;

} // namespace

// A range from 500000h to 510000h under handle 24h reads "24h[Mapping:500000h@10000h]": the start,
// then the size.
zul::string_t<char> mapping_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[Mapping:%Xh@%Xh]", handle_value, view_begin, view_end - view_begin);
}

// The name is looked up before anything is reserved, so that re-creating a
// name (the single-instance check) takes no address space.
template <bool W>
uint32_t windows_process_t::CreateFileMappingAW(uint32_t hFile, uint32_t, uint32_t, uint32_t dwMaximumSizeHigh,
                                                uint32_t dwMaximumSizeLow, uint32_t lpName)
{
    // FFFFFFFFh in place of a file handle asks for memory backed by the paging file, the one kind
    // made here.
    if (hFile != 0xFFFFFFFF)
        machine->fatal_error("CreateFileMapping called with handle");
    if (dwMaximumSizeHigh != 0)
        machine->fatal_error("CreateFileMapping called with non-zero maxsizehi");
    zul::string_t<char16_t> name;
    if (lpName != 0) {
        if (!get_ustring_within<W>(lpName, handle_table_t::longest_name, name))
            return set_last_error(error_filename_exced_range, 0);
        // An existing name gives a second handle to the same object, and the size asked for is
        // ignored. The guest tells this from a new mapping by the last error alone.
        if (handles->names.count(name)) {
            const uint32_t copy = handles->duplicate(handles->names[name]);
            return copy ? set_last_error(error_already_exists, copy) : set_last_error(error_not_enough_memory, 0);
        }
    }
    if (dwMaximumSizeLow == 0)
        return set_last_error(error_invalid_parameter, 0);
    const reservation_t range = reserve_virtual(dwMaximumSizeLow, 0);
    if (range.address == 0)
        return set_last_error(error_not_enough_memory, 0);
    const uint32_t end = range.address + dwMaximumSizeLow;
    uint32_t handle;
    if (lpName == 0)
        handle = handles->create<mapping_t>(this, range.address, end).handle();
    else
        handle = handles->create_named<mapping_t>(name, this, range.address, end).handle;
    if (handle == 0) {
        // Without a handle the guest has no way to name the range, so the reservation is undone
        // here.
        free_virtual(range.address);
        return set_last_error(error_not_enough_memory, 0);
    }
    // A new named mapping clears the last error, so that a stale error_already_exists is not taken
    // for an existing one. A nameless mapping leaves it as it was.
    return lpName == 0 ? handle : set_last_error(0, handle);
}

uint32_t windows_process_t::MapViewOfFile(uint32_t hFileMappingObject, uint32_t dwDesiredAccess,
                                          uint32_t dwFileOffsetHigh, uint32_t dwFileOffsetLow,
                                          uint32_t dwNumberOfBytesToMap)
{
    return MapViewOfFileEx(hFileMappingObject, dwDesiredAccess, dwFileOffsetHigh, dwFileOffsetLow,
                           dwNumberOfBytesToMap, 0);
}

// Maps nothing anew: the address returned is the mapping's start plus the offset, and the view is
// only counted. The access argument is ignored.
uint32_t windows_process_t::MapViewOfFileEx(uint32_t hFileMappingObject, uint32_t, uint32_t dwFileOffsetHigh,
                                            uint32_t dwFileOffsetLow, uint32_t dwNumberOfBytesToMap,
                                            uint32_t lpBaseAddress)
{
    handle_base_t* object = handles->lookup(hFileMappingObject);
    if (!object || object->type != mapping_t::handle_type)
        return set_last_error(error_invalid_handle, 0);
    const auto& mapping = static_cast<const mapping_t&>(*object);
    const uint64_t size = mapping.view_end - mapping.view_begin;
    // The range was reserved by the process that made the mapping, so its addresses serve no
    // other. The offset is compared with the size here because the subtraction below would wrap
    // for a larger one.
    if (mapping.process != this || dwFileOffsetHigh != 0 || dwFileOffsetLow > size)
        return set_last_error(error_access_denied, 0);
    if (dwFileOffsetLow % allocation_granularity != 0)
        return set_last_error(error_mapped_alignment, 0);
    // A count of 0 means the rest of the range: with a size of 3000h and an offset of 1000h it is
    // 2000h. A count of 2001h would end at 3001h and be refused; the sum is taken in 64 bits and
    // cannot wrap.
    const uint64_t bytes = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : size - dwFileOffsetLow;
    if (dwFileOffsetLow + bytes > size)
        return set_last_error(error_access_denied, 0);
    const uint32_t view = mapping.view_begin + dwFileOffsetLow;
    // A view cannot be placed elsewhere, so a wished address is accepted only if it is the one the
    // view has anyway.
    if (lpBaseAddress != 0 && lpBaseAddress != view)
        return set_last_error(error_invalid_address, 0);
    // Views with the same start share one entry, which begins with a count of 0 when it is new.
    // Its end is that of the longest of them.
    mapped_view_t& counted = mapped_views[view];
    ++counted.count;
    counted.end = std::max(counted.end, view + bytes);
    return view;
}

// Takes the exact start of a view; an address inside one is refused. After two mappings at one
// address the first call lowers the count to 1 and the second drops the entry.
uint32_t windows_process_t::UnmapViewOfFile(uint32_t lpBaseAddress)
{
    const auto view = mapped_views.find(lpBaseAddress);
    if (view == mapped_views.end())
        return set_last_error(error_invalid_address, 0);
    if (--view->second.count == 0)
        mapped_views.erase(view);
    return 1;
}

uint32_t windows_process_t::FlushViewOfFile(uint32_t lpBaseAddress, uint32_t)
{
    // upper_bound gives the first view that starts above the address, so the one before it is the
    // nearest starting at or below. The test against begin() must come first, as there may be none
    // to step back to. For a single view from 500000h to 503000h, 502FFFh succeeds and 503000h
    // fails.
    auto view = mapped_views.upper_bound(lpBaseAddress);
    if (view != mapped_views.begin() && lpBaseAddress < (--view)->second.end)
        return 1;
    return set_last_error(error_invalid_address, 0);
}

// Applies the same length limit as the creating call, before any lookup. A result of 0 from
// open_named_event is reported as error_file_not_found.
template <bool W>
uint32_t windows_process_t::OpenFileMappingAW(uint32_t, uint32_t, uint32_t lpName)
{
    zul::string_t<char16_t> name;
    if (!get_ustring_within<W>(lpName, handle_table_t::longest_name, name))
        return set_last_error(error_filename_exced_range, 0);
    const uint32_t handle = open_named_event(name);
    return handle ? handle : set_last_error(error_file_not_found, 0);
}

// The template bodies are visible in this source file only, so both forms are instantiated here
// for callers elsewhere to link against.
template uint32_t windows_process_t::CreateFileMappingAW<false>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                                uint32_t);
template uint32_t windows_process_t::CreateFileMappingAW<true>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                               uint32_t);
template uint32_t windows_process_t::OpenFileMappingAW<false>(uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::OpenFileMappingAW<true>(uint32_t, uint32_t, uint32_t);

} // namespace windows
