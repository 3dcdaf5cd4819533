/* An IDirect3DDevice7 program drawing, at the depth its argument names (16
   or 32), one scene per state of member_rasteriser_scenes.h into the back
   buffer of a 640 x 480 flipping primary with a 16-bit z buffer. Its
   textures, RGB565 and ARGB4444 at 16 bits and ARGB8888 at 32, are filled
   through Lock.

   Scenes are named by letter, n being A for the first. Each scene is
   cleared, drawn, written to C:\FRAMEn.RAW and flipped; then " Sn" goes to
   C:\X6.TXT and the program waits for C:\Kn.TXT, so that the test may look
   at the renderer after the scene. After the last scene it says " GENERIC"
   and waits for C:\G.TXT, draws every scene once more into C:\GENn.RAW,
   and ends with " READY". The report holds the HRESULT of every call. */

#include "tests/windows/guest_report.h"
#include "tests/windows/directx/programs/guest_com.h"
#include "tests/windows/directx/programs/guest_builtins.h"
#include "tests/windows/directx/programs/member_rasteriser_scenes.h"
#include "tests/windows/user/programs/window_types.h"

/* A TL vertex of format 1C4h. */
typedef struct {
    float sx, sy, sz, rhw;
    dword_t color, specular;
    float tu, tv;
} tl_vertex_t;

extern const guid_t IID_IDirectDraw7, IID_IDirect3D7, IID_IDirect3DHALDevice;

__declspec(dllimport) hresult_t __stdcall DirectDrawCreateEx(void* guid, void** out, const guid_t* iid, void* outer);
__declspec(dllimport) unsigned short __stdcall RegisterClassA(const WNDCLASSA*);
__declspec(dllimport) void* __stdcall CreateWindowExA(dword_t, const char*, const char*, dword_t, int, int, int, int,
                                                      void*, void*, void*, void*);
__declspec(dllimport) int __stdcall ShowWindow(void*, int);
__declspec(dllimport) int __stdcall ShowCursor(int);
__declspec(dllimport) char* __stdcall GetCommandLineA(void);
__declspec(dllimport) dword_t __stdcall GetFileAttributesA(const char*);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

static void check(const char* name, hresult_t result) { put_field(name, (dword_t)result); }

static DWORD __stdcall window_procedure(HANDLE window, DWORD message, DWORD wparam, DWORD lparam)
{
    (void)window, (void)wparam, (void)lparam;
    return message == 0x81; /* WM_NCCREATE */
}

enum { dd_query = 0, dd_create_surface = 6, dd_set_cooperative_level = 20, dd_set_display_mode = 21,
       dd_wait_for_vertical_blank = 22 };
enum { s_add_attached = 3, s_flip = 11, s_get_attached = 12, s_lock = 25, s_unlock = 32 };
enum { d3_create_device = 4 };
enum { d_begin = 5, d_end = 6, d_clear = 10, d_set_viewport = 13, d_set_state = 20, d_draw = 25, d_set_texture = 35,
       d_set_stage_state = 37 };

static surface_desc_t desc;
static WNDCLASSA type;
static void* dd;
static void* primary;
static void* back;
static void* device;
static void* textures[3];
static dword_t depth_bits;

/* The window, exclusive mode at 640 x 480, the flipping primary and its
   back buffer, the z buffer and the device on the back buffer. */
static void open_screen(void)
{
    check("ddraw", DirectDrawCreateEx(0, &dd, &IID_IDirectDraw7, 0));
    type.procedure = window_procedure;
    type.class_name = "X6";
    RegisterClassA(&type);
    void* window = CreateWindowExA(0, "X6", "X6", 0x80000000, 0, 0, 640, 480, 0, 0, 0, 0);
    ShowWindow(window, 1);
    ShowCursor(0);
    check("level", CALL2(dd, dd_set_cooperative_level, window, 0x11));
    check("mode", CALL5(dd, dd_set_display_mode, 640, 480, depth_bits, 0, 0));
    desc.size = sizeof desc;
    desc.flags = 0x21; /* DDSD_CAPS | DDSD_BACKBUFFERCOUNT */
    desc.caps[0] = 0x218; /* PRIMARYSURFACE | FLIP | COMPLEX */
    desc.back_buffer_count = 1;
    check("primary", CALL3(dd, dd_create_surface, &desc, &primary, 0));
    static dword_t back_caps[4] = {4};
    check("back", CALL2(primary, s_get_attached, back_caps, &back));

    void* depth = 0;
    memset(&desc, 0, sizeof desc);
    desc.size = sizeof desc;
    desc.flags = 0x1007; /* CAPS | HEIGHT | WIDTH | PIXELFORMAT */
    desc.caps[0] = 0x20000; /* ZBUFFER */
    desc.width = 640;
    desc.height = 480;
    desc.format[0] = 32;
    desc.format[1] = 0x400; /* DDPF_ZBUFFER */
    desc.format[3] = 16;
    desc.format[5] = 0xFFFF;
    check("zbuffer", CALL3(dd, dd_create_surface, &desc, &depth, 0));
    check("attach", CALL1(back, s_add_attached, depth));

    void* d3d = 0;
    check("d3d7", CALL2(dd, dd_query, &IID_IDirect3D7, &d3d));
    check("device", CALL3(d3d, d3_create_device, &IID_IDirect3DHALDevice, back, &device));
    static float viewport7[6] = {0, 0, 0, 0, 0, 1};
    ((dword_t*)viewport7)[2] = 640;
    ((dword_t*)viewport7)[3] = 480;
    check("viewport", CALL1(device, d_set_viewport, viewport7));
}

/* A 64 x 64 texture of a texel format, filled through Lock with rings of
   colour and alpha. */
static void* make_texture(int format)
{
    static const dword_t masks[3][5] = {
        {16, 0xF800, 0x07E0, 0x001F, 0}, {16, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}};
    void* texture = 0;
    memset(&desc, 0, sizeof desc);
    desc.size = sizeof desc;
    desc.flags = 0x1007;
    desc.caps[0] = 0x1000; /* TEXTURE */
    desc.width = 64;
    desc.height = 64;
    desc.format[0] = 32;
    desc.format[1] = masks[format][4] ? 0x41 : 0x40; /* RGB, ALPHAPIXELS */
    for (int i = 0; i < 5; ++i)
        desc.format[3 + i] = masks[format][i];
    check("texture", CALL3(dd, dd_create_surface, &desc, &texture, 0));
    desc.size = sizeof desc;
    check("tlock", CALL4(texture, s_lock, 0, &desc, 1, 0));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const dword_t r = (dword_t)(x * 4), g = (dword_t)(y * 4), b = (dword_t)((x ^ y) * 4);
            const dword_t a = (dword_t)(((x - 32) * (x - 32) + (y - 32) * (y - 32)) & 0xFF);
            char* row = (char*)desc.surface + y * desc.pitch;
            if (format == 0)
                ((unsigned short*)row)[x] = (unsigned short)((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
            else if (format == 1)
                ((unsigned short*)row)[x] = (unsigned short)((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
            else
                ((dword_t*)row)[x] = a << 24 | r << 16 | g << 8 | b;
        }
    check("tunlock", CALL1(texture, s_unlock, 0));
    return texture;
}

/* The back buffer to C:\<stem>n.RAW, then the flip. */
static void show_frame(const char* stem, int scene)
{
    char name[16];
    int n = 0;
    for (const char* at = "C:\\"; *at; ++at)
        name[n++] = *at;
    for (const char* at = stem; *at; ++at)
        name[n++] = *at;
    name[n++] = (char)('A' + scene);
    for (const char* at = ".RAW"; *at; ++at)
        name[n++] = *at;
    name[n] = 0;
    desc.size = sizeof desc;
    check("lock", CALL4(back, s_lock, 0, &desc, 1, 0));
    void* file = CreateFileA(name, 0x40000000, 0, 0, 2, 0x80, 0);
    dword_t written = 0;
    for (int y = 0; y < 480; ++y)
        WriteFile(file, (const char*)desc.surface + y * desc.pitch, 640 * depth_bits / 8, &written, 0);
    CloseHandle(file);
    check("unlock", CALL1(back, s_unlock, 0));
    check("flip", CALL2(primary, s_flip, 0, 1));
}

static dword_t seed;
static dword_t next(void)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}
/* A float in lo..hi. */
static float between(float lo, float hi) { return lo + (hi - lo) * (float)(next() & 0xFFFF) / 65535.0f; }

static tl_vertex_t vertices[3 * MEMBER_TRIANGLES + 2 * MEMBER_LINES];

/* The scene's vertices from its seed: primitives over and past the screen
   at every depth, w (1/rhw) from 1 to 5, so that the fog from 2 finds
   triangles across its start and wholly before it. A primitive has
   `corners` vertices. */
static void make_vertices(const member_scene_t* scene, int count, int corners)
{
    seed = scene->seed;
    for (int i = 0; i < count; ++i) {
        tl_vertex_t* v = &vertices[i];
        v->sx = between(-60, 700);
        v->sy = between(-60, 540);
        v->sz = between(0, 1);
        v->rhw = between(0.2f, 1);
        v->color = next() << 8 ^ next();
        if (scene->flat && i % corners)
            v->color = vertices[i - i % corners].color;
        v->specular = 0;
        v->tu = between(-1, 3);
        v->tv = between(-1, 3);
    }
}

static void draw_scene(const member_scene_t* scene)
{
    check("begin", CALL0(device, d_begin));
    check("clear", CALL6(device, d_clear, 0, 0, 3, MEMBER_BACKGROUND, float_bits(1.0f), 0));
    /* The states' results, or-ed: each is 0 when all are. */
    hresult_t states = CALL2(device, d_set_state, 36, float_bits(2.0f));
    states |= CALL2(device, d_set_state, 37, float_bits(6.0f));
    for (int i = 0; i < MEMBER_STATES; ++i)
        states |= CALL2(device, d_set_state, member_state_names[i], scene->states[i]);
    for (int i = 0; i < MEMBER_STAGE_STATES; ++i)
        states |= CALL3(device, d_set_stage_state, 0, member_stage_names[i], scene->stage_states[i]);
    check("states", states);
    check("settexture", CALL2(device, d_set_texture, 0, scene->texture ? textures[scene->texture - 1] : 0));
    const int count = scene->lines ? 2 * MEMBER_LINES : 3 * MEMBER_TRIANGLES;
    make_vertices(scene, count, scene->lines ? 2 : 3);
    /* D3DPT_LINELIST or D3DPT_TRIANGLELIST. */
    check("draw", CALL5(device, d_draw, scene->lines ? 2 : 4, 0x1C4, vertices, count, 0));
    check("end", CALL0(device, d_end));
}

/* Until the test has written C:\<name>. */
static void wait_for(const char* name)
{
    while (GetFileAttributesA(name) == 0xFFFFFFFF)
        CALL2(dd, dd_wait_for_vertical_blank, 1, 0);
}

void entry(void)
{
    const char* word = last_word(GetCommandLineA());
    const member_scene_t* scenes = member_scenes16;
    int count = MEMBER_SCENES16;
    depth_bits = 16;
    if (word[0] == '3' && word[1] == '2') {
        scenes = member_scenes32, count = MEMBER_SCENES32, depth_bits = 32;
    } else if (word[0] != '1' || word[1] != '6') {
        check("depth", 1);
        write_report("C:\\X6.TXT");
        ExitProcess(1);
    }
    open_screen();
    if (depth_bits == 16) {
        textures[0] = make_texture(0);
        textures[1] = make_texture(1);
    } else {
        textures[2] = make_texture(2);
    }
    char said[] = " SA";
    char answer[] = "C:\\KA.TXT";
    for (int n = 0; n < count; ++n) {
        draw_scene(&scenes[n]);
        show_frame("FRAME", n);
        said[2] = answer[4] = (char)('A' + n);
        put(said);
        write_report("C:\\X6.TXT");
        wait_for(answer);
    }
    put(" GENERIC");
    write_report("C:\\X6.TXT");
    wait_for("C:\\G.TXT");
    for (int n = 0; n < count; ++n) {
        draw_scene(&scenes[n]);
        show_frame("GEN", n);
    }
    put(" READY");
    write_report("C:\\X6.TXT");
    ExitProcess(0);
}
