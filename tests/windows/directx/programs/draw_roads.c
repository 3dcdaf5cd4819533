/* A Direct3D program with three roads, one per argument, each drawing one
   scene into the back buffer of a 640 x 480 x 16 flipping primary:
     dp  IDirect3D2: a device on the back buffer with a 16-bit z buffer, a
         viewport set with SetViewport2, added and made current; Clear2,
         Gouraud shading and z, three listed TL triangles and a strip of 4.
     eb  IDirect3D: the device GUID from EnumDevices, the device from the
         back buffer's QueryInterface; an execute buffer of STATERENDER, a
         copying PROCESSVERTICES, TRIANGLE and EXIT.
     vb  IDirect3D7: ProcessVertices of lit vertices into a TL buffer, then
         DrawIndexedPrimitiveVB.
   After EndScene the back buffer's 614,400 bytes go to C:\FRAME.RAW, the
   buffers are flipped, and the HRESULTs of the calls go to C:\X5.TXT,
   followed by " READY"; the program then waits on the retrace until the
   test, having taken the screen, answers with C:\GO.TXT. */

#include "tests/windows/guest_report.h"
#include "tests/windows/directx/programs/guest_com.h"
#include "tests/windows/directx/programs/guest_builtins.h"
#include "tests/windows/directx/programs/draw_roads_scenes.h"
#include "tests/windows/user/programs/window_types.h"

extern const guid_t IID_IDirectDraw7, IID_IDirect3D, IID_IDirect3D2, IID_IDirect3D7, IID_IDirect3DHALDevice;

__declspec(dllimport) hresult_t __stdcall DirectDrawCreate(void* guid, void** out, void* outer);
__declspec(dllimport) hresult_t __stdcall DirectDrawCreateEx(void* guid, void** out, const guid_t* iid, void* outer);
__declspec(dllimport) unsigned short __stdcall RegisterClassA(const WNDCLASSA*);
__declspec(dllimport) void* __stdcall CreateWindowExA(dword_t, const char*, const char*, dword_t, int, int, int, int,
                                                      void*, void*, void*, void*);
__declspec(dllimport) int __stdcall ShowWindow(void*, int);
__declspec(dllimport) int __stdcall ShowCursor(int);
__declspec(dllimport) char* __stdcall GetCommandLineA(void);
__declspec(dllimport) dword_t __stdcall GetFileAttributesA(const char*);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

/* Every call's name and result, in order. */
static void check(const char* name, hresult_t result) { put_field(name, (dword_t)result); }

static DWORD __stdcall window_procedure(HANDLE window, DWORD message, DWORD wparam, DWORD lparam)
{
    (void)window, (void)wparam, (void)lparam;
    return message == 0x81; /* WM_NCCREATE */
}

enum { dd_query = 0, dd_create_surface = 6, dd_set_cooperative_level = 20, dd_set_display_mode = 21,
       dd_wait_for_vertical_blank = 22 };
enum { s_query = 0, s_add_attached = 3, s_flip = 11, s_get_attached = 12, s_lock = 25, s_unlock = 32 };

static surface_desc_t desc;
static WNDCLASSA type;
static void* dd;
static void* primary;
static void* back;

/* The window, exclusive mode at 640 x 480 x 16 and the flipping primary
   with its back buffer, through the DirectDraw interface `dd`; from
   IDirectDraw2 on, SetDisplayMode also takes a refresh rate and flags. */
static void open_screen(int later_interface)
{
    type.procedure = window_procedure;
    type.class_name = "X5";
    RegisterClassA(&type);
    void* window = CreateWindowExA(0, "X5", "X5", 0x80000000, 0, 0, 640, 480, 0, 0, 0, 0);
    ShowWindow(window, 1);
    /* The screen is checked whole: no arrow over its top-left. */
    ShowCursor(0);
    check("level", CALL2(dd, dd_set_cooperative_level, window, 0x11));
    if (later_interface)
        check("mode", CALL5(dd, dd_set_display_mode, 640, 480, 16, 0, 0));
    else
        check("mode", CALL3(dd, dd_set_display_mode, 640, 480, 16));
    desc.size = sizeof desc;
    desc.flags = 0x21; /* DDSD_CAPS | DDSD_BACKBUFFERCOUNT */
    desc.caps[0] = 0x218; /* PRIMARYSURFACE | FLIP | COMPLEX */
    desc.back_buffer_count = 1;
    check("primary", CALL3(dd, dd_create_surface, &desc, &primary, 0));
    static dword_t back_caps[4] = {4};
    check("back", CALL2(primary, s_get_attached, back_caps, &back));
}

/* The back buffer to C:\FRAME.RAW, then the flip. */
static void show_frame(void)
{
    desc.size = sizeof desc;
    check("lock", CALL4(back, s_lock, 0, &desc, 1, 0));
    void* file = CreateFileA("C:\\FRAME.RAW", 0x40000000, 0, 0, 2, 0x80, 0);
    dword_t written = 0;
    for (int y = 0; y < 480; ++y)
        WriteFile(file, (const char*)desc.surface + y * desc.pitch, 1280, &written, 0);
    CloseHandle(file);
    check("unlock", CALL1(back, s_unlock, 0));
    check("flip", CALL2(primary, s_flip, 0, 1));
}

/* A D3DVIEWPORT2 of the whole screen, or the D3DVIEWPORT of the same. */
static float viewport_record[11];

static void set_record(int second)
{
    ((dword_t*)viewport_record)[0] = 44;
    ((dword_t*)viewport_record)[3] = 640;
    ((dword_t*)viewport_record)[4] = 480;
    if (second)
        viewport_record[5] = -1, viewport_record[6] = 1, viewport_record[7] = 2, viewport_record[8] = 2;
    else
        viewport_record[5] = 320, viewport_record[6] = 240, viewport_record[7] = 1, viewport_record[8] = 1;
    viewport_record[9] = 0, viewport_record[10] = 1;
}

static void draw_primitives(void)
{
    enum { d3_create_viewport = 6, d3_create_device = 8 };
    enum { d_add_viewport = 6, d_begin = 10, d_end = 11, d_set_viewport = 13, d_set_state = 23, d_draw = 29 };
    enum { v_set_viewport2 = 17, v_clear2 = 20 };
    check("ddraw", DirectDrawCreate(0, &dd, 0));
    open_screen(0);
    /* A 16-bit z buffer of the screen's size attached to the back buffer. */
    void* depth = 0;
    desc.size = sizeof desc;
    desc.flags = 0x1007; /* CAPS | HEIGHT | WIDTH | PIXELFORMAT */
    desc.caps[0] = 0x20000;
    desc.width = 640;
    desc.height = 480;
    desc.format[0] = 32;
    desc.format[1] = 0x400; /* DDPF_ZBUFFER */
    desc.format[3] = 16;
    check("zbuffer", CALL3(dd, dd_create_surface, &desc, &depth, 0));
    check("attach", CALL1(back, s_add_attached, depth));

    void* d3d = 0;
    check("d3d2", CALL2(dd, dd_query, &IID_IDirect3D2, &d3d));
    void* device = 0;
    check("device", CALL3(d3d, d3_create_device, &IID_IDirect3DHALDevice, back, &device));
    void* viewport = 0;
    check("viewport", CALL2(d3d, d3_create_viewport, &viewport, 0));
    set_record(1);
    check("set2", CALL1(viewport, v_set_viewport2, viewport_record));
    check("add", CALL1(device, d_add_viewport, viewport));
    check("current", CALL1(device, d_set_viewport, viewport));

    check("begin", CALL0(device, d_begin));
    check("clear", CALL6(viewport, v_clear2, 0, 0, 3, ROADS_DP_BACKGROUND, float_bits(1.0f), 0));
    check("shade", CALL2(device, d_set_state, 9, 2));
    check("zenable", CALL2(device, d_set_state, 7, 1));
    check("zwrite", CALL2(device, d_set_state, 14, 1));
    check("list", CALL5(device, d_draw, 4, 3, roads_dp_list, 9, 0));
    check("strip", CALL5(device, d_draw, 5, 3, roads_dp_strip, 4, 0));
    check("end", CALL0(device, d_end));
}

static guid_t device_guid;

static hresult_t __stdcall found_device(guid_t* guid, char* description, char* name, void* hardware, void* software,
                                        void* context)
{
    (void)description, (void)name, (void)hardware, (void)software, (void)context;
    device_guid = *guid;
    return 1; /* D3DENUMRET_OK */
}

static void execute_buffer(void)
{
    enum { d3_enum_devices = 4, d3_create_viewport = 7 };
    enum { d_create_buffer = 6, d_execute = 8, d_add_viewport = 9, d_begin = 19, d_end = 20 };
    enum { v_set_viewport = 5 };
    enum { b_lock = 4, b_unlock = 5, b_set_data = 6 };
    check("ddraw", DirectDrawCreate(0, &dd, 0));
    open_screen(0);
    void* d3d = 0;
    check("d3d", CALL2(dd, dd_query, &IID_IDirect3D, &d3d));
    check("enum", CALL2(d3d, d3_enum_devices, found_device, 0));
    void* device = 0;
    check("device", CALL2(back, s_query, &device_guid, &device));
    void* viewport = 0;
    check("viewport", CALL2(d3d, d3_create_viewport, &viewport, 0));
    check("add", CALL1(device, d_add_viewport, viewport));
    set_record(0);
    check("set", CALL1(viewport, v_set_viewport, viewport_record));

    /* The vertices, then STATERENDER (Gouraud), a copying PROCESSVERTICES,
       the two triangles and EXIT. */
    static dword_t buffer_desc[5] = {20, 1, 0, 4096, 0};
    void* buffer = 0;
    check("buffer", CALL3(device, d_create_buffer, buffer_desc, &buffer, 0));
    check("elock", CALL1(buffer, b_lock, buffer_desc));
    roads_tl_vertex_t* vertices = (roads_tl_vertex_t*)buffer_desc[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = roads_eb_vertices[i];
    dword_t* stream = (dword_t*)(vertices + 4);
    int n = 0;
    stream[n++] = 8 | 8 << 8 | 1 << 16;
    stream[n++] = 9, stream[n++] = 2;
    stream[n++] = 9 | 16 << 8 | 1 << 16;
    stream[n++] = 2, stream[n++] = 0, stream[n++] = 4, stream[n++] = 0;
    stream[n++] = 3 | 8 << 8 | 2 << 16;
    for (int t = 0; t < 2; ++t) {
        stream[n++] = roads_eb_triangles[t][0] | (dword_t)roads_eb_triangles[t][1] << 16;
        stream[n++] = roads_eb_triangles[t][2];
    }
    stream[n++] = 11;
    check("eunlock", CALL0(buffer, b_unlock));
    static dword_t data[7];
    data[0] = 28, data[2] = 4, data[3] = 4 * sizeof(roads_tl_vertex_t), data[4] = 4 * (dword_t)n;
    check("data", CALL1(buffer, b_set_data, data));

    check("begin", CALL0(device, d_begin));
    check("execute", CALL3(device, d_execute, buffer, viewport, 1));
    check("end", CALL0(device, d_end));
}

static void vertex_buffers(void)
{
    enum { d3_create_device = 4, d3_create_buffer = 5 };
    enum { d_begin = 5, d_end = 6, d_clear = 10, d_set_viewport = 13, d_draw_vb = 32 };
    enum { b_lock = 3, b_unlock = 4, b_process = 5 };
    check("ddraw", DirectDrawCreateEx(0, &dd, &IID_IDirectDraw7, 0));
    open_screen(1);
    void* d3d = 0;
    check("d3d7", CALL2(dd, dd_query, &IID_IDirect3D7, &d3d));
    void* device = 0;
    check("device", CALL3(d3d, d3_create_device, &IID_IDirect3DHALDevice, back, &device));
    static float viewport7[6] = {0, 0, 0, 0, 0, 1};
    ((dword_t*)viewport7)[2] = 640;
    ((dword_t*)viewport7)[3] = 480;
    check("viewport", CALL1(device, d_set_viewport, viewport7));

    static dword_t lit_desc[4] = {16, 0, 0x1E2, 5};
    static dword_t tl_desc[4] = {16, 0, 0x1C4, 5};
    void* lit = 0;
    void* screen = 0;
    check("lit", CALL3(d3d, d3_create_buffer, lit_desc, &lit, 0));
    check("screen", CALL3(d3d, d3_create_buffer, tl_desc, &screen, 0));
    roads_lit_vertex_t* vertices = 0;
    check("vlock", CALL3(lit, b_lock, 0, &vertices, 0));
    for (int i = 0; i < 5; ++i)
        vertices[i] = roads_vb_vertices[i];
    check("vunlock", CALL0(lit, b_unlock));
    /* D3DVOP_TRANSFORM | D3DVOP_CLIP */
    check("process", CALL7(screen, b_process, 5, 0, 5, lit, 0, device, 0));

    check("begin", CALL0(device, d_begin));
    check("clear", CALL6(device, d_clear, 0, 0, 1, ROADS_VB_BACKGROUND, float_bits(1.0f), 0));
    check("draw", CALL7(device, d_draw_vb, 4, screen, 0, 5, roads_vb_indices, 9, 0));
    check("end", CALL0(device, d_end));
}

void entry(void)
{
    const char* road = last_word(GetCommandLineA());
    if (road[0] == 'd' && road[1] == 'p')
        draw_primitives();
    else if (road[0] == 'e' && road[1] == 'b')
        execute_buffer();
    else if (road[0] == 'v' && road[1] == 'b')
        vertex_buffers();
    else {
        check("road", 1);
        write_report("C:\\X5.TXT");
        ExitProcess(1);
    }
    show_frame();
    put(" READY");
    write_report("C:\\X5.TXT");
    while (GetFileAttributesA("C:\\GO.TXT") == 0xFFFFFFFF)
        CALL2(dd, dd_wait_for_vertical_blank, 1, 0);
    ExitProcess(0);
}
