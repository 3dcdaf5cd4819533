// Bytes between guest memory and open files. The transfer runs as a host
// job while the caller yields. A buffer inside one reservation is read or
// written in place; any other goes through a bounce buffer, a chunk at a
// time, which the body fills or empties on the calling thread between the
// jobs, so a job never touches the CPU.

#include "windows/core/windows_process.h"
#include "windows/kernel/file_handles.h"
#include "windows/core/errors.h"

#include "cpu/guarded_access.h"
#include "cpu/i386.h"
#include "board/system.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace windows {

namespace {

enum : uint32_t { file_current = 1, file_end = 2 };

// The most a transfer that cannot go in place holds on the host at once,
// whatever count the guest gives.
constexpr uint32_t bounce_chunk = 0x100000;

// 8 hours in 100 ns units: the emulated machine's local time is UTC - 8.
constexpr uint64_t local_time_offset = 288000000000ull;

// One stream call under the file's lock, on the job's thread.
template <class Transfer>
uint32_t on_stream(const live_handle_t<file_t>& file, Transfer&& transfer)
{
    std::lock_guard hold(file->lock);
    return file->stream ? transfer(*file->stream) : 0;
}

// A completed write is the file's at once, for its other handles and the
// host alike, and survives the process being killed: the stream holds
// nothing back. A write whose bytes could not leave the stream counts as
// none written.
uint32_t write_through(zul::file_interface_t& stream, const uint8_t* data, uint32_t count)
{
    const uint32_t written = stream.write(data, count);
    return stream.sync() ? written : 0;
}

// Ends a direct transfer's range when its job ends, also by an exception.
struct done_mark_t {
    windows_process_t::transfer_range_t& range;
    ~done_mark_t() { range.done = true; }
};

} // namespace

std::shared_ptr<windows_process_t::transfer_range_t> windows_process_t::begin_direct_transfer(uint32_t address,
                                                                                              uint32_t count)
{
    std::erase_if(direct_transfers, [](const std::shared_ptr<transfer_range_t>& range) { return range->done.load(); });
    auto range = std::make_shared<transfer_range_t>();
    range->start = address;
    range->end = address + count;
    direct_transfers.push_back(range);
    return range;
}

void windows_process_t::wait_for_transfers(uint32_t address, uint64_t end)
{
    auto busy = [&] {
        return std::any_of(direct_transfers.begin(), direct_transfers.end(), [&](const auto& range) {
            return !range->done.load() && range->start < end && range->end > address;
        });
    };
    while (calling_thread && !stopping && busy())
        yield("VirtualFree", 0, 1);
}

bool windows_process_t::direct_transfer(uint32_t address, uint32_t count, bool write, uint8_t*& host)
{
    const span_t span = guest_span(address, count);
    if (count == 0 || span.length != count)
        return false;
    uint32_t failed = 0;
    if (cpu->flat && !i386::flat_range_ok(*cpu, address, count, write, &failed))
        return false;
    host = span.host;
    return true;
}

uint32_t windows_process_t::ReadFile(uint32_t hFile, uint32_t lpBuffer, uint32_t nNumberOfBytesToRead,
                                     uint32_t lpNumberOfBytesRead, uint32_t lpOverlapped)
{
    if (lpOverlapped != 0)
        machine->fatal_error("Overlapped ReadFile");
    const live_handle_t<file_t> file = find_file(*this, hFile);
    if (!file)
        return set_last_error(error_invalid_handle, 0);
    const uint32_t count = nNumberOfBytesToRead;
    uint8_t* host = nullptr;
    uint32_t done = 0;
    if (direct_transfer(lpBuffer, count, true, host)) {
        done = async_run("ReadFile", [file, host, count, range = begin_direct_transfer(lpBuffer, count)] {
            const done_mark_t mark{*range};
            return on_stream(file, [&](zul::file_interface_t& stream) {
                stream.sync();
                return stream.read(host, count);
            });
        });
    } else {
        done = read_through_bounce(file, lpBuffer, count);
    }
    if (lpNumberOfBytesRead != 0)
        write_guest(lpNumberOfBytesRead, &done, 4);
    return 1;
}

// The count is stored before the test, so a short write still tells the
// guest how much went out.
uint32_t windows_process_t::WriteFile(uint32_t hFile, uint32_t lpBuffer, uint32_t nNumberOfBytesToWrite,
                                      uint32_t lpNumberOfBytesWritten, uint32_t lpOverlapped)
{
    if (lpOverlapped != 0)
        machine->fatal_error("Overlapped WriteFile");
    const live_handle_t<file_t> file = find_file(*this, hFile);
    if (!file)
        return set_last_error(error_invalid_handle, 0);
    const uint32_t count = nNumberOfBytesToWrite;
    uint8_t* host = nullptr;
    uint32_t done = 0;
    if (direct_transfer(lpBuffer, count, false, host)) {
        done = async_run("WriteFile", [file, host, count, range = begin_direct_transfer(lpBuffer, count)] {
            const done_mark_t mark{*range};
            return on_stream(file, [&](zul::file_interface_t& stream) { return write_through(stream, host, count); });
        });
    } else {
        done = write_through_bounce(file, lpBuffer, count);
    }
    if (lpNumberOfBytesWritten != 0)
        write_guest(lpNumberOfBytesWritten, &done, 4);
    return done == count ? 1 : set_last_error(error_disk_full, 0);
}

// The file gives at most what lies past its position, so the guest range is
// checked for that much, and faults as the whole copy would, before the
// first byte lands. The position after such a fault has moved past the
// first chunk only.
uint32_t windows_process_t::read_through_bounce(const live_handle_t<file_t>& file, uint32_t address, uint32_t count)
{
    std::vector<uint8_t> bounce;
    uint32_t available = 0;
    uint32_t piece = async_run("ReadFile", [file, count, &bounce, &available] {
        return on_stream(file, [&](zul::file_interface_t& stream) {
            stream.sync();
            const uint64_t size = stream.size();
            const uint64_t position = stream.tell();
            available = uint32_t(std::min<uint64_t>(count, size > position ? size - position : 0));
            bounce.resize(std::min(available, bounce_chunk));
            return stream.read(bounce.data(), uint32_t(bounce.size()));
        });
    });
    if (piece == 0)
        return 0;
    check_guest_range(address, available, true);
    uint32_t done = 0;
    for (uint32_t asked = uint32_t(bounce.size());;) {
        if (cpu->flat)
            i386::write_guarded(*cpu, address + done, bounce.data(), piece);
        else
            write_guest(address + done, bounce.data(), piece);
        done += piece;
        if (piece < asked || done == available)
            return done;
        asked = std::min(available - done, bounce_chunk);
        piece = async_run("ReadFile", [file, data = bounce.data(), asked] {
            return on_stream(file, [&](zul::file_interface_t& stream) { return stream.read(data, asked); });
        });
    }
}

// Every byte is checked before the first goes out, as the whole copy did:
// a range the guest does not hold faults with the file untouched.
uint32_t windows_process_t::write_through_bounce(const live_handle_t<file_t>& file, uint32_t address,
                                                 uint32_t count)
{
    check_guest_range(address, count, false);
    std::vector<uint8_t> bounce(std::min(count, bounce_chunk));
    uint32_t done = 0;
    while (done < count) {
        const uint32_t piece = std::min(count - done, bounce_chunk);
        if (cpu->flat)
            i386::read_guarded(*cpu, address + done, bounce.data(), piece);
        else
            read_guest(address + done, bounce.data(), piece);
        const uint32_t written = async_run("WriteFile", [file, data = bounce.data(), piece] {
            return on_stream(file, [&](zul::file_interface_t& stream) { return write_through(stream, data, piece); });
        });
        done += written;
        if (written < piece)
            break;
    }
    return done;
}

void windows_process_t::check_guest_range(uint32_t address, uint32_t size, bool write)
{
    if (cpu->flat)
        i386::check_guarded(*cpu, address, size, write);
    else
        probe_pages(address, size, write);
}

// Without a high part, a distance from the start is unsigned and one from
// the position or the end signed. No position below 0 is reported.
uint32_t windows_process_t::SetFilePointer(uint32_t hFile, uint32_t lDistanceToMove, uint32_t lpDistanceToMoveHigh,
                                           uint32_t dwMoveMethod)
{
    if (!find_file(*this, hFile))
        return set_last_error(error_invalid_handle, 0xFFFFFFFF);
    int64_t distance = 0;
    if (lpDistanceToMoveHigh != 0) {
        uint32_t high = 0;
        read_guest(lpDistanceToMoveHigh, &high, 4);
        distance = int64_t(uint64_t(high) << 32 | lDistanceToMove);
    } else {
        distance = dwMoveMethod == 0 ? int64_t(lDistanceToMove) : int64_t(int32_t(lDistanceToMove));
    }
    uint64_t position = 0;
    {
        locked_file_t locked = lock_file(*this, hFile);
        if (!locked)
            return set_last_error(error_invalid_handle, 0xFFFFFFFF);
        if (zul::file_interface_t* stream = locked.file->stream.get()) {
            const int64_t base = dwMoveMethod == file_current ? int64_t(stream->tell())
                                 : dwMoveMethod == file_end   ? int64_t(stream->size())
                                                              : 0;
            const int64_t target = base + distance;
            position = stream->seek(target < 0 ? 0 : uint64_t(target));
        }
    }
    if (lpDistanceToMoveHigh != 0) {
        const uint32_t high = uint32_t(position >> 32);
        write_guest(lpDistanceToMoveHigh, &high, 4);
    }
    return set_last_error(0, uint32_t(position));
}

// A file's times cannot be changed; the call reports success.
uint32_t windows_process_t::SetFileTime(uint32_t hFile, uint32_t, uint32_t, uint32_t)
{
    return find_file(*this, hFile) ? 1 : set_last_error(error_invalid_handle, 0);
}

uint32_t windows_process_t::LocalFileTimeToFileTime(uint32_t lpLocalFileTime, uint32_t lpFileTime)
{
    uint64_t time = 0;
    read_guest(lpLocalFileTime, &time, 8);
    time += local_time_offset;
    write_guest(lpFileTime, &time, 8);
    return 1;
}

} // namespace windows
