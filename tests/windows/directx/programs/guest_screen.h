/* How the DirectDraw test programs take the screen: a window of a class of
   their own, exclusive mode at 640 x 480 and a flipping primary with one
   back buffer. Included after guest_report.h, guest_com.h and
   window_types.h. */

#ifndef GUEST_SCREEN_H
#define GUEST_SCREEN_H

__declspec(dllimport) unsigned short __stdcall RegisterClassA(const WNDCLASSA*);
__declspec(dllimport) void* __stdcall CreateWindowExA(dword_t, const char*, const char*, dword_t, int, int, int, int,
                                                      void*, void*, void*, void*);
__declspec(dllimport) int __stdcall ShowWindow(void*, int);

static DWORD __stdcall screen_window_procedure(HANDLE window, DWORD message, DWORD wparam, DWORD lparam)
{
    (void)window, (void)wparam, (void)lparam;
    return message == 0x81; /* WM_NCCREATE */
}

/* A shown popup window of the screen's size, of the class `name`. */
static void* open_window(const char* name)
{
    static WNDCLASSA type;
    type.procedure = screen_window_procedure;
    type.class_name = name;
    RegisterClassA(&type);
    void* window = CreateWindowExA(0, name, name, 0x80000000, 0, 0, 640, 480, 0, 0, 0, 0);
    ShowWindow(window, 1);
    return window;
}

/* Exclusive mode at 640 x 480 x `bits` through the DirectDraw interface
   `dd`, whose SetDisplayMode takes a refresh rate and flags too from
   IDirectDraw2 on (`later_interface`), then the flipping primary and its
   back buffer: the HRESULTs or-ed. */
static hresult_t open_flipping_screen(void* dd, void* window, dword_t bits, int later_interface, void** primary,
                                      void** back)
{
    enum { set_cooperative_level = 20, set_display_mode = 21, create_surface = 6, get_attached = 12 };
    hresult_t result = CALL2(dd, set_cooperative_level, window, 0x11);
    result |= later_interface ? CALL5(dd, set_display_mode, 640, 480, bits, 0, 0)
                              : CALL3(dd, set_display_mode, 640, 480, bits);
    static surface_desc_t desc;
    desc.size = sizeof desc;
    desc.flags = 0x21; /* DDSD_CAPS | DDSD_BACKBUFFERCOUNT */
    desc.caps[0] = 0x218; /* PRIMARYSURFACE | FLIP | COMPLEX */
    desc.back_buffer_count = 1;
    result |= CALL3(dd, create_surface, &desc, primary, 0);
    static dword_t back_caps[4] = {4};
    result |= CALL2(*primary, get_attached, back_caps, back);
    return result;
}

#endif
