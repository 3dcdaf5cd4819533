#include "board/system.h"
#include "windows/core/windows.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/gdi_object.h"

namespace windows {

// Every DC answers for the emulated display in its current mode, a memory DC
// of 1 bpp as well.
uint32_t windows_process_t::GetDeviceCaps(uint32_t hdc, uint32_t index)
{
    if (!gdi_object<dc_t>(hdc))
        return 0;
    const display_mode_t& mode = owner->display_mode;
    const bool paletted = mode.bits_per_pixel <= 8;
    switch (index) {
    case 0: return 0x5001;                                     // DRIVERVERSION
    case 2: return 1;                                          // TECHNOLOGY: DT_RASDISPLAY
    case 4: return 320;                                        // HORZSIZE
    case 6: return 240;                                        // VERTSIZE
    case 8: return mode.width;                                 // HORZRES
    case 10: return mode.height;                               // VERTRES
    case 12: return mode.bits_per_pixel;                       // BITSPIXEL
    case 14: return 1;                                         // PLANES
    case 16: return uint32_t(-1);                              // NUMBRUSHES
    case 18: return paletted ? 100 : uint32_t(-1);             // NUMPENS
    case 20: return 0;                                         // NUMMARKERS
    case 22: return 0;                                         // NUMFONTS
    case 24: return paletted ? 20 : uint32_t(-1);              // NUMCOLORS
    case 26: return 0;                                         // PDEVICESIZE
    case 28: return 0x1FF;                                     // CURVECAPS
    case 30: return 0xFE;                                      // LINECAPS
    case 32: return 0xFF;                                      // POLYGONALCAPS
    case 34: return 0x7807;                                    // TEXTCAPS
    case 36: return 1;                                         // CLIPCAPS: CP_RECTANGLE
    case 38: return paletted ? 0x7F99 : 0x7E99;                // RASTERCAPS, RC_PALETTE when paletted
    case 40: return 36;                                        // ASPECTX
    case 42: return 36;                                        // ASPECTY
    case 44: return 51;                                        // ASPECTXY
    case 88: return 96;                                        // LOGPIXELSX
    case 90: return 96;                                        // LOGPIXELSY
    case 104: return paletted ? 1u << mode.bits_per_pixel : 0; // SIZEPALETTE
    case 106: return 20;                                       // NUMRESERVED
    case 108:                                                  // COLORRES
        return mode.bits_per_pixel >= 24 ? 24 : mode.bits_per_pixel == 16 ? 16 : 18;
    case 116: return mode.refresh_hz;                          // VREFRESH
    case 117: return mode.height;                              // DESKTOPVERTRES
    case 118: return mode.width;                               // DESKTOPHORZRES
    case 119: return 0;                                        // BLTALIGNMENT
    case 120: return 0;                                        // SHADEBLENDCAPS
    case 121: return paletted ? 2 : 0;                         // COLORMGMTCAPS
    default: machine->fatal_error("Unsupported GetDeviceCaps index %d", int32_t(index));
    }
}

} // namespace windows
