/*
 * Gives the key codes as 32-bit compile-time constants, with no state or code behind them.
 */
#pragma once

// The virtual-key codes of the keyboard messages, under the Windows SDK's
// names in lower case.

#include <cstdint>

namespace windows {

constexpr uint32_t vk_back = 0x08;
constexpr uint32_t vk_tab = 0x09;
constexpr uint32_t vk_return = 0x0D;
// Shift, control and menu (the Alt key) name either side's key here; the codes from A0h up tell
// left from right, the right one being the left plus 1.
constexpr uint32_t vk_shift = 0x10;
constexpr uint32_t vk_control = 0x11;
constexpr uint32_t vk_menu = 0x12;
constexpr uint32_t vk_escape = 0x1B;
constexpr uint32_t vk_space = 0x20;
// Prior and next are Page Up and Page Down.
constexpr uint32_t vk_prior = 0x21;
constexpr uint32_t vk_next = 0x22;
constexpr uint32_t vk_end = 0x23;
constexpr uint32_t vk_home = 0x24;
constexpr uint32_t vk_left = 0x25;
constexpr uint32_t vk_up = 0x26;
constexpr uint32_t vk_right = 0x27;
constexpr uint32_t vk_down = 0x28;
constexpr uint32_t vk_delete = 0x2E;
constexpr uint32_t vk_f5 = 0x74;
constexpr uint32_t vk_lshift = 0xA0;
constexpr uint32_t vk_rshift = 0xA1;
constexpr uint32_t vk_lcontrol = 0xA2;
constexpr uint32_t vk_rcontrol = 0xA3;
constexpr uint32_t vk_lmenu = 0xA4;
constexpr uint32_t vk_rmenu = 0xA5;

} // namespace windows
