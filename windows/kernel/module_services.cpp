// Module lookup and loading, procedure addresses and the resource calls.
// A module handle is the image base (bit 0 set for a data-file load); an
// HRSRC is the offset of the resource's data entry, and a resource's data
// handle the handle of its cached resource object.

#include "windows/core/errors.h"
#include "windows/core/handle_table.h"
#include "windows/core/module.h"
#include "windows/core/resource.h"
#include "windows/core/windows_process.h"

#include "fs/filesystem_collection.h"
#include "game/system_config.h"
#include "lib/exception.h"
#include "lib/utf.h"
#include "board/system.h"

namespace windows {

namespace {

// Resolves module names and handles to the process's loaded images, and finds procedures and
// resources inside them. Modules live in the modules map under their base address, and resources
// holds the resource objects that refer back to them. LoadLibraryEx first looks among loaded
// modules, then on the drives, and runs the DLL's entry point; FreeLibrary undoes this in reverse.
// The resource calls form a chain: FindResource yields an offset, LoadResource turns it into a
// handle, and LockResource turns that into an address.
constexpr uint32_t dll_process_detach = 0;
constexpr uint32_t dll_process_attach = 1;
constexpr uint32_t load_library_as_datafile = 2;

} // namespace

// Matches the end of the stored path, so a bare file name finds a module whatever folder it came
// from. The first match in the map's order wins. The result belongs to the map and is valid only
// until the module is unloaded.
module_t* windows_process_t::find_loaded_module(const dospath_t& name) const
{
    for (const auto& [handle, module] : modules)
        if (module->path.ends_with(name.c_str()))
            return module.get();
    return nullptr;
}

template <bool W>
uint32_t windows_process_t::GetModuleHandleAW(uint32_t lpModuleName)
{
    if (lpModuleName == 0)
        return main_module;
    const zul::string_t<char16_t> text = get_ustring<W>(lpModuleName, -1);
    dospath_t name(text.c_str());
    // The suffix goes onto a copy, since ensure_suffix changes the path it is called on and the
    // second try needs the name as the guest gave it. The load count stays as it is, because this
    // call takes no reference.
    if (const module_t* module = find_loaded_module(dospath_t(name).ensure_suffix(".DLL")))
        return module->base();
    if (is_16bit)
        if (const module_t* module = find_loaded_module(name.ensure_suffix(".EXE")))
            return module->base();
    return set_last_error(error_mod_not_found, 0);
}

template <bool W>
uint32_t windows_process_t::GetModuleFileNameAW(uint32_t hModule, uint32_t lpFilename, uint32_t nSize)
{
    const module_t* module = find_module(hModule, main_module);
    if (!module)
        return set_last_error(error_invalid_handle, 0);
    zul::string_t<char16_t> path;
    zul::utf8_to_utf16(path, module->path.c_str());
    const uint32_t length = uint32_t(path.size());
    // With no room to write, the answer is the length with its NUL, but at most nSize: a path of
    // 20 characters gives 21 for an nSize of 260, and 0 for an nSize of 0.
    if (lpFilename == 0 || nSize == 0)
        return std::min(length + 1, nSize);
    const uint32_t written = put_ustring<W>(lpFilename, nSize, path);
    // A result above the length means that the path did not fit. The call then returns nSize
    // itself along with the error, so a guest can tell truncation by comparing the two.
    return written > length ? set_last_error(error_insufficient_buffer, nSize) : written;
}

template <bool W>
uint32_t windows_process_t::LoadLibraryAW(uint32_t lpLibFileName)
{
    return LoadLibraryExAW<W>(lpLibFileName, 0, 0);
}

template <bool W>
uint32_t windows_process_t::LoadLibraryExAW(uint32_t lpLibFileName, uint32_t, uint32_t dwFlags)
{
    if (dwFlags & ~load_library_as_datafile)
        machine->fatal_error("Unsupported LoadLibraryEx flags %d\n", int32_t(dwFlags));
    // Marks the returned handle of a data-file load. FreeLibrary tests the low bits to know that
    // the entry point must not be called.
    const uint32_t data_bit = (dwFlags & load_library_as_datafile) ? 1 : 0;
    // A name no path could have is read no further, as the module's.
    zul::string_t<char16_t> text;
    if (!get_ustring_within<W>(lpLibFileName, longest_path, text))
        return set_last_error(error_filename_exced_range, 0);
    dospath_t path(text.c_str());
    // A path into the Windows folder is cut to its file name, so it can match a module already
    // loaded under that name, and otherwise takes the same search as a bare name.
    if (path.starts_with("C:\\Windows\\"))
        path = path.filename();
    dospath_t with_dll = path;
    with_dll.ensure_suffix(".dll");
    // The name is tried as given before the one with the suffix. A hit only adds a reference; the
    // entry point is not called again.
    for (const dospath_t* name : {&path, &with_dll}) {
        if (module_t* module = find_loaded_module(*name)) {
            ++module->load_count;
            return module->base() | data_bit;
        }
    }
    // The file search asks the drives, which may be slow.
    const dospath_t program_folder = dospath_t(image_path.c_str()).directory();
    // True for a drive letter, colon and backslash. Such a path is taken as it stands below, even
    // if no file is there, so it never falls back to the program's folder; the load then fails.
    const bool rooted = path.length() >= 3 && path.c_str()[1] == ':' && path.c_str()[2] == '\\';
    dospath_t found;
    // The lambda works on this frame's locals by reference and leaves its result in found, which
    // is read right after the call. An empty found means that no candidate existed.
    async_run("LoadLibrary", [&]() -> uint32_t {
        auto& drives = *machine->config->filesystems;
        dospath_t absolute = path;
        absolute.make_absolute(current_directory);
        if (drives.exists(absolute) || rooted) {
            found = absolute;
            return 0;
        }
        // The program's folder is tried after the current directory, here with both forms of the
        // name.
        for (const dospath_t* name : {&path, &with_dll}) {
            dospath_t candidate = program_folder;
            candidate.append(*name);
            if (drives.exists(candidate)) {
                found = candidate;
                return 0;
            }
        }
        return 0;
    });
    if (found.empty())
        return set_last_error(error_mod_not_found, 0);
    module_t* module;
    // A file that exists but cannot be loaded may throw. The guest gets the same error as for a
    // missing one.
    try {
        module = pe_load(found, dwFlags);
    } catch (const zul::string_exception_t&) {
        module = nullptr;
    }
    if (!module)
        return set_last_error(error_mod_not_found, 0);
    const uint32_t base = module->base();
    // A data-file load must not run code, and an image without an entry point has none to run.
    if (data_bit || module->entry_point == 0)
        return base | data_bit;
    // The arguments of DllMain: instance, reason and a reserved value, which is null for a DLL
    // loaded at run time.
    const uint32_t arguments[3] = {base, dll_process_attach, 0};
    // A DLL that refuses stays loaded.
    return call_guest32(module->entry_point, arguments, 3) ? base : 0;
}

uint32_t windows_process_t::FreeLibrary(uint32_t hLibModule)
{
    module_t* module = hLibModule ? find_module(hLibModule, 0) : nullptr;
    if (!module)
        return set_last_error(error_invalid_handle, 0);
    // The program's own image is never unloaded, nor its entry called as a
    // DLL's: it would run the program again inside itself.
    if (module->base() == main_module)
        return 1;
    // The test keeps the unsigned count from wrapping. A count already at 0 goes on to the unload
    // below, as does one that reaches 0 here.
    if (module->load_count != 0)
        --module->load_count;
    // The module stays while references remain, and an emulated one stays for good.
    if (module->load_count != 0 || module->emulated)
        return 1;
    const uint32_t base = module->base();
    // Only a handle with clear low bits gets the detach call, since a data-file load never had its
    // attach. The call has to come first, while the image is still in place.
    if (!(hLibModule & 3) && module->entry_point != 0) {
        const uint32_t arguments[3] = {base, dll_process_detach, 0};
        call_guest32(module->entry_point, arguments, 3);
    }
    // Cached resources keep a plain pointer to their module, which SizeofResource and LockResource
    // follow, so they have to go before the module does. erase returns the next entry, so the loop
    // advances by itself only when nothing was removed.
    for (auto entry = resources.begin(); entry != resources.end();) {
        if (entry->second && entry->second->module == module)
            entry = resources.erase(entry);
        else
            ++entry;
    }
    modules.erase(base);
    return 1;
}

// Below 10000h the name is an ordinal, and no memory is read.
uint32_t windows_process_t::GetProcAddress(uint32_t hModule, uint32_t lpProcName)
{
    const module_t* module = hModule ? find_module(hModule, 0) : nullptr;
    if (!module)
        return set_last_error(error_mod_not_found, 0);
    const uint32_t address =
        lpProcName < 0x10000 ? module->find_ordinal(uint16_t(lpProcName)) : module->find_export(get_string(lpProcName, -1));
    load_journal_t journal;
    uint32_t resolved = 0;
    try {
        // The export found may be a forwarder to another DLL, so its address is not yet the
        // answer. An address of 0 skips that step and ends in the same error as a forwarder that
        // leads nowhere.
        resolved = address ? follow_forwarders(module, address, journal) : 0;
    } catch (const image_nesting_error_t&) {
        // A forwarder whose DLL nests too deep leads nowhere.
    }
    return resolved ? resolved : set_last_error(error_proc_not_found, 0);
}

template <bool W>
uint32_t windows_process_t::FindResourceAW(uint32_t hModule, uint32_t lpName, uint32_t lpType)
{
    // The two calls take name and type in opposite order, so they are swapped here. Language 0
    // asks for no particular one.
    return FindResourceExAW<W>(hModule, lpType, lpName, 0);
}

template <bool W>
uint32_t windows_process_t::FindResourceExAW(uint32_t hModule, uint32_t lpType, uint32_t lpName, uint32_t wLanguage)
{
    const live_handle_t<resource_t> found =
        find_resource<W>(hModule ? hModule : main_module, lpType, lpName, wLanguage & 0xFFFF);
    // The offset alone does not say which image it belongs to, so the guest has to pass the same
    // module again to LoadResource and SizeofResource.
    return found ? found->data_entry_offset : 0;
}

// Only checks that the handle names a resource. Nothing is released: the object stays in
// resources, and its address stays usable.
uint32_t windows_process_t::FreeResource(uint32_t hResData)
{
    const handle_base_t* object = handles->lookup(hResData);
    return object && object->type == resource_t::handle_type ? 1 : 0;
}

resource_t* windows_process_t::cached_resource(uint32_t module_handle, uint32_t resource_handle) const
{
    const module_t* module = find_module(module_handle, main_module);
    if (!module)
        return nullptr;
    // The key is the sum of image base and data entry offset: base 10000000h and offset 4A0h give
    // 100004A0h. It uses module->base() rather than the handle, whose bit 0 may be set. An offset
    // that is not in the cache gives null, and the callers then answer 0.
    const auto found = resources.find(module->base() + resource_handle);
    return found == resources.end() ? nullptr : found->second.object();
}

uint32_t windows_process_t::LoadResource(uint32_t hModule, uint32_t hResInfo)
{
    const resource_t* resource = cached_resource(hModule, hResInfo);
    return resource ? resource->handle : 0;
}

uint32_t windows_process_t::SizeofResource(uint32_t hModule, uint32_t hResInfo)
{
    const resource_t* resource = cached_resource(hModule, hResInfo);
    // resource_entry packs two values: the size in the high 32 bits and the address in the low
    // ones. From 0000020010004000h this takes 200h, and LockResource takes 10004000h.
    return resource ? uint32_t(resource->module->resource_entry(resource->data_entry_offset) >> 32) : 0;
}

uint32_t windows_process_t::LockResource(uint32_t hResData)
{
    const handle_base_t* object = handles->lookup(hResData);
    // The type must be checked before the cast, since the guest may pass a handle of any kind of
    // object.
    if (!object || object->type != resource_t::handle_type)
        return 0;
    const auto& resource = static_cast<const resource_t&>(*object);
    return uint32_t(resource.module->resource_entry(resource.data_entry_offset));
}

uint32_t windows_process_t::SetUnhandledExceptionFilter(uint32_t lpTopLevelExceptionFilter)
{
    // The guest gets the previous filter back, so that it can chain to it or restore it later.
    return std::exchange(exception_filter, lpTopLevelExceptionFilter);
}

// The mode is not kept, so the previous one is always reported as 0.
uint32_t windows_process_t::SetErrorMode(uint32_t) { return 0; }

uint32_t windows_process_t::IsDebuggerPresent() { return 0; }

// The template bodies are visible only in this source file, so both forms, ANSI for false and wide
// for true, have to be instantiated here for other files to link. A new template method needs its
// line in this list.
#define VELMOX_MODULE_FORMS(W)                                                                                        \
    template uint32_t windows_process_t::GetModuleHandleAW<W>(uint32_t);                                              \
    template uint32_t windows_process_t::GetModuleFileNameAW<W>(uint32_t, uint32_t, uint32_t);                        \
    template uint32_t windows_process_t::LoadLibraryAW<W>(uint32_t);                                                  \
    template uint32_t windows_process_t::LoadLibraryExAW<W>(uint32_t, uint32_t, uint32_t);                            \
    template uint32_t windows_process_t::FindResourceAW<W>(uint32_t, uint32_t, uint32_t);                             \
    template uint32_t windows_process_t::FindResourceExAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);
VELMOX_MODULE_FORMS(false)
VELMOX_MODULE_FORMS(true)

} // namespace windows
