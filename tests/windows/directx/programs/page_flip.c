/* A flipping DirectDraw program: a popup window in exclusive full-screen
   mode at 640 x 480 x 16 with a complex flipping primary. Frame 1 is drawn
   through Lock into the back buffer, frame 2 by a colour fill, a keyed Blt
   and a clipped BltFast; frame 3 switches to 320 x 200 x 8 and writes a new
   primary shown through a palette. After each frame it writes "READY n" to
   C:\X2.TXT and waits on the retrace until C:\GO<n>.TXT exists. The test
   builds the same patterns (page_flip_patterns.h) to check each frame. */

#include "tests/windows/directx/programs/page_flip_patterns.h"
#include "tests/windows/guest_report.h"
#include "tests/windows/directx/programs/guest_com.h"
#include "tests/windows/user/programs/window_types.h"

extern const guid_t IID_IDirectDraw7;

__declspec(dllimport) hresult_t __stdcall DirectDrawCreateEx(void* guid, void** out, const guid_t* iid, void* outer);
__declspec(dllimport) unsigned short __stdcall RegisterClassA(const WNDCLASSA*);
__declspec(dllimport) void* __stdcall CreateWindowExA(dword_t, const char*, const char*, dword_t, int, int, int, int,
                                                      void*, void*, void*, void*);
__declspec(dllimport) int __stdcall ShowWindow(void*, int);
__declspec(dllimport) int __stdcall ShowCursor(int);
__declspec(dllimport) dword_t __stdcall GetFileAttributesA(const char*);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

enum { dd_create_palette = 5, dd_create_surface = 6, dd_set_cooperative_level = 20, dd_set_display_mode = 21,
       dd_wait_for_vertical_blank = 22 };
enum { s_release = 2, s_blt = 5, s_blt_fast = 7, s_flip = 11, s_get_attached = 12, s_lock = 25,
       s_set_color_key = 29, s_set_palette = 31, s_unlock = 32 };

static void* dd;
/* The first call that failed, and its result. */
static const char* failed;
static dword_t failure;

static void check(const char* name, hresult_t result)
{
    if (result != 0 && !failed) {
        failed = name;
        failure = (dword_t)result;
    }
}

static DWORD __stdcall window_procedure(HANDLE window, DWORD message, DWORD wparam, DWORD lparam)
{
    (void)window, (void)wparam, (void)lparam;
    return message == 0x81; /* WM_NCCREATE */
}

/* "READY n", then the retrace until the test answers with GO<n>.TXT. */
static void frame_done(int n)
{
    static char go[] = "C:\\GO0.TXT";
    length = 0;
    put("READY ");
    text[length++] = (char)('0' + n);
    if (failed)
        put_field(failed, failure);
    write_report("C:\\X2.TXT");
    go[5] = (char)('0' + n);
    while (GetFileAttributesA(go) == 0xFFFFFFFF)
        CALL2(dd, dd_wait_for_vertical_blank, 1, 0);
}

/* Static, so that no memset is called to clear them: the program has no C
   runtime. A request sets every member its flags name. */
static surface_desc_t desc;
static WNDCLASSA type;
static dword_t fx[25];

static void* make_surface(dword_t flags, dword_t caps, dword_t width, dword_t height)
{
    void* made = 0;
    desc.size = sizeof desc;
    desc.flags = flags;
    desc.caps[0] = caps;
    desc.caps[1] = desc.caps[2] = desc.caps[3] = 0;
    desc.width = width;
    desc.height = height;
    desc.back_buffer_count = 1;
    check("create", CALL3(dd, dd_create_surface, &desc, &made, 0));
    return made;
}

static unsigned char* lock(void* surface)
{
    desc.size = sizeof desc;
    check("lock", CALL4(surface, s_lock, 0, &desc, 1, 0));
    return desc.surface;
}

void entry(void)
{
    type.procedure = window_procedure;
    type.class_name = "X2";
    check("class", RegisterClassA(&type) ? 0 : 1);
    void* window = CreateWindowExA(0, "X2", "X2", 0x80000000, 0, 0, 640, 480, 0, 0, 0, 0);
    check("window", window ? 0 : 1);
    ShowWindow(window, 1);
    /* The frames are checked whole: like any full-screen game, the program
       hides the arrow that would otherwise be drawn over its top-left. */
    ShowCursor(0);
    check("ddraw", DirectDrawCreateEx(0, &dd, &IID_IDirectDraw7, 0));
    check("level", CALL2(dd, dd_set_cooperative_level, window, 0x11));
    check("mode", CALL5(dd, dd_set_display_mode, 640, 480, 16, 0, 0));

    /* DDSD_CAPS | DDSD_BACKBUFFERCOUNT; PRIMARYSURFACE | FLIP | COMPLEX. */
    void* primary = make_surface(0x21, 0x218, 0, 0);
    static dword_t back_caps[4] = {4};
    void* back = 0;
    check("attached", CALL2(primary, s_get_attached, back_caps, &back));

    unsigned char* pixels = lock(back);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ((unsigned short*)(pixels + y * desc.pitch))[x] = frame1_pixel(x, y);
    check("unlock", CALL1(back, s_unlock, 0));
    check("flip", CALL2(primary, s_flip, 0, 1));
    frame_done(1);

    /* An off-screen sprite keyed on magenta and a block for BltFast;
       DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH, DDSCAPS_OFFSCREENPLAIN. */
    void* sprite = make_surface(7, 0x40, sprite_size, sprite_size);
    pixels = lock(sprite);
    for (int y = 0; y < sprite_size; ++y)
        for (int x = 0; x < sprite_size; ++x)
            ((unsigned short*)(pixels + y * desc.pitch))[x] = sprite_pixel(x, y);
    CALL1(sprite, s_unlock, 0);
    static dword_t key[2] = {sprite_key, sprite_key};
    check("key", CALL2(sprite, s_set_color_key, 8, key));
    void* block = make_surface(7, 0x40, block_size, block_size);
    pixels = lock(block);
    for (int y = 0; y < block_size; ++y)
        for (int x = 0; x < block_size; ++x)
            ((unsigned short*)(pixels + y * desc.pitch))[x] = block_pixel(x, y);
    CALL1(block, s_unlock, 0);

    fx[0] = sizeof fx;
    fx[20] = frame2_fill;
    check("fill", CALL5(back, s_blt, 0, 0, 0, 0x1000400, fx));
    static long sprite_rect[4] = {sprite_x, sprite_y, sprite_x + sprite_size, sprite_y + sprite_size};
    check("sprite", CALL5(back, s_blt, sprite_rect, sprite, 0, 0x1008000, 0));
    check("block", CALL5(back, s_blt_fast, block_x, block_y, block, 0, 0));
    check("flip", CALL2(primary, s_flip, 0, 1));
    frame_done(2);

    check("mode", CALL5(dd, dd_set_display_mode, 320, 200, 8, 0, 0));
    CALL0(primary, s_release);
    primary = make_surface(1, 0x200, 0, 0);
    static dword_t entries[256];
    for (int i = 0; i < 256; ++i)
        entries[i] = frame3_entry(i);
    void* palette = 0;
    check("palette", CALL4(dd, dd_create_palette, 0x44, entries, &palette, 0));
    check("attach", CALL1(primary, s_set_palette, palette));
    pixels = lock(primary);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            pixels[y * desc.pitch + x] = frame3_index(x, y);
    check("unlock", CALL1(primary, s_unlock, 0));
    frame_done(3);
    ExitProcess(0);
}
