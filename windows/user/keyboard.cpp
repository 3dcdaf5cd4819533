// The keyboard questions of user32: the two key tables, the keyboard type
// and the fixed translations of the US layout.

#include "board/keyboard.h"
#include "windows/core/virtual_keys.h"
#include "windows/core/windows_process.h"
#include "windows/user/keyboard_tables.h"

namespace windows {

// The toggle bit is the synchronous table's alone.
uint32_t windows_process_t::GetAsyncKeyState(uint32_t vKey)
{
    return (async_key_state[vKey & 0xFF] & 0x80) ? 0xFFFFFF80 : 0;
}

uint32_t windows_process_t::GetKeyState(uint32_t nVirtKey) { return uint32_t(int32_t(int8_t(key_state[nVirtKey & 0xFF]))); }

uint32_t windows_process_t::GetKeyboardState(uint32_t lpKeyState)
{
    write_guest(lpKeyState, key_state.data(), uint32_t(key_state.size()));
    return 1;
}

// An enhanced 101/102-key keyboard; its subtype and key counts are 0.
uint32_t windows_process_t::GetKeyboardType(uint32_t nTypeFlag) { return nTypeFlag == 0 ? 4 : 0; }

template <bool wide>
uint32_t windows_process_t::MapVirtualKeyAW(uint32_t uCode, uint32_t uMapType)
{
    return virtual_key_map[uMapType & 3][uCode & 0xFF];
}

uint32_t windows_process_t::OemKeyScan(uint32_t wOemChar) { return oem_scan_table[wOemChar & 0xFF]; }

// The name of the scan code in bits 16-23 with the extended flag of bit 24;
// bit 25's "don't care" about left and right changes nothing here.
template <bool wide>
uint32_t windows_process_t::GetKeyNameTextAW(uint32_t lParam, uint32_t lpString, uint32_t cchSize)
{
    const std::u16string_view name = key_names[(lParam >> 17 & 0x80) | (lParam >> 16 & 0x7F)];
    return put_ustring<wide>(lpString, cchSize, zul::string_t<char16_t>(name));
}

uint32_t windows_process_t::ToAscii(uint32_t, uint32_t uScanCode, uint32_t lpKeyState, uint32_t lpChar, uint32_t)
{
    uint8_t keys[256];
    read_guest(lpKeyState, keys, sizeof keys);
    const auto down = [&](uint32_t a, uint32_t b, uint32_t c) { return ((keys[a] | keys[b] | keys[c]) & 0x80) != 0; };
    const uint8_t column = down(vk_lcontrol, vk_control, vk_rcontrol) ? 3 : down(vk_lshift, vk_shift, vk_rshift) ? 1 : 0;
    const uint8_t character = uint8_t(scancode_to_bios_key(uint8_t(uScanCode), column));
    if (character == 0)
        return 0;
    write_guest(lpChar, &character, 1);
    return 1;
}

#define VELMOX_KEYBOARD_FORMS(W)                                                                                       \
    template uint32_t windows_process_t::MapVirtualKeyAW<W>(uint32_t, uint32_t);                                      \
    template uint32_t windows_process_t::GetKeyNameTextAW<W>(uint32_t, uint32_t, uint32_t);
VELMOX_KEYBOARD_FORMS(false)
VELMOX_KEYBOARD_FORMS(true)
#undef VELMOX_KEYBOARD_FORMS

} // namespace windows
