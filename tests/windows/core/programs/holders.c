/* An object that the host holds for a program more than 65,536 times, then
   deleted while the holders remain, one way per argument:
   "pen": a pen selected into 256 memory DCs, each saved 256 times with
   SaveDC (the most one DC keeps), 65,792 holders in all; deselected from
   every DC and deleted, then each DC's first state restored and a line
   drawn with it on the first DC;
   "texture": a texture's handle asked for 65,533 times with GetHandle,
   which the device keeps once and answers alike, the texture released,
   then four scenes that let the handle go.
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

/* The DCs that hold the pen, and the states each of them saves: 257
   holders a DC, 65,792 in all, past 16 bits. */
enum { dcs = 256, states = 256 };

static void held_pen(void)
{
    static HANDLE dc[dcs];
    dword_t made = 0;
    for (int k = 0; k < dcs; ++k)
        made += (dc[k] = CreateCompatibleDC(0)) != 0;
    put_field("dcs", made);
    HANDLE bitmap = CreateCompatibleBitmap(dc[0], 8, 8);
    SelectObject(dc[0], bitmap);
    HANDLE pen = CreatePen(0, 1, 0xFFFFFF);
    dword_t selected = 0, saved = 0;
    for (int k = 0; k < dcs; ++k) {
        selected += SelectObject(dc[k], pen) != 0;
        for (int state = 0; state < states; ++state)
            saved += SaveDC(dc[k]) != 0;
    }
    put_field("selected", selected);
    put_field("saved", saved);
    for (int k = 0; k < dcs; ++k)
        SelectObject(dc[k], GetStockObject(7)); /* BLACK_PEN */
    put_field("deleted", (dword_t)DeleteObject(pen));
    dword_t restored = 0;
    for (int k = 0; k < dcs; ++k)
        restored += RestoreDC(dc[k], 1) != 0;
    put_field("restored", restored);
    MoveToEx(dc[0], 0, 0, 0);
    LineTo(dc[0], 8, 0);
    put_field("drawn", GetPixel(dc[0], 3, 0));
    dword_t closed = 0;
    for (int k = 0; k < dcs; ++k) {
        SelectObject(dc[k], GetStockObject(7));
        closed += DeleteDC(dc[k]) != 0;
    }
    put_field("closed", closed);
    DeleteObject(bitmap);
}

/* The texture's GetHandle calls. */
enum { holders = 65533 };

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
    dword_t handle = 0, first = 0, others = 0;
    for (int k = 0; k < holders; ++k) {
        asked |= CALL2(texture2, get_handle, device, &handle);
        if (k == 0)
            first = handle;
        others += handle != first;
    }
    put_field("asked", (dword_t)asked);
    put_field("others", others);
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
