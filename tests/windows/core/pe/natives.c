/* A game that calls the video library's two patched routines and its own
   fixed-value routine, each once, on the inputs in C:\IN.BIN, and writes what
   they left to C:\OUT.BIN: the buffers, the library's globals, the 324 bytes
   below the call's stack pointer before and after it, and the registers
   around each call. The library must load at its base 10000000h, where its
   globals lie.

   IN.BIN:  reader buffer, bit count and field 4; 64 stream words; the
            block; the step count; the luma offsets, factors and biases;
            the four tables; two luma rows of 640 bytes, the U and V rows.
   OUT.BIN: per routine its record (below), then for the DCT the block,
            the reader and the addresses of block, reader and stream; for
            the YUV the rows, the library's six globals and their values
            before the call. */
#include <windows.h>

__declspec(dllimport) void read_coefficients(void);
__declspec(dllimport) void convert_rows(void);
void fixed_value(void);

/* The registers EAX to EDI as the call found and left them, ESP at the
   CALL and after the return, and the stack below the CALL's return
   address. */
struct record {
    unsigned before[8];
    unsigned after[8];
    unsigned char frame_before[324];
    unsigned char frame_after[324];
};

void* call_target;
unsigned saved_esp;
struct record recorded;

/* record_call(routine, argument count, arguments): pushes the arguments
   last first, gives every other register a known value and calls. */
void record_call(void* routine, unsigned count, const unsigned* arguments);
__asm__(".text\n"
        "_record_call:\n"
        "    pushl %ebp\n"
        "    pushl %ebx\n"
        "    pushl %esi\n"
        "    pushl %edi\n"
        "    movl 20(%esp), %eax\n"
        "    movl %eax, _call_target\n"
        "    movl 24(%esp), %ecx\n"
        "    movl 28(%esp), %edx\n"
        "    movl %esp, _saved_esp\n"
        "1:  testl %ecx, %ecx\n"
        "    jz 2f\n"
        "    pushl -4(%edx,%ecx,4)\n"
        "    decl %ecx\n"
        "    jmp 1b\n"
        "2:  cld\n"
        "    leal -328(%esp), %esi\n"
        "    movl $_recorded+64, %edi\n"
        "    movl $324, %ecx\n"
        "    rep movsb\n"
        "    movl $0x0A0A0A0A, %eax\n"
        "    movl $0x0C0C0C0C, %ecx\n"
        "    movl $0x0D0D0D0D, %edx\n"
        "    movl $0x0B0B0B0B, %ebx\n"
        "    movl $0x0E0E0E0E, %ebp\n"
        "    movl $0x05050505, %esi\n"
        "    movl $0x0D1D1D1D, %edi\n"
        "    movl %esp, _recorded+16\n"
        "    call *_call_target\n"
        "    movl %eax, _recorded+32\n"
        "    movl %ecx, _recorded+36\n"
        "    movl %edx, _recorded+40\n"
        "    movl %ebx, _recorded+44\n"
        "    movl %esp, _recorded+48\n"
        "    movl %ebp, _recorded+52\n"
        "    movl %esi, _recorded+56\n"
        "    movl %edi, _recorded+60\n"
        "    movl _recorded+16, %esi\n"
        "    subl $328, %esi\n"
        "    movl $_recorded+388, %edi\n"
        "    movl $324, %ecx\n"
        "    rep movsb\n"
        "    movl _saved_esp, %esp\n"
        "    popl %edi\n"
        "    popl %esi\n"
        "    popl %ebx\n"
        "    popl %ebp\n"
        "    ret\n");

static unsigned char input[12 + 256 + 128 + 4 + 24 + 4096 + 1280 + 640];
static unsigned char output[65536];
static unsigned output_size;
static unsigned reader[4];
static unsigned stream[64];
static unsigned short block[64];
static unsigned char luma[1280], chroma[640];
static unsigned rows[2][640];

static void copy(void* to, const void* from, unsigned size)
{
    unsigned k;
    for (k = 0; k < size; ++k)
        ((unsigned char*)to)[k] = ((const unsigned char*)from)[k];
}

static void emit(const void* bytes, unsigned size)
{
    copy(output + output_size, bytes, size);
    output_size += size;
}

static void call(void* routine, unsigned count, const unsigned* arguments)
{
    const unsigned initial[8] = {0x0A0A0A0A, 0x0C0C0C0C, 0x0D0D0D0D, 0x0B0B0B0B, 0, 0x0E0E0E0E, 0x05050505, 0x0D1D1D1D};
    copy(recorded.before, initial, sizeof initial);
    record_call(routine, count, arguments);
    emit(&recorded, sizeof recorded);
}

void entry(void)
{
    DWORD done = 0;
    HANDLE file = CreateFileA("C:\\IN.BIN", GENERIC_READ, 0, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    const unsigned char* in = input;
    unsigned char* library = (unsigned char*)0x10000000;
    unsigned arguments[2];
    ReadFile(file, input, sizeof input, &done, 0);
    CloseHandle(file);

    /* The coefficient reader. */
    reader[0] = (unsigned)stream;
    copy(&reader[2], in, 4);
    copy(&reader[3], in + 4, 4);
    copy(&reader[1], in + 8, 4);
    copy(stream, in + 12, 256);
    copy(block, in + 268, 128);
    in += 396;
    arguments[0] = (unsigned)block;
    arguments[1] = (unsigned)reader;
    call(read_coefficients, 2, arguments);
    emit(block, 128);
    emit(reader, 16);
    emit(arguments, 8);
    arguments[0] = (unsigned)stream;
    emit(arguments, 4);

    /* The row pair: the constants, the tables and the six globals. */
    copy(library + 0x3E488, in + 4, 24);
    copy(library + 0x46C50, in + 28, 4096);
    copy(luma, in + 4124, 1280);
    copy(chroma, in + 5404, 640);
    {
        const unsigned globals[6] = {(unsigned)rows[0], (unsigned)rows[1], (unsigned)luma, (unsigned)(luma + 640),
                                     (unsigned)chroma, (unsigned)(chroma + 320)};
        copy(library + 0x457F8, globals, 24);
        copy(arguments, in, 4);
        call(convert_rows, 1, arguments);
        emit(rows, sizeof rows);
        emit(library + 0x457F8, 24);
        emit(globals, 24);
    }

    call(fixed_value, 0, arguments);

    file = CreateFileA("C:\\OUT.BIN", GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    WriteFile(file, output, output_size, &done, 0);
    CloseHandle(file);
    ExitProcess(0);
}
