/* DirectInput from a guest's side, with the toolchain's c_dfDI formats and
   interface identifiers: the three devices enumerated, a keyboard in
   c_dfDIKeyboard on a window with a buffer of 16 and acquired, a mouse in
   c_dfDIMouse, and the joystick by its enumerated instance GUID through
   IDirectInputDevice2, polled and read. Writes C:\MMINPUT.TXT. */

#include "tests/windows/guest_report.h"

typedef struct {
    dword_t data1;
    unsigned short data2, data3;
    unsigned char data4[8];
} guid_t;

/* The system fills this and on_device reads it, so order and widths must stay: type lies at byte
   36, instance_name at 40, 580 bytes in all. */
typedef struct {
    dword_t size;
    guid_t instance, product;
    dword_t type;
    char instance_name[260], product_name[260];
    guid_t ff_driver;
    unsigned short usage_page, usage;
} device_instance_t;

typedef dword_t(__stdcall* wndproc_t)(void*, dword_t, dword_t, dword_t);
typedef struct {
    dword_t style;
    wndproc_t procedure;
    long class_extra, window_extra;
    void *instance, *icon, *cursor, *background;
    const char *menu_name, *class_name;
} wndclass_t;

extern const unsigned char c_dfDIKeyboard[], c_dfDIMouse[], c_dfDIJoystick[];
extern const guid_t GUID_SysKeyboard, GUID_SysMouse, IID_IDirectInputDevice2A;

__declspec(dllimport) dword_t __stdcall DirectInputCreateA(void*, dword_t, void**, void*);
__declspec(dllimport) dword_t __stdcall RegisterClassA(const wndclass_t*);
__declspec(dllimport) void* __stdcall CreateWindowExA(dword_t, const char*, const char*, dword_t, long, long, long,
                                                      long, void*, void*, void*, void*);
__declspec(dllimport) dword_t __stdcall GetTickCount(void);
__declspec(dllimport) void* __stdcall SetActiveWindow(void*);
__declspec(dllimport) void* __stdcall SetFocus(void*);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

/* Slot `slot` of the object's vtable, called with the object first. */
#define METHOD(object, slot, type) ((type)(*(void***)(object))[slot])

/* The argument count must match the slot called: under __stdcall the callee pops them, so a
   mismatch would shift the stack. */
typedef dword_t(__stdcall* call1_t)(void*);
typedef dword_t(__stdcall* call2_t)(void*, const void*);
typedef dword_t(__stdcall* call3_t)(void*, const void*, void*);
typedef dword_t(__stdcall* call4_t)(void*, const void*, void*, void*);
typedef dword_t(__stdcall* call5_t)(void*, dword_t, void*, void*, dword_t);
typedef dword_t(__stdcall* data_t)(void*, dword_t, void*, dword_t*, dword_t);
typedef dword_t(__stdcall* state_t)(void*, dword_t, void*);
typedef dword_t(__stdcall* level_t)(void*, void*, dword_t);
typedef dword_t(__stdcall* property_t)(void*, dword_t, const void*);
typedef int(__stdcall* enum_callback_t)(const device_instance_t*, void*);

/* Zero until on_device meets the joystick, so the enumeration has to come before CreateDevice uses
   it. */
static guid_t joystick_guid;
static int enumerated;

/* Runs inside EnumDevices, so names and types land in the report ahead of "enum". The context of 1
   makes the return nonzero, which asks for the next device. */
static int __stdcall on_device(const device_instance_t* device, void* context)
{
    put(" ");
    put(device->instance_name);
    put_field("type", device->type);
    /* Low byte 4 is the joystick class, the 2 above it the traditional subtype; another subtype
       would leave the GUID unset. */
    if (device->type == 0x204)
        joystick_guid = device->instance;
    ++enumerated;
    return context != 0;
}

static dword_t __stdcall procedure(void* window, dword_t message, dword_t wparam, dword_t lparam)
{
    (void)window, (void)wparam, (void)lparam;
    /* A zero here would make CreateWindowExA fail. Other messages get 0, which for WM_CREATE means
       go on. */
    return message == 0x81; /* WM_NCCREATE goes on */
}

void entry(void)
{
    void* input = 0;
    put_field("create", DirectInputCreateA(0, 0x500, &input, 0));
    /* IUnknown takes slots 0 to 2, so CreateDevice is 3 and EnumDevices 4. */
    put_field("enum", METHOD(input, 4, call5_t)(input, 0, (void*)on_device, (void*)1, 1));
    put_field("count", (dword_t)enumerated);
    put("\r\n");

    const wndclass_t record = {0, procedure, 0, 0, 0, 0, 0, 0, 0, "MMINPUT"};
    RegisterClassA(&record);
    void* window = CreateWindowExA(0, "MMINPUT", "input", 0x90000000, 0, 0, 64, 64, 0, 0, 0, 0);

    void* keyboard = 0;
    put_field("keyboard", METHOD(input, 3, call4_t)(input, &GUID_SysKeyboard, &keyboard, 0));
    put_field("format", METHOD(keyboard, 11, call2_t)(keyboard, c_dfDIKeyboard));
    /* 6 is foreground (4) plus nonexclusive (2), so the window has to be made active before
       Acquire. */
    put_field("level", METHOD(keyboard, 13, level_t)(keyboard, window, 6));
    /* A DIPROPDWORD: 20 bytes in all, 16 of them header, object and how 0 for the whole device,
       then room for 16 events. It has to be set before Acquire. */
    const dword_t buffer_size[5] = {20, 16, 0, 0, 16};
    put_field("buffer", METHOD(keyboard, 6, property_t)(keyboard, 1, buffer_size));
    SetActiveWindow(window);
    SetFocus(window);
    put_field("acquire", METHOD(keyboard, 7, call1_t)(keyboard));
    dword_t count = 16;
    unsigned char records[16 * 20];
    put_field("data", METHOD(keyboard, 10, data_t)(keyboard, 20, records, &count, 0));
    put_field("events", count);
    /* The test presses A and right Ctrl half a second in; for up to 2 s
       the loop keeps this thread the running one, which the keys go to. */
    const dword_t waited_from = GetTickCount();
    dword_t queued = 0;
    while (queued < 4 && GetTickCount() - waited_from < 2000)
        queued = METHOD(keyboard, 10, data_t)(keyboard, 20, 0, &count, 1);
    /* count is both room and result, and the earlier calls have overwritten it. */
    count = 16;
    METHOD(keyboard, 10, data_t)(keyboard, 20, records, &count, 0);
    put_field("keys", count);
    for (dword_t i = 0; i < count; ++i) {
        const dword_t* record = (const dword_t*)(records + 20 * i);
        put_field("ofs", record[0]);
        put_field("data", record[1]);
        /* record[3] is the sequence number. The first record has no predecessor and reports 0, so
           press and release of two keys give 0, 1, 1, 1. */
        put_field("step", i ? record[3] - ((const dword_t*)(records + 20 * (i - 1)))[3] : 0);
    }
    put("\r\n");

    void* mouse = 0;
    put_field("mouse", METHOD(input, 3, call4_t)(input, &GUID_SysMouse, &mouse, 0));
    put_field("format", METHOD(mouse, 11, call2_t)(mouse, c_dfDIMouse));
    put_field("release", METHOD(mouse, 2, call1_t)(mouse));

    void* joystick = 0;
    void* joystick2 = 0;
    put_field("joystick", METHOD(input, 3, call4_t)(input, &joystick_guid, &joystick, 0));
    put_field("format", METHOD(joystick, 11, call2_t)(joystick, c_dfDIJoystick));
    /* QueryInterface adds a reference, so both pointers are released below. */
    put_field("device2", METHOD(joystick, 0, call3_t)(joystick, &IID_IDirectInputDevice2A, &joystick2));
    put_field("acquire", METHOD(joystick2, 7, call1_t)(joystick2));
    /* Poll is slot 25, past the 18 methods of IDirectInputDevice, hence joystick2. */
    put_field("poll", METHOD(joystick2, 25, call1_t)(joystick2));
    /* 80 bytes, as DIJOYSTATE: x is the first dword, and the first hat at byte 32 is state[8],
       0xFFFF when centred. */
    dword_t state[20];
    put_field("state", METHOD(joystick2, 9, state_t)(joystick2, 80, state));
    put_field("x", state[0]);
    put_field("pov", state[8]);
    put_field("release2", METHOD(joystick2, 2, call1_t)(joystick2));
    put_field("release", METHOD(joystick, 2, call1_t)(joystick));
    put_field("unacquire", METHOD(keyboard, 8, call1_t)(keyboard));
    put_field("releasekeys", METHOD(keyboard, 2, call1_t)(keyboard));
    put_field("releaseinput", METHOD(input, 2, call1_t)(input));
    put("\r\n");
    write_report("C:\\MMINPUT.TXT");
    ExitProcess(0);
}
