/* An object that the host holds for a program 65,536 times, then deleted
   while the holders remain, one way per argument:
   "pen": a pen selected into a memory DC saved 65,533 times with SaveDC,
   deselected and deleted, then the first state restored and a line drawn
   with it;
   "texture": a texture's handle asked for 65,533 times with GetHandle,
   the texture released, then four scenes that let the handles go.
   C:\HOLDERS.TXT gets the results of the calls. */

#include "tests/windows/guest_report.h"
#include "tests/windows/directx/programs/guest_com.h"
#include "tests/windows/directx/programs/guest_builtins.h"

typedef void* HANDLE;

__declspec(dllimport) HANDLE __stdcall CreateCompatibleDC(HANDLE);
__declspec(dllimport) HANDLE __stdcall CreateCompatibleBitmap(HANDLE, int, int);
__declspec(dllimport) HANDLE __stdcall CreatePen(int, int, dword_t);
__declspec(dllimport) HANDLE __stdcall SelectObject(HANDLE, HANDLE);
__declspec(dllimport) HANDLE __stdcall GetStockObject(int);
__declspec(dllimport) int __stdcall DeleteObject(HANDLE);
__declspec(dllimport) int __stdcall DeleteDC(HANDLE);
__declspec(dllimport) int __stdcall SaveDC(HANDLE);
__declspec(dllimport) int __stdcall RestoreDC(HANDLE, int);
__declspec(dllimport) int __stdcall MoveToEx(HANDLE, int, int, void*);
__declspec(dllimport) int __stdcall LineTo(HANDLE, int, int);
__declspec(dllimport) dword_t __stdcall GetPixel(HANDLE, int, int);
__declspec(dllimport) hresult_t __stdcall DirectDrawCreateEx(void* guid, void** out, const guid_t* iid, void* outer);
__declspec(dllimport) char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

extern const guid_t IID_IDirectDraw7, IID_IDirect3D7, IID_IDirect3DHALDevice, IID_IDirect3DTexture2;

/* With the holders the object has besides, 65,536 in all. */
enum { holders = 65533 };

static void held_pen(void)
{
    HANDLE dc = CreateCompatibleDC(0);
    HANDLE bitmap = CreateCompatibleBitmap(dc, 8, 8);
    SelectObject(dc, bitmap);
    HANDLE pen = CreatePen(0, 1, 0xFFFFFF);
    put_field("selected", SelectObject(dc, pen) != 0);
    dword_t saved = 0;
    for (int k = 0; k < holders; ++k)
        saved += SaveDC(dc) != 0;
    put(saved != 0 ? " saved ok" : " saved bad");
    SelectObject(dc, GetStockObject(7)); /* BLACK_PEN */
    put_field("deleted", (dword_t)DeleteObject(pen));
    put_field("restored", (dword_t)RestoreDC(dc, 1));
    MoveToEx(dc, 0, 0, 0);
    LineTo(dc, 8, 0);
    put_field("drawn", GetPixel(dc, 3, 0));
    SelectObject(dc, GetStockObject(7));
    put_field("closed", (dword_t)DeleteDC(dc));
    DeleteObject(bitmap);
}

static surface_desc_t desc;

/* An RGB565 surface of the caps and size. */
static void* rgb565_surface(void* dd, dword_t caps, dword_t side, hresult_t* result)
{
    void* surface = 0;
    describe_rgb565(&desc, caps, side, side);
    *result |= CALL3(dd, 6, &desc, &surface, 0); /* CreateSurface */
    return surface;
}

static void held_texture(void)
{
    enum { query = 0, release = 2, create_device = 4, begin = 5, end = 6 };
    enum { get_handle = 3 };
    void* dd = 0;
    hresult_t opened = DirectDrawCreateEx(0, &dd, &IID_IDirectDraw7, 0);
    void* target = rgb565_surface(dd, 0x2040, 64, &opened); /* 3DDEVICE | OFFSCREENPLAIN */
    void* d3d = 0;
    opened |= CALL2(dd, query, &IID_IDirect3D7, &d3d);
    void* device = 0;
    opened |= CALL3(d3d, create_device, &IID_IDirect3DHALDevice, target, &device);
    void* texture = rgb565_surface(dd, 0x1800, 16, &opened); /* TEXTURE | SYSTEMMEMORY */
    void* texture2 = 0;
    opened |= CALL2(texture, query, &IID_IDirect3DTexture2, &texture2);
    put_field("opened", (dword_t)opened);

    hresult_t asked = 0;
    dword_t handle = 0;
    for (int k = 0; k < holders; ++k)
        asked |= CALL2(texture2, get_handle, device, &handle);
    put_field("asked", (dword_t)asked);
    CALL0(texture2, release);
    CALL0(texture, release);
    hresult_t scenes = 0;
    for (int scene = 0; scene < 4; ++scene)
        scenes |= CALL0(device, begin) | CALL0(device, end);
    put_field("scenes", (dword_t)scenes);
}

void entry(void)
{
    const char* word = last_word(GetCommandLineA());
    if (word[0] == 'p')
        held_pen();
    else if (word[0] == 't')
        held_texture();
    put("\r\n");
    write_report("C:\\HOLDERS.TXT");
    ExitProcess(0);
}
