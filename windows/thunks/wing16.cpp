// WinG over the system's DIB sections: the pixel memory is guest memory,
// so the 16-bit program's far pointer and the blit see the same bytes.

#include "windows/core/windows_process.h"
#include "windows/gdi/bitmap.h"
#include "windows/gdi/gdi_object.h"

namespace windows {

namespace {

constexpr uint32_t srccopy = 0x00CC0020;
constexpr int32_t pixels_per_meter = 3744;

} // namespace

uint32_t windows_process_t::WINGCREATEDC()
{
    // The device context is compatible with the screen. Its handle is kept because
    // WINGCREATEHALFTONEPALETTE builds its palette from it, so a program should create the context
    // first; a second call replaces the kept handle.
    wing_state = CreateCompatibleDC(0);
    return wing_state;
}

uint32_t windows_process_t::WINGRECOMMENDDIBFORMAT(uint16_t info_selector, uint16_t info_offset)
{
    // The braces clear every field, so those not set below are written to the guest as 0. The
    // whole structure is 40 bytes of header and 12 of colours, without padding.
    struct {
        bitmap_info_header_t header;
        uint32_t colours[3];
    } format{};
    format.header.biSize = sizeof format.header;
    format.header.biWidth = 1;
    // A negative height means that the rows run from the top down. Programs take the sign from
    // here and put their own height to it.
    format.header.biHeight = -1;
    format.header.biPlanes = 1;
    format.header.biBitCount = 8;
    format.header.biXPelsPerMeter = pixels_per_meter;
    format.header.biYPelsPerMeter = pixels_per_meter;
    format.colours[0] = 0x00FF0000;
    format.colours[1] = 0x0000FF00;
    format.colours[2] = 0x000000FF;
    static_assert(sizeof format == 52);
    write_guest(far_to_linear(info_selector, info_offset), &format, sizeof format);
    return 1;
}

uint32_t windows_process_t::WINGCREATEBITMAP(uint16_t hdc, uint16_t info_selector, uint16_t info_offset,
                                             uint16_t bits_selector, uint16_t bits_offset)
{
    const uint32_t bits_pointer = far_to_linear(bits_selector, bits_offset);
    // The order matters: CreateDIBSection stores a 32-bit pixel address at bits_pointer, which the
    // 16-bit program could not use, and the far pointer written below replaces it.
    const uint32_t made = CreateDIBSection(hdc, far_to_linear(info_selector, info_offset), 0, bits_pointer, 0, 0);
    if (made && bits_pointer) {
        const live_handle_t<bitmap_t> bitmap = gdi_object<bitmap_t>(made);
        // The pixels start at offset 0 of their own selector, so selector 1237h gives the far
        // pointer 12370000h.
        const uint32_t far_pixels = uint32_t(bitmap->bits_selector16()) << 16;
        write_guest(bits_pointer, &far_pixels, 4);
    }
    return made;
}

uint32_t windows_process_t::WINGGETDIBPOINTER(uint16_t bitmap_handle, uint16_t info_selector, uint16_t info_offset)
{
    // A handle that is no bitmap returns a null pointer and leaves the info structure alone.
    const live_handle_t<bitmap_t> bitmap = gdi_object<bitmap_t>(bitmap_handle);
    if (!bitmap)
        return 0;
    // The info pointer is optional. Only the header is written, no colour table, so the caller
    // needs no room for colours.
    if (const uint32_t info = far_to_linear(info_selector, info_offset))
        write_guest(info, &bitmap->header, sizeof bitmap->header);
    return uint32_t(bitmap->bits_selector16()) << 16;
}

uint32_t windows_process_t::WINGSETDIBCOLORTABLE(uint16_t hdc, uint16_t first, uint16_t count,
                                                 uint16_t colours_selector, uint16_t colours_offset)
{
    return SetDIBColorTable(hdc, first, count, far_to_linear(colours_selector, colours_offset));
}

uint32_t windows_process_t::WINGCREATEHALFTONEPALETTE() { return CreateHalftonePalette(wing_state); }

uint32_t windows_process_t::WINGBITBLT(uint16_t hdc, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                                       uint16_t source_hdc, uint16_t source_x, uint16_t source_y)
{
    // Both positions are signed, so a partly hidden blit can start at FFFFh, which is -1; the size
    // is widened with zeros. The blit is always a plain copy.
    return ax_result(BitBlt(hdc, sign_extended(x), sign_extended(y), width, height, source_hdc,
                            sign_extended(source_x), sign_extended(source_y), srccopy));
}

} // namespace windows
