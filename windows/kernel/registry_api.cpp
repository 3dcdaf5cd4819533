// advapi32's registry: open keys are paths below HKEY_CURRENT_USER or
// HKEY_LOCAL_MACHINE, values come from the machine's registry, and a key's
// default value is the value named "@".

#include "windows/core/errors.h"
#include "windows/core/windows_process.h"

#include "board/system.h"
#include "windows/core/cp1252.h"
#include "windows/core/handle_table.h"
#include "windows/core/time_conversion.h"
#include "windows/core/windows.h"
#include "windows/kernel/regkey.h"
#include "windows/kernel/registry.h"
#include "windows/kernel/registry_jobs.h"

#include <algorithm>
#include <mutex>

namespace windows {

namespace {

constexpr uint32_t hkey_current_user = 0x80000001;
constexpr uint32_t hkey_local_machine = 0x80000002;
// A sub-key address that stands for none.
constexpr uint32_t no_sub_key = 0xFFFFFFFF;

// Guest data is copied in pieces, so that the host buffer grows only as far
// as the guest's memory really reaches.
constexpr uint32_t copy_piece = 0x10000;

// An open key keeps its path as long as its handle is open: a path longer
// than any a game names is refused rather than kept.
constexpr size_t longest_key_path = 4096;

constexpr uint32_t reg_created_new_key = 1;
constexpr uint32_t reg_opened_existing_key = 2;

const zul::string_t<char16_t> default_value_name = u"@";

bool is_string_type(uint32_t type) { return registry_t::value_t(type, {}).is_string(); }

// A key's default value is the one named "@": an empty name, or none.
template <bool W>
zul::string_t<char16_t> value_name(windows_process_t& process, uint32_t address)
{
    zul::string_t<char16_t> name = process.get_ustring<W>(address, -1);
    return name.empty() ? default_value_name : name;
}

} // namespace

template <bool W>
zul::string_t<char16_t> windows_process_t::registry_key_path(uint32_t hKey, uint32_t lpSubKey)
{
    zul::string_t<char16_t> sub_key;
    // A sub-key longer than any path kept is read no further: one more
    // character than that stands for it, a path no key has and none keeps.
    if (lpSubKey != 0 && lpSubKey != no_sub_key && !get_ustring_within<W>(lpSubKey, longest_key_path, sub_key))
        return zul::string_t<char16_t>(longest_key_path + 1, u'?');
    ustring_trim_left(sub_key, "\\");
    zul::string_t<char16_t> path;
    if (hKey == hkey_local_machine) {
        path = u"HKEY_LOCAL_MACHINE\\";
    } else if (hKey == hkey_current_user) {
        path = u"HKEY_CURRENT_USER\\";
    } else {
        // The slot decides; the process bits of the value are not compared.
        handle_base_t* object = handles->lookup(hKey);
        if (!object || object->type != regkey_t::handle_type)
            machine->fatal_error("Unknown base key for registry: %08x\n", hKey);
        const live_handle_t<regkey_t> key(hKey, static_cast<regkey_t*>(object));
        path = key->path + u"\\";
    }
    path += sub_key;
    ustring_trim_right(path, "\\");
    log(log_api, "   RegKey: %ls\n", path);
    return path;
}

template <bool W>
uint32_t windows_process_t::put_registry_value(uint32_t lpData, uint32_t lpcbData, uint32_t lpType, uint32_t type,
                                               const std::vector<uint8_t>& data)
{
    if (lpType)
        write_guest(lpType, &type, 4);
    // The ANSI form gives text one byte per unit.
    const bool narrow = !W && is_string_type(type);
    const uint32_t size = uint32_t(narrow ? data.size() / 2 : data.size());
    if (!lpData) {
        if (lpcbData)
            write_guest(lpcbData, &size, 4);
        return error_success;
    }
    uint32_t room = 0;
    read_guest(lpcbData, &room, 4);
    if (room < size) {
        write_guest(lpcbData, &size, 4);
        return error_more_data;
    }
    if (narrow) {
        std::vector<uint8_t> text(size);
        for (uint32_t k = 0; k < size; ++k)
            text[k] = unicode_to_cp1252(uint16_t(data[2 * k] | data[2 * k + 1] << 8), '?');
        write_guest(lpData, text.data(), size);
    } else {
        write_guest(lpData, data.data(), size);
    }
    write_guest(lpcbData, &size, 4);
    return error_success;
}

template <bool W>
uint32_t windows_process_t::registry_query_value(uint32_t hKey, uint32_t lpSubKey, uint32_t lpValueName,
                                                 uint32_t lpType, uint32_t lpData, uint32_t lpcbData)
{
    const zul::string_t<char16_t> path = registry_key_path<W>(hKey, lpSubKey);
    const registry_t::value_t value = owner->registry.get_value(path, value_name<W>(*this, lpValueName));
    if (!value.exists())
        return error_file_not_found;
    return put_registry_value<W>(lpData, lpcbData, lpType, value.type, value.data);
}

template <bool W>
uint32_t windows_process_t::registry_set_value(uint32_t hKey, uint32_t lpSubKey, uint32_t lpValueName,
                                               uint32_t dwType, uint32_t lpData, uint32_t cbData)
{
    zul::string_t<char16_t> path = registry_key_path<W>(hKey, lpSubKey);
    if (path.size() > longest_key_path)
        return error_invalid_parameter;
    zul::string_t<char16_t> name = value_name<W>(*this, lpValueName);
    // No registry file the next start reads could hold more: refused before
    // the guest's bytes are copied, but a range the guest cannot read still
    // faults where the copy would, at the first byte of its first hole.
    if (cbData > registry_t::max_file_size) {
        for (uint64_t at = lpData; at < uint64_t(lpData) + cbData; at = (at | 0xFFF) + 1) {
            uint8_t byte = 0;
            read_guest(uint32_t(at), &byte, 1);
        }
        return error_no_system_resources;
    }
    // Room for the whole value at once: its pages become the host's as the
    // copy fills them, which the guard is told of, and no growth copies
    // them again.
    std::vector<uint8_t> data;
    data.reserve(cbData);
    for (uint32_t done = 0; done < cbData;) {
        const uint32_t piece = std::min(cbData - done, copy_piece);
        data.resize(done + piece);
        read_guest(lpData + done, data.data() + done, piece);
        done += piece;
    }
    if (is_string_type(dwType)) {
        // ANSI text becomes UTF-16 as every ANSI string does.
        if (!W && !data.empty()) {
            std::vector<uint8_t> units;
            units.reserve(2 * data.size());
            for (uint8_t byte : data) {
                const char16_t unit = cp1252_to_unicode(byte);
                units.push_back(uint8_t(unit));
                units.push_back(uint8_t(unit >> 8));
            }
            data = std::move(units);
        }
        const size_t size = data.size();
        if (size < 2 || data[size - 2] != 0 || data[size - 1] != 0)
            data.insert(data.end(), {0, 0});
    }
    // A value the registry file could not hold with the rest is refused, as
    // Windows refuses one past the registry's quota.
    registry_t::value_t value(dwType, std::move(data));
    const uint32_t stored = async_run(
        "RegSetValueEx", registry_store_job(owner->registry, *machine, std::move(path), std::move(name), std::move(value)));
    return stored ? error_success : error_no_system_resources;
}

uint32_t windows_process_t::RegCloseKey(uint32_t hKey)
{
    return handles->close(hKey, regkey_t::handle_type) ? error_success : error_invalid_handle;
}

template <bool W>
uint32_t windows_process_t::RegCreateKeyAW(uint32_t hKey, uint32_t lpSubKey, uint32_t phkResult)
{
    return RegCreateKeyExAW<W>(hKey, lpSubKey, 0, 0, 0, 0, 0, phkResult, 0);
}

template <bool W>
uint32_t windows_process_t::RegCreateKeyExAW(uint32_t hKey, uint32_t lpSubKey, uint32_t, uint32_t, uint32_t,
                                             uint32_t, uint32_t, uint32_t phkResult, uint32_t lpdwDisposition)
{
    zul::string_t<char16_t> path = registry_key_path<W>(hKey, lpSubKey);
    if (path.size() > longest_key_path)
        return error_invalid_parameter;
    // A key comes into being with its first value: until then it is new.
    const uint32_t disposition = owner->registry.key_exists(path) ? reg_opened_existing_key : reg_created_new_key;
    const uint32_t handle = handles->allocate(std::make_unique<regkey_t>(*handles, std::move(path)));
    // A full handle table fails as every call that makes a handle does.
    if (handle == 0)
        return error_not_enough_memory;
    if (lpdwDisposition)
        write_guest(lpdwDisposition, &disposition, 4);
    write_guest(phkResult, &handle, 4);
    return error_success;
}

template <bool W>
uint32_t windows_process_t::RegOpenKeyAW(uint32_t hKey, uint32_t lpSubKey, uint32_t phkResult)
{
    return RegOpenKeyExAW<W>(hKey, lpSubKey, 0, 0, phkResult);
}

// Every path opens, whether the key exists or not, but for one too long
// to keep or with no handle left.
template <bool W>
uint32_t windows_process_t::RegOpenKeyExAW(uint32_t hKey, uint32_t lpSubKey, uint32_t, uint32_t, uint32_t phkResult)
{
    zul::string_t<char16_t> path = registry_key_path<W>(hKey, lpSubKey);
    if (path.size() > longest_key_path)
        return error_invalid_parameter;
    const uint32_t handle = handles->allocate(std::make_unique<regkey_t>(*handles, std::move(path)));
    if (handle == 0)
        return error_not_enough_memory;
    write_guest(phkResult, &handle, 4);
    return error_success;
}

// A key that holds a value stays. The removal is saved at once: nothing
// saves at the machine's end, and the key would come back on the next run.
template <bool W>
uint32_t windows_process_t::RegDeleteKeyAW(uint32_t hKey, uint32_t lpSubKey)
{
    const zul::string_t<char16_t> path = registry_key_path<W>(hKey, lpSubKey);
    registry_t& registry = owner->registry;
    {
        // No job may store into the key between the test and the removal.
        std::lock_guard lock(registry.tree_lock);
        if (!registry.key_exists(path))
            return error_file_not_found;
        if (registry.get_value_at(path, 0).second.exists())
            return error_dir_not_empty;
        registry.delete_key(path);
    }
    async_run("RegDeleteKey", registry_save_job(registry, *machine));
    return error_success;
}

template <bool W>
uint32_t windows_process_t::RegEnumValueAW(uint32_t hKey, uint32_t dwIndex, uint32_t lpValueName,
                                           uint32_t lpcchValueName, uint32_t, uint32_t lpType, uint32_t lpData,
                                           uint32_t lpcbData)
{
    const auto [name, value] = owner->registry.get_value_at(registry_key_path<W>(hKey, no_sub_key), dwIndex);
    if (!value.exists())
        return error_no_more_items;
    const uint32_t length = uint32_t(name.size());
    if (lpValueName) {
        uint32_t room = 0;
        read_guest(lpcchValueName, &room, 4);
        const uint32_t written = put_ustring<W>(lpValueName, room, name);
        write_guest(lpcchValueName, &written, 4);
        // A cut name is no success, whatever the data part would give.
        if (room < length + 1)
            return error_more_data;
    } else if (lpcchValueName) {
        write_guest(lpcchValueName, &length, 4);
    }
    return put_registry_value<W>(lpData, lpcbData, lpType, value.type, value.data);
}

template <bool W>
uint32_t windows_process_t::RegQueryInfoKeyAW(uint32_t hKey, uint32_t lpClass, uint32_t lpcchClass, uint32_t,
                                              uint32_t lpcSubKeys, uint32_t lpcbMaxSubKeyLen,
                                              uint32_t lpcbMaxClassLen, uint32_t lpcValues,
                                              uint32_t lpcbMaxValueNameLen, uint32_t lpcbMaxValueLen,
                                              uint32_t lpcbSecurityDescriptor, uint32_t lpftLastWriteTime)
{
    registry_t::key_info_t info;
    if (!owner->registry.get_key_info(registry_key_path<W>(hKey, no_sub_key), info))
        return error_file_not_found;
    // Keys have no class.
    if (lpClass) {
        uint32_t room = 0;
        read_guest(lpcchClass, &room, 4);
        const uint32_t written = put_ustring<W>(lpClass, room, {});
        write_guest(lpcchClass, &written, 4);
    }
    const std::pair<uint32_t, uint32_t> outputs[] = {
        {lpcSubKeys, info.subkeys},
        {lpcbMaxSubKeyLen, info.max_subkey_length},
        {lpcbMaxClassLen, 0},
        {lpcValues, info.values},
        {lpcbMaxValueNameLen, info.max_value_name_length},
        {lpcbMaxValueLen, info.max_value_data_length},
        {lpcbSecurityDescriptor, 0},
    };
    for (const auto& [address, number] : outputs) {
        if (address)
            write_guest(address, &number, 4);
    }
    if (lpftLastWriteTime) {
        // The emulated system time, as GetSystemTimeAsFileTime gives it.
        const uint64_t milliseconds = owner->start_unix_time * 1000 + owner->elapsed_ms();
        const uint64_t filetime = filetime_of_1970 + milliseconds * 10000;
        write_guest(lpftLastWriteTime, &filetime, 8);
    }
    return error_success;
}

template <bool W>
uint32_t windows_process_t::RegQueryValueAW(uint32_t hKey, uint32_t lpSubKey, uint32_t lpData, uint32_t lpcbData)
{
    return registry_query_value<W>(hKey, lpSubKey, 0, 0, lpData, lpcbData);
}

template <bool W>
uint32_t windows_process_t::RegQueryValueExAW(uint32_t hKey, uint32_t lpValueName, uint32_t, uint32_t lpType,
                                              uint32_t lpData, uint32_t lpcbData)
{
    return registry_query_value<W>(hKey, 0, lpValueName, lpType, lpData, lpcbData);
}

template <bool W>
uint32_t windows_process_t::RegSetValueAW(uint32_t hKey, uint32_t lpSubKey, uint32_t dwType, uint32_t lpData,
                                          uint32_t cbData)
{
    return registry_set_value<W>(hKey, lpSubKey, 0, dwType, lpData, cbData);
}

template <bool W>
uint32_t windows_process_t::RegSetValueExAW(uint32_t hKey, uint32_t lpValueName, uint32_t, uint32_t dwType,
                                            uint32_t lpData, uint32_t cbData)
{
    return registry_set_value<W>(hKey, 0, lpValueName, dwType, lpData, cbData);
}

#define REGISTRY_FORMS(W)                                                                                            \
    template zul::string_t<char16_t> windows_process_t::registry_key_path<W>(uint32_t, uint32_t);                   \
    template uint32_t windows_process_t::put_registry_value<W>(uint32_t, uint32_t, uint32_t, uint32_t,              \
                                                               const std::vector<uint8_t>&);                        \
    template uint32_t windows_process_t::registry_query_value<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,  \
                                                                 uint32_t);                                         \
    template uint32_t windows_process_t::RegCreateKeyAW<W>(uint32_t, uint32_t, uint32_t);                           \
    template uint32_t windows_process_t::RegCreateKeyExAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,      \
                                                             uint32_t, uint32_t, uint32_t, uint32_t);               \
    template uint32_t windows_process_t::RegOpenKeyAW<W>(uint32_t, uint32_t, uint32_t);                             \
    template uint32_t windows_process_t::RegOpenKeyExAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);       \
    template uint32_t windows_process_t::RegEnumValueAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,        \
                                                           uint32_t, uint32_t, uint32_t);                           \
    template uint32_t windows_process_t::RegQueryInfoKeyAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,     \
                                                              uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,     \
                                                              uint32_t, uint32_t);                                  \
    template uint32_t windows_process_t::RegQueryValueAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);                \
    template uint32_t windows_process_t::RegQueryValueExAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,     \
                                                              uint32_t);                                            \
    template uint32_t windows_process_t::registry_set_value<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,    \
                                                               uint32_t);                                           \
    template uint32_t windows_process_t::RegSetValueAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);        \
    template uint32_t windows_process_t::RegSetValueExAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,       \
                                                            uint32_t);                                              \
    template uint32_t windows_process_t::RegDeleteKeyAW<W>(uint32_t, uint32_t);
REGISTRY_FORMS(false)
REGISTRY_FORMS(true)
#undef REGISTRY_FORMS

} // namespace windows
