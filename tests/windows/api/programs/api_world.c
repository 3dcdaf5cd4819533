/* The program the API fuzzer calls through. Its entry puts an SEH frame on
   its stack, pushes the address of its block and spins at `spin` for good:
   the harness finds the block at the spinning stack's top, writes each
   call's frame below it and aims EIP at the call's stub; the stub's RET
   comes back to `spin`. A guest fault in a call is counted and resumes at
   the spinner on the spinning stack.

   The block also gives the harness the procedures it passes as arguments,
   one of each kind an API calls back. */
#include <windows.h>

#define NESTED_WORDS 24

struct world_block {
    DWORD faults;
    DWORD last_code;
    DWORD spin_esp;
    /* A window procedure that reads the dword its window handle points at. */
    DWORD reader;
    DWORD dialog;
    DWORD hook;
    DWORD enumerator;
    DWORD thread;
    DWORD timer;
    /* A window procedure that makes the call below, once, from inside the
       call that called it. */
    DWORD reentrant;
    DWORD nested_stub;
    DWORD nested_count;
    DWORD nested_result;
    DWORD nested_args[NESTED_WORDS];
};

struct world_block block;
void spin(void);

static EXCEPTION_DISPOSITION __cdecl resume(EXCEPTION_RECORD* record, void* frame, CONTEXT* context, void* dispatch)
{
    (void)frame;
    (void)dispatch;
    ++block.faults;
    block.last_code = record->ExceptionCode;
    context->Eip = (DWORD)spin;
    context->Esp = block.spin_esp;
    return ExceptionContinueExecution;
}

static LRESULT CALLBACK read_first(HWND window, UINT message, WPARAM w, LPARAM l)
{
    (void)message, (void)w, (void)l;
    return *(volatile LRESULT*)window;
}

/* Ends the dialog as it starts. */
static INT_PTR CALLBACK end_at_start(HWND dialog, UINT message, WPARAM w, LPARAM l)
{
    (void)w, (void)l;
    if (message != WM_INITDIALOG)
        return FALSE;
    EndDialog(dialog, 1);
    return TRUE;
}

static LRESULT CALLBACK pass_hook(int code, WPARAM w, LPARAM l)
{
    return CallNextHookEx(0, code, w, l);
}

/* Goes on for a few items, then stops the enumeration. */
static BOOL CALLBACK enumerate(HWND item, LPARAM data)
{
    static DWORD seen;
    (void)item, (void)data;
    return ++seen % 8 != 0;
}

static DWORD WINAPI thread_body(void* parameter)
{
    (void)parameter;
    return 0;
}

static VOID CALLBACK timer_tick(HWND window, UINT message, UINT_PTR id, DWORD time)
{
    (void)window, (void)message, (void)id, (void)time;
}

/* The words are pushed last first, as the caller of a stdcall or cdecl
   function pushes them; ESP comes back from EBX whichever removes them. */
static LRESULT CALLBACK call_nested(HWND window, UINT message, WPARAM w, LPARAM l)
{
    DWORD stub = block.nested_stub;
    DWORD count = block.nested_count;
    DWORD result;
    (void)window, (void)message, (void)w, (void)l;
    if (!stub)
        return 0;
    block.nested_stub = 0;
    __asm__ volatile("movl %%esp, %%ebx\n\t"
                     "1:\n\t"
                     "testl %%ecx, %%ecx\n\t"
                     "jz 2f\n\t"
                     "pushl -4(%%esi,%%ecx,4)\n\t"
                     "decl %%ecx\n\t"
                     "jmp 1b\n"
                     "2:\n\t"
                     "call *%%edi\n\t"
                     "movl %%ebx, %%esp"
                     : "=a"(result), "+c"(count)
                     : "S"(block.nested_args), "D"(stub)
                     : "ebx", "edx", "memory");
    block.nested_result = result;
    return result;
}

void entry(void)
{
    block.reader = (DWORD)read_first;
    block.dialog = (DWORD)end_at_start;
    block.hook = (DWORD)pass_hook;
    block.enumerator = (DWORD)enumerate;
    block.thread = (DWORD)thread_body;
    block.timer = (DWORD)timer_tick;
    block.reentrant = (DWORD)call_nested;
    struct {
        void* next;
        void* handler;
    } registration;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(registration.next));
    registration.handler = (void*)resume;
    __asm__ volatile("movl %0, %%fs:0" : : "r"(&registration) : "memory");
    __asm__ volatile("pushl %0\n\t"
                     "movl %%esp, _block+8\n\t"
                     ".globl _spin\n"
                     "_spin:\n\t"
                     "jmp _spin"
                     :
                     : "r"(&block)
                     : "memory");
}
