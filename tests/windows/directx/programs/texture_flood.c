/* An IDirect3DDevice7 program that draws with many RGB565 textures of
   513 x 768 in system memory, each made, bound and drawn in a scene of its
   own and kept to the end; their pixels are never written. The first one
   holds a pattern and is drawn over the whole 640 x 480 back buffer before
   the others, to C:\FIRST.RAW, and again after them, to C:\AGAIN.RAW. The
   argument is the count of textures in decimal. C:\TEXFLOOD.TXT gets the
   count made and the HRESULTs of the calls, or-ed over the textures. */

#include "tests/windows/guest_report.h"
#include "tests/windows/directx/programs/guest_com.h"
#include "tests/windows/directx/programs/guest_builtins.h"
#include "tests/windows/user/programs/window_types.h"
#include "tests/windows/directx/programs/guest_screen.h"

/* A TL vertex of format 1C4h. */
typedef struct {
    float sx, sy, sz, rhw;
    dword_t color, specular;
    float tu, tv;
} tl_vertex_t;

extern const guid_t IID_IDirectDraw7, IID_IDirect3D7, IID_IDirect3DHALDevice;

__declspec(dllimport) hresult_t __stdcall DirectDrawCreateEx(void* guid, void** out, const guid_t* iid, void* outer);
__declspec(dllimport) char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

enum { dd_query = 0, dd_create_surface = 6 };
enum { s_lock = 25, s_unlock = 32 };
enum { d3_create_device = 4 };
enum { d_begin = 5, d_end = 6, d_clear = 10, d_set_viewport = 13, d_draw = 25, d_set_texture = 35 };
enum { texture_width = 513, texture_height = 768 };

static surface_desc_t desc;
static void* dd;
static void* back;
static void* device;
/* Each call's result, or-ed over the textures. */
static hresult_t results[6];

/* The window, exclusive mode at 640 x 480 x 16, the flipping primary and
   the device on its back buffer. */
static void open_screen(void)
{
    hresult_t opened = DirectDrawCreateEx(0, &dd, &IID_IDirectDraw7, 0);
    void* primary = 0;
    opened |= open_flipping_screen(dd, open_window("TEXFLOOD"), 16, 1, &primary, &back);
    void* d3d = 0;
    opened |= CALL2(dd, dd_query, &IID_IDirect3D7, &d3d);
    opened |= CALL3(d3d, d3_create_device, &IID_IDirect3DHALDevice, back, &device);
    static float viewport7[6] = {0, 0, 0, 0, 0, 1};
    ((dword_t*)viewport7)[2] = 640;
    ((dword_t*)viewport7)[3] = 480;
    opened |= CALL1(device, d_set_viewport, viewport7);
    put_field("opened", (dword_t)opened);
}

/* An RGB565 texture in system memory, or 0. */
static void* make_texture(void)
{
    void* texture = 0;
    describe_rgb565(&desc, 0x1800, texture_width, texture_height); /* TEXTURE | SYSTEMMEMORY */
    results[0] |= CALL3(dd, dd_create_surface, &desc, &texture, 0);
    return texture;
}

/* A quad of `size` pixels from the top-left corner, the whole texture
   across it. */
static void draw(void* texture, float size)
{
    tl_vertex_t quad[6];
    const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 6; ++i) {
        quad[i].sx = corners[i][0] * size;
        quad[i].sy = corners[i][1] * size;
        quad[i].sz = 0.5f;
        quad[i].rhw = 1;
        quad[i].color = 0xFFFFFFFF;
        quad[i].specular = 0;
        quad[i].tu = corners[i][0];
        quad[i].tv = corners[i][1];
    }
    results[1] |= CALL0(device, d_begin);
    results[2] |= CALL6(device, d_clear, 0, 0, 1, 0xFF000000, float_bits(1.0f), 0);
    results[3] |= CALL2(device, d_set_texture, 0, texture);
    /* D3DPT_TRIANGLELIST. */
    results[4] |= CALL5(device, d_draw, 4, 0x1C4, quad, 6, 0);
    results[5] |= CALL0(device, d_end);
}

/* The back buffer to the file `name`. */
static void write_frame(const char* name)
{
    desc.size = sizeof desc;
    hresult_t locked = CALL4(back, s_lock, 0, &desc, 1, 0);
    void* file = CreateFileA(name, 0x40000000, 0, 0, 2, 0x80, 0);
    dword_t written = 0;
    for (int y = 0; locked == 0 && y < 480; ++y)
        WriteFile(file, (const char*)desc.surface + y * desc.pitch, 1280, &written, 0);
    CloseHandle(file);
    CALL1(back, s_unlock, 0);
}

void entry(void)
{
    dword_t count = 0;
    for (const char* p = GetCommandLineA(); *p; ++p)
        if (*p >= '0' && *p <= '9')
            count = count * 10 + (dword_t)(*p - '0');
        else
            count = 0;
    open_screen();

    void* first = make_texture();
    desc.size = sizeof desc;
    if (first && CALL4(first, s_lock, 0, &desc, 1, 0) == 0) {
        for (int y = 0; y < texture_height; ++y)
            for (int x = 0; x < texture_width; ++x)
                ((unsigned short*)((char*)desc.surface + y * desc.pitch))[x] =
                    (unsigned short)((x & 31) << 11 | (y & 63) << 5 | ((x ^ y) >> 4 & 31));
        CALL1(first, s_unlock, 0);
    }
    draw(first, 640);
    write_frame("C:\\FIRST.RAW");

    dword_t made = 1;
    for (; made < count; ++made) {
        void* texture = make_texture();
        if (!texture)
            break;
        draw(texture, 16);
    }
    draw(first, 640);
    write_frame("C:\\AGAIN.RAW");

    put_field("made", made);
    static const char* const names[6] = {"create", "begin", "clear", "settexture", "draw", "end"};
    for (int i = 0; i < 6; ++i)
        put_field(names[i], (dword_t)results[i]);
    put("\r\n");
    write_report("C:\\TEXFLOOD.TXT");
    ExitProcess(0);
}
