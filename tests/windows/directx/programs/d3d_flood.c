/* Asks Direct3D for the same small record again and again, as a game that
   leaks them would, one way per argument, on an IDirect3DDevice2 on the
   back buffer of a 640 x 480 x 16 flipping primary with no scene begun or
   ended:
     gethandle    IDirect3DTexture2::GetHandle of one 16 x 16 texture, 2^24
                  times, stopping at the first failure;
     addviewport  IDirect3DDevice2::AddViewport of one viewport, 2^24
                  times, stopping at the first refusal.
   C:\D3DFLOOD.TXT gets the HRESULTs of the set-up or-ed together, the
   count of calls that succeeded, the answer that stopped them (0 for
   none), and for GetHandle the count of handles unlike the first. */

#include "tests/windows/guest_report.h"
#include "tests/windows/directx/programs/guest_com.h"
#include "tests/windows/directx/programs/guest_builtins.h"
#include "tests/windows/user/programs/window_types.h"
#include "tests/windows/directx/programs/guest_screen.h"

extern const guid_t IID_IDirect3D2, IID_IDirect3DHALDevice, IID_IDirect3DTexture2;

__declspec(dllimport) hresult_t __stdcall DirectDrawCreate(void* guid, void** out, void* outer);
__declspec(dllimport) char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

enum { dd_query = 0, dd_create_surface = 6 };
enum { s_query = 0 };
enum { d3_create_viewport = 6, d3_create_device = 8 };
enum { d_add_viewport = 6 };
enum { t_get_handle = 3 };
#define MOST_CALLS (1u << 24)

static surface_desc_t desc;
static void* dd;
static void* d3d;
static void* device;
static hresult_t opened;

/* The window, exclusive mode, the flipping primary and the device on its
   back buffer. */
static void open_device(void)
{
    opened = DirectDrawCreate(0, &dd, 0);
    void *primary = 0, *back = 0;
    opened |= open_flipping_screen(dd, open_window("D3DFLOOD"), 16, 0, &primary, &back);
    opened |= CALL2(dd, dd_query, &IID_IDirect3D2, &d3d);
    opened |= CALL3(d3d, d3_create_device, &IID_IDirect3DHALDevice, back, &device);
}

static void flood_handles(void)
{
    void* surface = 0;
    describe_rgb565(&desc, 0x1800, 16, 16); /* TEXTURE | SYSTEMMEMORY */
    opened |= CALL3(dd, dd_create_surface, &desc, &surface, 0);
    void* texture = 0;
    opened |= CALL2(surface, s_query, &IID_IDirect3DTexture2, &texture);
    put_field("opened", (dword_t)opened);
    dword_t first = 0, handle = 0, count = 0, unlike = 0;
    hresult_t answer = 0;
    while (count < MOST_CALLS && (answer = CALL2(texture, t_get_handle, device, &handle)) == 0) {
        if (count++ == 0)
            first = handle;
        unlike += handle != first;
    }
    put_field("made", count);
    put_field("answer", (dword_t)answer);
    put_field("unlike", unlike);
}

static void flood_viewports(void)
{
    void* viewport = 0;
    opened |= CALL2(d3d, d3_create_viewport, &viewport, 0);
    put_field("opened", (dword_t)opened);
    dword_t count = 0;
    hresult_t answer = 0;
    while (count < MOST_CALLS && (answer = CALL1(device, d_add_viewport, viewport)) == 0)
        ++count;
    put_field("made", count);
    put_field("answer", (dword_t)answer);
}

void entry(void)
{
    const char* argument = GetCommandLineA();
    while (*argument && *argument != ' ')
        ++argument;
    open_device();
    if (argument[0] && argument[1] == 'g')
        flood_handles();
    else if (argument[0] && argument[1] == 'a')
        flood_viewports();
    put("\r\n");
    write_report("C:\\D3DFLOOD.TXT");
    ExitProcess(0);
}
