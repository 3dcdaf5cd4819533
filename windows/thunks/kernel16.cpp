// KERNEL.EXE's 16-bit bodies: the version, flags, task and environment
// answers, CATCH, and the adaptors over the 32-bit module, profile, string,
// file and resource bodies.

#include "windows/core/handle_table.h"
#include "windows/core/module.h"
#include "windows/core/resource.h"
#include "windows/core/windows_process.h"

#include "cpu/i386.h"

namespace windows {

namespace {

// Version 4.0: the major number in the low byte.
constexpr uint32_t windows_version16 = 0x0004;
// Protected mode, 486, enhanced mode, coprocessor, paging and 2000h.
constexpr uint32_t windows_flags16 = 0x2C29;

} // namespace

// Looks the instance up without adding it to the map; an unknown one gives 0, which the resource
// calls then pass on as their module.
uint32_t windows_process_t::module_of_instance(uint16_t instance) const
{
    const auto found = instance_map16.find(instance);
    return found == instance_map16.end() ? 0 : found->second;
}

uint32_t windows_process_t::GETVERSION() { return windows_version16; }

uint32_t windows_process_t::GETWINFLAGS() { return windows_flags16; }

uint32_t windows_process_t::GETCURRENTTASK() { return GetCurrentThreadId(); }

// A far pointer with offset 0: selector 0x47 gives 0x00470000.
uint32_t windows_process_t::GETDOSENVIRONMENT() { return uint32_t(environment_selector) << 16; }

// The buffer a later THROW would return to; THROW has no body, so it is
// only written.
uint32_t windows_process_t::CATCH(uint16_t buffer_selector, uint16_t buffer_offset)
{
    const i386::i386_registers_t& r = *cpu;
    // 32-bit code (the D bit of CS) addresses its stack by the whole ESP.
    const bool big = (r.seg[i386::CS].raw_hi & 0x400000) != 0;
    // In 16-bit code only the low half of ESP is the stack pointer: 0x0001FFE0 means 0xFFE0, and
    // the upper half could lead outside the segment.
    const uint32_t sp = big ? r.regs[i386::ESP] : r.regs[i386::ESP] & 0xFFFF;
    // A far call leaves the offset at the stack top and the selector above it. This holds only
    // while nothing else has been pushed since the call.
    uint16_t return_address[2];
    read_guest(r.seg[i386::SS].base + sp, return_address, 4);
    // Nine words, 18 bytes. The two stack values are derived from sp and cut to 16 bits: an sp of
    // 0x1000 stores 0x0FF8 and 0x0FFE.
    const uint16_t buffer[9] = {return_address[0],
                                return_address[1],
                                uint16_t(sp - 8),
                                uint16_t(sp - 2),
                                uint16_t(r.regs[i386::ESI]),
                                uint16_t(r.regs[i386::EDI]),
                                r.seg[i386::DS].selector,
                                0,
                                r.seg[i386::SS].selector};
    write_guest(far_to_linear(buffer_selector, buffer_offset), buffer, sizeof buffer);
    // 0 tells the program that it returned from CATCH itself and not by way of a THROW.
    return 0;
}

uint32_t windows_process_t::GETMODULEFILENAME(uint16_t instance, uint16_t buffer_selector, uint16_t buffer_offset,
                                              uint16_t size)
{
    const auto found = instance_map16.find(instance);
    // Unlike in module_of_instance, an instance missing from the map is passed on as it is, to be
    // tried as a module handle itself; 0 stays 0 whatever the map holds.
    const uint32_t module = instance == 0 || found == instance_map16.end() ? instance : found->second;
    return GetModuleFileNameAW<false>(module, far_to_linear(buffer_selector, buffer_offset), size);
}

// With selector 0 the offset is an instance: 0:0x0123 answers 0x0123 if the map knows it and 0
// otherwise. Any other pointer, 0:0 included, is taken as a name.
uint32_t windows_process_t::GETMODULEHANDLE(uint16_t name_selector, uint16_t name_offset)
{
    // An instance handle in place of a name.
    if (name_selector == 0 && name_offset != 0)
        return instance_map16.contains(name_offset) ? name_offset : 0;
    return GetModuleHandleAW<false>(far_to_linear(name_selector, name_offset));
}

uint32_t windows_process_t::GETPRIVATEPROFILEINT(uint16_t section_selector, uint16_t section_offset,
                                                 uint16_t key_selector, uint16_t key_offset, uint16_t fallback,
                                                 uint16_t file_selector, uint16_t file_offset)
{
    // The fallback is widened without its sign: 0xFFFF goes in as 65535, not as -1.
    return GetPrivateProfileIntAW<false>(far_to_linear(section_selector, section_offset),
                                         far_to_linear(key_selector, key_offset), fallback,
                                         far_to_linear(file_selector, file_offset));
}

uint32_t windows_process_t::GETPRIVATEPROFILESTRING(uint16_t section_selector, uint16_t section_offset,
                                                    uint16_t key_selector, uint16_t key_offset,
                                                    uint16_t fallback_selector, uint16_t fallback_offset,
                                                    uint16_t buffer_selector, uint16_t buffer_offset, uint16_t size,
                                                    uint16_t file_selector, uint16_t file_offset)
{
    return GetPrivateProfileStringAW<false>(
        far_to_linear(section_selector, section_offset), far_to_linear(key_selector, key_offset),
        far_to_linear(fallback_selector, fallback_offset), far_to_linear(buffer_selector, buffer_offset), size,
        far_to_linear(file_selector, file_offset));
}

// In Win32 a null key or text asks for a deletion, so far_to_linear has to keep a null far pointer
// null here.
uint32_t windows_process_t::WRITEPRIVATEPROFILESTRING(uint16_t section_selector, uint16_t section_offset,
                                                      uint16_t key_selector, uint16_t key_offset,
                                                      uint16_t text_selector, uint16_t text_offset,
                                                      uint16_t file_selector, uint16_t file_offset)
{
    return WritePrivateProfileStringAW<false>(
        far_to_linear(section_selector, section_offset), far_to_linear(key_selector, key_offset),
        far_to_linear(text_selector, text_offset), far_to_linear(file_selector, file_offset));
}

uint32_t windows_process_t::LSTRCPY(uint16_t destination_selector, uint16_t destination_offset,
                                    uint16_t source_selector, uint16_t source_offset)
{
    lstrcpyAW<false>(far_to_linear(destination_selector, destination_offset),
                     far_to_linear(source_selector, source_offset));
    // The 32-bit body works on linear addresses, which a 16-bit program cannot use, so its result
    // is dropped and the caller's own far pointer handed back.
    return joined(destination_selector, destination_offset);
}

uint32_t windows_process_t::LSTRCAT(uint16_t destination_selector, uint16_t destination_offset,
                                    uint16_t source_selector, uint16_t source_offset)
{
    lstrcatAW<false>(far_to_linear(destination_selector, destination_offset),
                     far_to_linear(source_selector, source_offset));
    return joined(destination_selector, destination_offset);
}

uint32_t windows_process_t::LSTRLEN(uint16_t text_selector, uint16_t text_offset)
{
    return lstrlenAW<false>(far_to_linear(text_selector, text_offset));
}

uint32_t windows_process_t::OPENFILE(uint16_t name_selector, uint16_t name_offset, uint16_t buffer_selector,
                                     uint16_t buffer_offset, uint16_t style)
{
    // The body gets the address of the program's own buffer, so what it fills in needs no copying
    // back.
    return OpenFile(far_to_linear(name_selector, name_offset), far_to_linear(buffer_selector, buffer_offset), style);
}

uint32_t windows_process_t::SETERRORMODE(uint16_t mode) { return SetErrorMode(mode); }

uint32_t windows_process_t::FINDRESOURCE(uint16_t instance, uint16_t name_selector, uint16_t name_offset,
                                         uint16_t type_selector, uint16_t type_offset)
{
    return FindResourceAW<false>(module_of_instance(instance), far_to_linear(name_selector, name_offset),
                                 far_to_linear(type_selector, type_offset));
}

uint32_t windows_process_t::LOADRESOURCE(uint16_t instance, uint16_t information)
{
    // The information handle comes from the program as one word, so no more than 16 bits of what
    // FINDRESOURCE answered reach this call.
    return LoadResource(module_of_instance(instance), information);
}

uint32_t windows_process_t::LOCKRESOURCE(uint16_t resource)
{
    const handle_base_t* object = handles->lookup(resource);
    // The type check must come before the cast: a handle of another kind is no resource_t.
    if (!object || object->type != resource_t::handle_type)
        return 0;
    const auto& found = static_cast<const resource_t&>(*object);
    const module_t& module = *found.module;
    const uint32_t linear = uint32_t(module.resource_entry(found.data_entry_offset));
    const uint32_t offset = linear - module.base();
    // The module is reached through a run of selectors 8 apart, one per 64 KiB. With selector16
    // 0x0107, offset 0x2A100 lies in tile 2 and becomes 0x0117:0xA100.
    const uint32_t selector = module.selector16 + 8 * (offset >> 16);
    return selector << 16 | (offset & 0xFFFF);
}

// Nothing is released: LOCKRESOURCE points into the module itself and makes no copy.
uint32_t windows_process_t::FREERESOURCE(uint16_t) { return 0; }

} // namespace windows
