// dsound.dll and the IDirectSound, IDirectSoundBuffer and IDirectSoundNotify
// bodies. There is one device; every buffer, the primary one included,
// streams to a generator of its own.

#include "windows/core/guid.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/mm/com_object_as.h"
#include "windows/mm/directsound.h"
#include "windows/mm/ds_buffer.h"

#include "lib/exception.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace windows {

namespace {

constexpr guid_t iid_idirectsoundnotify{0xB0210783, 0x89CD, 0x11D0, {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}};

// A buffer created with this bit gets primary_length bytes; the byte count in its description is
// logged but not used.
constexpr uint32_t dsbcaps_primarybuffer = 1;
constexpr uint32_t dsbplay_looping = 1;
constexpr uint32_t dsblock_fromwritecursor = 1;
constexpr uint32_t dsblock_entirebuffer = 2;
// A looping buffer that plays reports both status bits, 1 | 4 = 5; a stopped one reports 0 even if
// its last Play asked for looping.
constexpr uint32_t dsbstatus_playing = 1;
constexpr uint32_t dsbstatus_looping = 4;
constexpr uint32_t primary_length = 4096;
// DSBNOTIFICATIONS_MAX: the most positions one buffer takes.
constexpr uint32_t dsbnotifications_max = 100000;
// DSBSIZE_MIN: one frame of 16-bit stereo.
constexpr uint32_t least_length = 4;
// Five 32-bit words, exactly what IDS_CreateSoundBuffer reads. A description that claims more
// passes, and its further fields stay unread.
constexpr uint32_t buffer_desc_size = 20;

// The caps close the block: 68 + 96 = 164. The GUID and the names must stay below offset 68, and
// ds_driver_block copies the whole into one guest allocation of this size.
constexpr uint32_t driver_block_size = 164;
constexpr uint32_t driver_caps_offset = 68;
constexpr uint32_t driver_caps_size = 96;

void put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

// The driver description: the device GUID, its two names and its DSCAPS.
std::array<uint8_t, driver_block_size> driver_block()
{
    // The zero fill ends both names, since the copies below bring no terminator: 8 bytes at 20
    // stop at 28 and 22 bytes at 36 stop at 58, both short of the next item. It also leaves every
    // caps field not set here at 0.
    std::array<uint8_t, driver_block_size> block{};
    constexpr uint8_t device_guid[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                                         0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x03};
    std::memcpy(block.data() + 4, device_guid, 16);
    std::memcpy(block.data() + 20, "Emulator", 8);
    std::memcpy(block.data() + 36, "Emulated dsound driver", 22);
    uint8_t* const caps = block.data() + driver_caps_offset;
    put32(caps + 0, driver_caps_size);
    // PRIMARYSTEREO, PRIMARY16BIT, CONTINUOUSRATE, CERTIFIED and the four
    // SECONDARY formats.
    put32(caps + 4, 0xF5A);
    put32(caps + 8, 8000);
    put32(caps + 12, 44100);
    put32(caps + 16, 1);
    // Total, free and largest contiguous hardware memory all read as 1 MiB.
    for (const uint32_t offset : {68, 72, 76})
        put32(caps + offset, 0x100000);
    put32(caps + 80, 100);
    put32(caps + 84, 1);
    return block;
}

// WAVEFORMATEX of a buffer made without one: 44,100 Hz 16-bit stereo.
constexpr ds_buffer_t::format_t default_format{1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0};

} // namespace

// Puts the driver description into the process heap on first use and keeps its address, so the
// pointers handed to an enumeration callback stay good after the call. Without a heap, or when the
// allocation fails, it returns 0 and caches nothing, so a later call tries again.
uint32_t windows_process_t::ds_driver_block()
{
    if (dsound_enum_data == 0 && process_heap) {
        const uint32_t address = heap_alloc(process_heap.handle(), 0, driver_block_size);
        if (address != 0) {
            const std::array<uint8_t, driver_block_size> block = driver_block();
            write_guest(address, block.data(), driver_block_size);
            dsound_enum_data = address;
        }
    }
    return dsound_enum_data;
}

void windows_process_t::trace_format(const std::array<uint8_t, 20>& format)
{
    // The fields are copied out bytewise because the array has no alignment that a 32-bit read
    // could rely on.
    uint32_t rate;
    uint16_t bits, channels;
    std::memcpy(&rate, format.data() + 4, 4);
    std::memcpy(&bits, format.data() + 14, 2);
    std::memcpy(&channels, format.data() + 2, 2);
    log(log_sound, "    Rate=%d Bits=%d Channels=%d\n", rate, bits, channels);
}

// The device GUID and the outer object are ignored, as there is one device. The handle is made
// before the guest's interface pointer, so a failure of the second step has to close the handle
// again; only an object that got both enters directsounds.
uint32_t windows_process_t::DirectSoundCreate(uint32_t, uint32_t ppDS, uint32_t)
{
    const live_handle_t<directsound_t> object = handles->create<directsound_t>(*this);
    if (!object)
        return dserr_outofmemory;
    if (new_com_object(ppDS, "IDirectSound", object.handle(), 1) == 0) {
        handles->close(object.handle());
        return dserr_outofmemory;
    }
    directsounds.push_back(object);
    return ds_ok;
}

uint32_t windows_process_t::DirectSoundEnumerateA(uint32_t lpDSEnumCallback, uint32_t lpContext)
{
    const uint32_t block = ds_driver_block();
    if (block == 0)
        return dserr_outofmemory;
    // The callback's GUID, description and module pointers all point into the cached block, at the
    // offsets driver_block filled: 4, 20 and 36. The last argument is the game's own context,
    // passed through.
    const uint32_t arguments[4] = {block + 4, block + 20, block + 36, lpContext};
    // There is no further device, whatever the callback answers.
    call_guest32(lpDSEnumCallback, arguments, 4);
    return ds_ok;
}

uint32_t windows_process_t::IDS_Release(uint32_t self)
{
    const live_handle_t<directsound_t> object = com_object_as<directsound_t>(self);
    if (!object)
        return dserr_invalidparam;
    // The callback takes the object out of the process's list, matching by the object behind the
    // handle. It captures local variables by reference, so it may only run before this function
    // returns.
    com_release(self, [this, &object] {
        const auto found = std::find_if(directsounds.begin(), directsounds.end(),
                                        [&object](const auto& entry) { return entry.base() == object.base(); });
        if (found != directsounds.end())
            directsounds.erase(found);
    });
    return ds_ok;
}

// Checks the description and format before it allocates, then builds in a fixed order: sample
// memory, buffer handle, entry in the memory's users, guest interface. Each failure undoes just
// the steps already taken.
uint32_t windows_process_t::IDS_CreateSoundBuffer(uint32_t self, uint32_t lpcDSBufferDesc,
                                                  uint32_t lplpDirectSoundBuffer, uint32_t)
{
    const live_handle_t<directsound_t> object = com_object_as<directsound_t>(self);
    if (!object)
        return dserr_invalidparam;
    // The words are size, flags, byte count, a reserved one and the guest address of the format.
    // All 20 bytes are read before the size word is checked.
    uint32_t description[5];
    read_guest(lpcDSBufferDesc, description, sizeof description);
    const uint32_t size = description[0];
    const uint32_t flags = description[1];
    log(log_sound, "    Flags=%Xh Bytes=%Xh\n", flags, description[2]);
    const uint32_t length = flags & dsbcaps_primarybuffer ? primary_length : description[2];
    // S_FALSE here would pass SUCCEEDED() with the pointer unwritten.
    if (size < buffer_desc_size || length < least_length)
        return dserr_invalidparam;
    // The default also has to pass through the buffer's constructor: its block alignment and byte
    // rate are 0 here and get filled in by derive_sizes.
    ds_buffer_t::format_t format = default_format;
    if (const uint32_t given = description[4]; given != 0) {
        read_guest(given, format.data(), uint32_t(format.size()));
        trace_format(format);
    }
    // Every later division by the block alignment or the rate relies on this test, so it comes
    // before a buffer exists.
    if (!ds_buffer_t::playable(format))
        return dserr_badformat;
    ds_memory_t* memory;
    try {
        // Both the allocation and its entry in the pool lie inside the try, so a size the guest's
        // memory cannot hold, such as a huge byte count from the game, ends as an out-of-memory
        // result when it throws.
        guest_block_t block(owner, own_handle());
        block.resize(length, true);
        memory = object->add_memory(std::move(block));
    } catch (const zul::string_exception_t&) {
        return dserr_outofmemory;
    }
    const live_handle_t<ds_buffer_t> buffer = handles->create<ds_buffer_t>(object, format, flags, memory);
    if (!buffer) {
        // No buffer exists whose close could free the bytes, so they are given back here. The
        // emptied record has no users and goes at a later add_memory.
        memory->block.resize(0, false);
        return dserr_outofmemory;
    }
    // The entry has to be made before add_memory runs again, because that call drops memories
    // without users and the buffer holds a bare pointer to this one.
    memory->users.push_back(buffer);
    if (new_com_object(lplpDirectSoundBuffer, "IDirectSoundBuffer", buffer.handle(), 1) == 0) {
        // Closing the handle is enough here: ds_buffer_t::close removes the user entered above
        // and, as it was the only one, frees the sample bytes.
        handles->close(buffer.handle());
        return dserr_outofmemory;
    }
    return ds_ok;
}

uint32_t windows_process_t::IDS_GetCaps(uint32_t self, uint32_t lpDSCaps)
{
    if (!com_object_as<directsound_t>(self))
        return dserr_invalidparam;
    // Builds a local copy instead of calling ds_driver_block, so the caps need no guest heap. All
    // 96 bytes are written, whatever size the game put in the structure.
    const std::array<uint8_t, driver_block_size> block = driver_block();
    write_guest(lpDSCaps, block.data() + driver_caps_offset, driver_caps_size);
    return ds_ok;
}

// Makes a second buffer over the same sample bytes, so what the game writes through one is heard
// through both. Cursors, play state and notification list are not carried over.
uint32_t windows_process_t::IDS_DuplicateSoundBuffer(uint32_t self, uint32_t lpDsbOriginal, uint32_t lplpDsbDuplicate)
{
    if (!com_object_as<directsound_t>(self))
        return dserr_invalidparam;
    const live_handle_t<ds_buffer_t> source = com_object_as<ds_buffer_t>(lpDsbOriginal);
    if (!source)
        return dserr_invalidparam;
    const live_handle_t<ds_buffer_t> buffer = handles->create<ds_buffer_t>(*source.object());
    if (!buffer)
        return dserr_outofmemory;
    // Joining the users keeps the bytes alive when the original is released first; the last buffer
    // to close frees them.
    if (buffer->memory)
        buffer->memory->users.push_back(buffer);
    if (new_com_object(lplpDsbDuplicate, "IDirectSoundBuffer", buffer.handle(), 1) == 0) {
        handles->close(buffer.handle());
        return dserr_outofmemory;
    }
    return ds_ok;
}

uint32_t windows_process_t::IDS_SetCooperativeLevel(uint32_t self, uint32_t, uint32_t)
{
    // Both the window and the level are ignored, so any level succeeds on a valid object.
    return com_object_as<directsound_t>(self) ? ds_ok : dserr_invalidparam;
}

uint32_t windows_process_t::IDSB_QueryInterface(uint32_t self, uint32_t riid, uint32_t ppvObject)
{
    const live_handle_t<ds_buffer_t> buffer = com_object_as<ds_buffer_t>(self);
    if (!buffer)
        return dserr_invalidparam;
    // Only the notification interface is offered; a request for any other GUID, IUnknown included,
    // gets dserr_nointerface.
    if (!guid_equal(read_guid(riid), iid_idirectsoundnotify))
        return dserr_nointerface;
    // The new interface is made on the buffer's own handle, which is why
    // IDSN_SetNotificationPositions can resolve its self pointer to the same ds_buffer_t.
    if (new_com_interface(ppvObject, "IDirectSoundNotify", com_object_handle(self), 1) == 0)
        return dserr_outofmemory;
    return ds_ok;
}

uint32_t windows_process_t::IDSB_Release(uint32_t self)
{
    if (!com_object_as<ds_buffer_t>(self))
        return dserr_invalidparam;
    // No callback is needed, since the process keeps no list of buffers; leaving the generator and
    // the shared memory is the work of ds_buffer_t::close.
    com_release(self, {});
    return ds_ok;
}

uint32_t windows_process_t::IDSB_GetCaps(uint32_t self, uint32_t lpDSBufferCaps)
{
    const live_handle_t<ds_buffer_t> buffer = com_object_as<ds_buffer_t>(self);
    if (!buffer)
        return dserr_invalidparam;
    // The words are structure size, creation flags, bytes, unlock rate and CPU overhead; the last
    // two are fixed figures. The flags are those given at creation.
    const uint32_t caps[5] = {20, buffer->flags, buffer->length(), 1000, 1};
    write_guest(lpDSBufferCaps, caps, sizeof caps);
    return ds_ok;
}

uint32_t windows_process_t::IDSB_GetCurrentPosition(uint32_t self, uint32_t lpdwCurrentPlayCursor,
                                                    uint32_t lpdwCurrentWriteCursor)
{
    const live_handle_t<ds_buffer_t> buffer = com_object_as<ds_buffer_t>(self);
    if (!buffer)
        return dserr_invalidparam;
    // The forced step comes first because it may reach the end of a buffer that does not loop and
    // stop it. The cursors below then report the stopped state, with play at 0, instead of a clock
    // that runs on.
    buffer->update(true);
    const uint32_t play = buffer->play_cursor();
    const uint32_t write = buffer->write_cursor();
    if (lpdwCurrentPlayCursor != 0)
        write_guest(lpdwCurrentPlayCursor, &play, 4);
    if (lpdwCurrentWriteCursor != 0)
        write_guest(lpdwCurrentWriteCursor, &write, 4);
    log(log_sound, "   %Xh %Xh\n", play, write);
    return ds_ok;
}

uint32_t windows_process_t::IDSB_GetFormat(uint32_t self, uint32_t lpwfxFormat, uint32_t dwSizeAllocated,
                                           uint32_t lpdwSizeWritten)
{
    const live_handle_t<ds_buffer_t> buffer = com_object_as<ds_buffer_t>(self);
    if (!buffer)
        return dserr_invalidparam;
    // Copies at most the 20 stored bytes and no more than the game made room for: 18 allocated
    // gives 18, 64 gives 20. The count is reported even when no format pointer was passed.
    const uint32_t size = std::min<uint32_t>(dwSizeAllocated, uint32_t(buffer->format.size()));
    if (lpwfxFormat != 0)
        write_guest(lpwfxFormat, buffer->format.data(), size);
    if (lpdwSizeWritten != 0)
        write_guest(lpdwSizeWritten, &size, 4);
    return ds_ok;
}

uint32_t windows_process_t::IDSB_GetVolume(uint32_t self, uint32_t lplVolume)
{
    const live_handle_t<ds_buffer_t> buffer = com_object_as<ds_buffer_t>(self);
    if (!buffer)
        return dserr_invalidparam;
    write_guest(lplVolume, &buffer->volume, 4);
    return ds_ok;
}

uint32_t windows_process_t::IDSB_GetStatus(uint32_t self, uint32_t lpdwStatus)
{
    const live_handle_t<ds_buffer_t> buffer = com_object_as<ds_buffer_t>(self);
    if (!buffer)
        return dserr_invalidparam;
    uint32_t status = 0;
    // Playing means holding a generator. A buffer that does not loop therefore reads as stopped
    // once update has queued its last byte, up to a lead before the clock gets there.
    if (buffer->generator)
        status = dsbstatus_playing | (buffer->looping ? dsbstatus_looping : 0);
    write_guest(lpdwStatus, &status, 4);
    return ds_ok;
}

// Hands out guest addresses into the sample memory itself, with no copy and no record of the lock.
// A range that runs past the end is split in two, the second piece starting at the buffer's base.
uint32_t windows_process_t::IDSB_Lock(uint32_t self, uint32_t dwOffset, uint32_t dwBytes, uint32_t ppvAudioPtr1,
                                      uint32_t pdwAudioBytes1, uint32_t ppvAudioPtr2, uint32_t pdwAudioBytes2,
                                      uint32_t dwFlags)
{
    const live_handle_t<ds_buffer_t> buffer = com_object_as<ds_buffer_t>(self);
    if (!buffer)
        return dserr_invalidparam;
    const uint32_t length = buffer->length();
    const uint32_t base = buffer->address();
    uint32_t start = 0;
    uint32_t size = length;
    if (!(dwFlags & dsblock_entirebuffer)) {
        // More than the buffer would hand out memory past its end.
        if (dwBytes > length)
            return dserr_invalidparam;
        size = dwBytes;
        // This flag starts the range at the buffer's lock cursor and moves that cursor on by
        // dwBytes, so two such locks of 1,000 bytes cover 0 to 999 and 1,000 to 1,999. The size
        // test above comes first, so a refused lock leaves the cursor alone.
        start = dwFlags & dsblock_fromwritecursor ? buffer->advance_lock_cursor(dwBytes) : dwOffset;
    }
    // An empty buffer must leave before the modulo, which would divide by zero. With the
    // entire-buffer flag nothing above has caught it.
    if (length == 0)
        return dserr_invalidparam;
    const uint32_t offset = start % length;
    uint32_t first[2] = {base + offset, size};
    uint32_t second[2] = {0, 0};
    // With length 4096, offset 4000 and size 200, the first piece is 96 bytes at base + 4000 and
    // the second 104 bytes at base. A range that ends exactly at the end stays whole, with the
    // second pointer and count 0.
    if (offset + size > length) {
        first[1] = length - offset;
        second[0] = base;
        second[1] = offset + size - length;
    }
    write_guest(ppvAudioPtr1, &first[0], 4);
    write_guest(pdwAudioBytes1, &first[1], 4);
    if (ppvAudioPtr2 != 0)
        write_guest(ppvAudioPtr2, &second[0], 4);
    if (pdwAudioBytes2 != 0)
        write_guest(pdwAudioBytes2, &second[1], 4);
    return ds_ok;
}

uint32_t windows_process_t::IDSB_Play(uint32_t self, uint32_t, uint32_t, uint32_t dwFlags)
{
    const live_handle_t<ds_buffer_t> buffer = com_object_as<ds_buffer_t>(self);
    if (!buffer)
        return dserr_invalidparam;
    // On a buffer that already plays this only changes the looping flag; the position and the
    // queued sound stay.
    buffer->play(dwFlags & dsbplay_looping);
    return ds_ok;
}

uint32_t windows_process_t::IDSB_SetCurrentPosition(uint32_t self, uint32_t dwNewPosition)
{
    const live_handle_t<ds_buffer_t> buffer = com_object_as<ds_buffer_t>(self);
    if (!buffer)
        return dserr_invalidparam;
    // The offset is not checked against the length here: the cursors wrap it, and play starts from
    // 0 if it lies at or past the end.
    buffer->set_position(dwNewPosition);
    return ds_ok;
}

uint32_t windows_process_t::IDSB_SetFormat(uint32_t self, uint32_t lpcfxFormat)
{
    const live_handle_t<ds_buffer_t> buffer = com_object_as<ds_buffer_t>(self);
    if (!buffer)
        return dserr_invalidparam;
    // Read into a local first, so a format that cannot be played leaves the buffer's own
    // untouched.
    ds_buffer_t::format_t format;
    read_guest(lpcfxFormat, format.data(), uint32_t(format.size()));
    trace_format(format);
    if (!ds_buffer_t::playable(format))
        return dserr_badformat;
    buffer->set_format(format);
    return ds_ok;
}

uint32_t windows_process_t::IDSB_SetVolume(uint32_t self, uint32_t lVolume)
{
    const live_handle_t<ds_buffer_t> buffer = com_object_as<ds_buffer_t>(self);
    if (!buffer)
        return dserr_invalidparam;
    // The guest passes a signed number of hundredths of a decibel in an unsigned word; 0xFFFFFC18
    // is -1,000.
    buffer->set_volume(int32_t(lVolume));
    return ds_ok;
}

uint32_t windows_process_t::IDSB_SetPan(uint32_t self, uint32_t lPan)
{
    const live_handle_t<ds_buffer_t> buffer = com_object_as<ds_buffer_t>(self);
    if (!buffer)
        return dserr_invalidparam;
    buffer->set_pan(int32_t(lPan));
    return ds_ok;
}

uint32_t windows_process_t::IDSB_SetFrequency(uint32_t self, uint32_t dwFrequency)
{
    const live_handle_t<ds_buffer_t> buffer = com_object_as<ds_buffer_t>(self);
    if (!buffer)
        return dserr_invalidparam;
    // 0 is DSBFREQUENCY_ORIGINAL.
    const uint32_t frequency = dwFrequency != 0 ? dwFrequency : buffer->default_frequency;
    // Tested after the replacement of 0, so the original rate goes through the same limits. That
    // rate is the one the buffer was created with; a later SetFormat does not change it.
    if (frequency < ds_buffer_t::min_frequency || frequency > ds_buffer_t::max_frequency)
        return dserr_invalidparam;
    buffer->set_frequency(frequency);
    return ds_ok;
}

uint32_t windows_process_t::IDSB_Stop(uint32_t self)
{
    const live_handle_t<ds_buffer_t> buffer = com_object_as<ds_buffer_t>(self);
    if (!buffer)
        return dserr_invalidparam;
    // False marks a stop at the game's request, as opposed to the one update makes at the end of
    // the data. The play position is kept, so the next Play goes on from there.
    buffer->stop(false);
    return ds_ok;
}

uint32_t windows_process_t::IDSB_Unlock(uint32_t self, uint32_t, uint32_t, uint32_t, uint32_t)
{
    // The game wrote straight into the memory the streaming step reads.
    return com_object_as<ds_buffer_t>(self) ? ds_ok : dserr_invalidparam;
}

uint32_t windows_process_t::IDSB_Restore(uint32_t self)
{
    // The sample memory stays allocated as long as a buffer uses it and is never reported lost, so
    // there is nothing to bring back.
    return com_object_as<ds_buffer_t>(self) ? ds_ok : dserr_invalidparam;
}

uint32_t windows_process_t::IDSN_Release(uint32_t self)
{
    com_release(self, {});
    return ds_ok;
}

uint32_t windows_process_t::IDSN_SetNotificationPositions(uint32_t self, uint32_t dwPositionNotifies,
                                                          uint32_t lpcPositionNotifies)
{
    const live_handle_t<ds_buffer_t> buffer = com_object_as<ds_buffer_t>(self);
    if (!buffer)
        return dserr_invalidparam;
    // The limit comes before the allocation and the multiplication below: at most 800,000 bytes
    // are asked for, and 8 times the count cannot wrap in 32 bits.
    if (dwPositionNotifies > dsbnotifications_max)
        return dserr_invalidparam;
    // The whole array first: one that runs into unmapped memory is the
    // guest's fault and leaves the old list in place.
    static_assert(sizeof(ds_notify_t) == 8);
    std::vector<ds_notify_t> entries(dwPositionNotifies);
    if (!entries.empty())
        read_guest(lpcPositionNotifies, entries.data(), 8 * dwPositionNotifies);
    // Replaces the whole list, also while the buffer plays; a count of 0 clears it.
    buffer->notifications = std::move(entries);
    return ds_ok;
}

} // namespace windows
