#pragma once

// The modes the emulated display offers, in the order programs enumerate
// them (EnumDisplaySettings, DirectDraw), ended by a width of 0.

#include "windows/core/windows.h"

namespace windows {

inline constexpr display_mode_t display_modes[] = {
    {320, 200, 8, 60},   {320, 240, 8, 60},   {400, 300, 32, 60},  {400, 300, 16, 60},  {400, 300, 8, 60},
    {512, 384, 32, 60},  {512, 384, 16, 60},  {512, 384, 8, 60},   {640, 480, 32, 60},  {640, 480, 16, 60},
    {640, 480, 8, 60},   {800, 600, 32, 60},  {800, 600, 16, 60},  {800, 600, 8, 60},   {1024, 768, 32, 60},
    {1024, 768, 16, 60}, {1024, 768, 8, 60},  {0, 0, 0, 0},
};
inline constexpr uint32_t display_mode_count = sizeof display_modes / sizeof display_modes[0] - 1;

} // namespace windows
