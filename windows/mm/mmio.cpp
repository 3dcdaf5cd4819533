// mmio over the kernel's file handles: open for reading, read, descend into
// a RIFF chunk, ascend out of it, close. Nothing is buffered and nothing is
// written; the guest's MMCKINFO carries what a chunk is.

#include "windows/core/errors.h"
#include "windows/core/file.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"

#include "board/system.h"

#include <cstring>

namespace windows {

namespace {

constexpr uint32_t mmio_allocbuf = 0x10000;
constexpr uint32_t mmio_findchunk = 0x10;
constexpr uint32_t mmio_findriff = 0x20;
constexpr uint32_t mmio_findlist = 0x40;
constexpr uint32_t mmioerr_cannotopen = 257;
constexpr uint32_t mmioerr_chunknotfound = 265;
constexpr uint32_t riff_id = 0x46464952;
constexpr uint32_t list_id = 0x5453494C;
constexpr uint32_t generic_read = 0x80000000;
constexpr uint32_t open_existing = 3;
constexpr uint32_t file_begin = 0;
constexpr uint32_t file_current = 1;
constexpr uint32_t invalid_handle_value = 0xFFFFFFFF;

// The guest's MMCKINFO as it lies in its memory, copied whole both ways: the order and width of
// the fields must stay.
struct chunk_info_t {
    uint32_t id;
    uint32_t size;
    uint32_t type;
    uint32_t data_offset;
    uint32_t flags;
};
static_assert(sizeof(chunk_info_t) == 20);

// The padded size of a chunk's data.
uint64_t padded(uint32_t size) { return (uint64_t(size) + 1) & ~uint64_t(1); }

} // namespace

// The handle returned is the kernel file handle itself, which is why the other calls pass it
// straight to ReadFile, SetFilePointer and CloseHandle.
template <bool wide>
uint32_t windows_process_t::mmioOpenAW(uint32_t szFilename, uint32_t, uint32_t dwOpenFlags)
{
    if (dwOpenFlags != mmio_allocbuf)
        machine->fatal_error("Unsupported flags %Xh in mmioOpen", dwOpenFlags);
    const uint32_t handle = CreateFileAW<wide>(szFilename, generic_read, 0, 0, open_existing, 0, 0);
    return handle == invalid_handle_value ? mmioerr_cannotopen : handle;
}

// Reads up to 8 bytes at the file position into host memory and returns how many came. A failed
// read returns 0 and leaves the destination untouched; a short one still copies `size` bytes, so
// callers must check the count first.
uint32_t windows_process_t::mmio_read_host(uint32_t hmmio, void* destination, uint32_t size)
{
    uint8_t block[12] = {};
    uint32_t count = 0;
    {
        // ReadFile takes guest addresses, so both results go through the guest's stack: bytes 0 to
        // 7 hold the data, 8 to 11 the count. The scope has to close before the block is read.
        guest_stack_buffer_t room(*cpu, sizeof block, block, sizeof block, true);
        if (ReadFile(hmmio, room.address(), size, room.address() + 8, 0) == 0)
            return 0;
    }
    std::memcpy(&count, block + 8, 4);
    std::memcpy(destination, block, size);
    return count;
}

uint32_t windows_process_t::mmioRead(uint32_t hmmio, uint32_t pch, uint32_t cch)
{
    // mmioRead's published error value, for a handle that names no file.
    handle_base_t* const object = handles->lookup(hmmio);
    if (!object || object->type != file_t::handle_type)
        return 0xFFFFFFFF;
    uint32_t count = 0;
    {
        guest_stack_buffer_t room(*cpu, 4, &count, 4, true);
        if (ReadFile(hmmio, pch, cch, room.address(), 0) == 0)
            return 0xFFFFFFFF;
    }
    return count;
}

// Walks the chunks from the current position until one matches or a header cannot be read in full.
// On a match the file stands at the chunk's data, or past the form type of a RIFF or LIST; without
// one the guest's structure is unchanged but the position has moved.
uint32_t windows_process_t::mmioDescend(uint32_t hmmio, uint32_t lpck, uint32_t, uint32_t wFlags)
{
    handle_base_t* const object = handles->lookup(hmmio);
    if (!object || object->type != file_t::handle_type)
        return set_last_error(error_invalid_handle, 0);
    chunk_info_t chunk;
    read_guest(lpck, &chunk, sizeof chunk);
    uint32_t wanted_id = 0;
    uint32_t wanted_type = 0;
    // RIFF wins over LIST and LIST over a plain id; a wanted value of 0 matches anything, so no
    // flags takes the next chunk.
    if (wFlags & mmio_findriff) {
        wanted_id = riff_id;
        wanted_type = chunk.type;
    } else if (wFlags & mmio_findlist) {
        wanted_id = list_id;
        wanted_type = chunk.type;
    } else if (wFlags & mmio_findchunk) {
        wanted_id = chunk.id;
    }
    for (;;) {
        const uint32_t header_at = SetFilePointer(hmmio, 0, 0, file_current);
        uint32_t header[2];
        if (mmio_read_host(hmmio, header, 8) < 8)
            return mmioerr_chunknotfound;
        uint32_t form = 0;
        const bool has_form = header[0] == riff_id || header[0] == list_id;
        if (has_form && mmio_read_host(hmmio, &form, 4) < 4)
            return mmioerr_chunknotfound;
        if ((wanted_id == 0 || header[0] == wanted_id) && (wanted_type == 0 || form == wanted_type)) {
            // With a RIFF header at 0 the data offset is 8 and the file stands at 12, where the
            // first inner chunk begins.
            chunk = {header[0], header[1], form, header_at + 8, 0};
            write_guest(lpck, &chunk, sizeof chunk);
            return 0;
        }
        // Always forward, also for sizes from 80000000h, which a 32-bit
        // relative move would take backwards into a search without end.
        const uint64_t next = uint64_t(header_at) + 8 + padded(header[1]);
        // A chunk at 12 with size 5 leads to 12 + 8 + 6 = 26; size FFFFFFFFh leads to 100000014h,
        // which needs the high part.
        uint32_t high = uint32_t(next >> 32);
        guest_stack_buffer_t high_part(*cpu, 4, &high, 4, false);
        SetFilePointer(hmmio, uint32_t(next), high_part.address(), file_begin);
    }
}

uint32_t windows_process_t::mmioAscend(uint32_t hmmio, uint32_t lpck, uint32_t)
{
    handle_base_t* const object = handles->lookup(hmmio);
    if (!object || object->type != file_t::handle_type)
        return set_last_error(error_invalid_handle, 0);
    chunk_info_t chunk;
    read_guest(lpck, &chunk, sizeof chunk);
    // The offset counts from the end of the 8-byte header, so a form type is already within the
    // size: offset 20 and size 5 lead to 26.
    SetFilePointer(hmmio, chunk.data_offset + uint32_t(padded(chunk.size)), 0, file_begin);
    return 0;
}

uint32_t windows_process_t::mmioClose(uint32_t hmmio, uint32_t)
{
    CloseHandle(hmmio);
    return 0;
}

template uint32_t windows_process_t::mmioOpenAW<false>(uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::mmioOpenAW<true>(uint32_t, uint32_t, uint32_t);

} // namespace windows
