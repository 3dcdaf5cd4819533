// The DirectMusic bodies: buffers of packed channel messages played at once
// into the machine's MIDI generator, ports with their reference clocks, and
// a loader that knows only the default General MIDI collection. Reference
// times and channel groups play no part.

#include "windows/core/errors.h"
#include "windows/core/guid.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/mm/com_object_as.h"
#include "windows/mm/directmusic.h"
#include "windows/mm/directsound.h"
#include "windows/user/window.h"

#include "audio/devices/midi.h"
#include "host_port/os_interface.h"
#include "board/system.h"

#include <array>
#include <cstring>

namespace windows {

namespace {

constexpr guid_t clsid_directmusic{0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
constexpr guid_t iid_idirectmusic{0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};
constexpr guid_t clsid_loader{0xD2AC2892, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
constexpr guid_t iid_loader{0x2FFAACA2, 0x5DCA, 0x11D2, {0xAF, 0xA6, 0x00, 0xAA, 0x00, 0x24, 0xD8, 0xB6}};
constexpr guid_t guid_default_gm_collection{0xF17E8673, 0xC3B4, 0x11D1, {0x87, 0x0B, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};

// Bit of the descriptor's valid-data field that says its object GUID is filled in.
constexpr uint32_t dmus_obj_object = 1;
constexpr uint32_t object_desc_size = 848;

} // namespace

// Class and interface must match as a pair: the DirectMusic class asked for with the loader's
// interface ends in e_nointerface, just as an unknown class does, and no object is made.
uint32_t windows_process_t::directmusic_co_create(const guid_t& clsid, const guid_t& iid, uint32_t ppv)
{
    if (guid_equal(clsid, clsid_directmusic) && guid_equal(iid, iid_idirectmusic)) {
        const live_handle_t<directmusic_t> object = handles->create<directmusic_t>();
        if (!object)
            return e_outofmemory;
        return give_com_object(ppv, "IDirectMusic", object.handle());
    }
    if (guid_equal(clsid, clsid_loader) && guid_equal(iid, iid_loader)) {
        const live_handle_t<dm_loader_t> object = handles->create<dm_loader_t>();
        if (!object)
            return e_outofmemory;
        return give_com_object(ppv, "IDirectMusicLoader", object.handle());
    }
    return e_nointerface;
}

uint32_t windows_process_t::IDM_Release(uint32_t self) { return com_release_as<directmusic_t>(self, nullptr); }

uint32_t windows_process_t::IDM_CreateMusicBuffer(uint32_t self, uint32_t pBufferDesc, uint32_t ppBuffer, uint32_t)
{
    const live_handle_t<directmusic_t> object = com_object_as<directmusic_t>(self);
    if (!object)
        return e_invalidarg;
    // DMUS_BUFFERDESC's cbBuffer bounds what the buffer holds.
    constexpr uint32_t cb_buffer_offset = 24;
    // Stays at 64 KiB when the description pointer is null. Otherwise the guest's count replaces
    // it, read past two 4-byte fields and a 16-byte format GUID, 24 bytes in all.
    uint32_t capacity = dm_buffer_t::default_capacity;
    if (pBufferDesc)
        read_guest(pBufferDesc + cb_buffer_offset, &capacity, 4);
    // Room is reserved before the object exists, so an oversized count never reaches the handle
    // table. If creation fails, the hold goes out of scope here and its share returns to the
    // budget.
    std::optional<zul::shared_budget_t::hold_t> reserved = dm_buffer_t::reserve(capacity);
    if (!reserved)
        return e_outofmemory;
    const live_handle_t<dm_buffer_t> buffer = handles->create<dm_buffer_t>(object, std::move(*reserved));
    if (!buffer)
        return e_outofmemory;
    return give_com_object(ppBuffer, "IDirectMusicBuffer", buffer.handle());
}

// Builds from the inside out: clock, clock interface, port, port interface. Each failure has to
// undo what was made before it, and the way to undo the clock changes once it has an interface.
// The unnamed arguments are ignored, so whatever port is asked for, the same kind is made.
uint32_t windows_process_t::IDM_CreatePort(uint32_t self, uint32_t, uint32_t, uint32_t ppPort, uint32_t)
{
    const live_handle_t<directmusic_t> object = com_object_as<directmusic_t>(self);
    if (!object)
        return e_invalidarg;
    const live_handle_t<ref_clock_t> clock = handles->create<ref_clock_t>();
    if (!clock)
        return e_outofmemory;
    // No guest pointer is given, as the port itself keeps this interface and its first reference.
    // The game gets to it later through IDMP_GetLatencyClock.
    const uint32_t clock_interface = new_com_object(0, "IReferenceClock", clock.handle(), 1);
    if (clock_interface == 0) {
        // There is no interface to release yet, so the bare handle is closed instead.
        handles->close(clock.handle());
        return e_outofmemory;
    }
    const live_handle_t<dm_port_t> port = handles->create<dm_port_t>(object, clock_interface, clock);
    if (!port) {
        IRC_Release(clock_interface);
        return e_outofmemory;
    }
    if (new_com_object(ppPort, "IDirectMusicPort", port.handle(), 1) == 0) {
        // The port's destructor drops only its handle to the clock, not the interface's reference.
        // That reference therefore has to be given back here, as IDMP_Release does for a finished
        // port.
        IRC_Release(clock_interface);
        handles->close(port.handle());
        return e_outofmemory;
    }
    return s_ok;
}

uint32_t windows_process_t::IDM_GetDefaultPort(uint32_t self, uint32_t pguidPort)
{
    const live_handle_t<directmusic_t> object = com_object_as<directmusic_t>(self);
    if (!object)
        return e_invalidarg;
    write_guest(pguidPort, &object->default_port, 16);
    return s_ok;
}

// Checks its arguments and stores nothing. Null is accepted for both the DirectSound object and
// the window, but a nonzero value must name a live object of the right type.
uint32_t windows_process_t::IDM_SetDirectSound(uint32_t self, uint32_t pDirectSound, uint32_t hWnd)
{
    const live_handle_t<directmusic_t> object = com_object_as<directmusic_t>(self);
    if (!object)
        return e_invalidarg;
    if (pDirectSound != 0 && !com_object_as<directsound_t>(pDirectSound))
        return e_invalidarg;
    if (hWnd != 0 && !lookup_as<wnd_t>(*handles, hWnd))
        return e_invalidarg;
    return s_ok;
}

uint32_t windows_process_t::IDMB_Release(uint32_t self) { return com_release_as<dm_buffer_t>(self, nullptr); }

// Resets the queue, its scan position and the room count together. Playing a buffer leaves the
// room count as it was, so a game that reuses a buffer gets its room back by flushing.
uint32_t windows_process_t::IDMB_Flush(uint32_t self)
{
    const live_handle_t<dm_buffer_t> buffer = com_object_as<dm_buffer_t>(self);
    if (!buffer)
        return e_invalidarg;
    buffer->stream.bytes.clear();
    buffer->stream.sysex_scanned = 0;
    buffer->used = 0;
    return s_ok;
}

uint32_t windows_process_t::IDMB_PackStructured(uint32_t self, uint32_t, uint32_t, uint32_t, uint32_t dwChannelMessage)
{
    const live_handle_t<dm_buffer_t> buffer = com_object_as<dm_buffer_t>(self);
    if (!buffer)
        return e_invalidarg;
    // Written as a subtraction because used never passes capacity, so it cannot wrap, whereas a
    // sum could. With a capacity of 100, three messages take 96 bytes and the fourth is refused,
    // as only 4 are left. A refused message changes nothing.
    if (buffer->capacity - buffer->used < dm_buffer_t::event_bytes)
        return e_outofmemory;
    buffer->used += dm_buffer_t::event_bytes;
    std::deque<uint8_t>& bytes = buffer->stream.bytes;
    bytes.push_back(uint8_t(dwChannelMessage));
    bytes.push_back(uint8_t(dwChannelMessage >> 8));
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte, and the mask folds
    // both to 0xC0. So 0x7F3C90 is queued as 90 3C 7F, but 0x05C1 as C1 05 alone. A third byte
    // there would be taken for data of a further message.
    if ((dwChannelMessage & 0xE0) != 0xC0)
        bytes.push_back(uint8_t(dwChannelMessage >> 16));
    return s_ok;
}

uint32_t windows_process_t::IDMP_Release(uint32_t self)
{
    const live_handle_t<dm_port_t> port = com_object_as<dm_port_t>(self);
    if (!port)
        return e_invalidarg;
    // Gives back the port's own reference to the clock interface. A game that took the clock
    // through IDMP_GetLatencyClock has a reference of its own.
    com_release(self, [this, &port] { IRC_Release(port->clock_interface); });
    return 0;
}

uint32_t windows_process_t::IDMP_PlayBuffer(uint32_t self, uint32_t pBuffer)
{
    const live_handle_t<dm_port_t> port = com_object_as<dm_port_t>(self);
    const live_handle_t<dm_buffer_t> buffer = com_object_as<dm_buffer_t>(pBuffer);
    if (!port || !buffer)
        return e_invalidarg;
    // Without a MIDI device the bytes wait in the buffer.
    if (machine->midi) {
        // Repeats until the parser returns false, all within this one guest call.
        while (machine->midi->generator.parse_stream(buffer->stream)) {
        }
    }
    return s_ok;
}

uint32_t windows_process_t::IDMP_GetLatencyClock(uint32_t self, uint32_t ppClock)
{
    const live_handle_t<dm_port_t> port = com_object_as<dm_port_t>(self);
    if (!port)
        return e_invalidarg;
    // The caller gets a reference of its own. Without it, the game's release of the clock would
    // use up the one the port gives back in IDMP_Release.
    com_add_ref(port->clock_interface);
    write_guest(ppClock, &port->clock_interface, 4);
    return s_ok;
}

uint32_t windows_process_t::IDMP_Activate(uint32_t self, uint32_t)
{
    // Activation has no state: both on and off succeed on a live port, and IDMP_PlayBuffer does
    // not ask for it.
    return com_object_as<dm_port_t>(self) ? s_ok : e_invalidarg;
}

uint32_t windows_process_t::IRC_Release(uint32_t self) { return com_release_as<ref_clock_t>(self, nullptr); }

// Every clock, through whatever pointer, tells the host clock in 100 ns.
uint32_t windows_process_t::IRC_GetTime(uint32_t, uint32_t pTime)
{
    // Multiplying before dividing keeps the fraction of a second: 2,500,000 ticks at 1,000,000 a
    // second give 25,000,000 units, or 2.5 seconds. The product needs 128 bits, since at 1 GHz it
    // would pass 64 bits after about half an hour.
    const uint64_t time =
        uint64_t((unsigned __int128)machine->host->now() * 10000000 / machine->host->ticks_per_second());
    write_guest(pTime, &time, 8);
    return s_ok;
}

uint32_t windows_process_t::IDML_Release(uint32_t self) { return com_release_as<dm_loader_t>(self, nullptr); }

uint32_t windows_process_t::IDML_GetObject(uint32_t self, uint32_t pDesc, uint32_t riid, uint32_t ppv)
{
    read_guid(riid);
    const live_handle_t<dm_loader_t> loader = com_object_as<dm_loader_t>(self);
    if (!loader)
        return e_invalidarg;
    std::array<uint8_t, object_desc_size> desc;
    read_guest(pDesc, desc.data(), object_desc_size);
    uint32_t valid;
    guid_t object;
    // The valid-data flags follow the 4-byte size field, and the object GUID follows them at 8.
    // Copying them out avoids reading wider types through a byte array.
    std::memcpy(&valid, &desc[4], 4);
    std::memcpy(&object, &desc[8], 16);
    // The GUID counts only when its flag is set. A descriptor that names its object in another
    // way, such as by file name alone, fails here.
    if (!(valid & dmus_obj_object) || !guid_equal(object, guid_default_gm_collection))
        return e_fail;
    // Each successful call makes a separate collection with an empty instrument map, so
    // instruments are shared within one collection but not between two.
    const live_handle_t<dm_collection_t> collection = handles->create<dm_collection_t>(loader);
    if (!collection)
        return e_outofmemory;
    return give_com_object(ppv, "IDirectMusicCollection", collection.handle());
}

uint32_t windows_process_t::IDMC_Release(uint32_t self)
{
    const live_handle_t<dm_collection_t> collection = com_object_as<dm_collection_t>(self);
    if (!collection)
        return e_invalidarg;
    // Instruments hold their collection and the map holds their interfaces, a cycle that is broken
    // by giving back the map's reference to each. An instrument the game still holds lives on and
    // keeps the collection with it. The local handle keeps the map alive during the walk.
    com_release(self, [this, &collection] {
        for (const auto& [patch, instrument] : collection->instruments)
            IDMI_Release(instrument);
    });
    return 0;
}

// Asking again for a patch returns the same interface. The patch number is not checked, so any
// value gets an instrument.
uint32_t windows_process_t::IDMC_GetInstrument(uint32_t self, uint32_t dwPatch, uint32_t ppInstrument)
{
    const live_handle_t<dm_collection_t> collection = com_object_as<dm_collection_t>(self);
    if (!collection)
        return e_invalidarg;
    auto cached = collection->instruments.find(dwPatch);
    if (cached == collection->instruments.end()) {
        const live_handle_t<dm_instrument_t> instrument = handles->create<dm_instrument_t>(collection, dwPatch);
        if (!instrument)
            return e_outofmemory;
        const uint32_t made = new_com_object(0, "IDirectMusicInstrument", instrument.handle(), 1);
        if (made == 0) {
            // Nothing has entered the map yet, so a later call for this patch starts afresh.
            handles->close(instrument.handle());
            return e_outofmemory;
        }
        cached = collection->instruments.emplace(dwPatch, made).first;
    }
    // This reference is the caller's, on top of the map's: a new instrument leaves with two, and a
    // second request makes it three.
    com_add_ref(cached->second);
    write_guest(ppInstrument, &cached->second, 4);
    return s_ok;
}

uint32_t windows_process_t::IDMI_Release(uint32_t self) { return com_release_as<dm_instrument_t>(self, nullptr); }

} // namespace windows
