/* What the DirectX test programs need to call COM methods: the result and
   GUID types, the address in an interface's vtable slot and the calls
   through it, and the surface description. Included after
   tests/windows/guest_report.h, which gives dword_t. */

#ifndef GUEST_COM_H
#define GUEST_COM_H

typedef long hresult_t;
typedef struct {
    dword_t data1;
    unsigned short data2, data3;
    unsigned char data4[8];
} guid_t;

static void* method(void* self, int slot) { return (*(void***)self)[slot]; }

/* DDSURFACEDESC2, its pixel format, colour keys and caps as dwords. */
typedef struct {
    dword_t size, flags, height, width;
    long pitch;
    dword_t back_buffer_count, refresh, alpha_depth, reserved;
    void* surface;
    dword_t keys[8];
    dword_t format[8];
    dword_t caps[4];
    dword_t texture_stage;
} surface_desc_t;

/* `desc` cleared to describe an RGB565 surface of the caps and size. */
static inline void describe_rgb565(surface_desc_t* desc, dword_t caps, dword_t width, dword_t height)
{
    for (unsigned i = 0; i < sizeof *desc; ++i)
        ((volatile unsigned char*)desc)[i] = 0;
    desc->size = sizeof *desc;
    desc->flags = 0x1007; /* CAPS | HEIGHT | WIDTH | PIXELFORMAT */
    desc->caps[0] = caps;
    desc->width = width;
    desc->height = height;
    desc->format[0] = 32;
    desc->format[1] = 0x40; /* RGB */
    desc->format[3] = 16;
    desc->format[4] = 0xF800;
    desc->format[5] = 0x07E0;
    desc->format[6] = 0x001F;
}

/* A method of an interface called by its vtable slot with up to seven
   arguments, each passed as a dword. */
typedef hresult_t(__stdcall* call0_t)(void*);
typedef hresult_t(__stdcall* call1_t)(void*, dword_t);
typedef hresult_t(__stdcall* call2_t)(void*, dword_t, dword_t);
typedef hresult_t(__stdcall* call3_t)(void*, dword_t, dword_t, dword_t);
typedef hresult_t(__stdcall* call4_t)(void*, dword_t, dword_t, dword_t, dword_t);
typedef hresult_t(__stdcall* call5_t)(void*, dword_t, dword_t, dword_t, dword_t, dword_t);
typedef hresult_t(__stdcall* call6_t)(void*, dword_t, dword_t, dword_t, dword_t, dword_t, dword_t);
typedef hresult_t(__stdcall* call7_t)(void*, dword_t, dword_t, dword_t, dword_t, dword_t, dword_t, dword_t);

#define A(x) ((dword_t)(x))
#define CALL0(self, slot) ((call0_t)method(self, slot))(self)
#define CALL1(self, slot, a) ((call1_t)method(self, slot))(self, A(a))
#define CALL2(self, slot, a, b) ((call2_t)method(self, slot))(self, A(a), A(b))
#define CALL3(self, slot, a, b, c) ((call3_t)method(self, slot))(self, A(a), A(b), A(c))
#define CALL4(self, slot, a, b, c, d) ((call4_t)method(self, slot))(self, A(a), A(b), A(c), A(d))
#define CALL5(self, slot, a, b, c, d, e) ((call5_t)method(self, slot))(self, A(a), A(b), A(c), A(d), A(e))
#define CALL6(self, slot, a, b, c, d, e, f) \
    ((call6_t)method(self, slot))(self, A(a), A(b), A(c), A(d), A(e), A(f))
#define CALL7(self, slot, a, b, c, d, e, f, g) \
    ((call7_t)method(self, slot))(self, A(a), A(b), A(c), A(d), A(e), A(f), A(g))

#endif
