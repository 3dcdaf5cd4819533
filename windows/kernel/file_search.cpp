// FindFirstFile, FindNextFile and FindClose: one listing job at
// FindFirstFile, whose entries the search hands out unchanged however the
// folder changes afterwards; a listing that would take the open searches
// past their budget is refused.

#include "windows/core/handle_table.h"
#include "windows/core/time_conversion.h"
#include "windows/core/utf16_text.h"
#include "windows/core/windows_process.h"
#include "windows/kernel/file_handles.h"
#include "windows/kernel/filefind.h"
#include "windows/core/errors.h"

#include "fs/filesystem_collection.h"

#include <cstring>
#include <vector>

namespace windows {

namespace {

using entries_t = std::vector<filesystem_base_t::dirent_t>;

// Bytes 0 to 43 hold the attributes, three 8-byte times, the two size halves and two reserved
// words. The name then takes 260 units, and the short name after it takes 14: 44 + 260 + 14 = 318
// for ANSI, 44 + 520 + 28 = 592 for UTF-16.
constexpr size_t name_offset = 44;
constexpr size_t name_units = 260;

void put32(std::vector<uint8_t>& record, size_t offset, uint32_t value) { std::memcpy(&record[offset], &value, 4); }

// WIN32_FIND_DATAA (318 bytes) or WIN32_FIND_DATAW (592), written whole.
// The ANSI name is Windows-1252, as CreateFileA reads it back, with '?' for
// a character it has no byte for; no short name is made.
template <bool W>
std::vector<uint8_t> find_data(const filesystem_base_t::dirent_t& entry)
{
    std::vector<uint8_t> record(W ? 592 : 318, 0);
    put32(record, 0, guest_attributes(entry.attributes));
    const uint64_t time = unix_time_to_filetime(entry.time);
    // The entry has a single time, so creation, last access and last write all receive it, low
    // half first.
    for (size_t at : {4, 12, 20}) {
        put32(record, at, uint32_t(time));
        put32(record, at + 4, uint32_t(time >> 32));
    }
    // The high half of the size, at 28, keeps the zero the record began with.
    put32(record, 32, entry.size);
    if constexpr (W) {
        zul::string_t<char16_t> name;
        append_utf8_as_utf16(name, entry.name.text());
        // Stopping at 260 units keeps a long name out of the short name field at 44 + 520 = 564. A
        // shorter name is ended by the zeros already there.
        for (size_t unit = 0; unit < name.size() && unit < name_units; ++unit) {
            record[name_offset + 2 * unit] = uint8_t(name[unit]);
            record[name_offset + 2 * unit + 1] = uint8_t(name[unit] >> 8);
        }
    } else {
        const zul::string_t<char> name = ansi_bytes(entry.name, name_units);
        std::memcpy(&record[name_offset], name.data(), name.size());
    }
    return record;
}

} // namespace

template <bool W>
uint32_t windows_process_t::FindFirstFileAW(uint32_t lpFileName, uint32_t lpFindFileData)
{
    dospath_t pattern;
    if (!guest_full_path<W>(lpFileName, pattern))
        return 0xFFFFFFFF;
    filesystem_collection_t& drives = drives_of(*this);
    entries_t entries;
    // The job fills the local `entries` by reference and the code below reads it at once, so this
    // relies on async_run returning only when the job is done.
    async_run("FindFirstFile", [&drives, pattern, &entries]() -> uint32_t {
        drives.list(pattern, entries, false);
        return 0;
    });
    if (entries.empty())
        return set_last_error(error_file_not_found, 0xFFFFFFFF);
    // The budget is charged before the search object exists; from then on its destructor gives
    // `cost` back.
    const size_t cost = filefind_t::cost_of(entries);
    if (!filefind_t::take(cost))
        return set_last_error(error_not_enough_memory, 0xFFFFFFFF);
    // Built before the allocation, because the move below empties `entries`.
    const std::vector<uint8_t> record = find_data<W>(entries.front());
    const uint32_t handle = handles->allocate(std::make_unique<filefind_t>(*handles, std::move(entries), cost));
    if (handle == 0)
        return set_last_error(error_too_many_open_files, 0xFFFFFFFF);
    write_guest(lpFindFileData, record.data(), uint32_t(record.size()));
    return handle;
}

template <bool W>
uint32_t windows_process_t::FindNextFileAW(uint32_t hFindFile, uint32_t lpFindFileData)
{
    handle_base_t* object = handles->lookup(hFindFile);
    // The type check must precede the cast, since the guest can pass any handle value.
    if (!object || object->type != filefind_t::handle_type)
        return set_last_error(error_invalid_handle, 0);
    filefind_t& search = *static_cast<filefind_t*>(object);
    if (search.next >= search.entries.size())
        return set_last_error(error_no_more_files, 0);
    // Entry 0 went out with FindFirstFile, so `next` starts at 1: three entries give two successes
    // here, then error_no_more_files. Entries are stored unconverted, so either form can continue
    // a search the other began.
    const std::vector<uint8_t> record = find_data<W>(search.entries[search.next++]);
    write_guest(lpFindFileData, record.data(), uint32_t(record.size()));
    return 1;
}

uint32_t windows_process_t::FindClose(uint32_t hFindFile)
{
    return handles->close(hFindFile, filefind_t::handle_type) ? 1 : set_last_error(error_invalid_handle, 0);
}

#define VELMOX_BOTH_FORMS(W)                                                                                      \
    template uint32_t windows_process_t::FindFirstFileAW<W>(uint32_t, uint32_t);                                 \
    template uint32_t windows_process_t::FindNextFileAW<W>(uint32_t, uint32_t);
VELMOX_BOTH_FORMS(false)
VELMOX_BOTH_FORMS(true)
#undef VELMOX_BOTH_FORMS

} // namespace windows
