// EnumDisplaySettings and ChangeDisplaySettings over the fixed list of
// modes the screen offers; the switch itself is the screen's business.

#include "board/system.h"
#include "windows/core/display_modes.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include <array>
#include <cstring>

namespace windows {

namespace {

constexpr uint32_t enum_current_settings = 0xFFFFFFFF, enum_registry_settings = 0xFFFFFFFE;
constexpr uint32_t disp_change_successful = 0, disp_change_badmode = uint32_t(-2);
// dmBitsPerPel, dmPelsWidth and dmPelsHeight follow each other in both
// forms of DEVMODE, after the two names.
constexpr uint32_t devmode_bits_per_pixel[2] = {104, 168};
constexpr char device_name[] = "VELMOX Display";

void put16(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 2); }
void put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

// The DEVMODE of a mode. Its two names are 32 characters, so the wide
// form's fields after each lie 32 bytes further.
template <bool wide>
std::array<uint8_t, wide ? 220 : 156> devmode_of(const display_mode_t& mode)
{
    constexpr size_t name_bytes = wide ? 64 : 32;
    std::array<uint8_t, wide ? 220 : 156> d{};
    for (size_t i = 0; device_name[i]; ++i)
        d[i * (wide ? 2 : 1)] = uint8_t(device_name[i]);
    uint8_t* const f = d.data() + name_bytes;
    put16(f + 0, 0x0320); // dmSpecVersion
    put16(f + 2, 0x0100); // dmDriverVersion
    put16(f + 4, uint32_t(d.size()));
    put32(f + 8, 0x007C0000); // dmFields
    put32(f + 24, 1);         // dmDisplayFixedOutput
    put16(f + 28, 2);         // dmColor: DMCOLOR_COLOR
    uint8_t* const g = f + 38 + name_bytes;
    put16(g + 0, 96); // dmLogPixels
    put32(g + 2, mode.bits_per_pixel);
    put32(g + 6, mode.width);
    put32(g + 10, mode.height);
    put32(g + 18, mode.refresh_hz);
    return d;
}

} // namespace

template <bool wide>
uint32_t windows_process_t::EnumDisplaySettingsAW(uint32_t lpszDeviceName, uint32_t iModeNum, uint32_t lpDevMode)
{
    if (lpszDeviceName != 0)
        machine->fatal_error("EnumDisplaySettings called with specific display");
    display_mode_t mode;
    if (iModeNum == enum_registry_settings)
        mode = owner->default_display_mode;
    else if (iModeNum == enum_current_settings)
        mode = owner->display_mode;
    else {
        for (uint32_t i = 0; i <= iModeNum; ++i)
            if (display_modes[i].width == 0)
                return 0;
        mode = display_modes[iModeNum];
    }
    const auto devmode = devmode_of<wide>(mode);
    write_guest(lpDevMode, devmode.data(), uint32_t(devmode.size()));
    return 1;
}

// Only the size and depth are looked at: flags such as CDS_TEST switch
// too, and the refresh rate is the table's.
template <bool wide>
uint32_t windows_process_t::ChangeDisplaySettingsAW(uint32_t lpDevMode, uint32_t)
{
    // A switch frees DirectDraw surface memory the render workers may still
    // draw into.
    wait_renderer_idle();
    if (lpDevMode == 0) {
        owner->set_display_mode(owner->default_display_mode);
        return disp_change_successful;
    }
    std::array<uint8_t, wide ? 220 : 156> devmode;
    read_guest(lpDevMode, devmode.data(), uint32_t(devmode.size()));
    uint32_t wanted[3];
    std::memcpy(wanted, devmode.data() + devmode_bits_per_pixel[wide], sizeof wanted);
    for (const display_mode_t& mode : display_modes)
        if (mode.width != 0 && mode.bits_per_pixel == wanted[0] && mode.width == wanted[1] &&
            mode.height == wanted[2]) {
            owner->set_display_mode(mode);
            return disp_change_successful;
        }
    return disp_change_badmode;
}

#define VELMOX_DISPLAY_SETTINGS_FORMS(W)                                                                               \
    template uint32_t windows_process_t::EnumDisplaySettingsAW<W>(uint32_t, uint32_t, uint32_t);                      \
    template uint32_t windows_process_t::ChangeDisplaySettingsAW<W>(uint32_t, uint32_t);
VELMOX_DISPLAY_SETTINGS_FORMS(false)
VELMOX_DISPLAY_SETTINGS_FORMS(true)
#undef VELMOX_DISPLAY_SETTINGS_FORMS

} // namespace windows
