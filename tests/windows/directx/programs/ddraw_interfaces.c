/* The DirectDraw object from a guest's side: both creation calls, the
   second and fourth interfaces, the window-free queries through every
   vtable with the stack checked around each call, release in any order,
   and many QueryInterface/Release cycles. Writes C:\X1.TXT; with "addref"
   on its command line it calls AddRef, which has no body. */

#include "tests/windows/guest_report.h"
#include "tests/windows/directx/programs/guest_com.h"


/* Calls DirectDraw through raw vtable slots and writes each result as a named field to a report.
   entry() gets four interfaces, runs queries() on each, releases the first and queries the second
   again, then repeats QueryInterface and Release before it lets everything go. Calls in queries()
   and release() are bracketed by two readings of the stack pointer, which put_stack() compares. */
extern const guid_t IID_IDirectDraw;
extern const guid_t IID_IDirectDraw2;
extern const guid_t IID_IDirectDraw4;
extern const guid_t IID_IDirectDraw7;

__declspec(dllimport) hresult_t __stdcall DirectDrawCreate(void* guid, void** out, void* outer);
__declspec(dllimport) hresult_t __stdcall DirectDrawCreateEx(void* guid, void** out, const guid_t* iid, void* outer);
__declspec(dllimport) const char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

/* The slots of IDirectDraw that this program calls; the later versions
   keep them where they are. */
typedef hresult_t(__stdcall* query_t)(void*, const guid_t*, void**);
/* AddRef has the same shape, so entry() calls it through this type too. */
typedef dword_t(__stdcall* release_t)(void*);
typedef hresult_t(__stdcall* get_caps_t)(void*, void*, void*);
typedef hresult_t(__stdcall* get_blank_t)(void*, dword_t*);
typedef hresult_t(__stdcall* get_memory_t)(void*, void*, dword_t*, dword_t*);
enum { slot_query = 0, slot_add_ref = 1, slot_release = 2, slot_get_caps = 11, slot_get_blank = 17,
       slot_get_memory = 23 };


/* One pair shared by all bracketed calls: put_stack() has to run before the next call overwrites
   it. */
static dword_t esp_before, esp_after;

/* With __stdcall the callee pops its arguments, so a method that pops the wrong number of bytes
   leaves esp changed after the call. */
#define READ_ESP(to) __asm__ volatile("movl %%esp, %0" : "=r"(to))

static void put_stack(void) { put(esp_before == esp_after ? " esp ok" : " esp moved"); }

static dword_t caps[95];

static void queries(const char* name, void* self, int has_memory)
{
    hresult_t result;
    put(name);
    /* The structure's first word is its size in bytes, 95 * 4 = 380, and has to be set before each
       call. */
    caps[0] = 380;
    READ_ESP(esp_before);
    result = ((get_caps_t)method(self, slot_get_caps))(self, caps, 0);
    READ_ESP(esp_after);
    put_field("caps", (dword_t)result);
    put_field("size", caps[0]);
    put_field("dwCaps", caps[1]);
    put_stack();
    /* 7 is neither 0 nor 1, so a call that succeeds without writing its answer shows up as
       out-of-range. */
    dword_t blank = 7;
    READ_ESP(esp_before);
    result = ((get_blank_t)method(self, slot_get_blank))(self, &blank);
    READ_ESP(esp_after);
    put_field("blank", (dword_t)result);
    put(blank <= 1 ? " in-range" : " out-of-range");
    put_stack();
    /* IDirectDraw's vtable ends at slot 22, so slot 23 must not be called on the first interface. */
    if (has_memory) {
        dword_t total = 0, free = 0;
        READ_ESP(esp_before);
        result = ((get_memory_t)method(self, slot_get_memory))(self, 0, &total, &free);
        READ_ESP(esp_after);
        put_field("memory", (dword_t)result);
        put_field("total", total);
        put_field("free", free);
        put_stack();
    }
    put("\r\n");
}

static dword_t release(void* self)
{
    dword_t result;
    READ_ESP(esp_before);
    result = ((release_t)method(self, slot_release))(self);
    READ_ESP(esp_after);
    return result;
}

/* Finds word anywhere in line, even inside a longer word. The inner loop cannot run past the end
   of line, as its terminator differs from any remaining letter of word. */
static int has_word(const char* line, const char* word)
{
    for (; *line; ++line) {
        int i = 0;
        while (word[i] && line[i] == word[i])
            ++i;
        if (!word[i])
            return 1;
    }
    return 0;
}

void entry(void)
{
    void *first = 0, *seventh = 0, *second = 0, *fourth = 0;
    put_field("create", (dword_t)DirectDrawCreate(0, &first, 0));
    put_field("createex", (dword_t)DirectDrawCreateEx(0, &seventh, &IID_IDirectDraw7, 0));
    if (has_word(GetCommandLineA(), "addref"))
        ((release_t)method(first, slot_add_ref))(first);
    put_field("query2", (dword_t)((query_t)method(first, slot_query))(first, &IID_IDirectDraw2, &second));
    put_field("query4", (dword_t)((query_t)method(first, slot_query))(first, &IID_IDirectDraw4, &fourth));
    put("\r\n");

    queries("IDirectDraw", first, 0);
    queries("IDirectDraw2", second, 1);
    queries("IDirectDraw4", fourth, 1);
    queries("IDirectDraw7", seventh, 0);

    /* The first interface goes while the others are held; the queries after it show whether the
       second still works alone. */
    put_field("release1", release(first));
    put_stack();
    put("\r\n");
    queries("after", second, 1);

    hresult_t cycles = 0;
    /* Each round gives back its interface before the next asks, so one more at most is held at a
       time. The loop stops at the first failure, whose HRESULT is reported. */
    for (int cycle = 0; cycle < 5000 && cycles == 0; ++cycle) {
        void* further = 0;
        cycles = ((query_t)method(second, slot_query))(second, &IID_IDirectDraw2, &further);
        if (cycles == 0)
            release(further);
    }
    put_field("cycles", (dword_t)cycles);
    void* fresh = 0;
    put_field("fresh", (dword_t)((query_t)method(second, slot_query))(second, &IID_IDirectDraw2, &fresh));
    caps[0] = 380;
    put_field("freshcaps", (dword_t)((get_caps_t)method(fresh, slot_get_caps))(fresh, caps, 0));
    /* The or-ed value is 0 only if all four calls returned 0. C leaves the order of the operands
       open, so the releases may run in any order. */
    put_field("release", release(fresh) | release(second) | release(fourth) | release(seventh));
    put("\r\n");

    write_report("C:\\X1.TXT");
    ExitProcess(0);
}
