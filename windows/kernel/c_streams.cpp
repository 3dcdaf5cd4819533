// msvcrt.dll's and crtdll.dll's streams: a FILE is an 8-byte record on the
// process heap holding a kernel file handle and the 'b' flag. It has no
// buffer, position or end-of-file flag: every call goes straight to the
// handle, and bytes pass unchanged in either mode.

#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"

#include "cpu/i386.h"

namespace windows {

namespace {

enum : uint32_t {
    generic_read = 0x80000000,
    generic_write = 0x40000000,
    create_always = 2,
    open_existing = 3,
    open_always = 4,
    file_current = 1,
    file_end = 2,
};

struct crt_file_t {
    uint32_t handle;
    uint32_t binary;
};

} // namespace

// '+' anywhere after the mode letter opens for reading and writing, so
// "rb+" updates a save file as C has it.
uint32_t windows_process_t::fopen(uint32_t name, uint32_t mode)
{
    const zul::string_t<char> letters = get_string(mode, -1);
    const char first = letters.empty() ? 0 : letters[0];
    uint32_t access = first == 'r' ? generic_read : generic_write;
    const uint32_t disposition = first == 'r' ? open_existing : first == 'w' ? create_always : open_always;
    if (letters.find('+', 1) >= 0)
        access = generic_read | generic_write;
    const uint32_t handle = CreateFileAW<false>(name, access, 0, 0, disposition, 0, 0);
    if (handle == 0xFFFFFFFF)
        return 0;
    if (first == 'a')
        SetFilePointer(handle, 0, 0, file_end);
    const uint32_t stream = heap_alloc(process_heap.handle(), 0, sizeof(crt_file_t));
    if (stream == 0) {
        CloseHandle(handle);
        return 0;
    }
    const crt_file_t record = {handle, letters.find('b') >= 0};
    write_guest(stream, &record, sizeof record);
    return stream;
}

uint32_t windows_process_t::fclose(uint32_t stream)
{
    const uint32_t closed = CloseHandle(stream_handle(stream));
    heap_free(process_heap.handle(), 0, stream);
    return closed ? 0 : 0xFFFFFFFF;
}

uint32_t windows_process_t::fread(uint32_t buffer, uint32_t size, uint32_t count, uint32_t stream)
{
    return stream_transfer(&windows_process_t::ReadFile, buffer, size, count, stream);
}

uint32_t windows_process_t::fwrite(uint32_t buffer, uint32_t size, uint32_t count, uint32_t stream)
{
    return stream_transfer(&windows_process_t::WriteFile, buffer, size, count, stream);
}

// The position moves whatever SetFilePointer answers; the guest hears 0.
uint32_t windows_process_t::fseek(uint32_t stream, uint32_t offset, uint32_t origin)
{
    SetFilePointer(stream_handle(stream), offset, 0, origin);
    return 0;
}

uint32_t windows_process_t::ftell(uint32_t stream) { return SetFilePointer(stream_handle(stream), 0, 0, file_current); }

uint32_t windows_process_t::stream_handle(uint32_t stream)
{
    uint32_t handle = 0;
    read_guest(stream, &handle, 4);
    return handle;
}

// The count of bytes moved lands in a slot on the caller's own stack, which
// stays put while the host job runs and other threads are scheduled.
uint32_t windows_process_t::stream_transfer(transfer_t transfer, uint32_t buffer, uint32_t size, uint32_t count,
                                            uint32_t stream)
{
    const uint32_t handle = stream_handle(stream);
    uint32_t moved = 0;
    uint32_t done = 0;
    {
        guest_stack_buffer_t slot(*cpu, 4, &moved, 4, true);
        done = (this->*transfer)(handle, buffer, size * count, slot.address(), 0);
    }
    return done && size ? moved / size : 0;
}

} // namespace windows
