// COMMDLG.DLL over the built-in open/save dialog and the 32-bit file title.

#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/thunks/commdlg16.h"
#include "windows/thunks/structures16.h"

#include <algorithm>

namespace windows {

namespace {

// A far pointer in the structure has its selector's bit 15 set (every LDT
// selector does); any other value, null among them, is no pointer.
constexpr uint32_t far_pointer_bit = 0x80000000;

// The fields from lpstrFilter to lpTemplateName, 16-bit offset then 32-bit.
enum class copy_t { pointer, dword, word };
struct ofn_field_t {
    uint8_t narrow;
    uint8_t wide;
    copy_t copy;
};
constexpr ofn_field_t ofn_fields[] = {
    {8, 12, copy_t::pointer},  // lpstrFilter
    {12, 16, copy_t::pointer}, // lpstrCustomFilter
    {16, 20, copy_t::dword},   // nMaxCustFilter
    {20, 24, copy_t::dword},   // nFilterIndex
    {24, 28, copy_t::pointer}, // lpstrFile
    {28, 32, copy_t::dword},   // nMaxFile
    {32, 36, copy_t::pointer}, // lpstrFileTitle
    {36, 40, copy_t::dword},   // nMaxFileTitle
    {40, 44, copy_t::pointer}, // lpstrInitialDir
    {44, 48, copy_t::pointer}, // lpstrTitle
    {48, 52, copy_t::dword},   // Flags
    {52, 56, copy_t::word},    // nFileOffset
    {54, 58, copy_t::word},    // nFileExtension
    {56, 60, copy_t::pointer}, // lpstrDefExt
    {60, 64, copy_t::pointer}, // lCustData
    // The hook stays the program's 16:16 address.
    {64, 68, copy_t::dword},   // lpfnHook
    {68, 72, copy_t::pointer}, // lpTemplateName
};

} // namespace

openfilename32_t widen_openfilename(const openfilename16_t& narrow, uint32_t module,
                                    const std::function<uint32_t(uint32_t)>& resolve)
{
    openfilename32_t wide{};
    set_field<uint32_t>(wide, 0, uint32_t(wide.size()));
    set_field<uint32_t>(wide, 4, field<uint16_t>(narrow, 4));
    set_field<uint32_t>(wide, 8, module);
    for (const ofn_field_t& f : ofn_fields) {
        switch (f.copy) {
        case copy_t::pointer: {
            const uint32_t value = field<uint32_t>(narrow, f.narrow);
            set_field<uint32_t>(wide, f.wide, value & far_pointer_bit ? resolve(value) : value);
            break;
        }
        case copy_t::dword: set_field<uint32_t>(wide, f.wide, field<uint32_t>(narrow, f.narrow)); break;
        case copy_t::word: set_field<uint16_t>(wide, f.wide, field<uint16_t>(narrow, f.narrow)); break;
        }
    }
    return wide;
}

uint32_t windows_process_t::open_save16(uint32_t address, uint32_t (windows_process_t::*dialog)(uint32_t))
{
    uint32_t struct_size = 0;
    read_guest(address, &struct_size, 4);
    // A short structure reads as zeros past its end and gets back no more
    // than it gave.
    const uint32_t size = std::min<uint32_t>(struct_size, sizeof(openfilename16_t));
    openfilename16_t narrow{};
    read_guest(address, narrow.data(), size);

    openfilename32_t wide = widen_openfilename(narrow, module_of_instance_entered(field<uint16_t>(narrow, 6)),
                                               [this](uint32_t far_pointer) { return far_to_linear(far_pointer); });

    uint32_t result;
    {
        guest_stack_buffer_t block(*cpu, uint32_t(wide.size()), wide.data(), uint32_t(wide.size()), true);
        result = (this->*dialog)(block.address());
    }
    // The paths went straight into the program's buffers; of the rest only
    // the two offsets are the dialog's.
    std::copy_n(wide.begin() + ofn32_file_offset, 4, narrow.begin() + ofn16_file_offset);
    write_guest(address, narrow.data(), size);
    return result;
}

uint32_t windows_process_t::GETOPENFILENAME(uint16_t ofn_selector, uint16_t ofn_offset)
{
    return open_save16(far_to_linear(ofn_selector, ofn_offset), &windows_process_t::GetOpenFileNameAW<false>);
}

uint32_t windows_process_t::GETSAVEFILENAME(uint16_t ofn_selector, uint16_t ofn_offset)
{
    return open_save16(far_to_linear(ofn_selector, ofn_offset), &windows_process_t::GetSaveFileNameAW<false>);
}

uint32_t windows_process_t::GETFILETITLE(uint16_t path_selector, uint16_t path_offset, uint16_t title_selector,
                                         uint16_t title_offset, uint16_t size)
{
    return GetFileTitleAW<false>(far_to_linear(path_selector, path_offset), far_to_linear(title_selector, title_offset),
                                 size);
}

uint32_t windows_process_t::__OPENSAVEDIALOGPROC(uint16_t hwnd, uint16_t msg, uint16_t wparam, uint16_t lparam_high,
                                                 uint16_t lparam_low)
{
    return call_wndproc32_from_16(&windows_process_t::__OpenSaveDialogProc, hwnd, msg, wparam,
                                  joined(lparam_high, lparam_low));
}

} // namespace windows
