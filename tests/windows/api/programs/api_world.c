/* The program the API fuzzer calls through. Its entry puts an SEH frame on
   its stack, pushes the address of its block and spins at `spin` for good:
   the harness finds the block at the spinning stack's top, writes each
   call's frame below it and aims EIP at the call's stub; the stub's RET
   comes back to `spin`. A guest fault in a call is counted and resumes at
   the spinner on the spinning stack. */
#include <windows.h>

struct world_block {
    DWORD faults;
    DWORD last_code;
    DWORD spin_esp;
    /* A window procedure that reads the dword its window handle points at. */
    DWORD reader;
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

void entry(void)
{
    block.reader = (DWORD)read_first;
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
