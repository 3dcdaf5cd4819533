// The waveOut bodies of winmm.dll, and the WOM_ callbacks.

#include "windows/core/errors.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/mm/waveout.h"

#include "audio/digital_generator.h"
#include "board/system.h"
#include "cpu/guarded_access.h"
#include "cpu/guest_access.h"

#include <algorithm>
#include <cstring>

namespace windows {

namespace {

// Serves the program's waveOut calls: each one turns the guest's handle into a live device, acts
// on it and answers with an MMSYSERR or WAVERR code. waveOutOpen creates the device and lists it
// in `waveouts`, and waveOutWrite checks a header's samples and queues them on the device. Headers
// that are done come back through the device's done queue, which serve_waveouts and waveOutReset
// empty by way of waveout_notify. The guest's structures are copied in and out of its memory, with
// narrower handles and fields for 16-bit programs.
constexpr uint32_t waverr_badformat = 32;
constexpr uint32_t wave_mapper = 0xFFFFFFFF;
constexpr uint32_t wave_format_query = 1;
// The same three values serve as posted window messages and as the message argument of a callback
// function.
constexpr uint32_t wom_open = 0x3BB;
constexpr uint32_t wom_close = 0x3BC;
constexpr uint32_t wom_done = 0x3BD;
constexpr uint32_t time_samples = 2;
constexpr uint32_t time_bytes = 4;

bool known_device(uint32_t id) { return id == 0 || id == wave_mapper; }

// Filled straight from guest memory, so the order and widths of the fields must stay. `tail` names
// the two bytes that bring the 18 bytes before it to 20.
struct wave_format_t {
    uint16_t format_tag;
    uint16_t channels;
    uint32_t samples_per_second;
    uint32_t average_bytes_per_second;
    uint16_t block_align;
    uint16_t bits_per_sample;
    uint16_t extra_size;
    uint16_t tail;
};
static_assert(sizeof(wave_format_t) == 20);

// Mirrors the guest's 32-byte header. `flags` lies at offset 16, which the prepare and unprepare
// bodies use to write it back alone.
struct wave_header_t {
    uint32_t data;
    uint32_t buffer_length;
    uint32_t bytes_recorded;
    uint32_t user;
    uint32_t flags;
    uint32_t loops;
    uint32_t next;
    uint32_t reserved;
};
static_assert(sizeof(wave_header_t) == 32);

} // namespace

// A handle value may name another kind of object, so the type tag is checked before the cast.
// Either failure gives an empty handle, which the callers answer with MMSYSERR_INVALHANDLE.
live_handle_t<waveout_t> windows_process_t::waveout_of(uint32_t hwo)
{
    handle_base_t* const object = handles->lookup(hwo);
    if (!object || object->type != waveout_t::handle_type)
        return {};
    return live_handle_t<waveout_t>(hwo, static_cast<waveout_t*>(object));
}

uint32_t windows_process_t::waveOutGetNumDevs() { return 1; }

uint32_t windows_process_t::waveOutGetDevCapsA(uint32_t uDeviceID, uint32_t pwoc, uint32_t cbwoc)
{
    if (!known_device(uDeviceID))
        return mmsyserr_baddeviceid;
    // Laid out by byte offset. Whatever is not set below, such as the rest of the name field,
    // reaches the program as zero.
    uint8_t caps[52] = {};
    const auto put16 = [&caps](uint32_t offset, uint16_t value) { std::memcpy(caps + offset, &value, 2); };
    const auto put32 = [&caps](uint32_t offset, uint32_t value) { std::memcpy(caps + offset, &value, 4); };
    put16(0, 0x1234);
    put16(2, 0x5678);
    put32(4, 0x100);
    // Copies the 13 characters without a terminator; the zeroed array supplies it.
    std::memcpy(caps + 8, "VELMOX Driver", 13);
    // Every WAVE_FORMAT_ bit from 1M08 to 4S16.
    put32(40, 0xFFF);
    put16(44, 2);
    // WAVECAPS_PITCH, PLAYBACKRATE, VOLUME and LRVOLUME.
    put32(48, 0xF);
    // A smaller structure gets only what fits.
    write_guest(pwoc, caps, std::min<uint32_t>(cbwoc, sizeof caps));
    return mmsyserr_noerror;
}

uint32_t windows_process_t::waveOutOpen(uint32_t phwo, uint32_t uDeviceID, uint32_t pwfx, uint32_t dwCallback,
                                        uint32_t dwInstance, uint32_t fdwOpen)
{
    if (!known_device(uDeviceID))
        return mmsyserr_baddeviceid;
    wave_format_t format;
    read_guest(pwfx, &format, sizeof format);
    log(log_sound, "   channels=%d rate=%d bps=%d\n", format.channels, format.samples_per_second,
        format.bits_per_sample);
    // The check below sees the narrowed values, the same ones the device is built with: 256
    // channels become 0 and are refused. 16 bits, 2 channels at 44100 give 176400 bytes per second
    // and pass.
    const uint8_t channels = uint8_t(format.channels);
    const uint8_t bits = uint8_t(format.bits_per_sample);
    // The device's clock divides by the bytes per second and its sample
    // count by the bytes of a sample.
    if (bits < 8 || uint32_t(bits) * channels * format.samples_per_second / 8 == 0)
        return waverr_badformat;
    // A query ends here, after the format check: no device is made, `phwo` is not written and no
    // callback runs.
    if (fdwOpen & wave_format_query)
        return mmsyserr_noerror;
    // For example, fdwOpen 0x30000 gives 3, a callback function, and 0x50000 gives 5, an event.
    const uint32_t kind = (fdwOpen >> 16) & 7;
    live_handle_t<waveout_t> device = handles->create<waveout_t>(*this, format.samples_per_second, channels, bits,
                                                                 kind, dwCallback, dwInstance);
    if (!device)
        return mmsyserr_nomem;
    waveouts.push_back(device);
    const uint32_t handle = device.handle();
    // Stored before WOM_OPEN goes out, since a callback function runs inside this call and may
    // already use the handle.
    write_guest(phwo, &handle, is_16bit ? 2 : 4);
    if (kind != waveout_t::callback_null) {
        if (!timer_thread)
            timer_thread_init();
        waveout_notify(device, wom_open, 0);
    }
    return mmsyserr_noerror;
}

uint32_t windows_process_t::waveOutClose(uint32_t hwo)
{
    const live_handle_t<waveout_t> device = waveout_of(hwo);
    if (!device)
        return mmsyserr_invalhandle;
    // Sent before the release, so that a callback function still finds the device under its
    // handle.
    waveout_notify(device, wom_close, 0);
    device->release(hwo);
    return mmsyserr_noerror;
}

// The first steps of the header bodies: the device, the header and its
// trace line; the step gives the result.
template <class Step>
uint32_t windows_process_t::with_waveout_header(uint32_t hwo, uint32_t pwh, Step step)
{
    const live_handle_t<waveout_t> device = waveout_of(hwo);
    if (!device)
        return mmsyserr_invalhandle;
    wave_header_t header;
    // Works on a copy: a step that changes the header must write the change back itself.
    read_guest(far_to_linear(pwh), &header, sizeof header);
    log(log_sound, "   data=%Xh length=%d flags=%Xh\n", far_to_linear(header.data), header.buffer_length,
        header.flags);
    return step(*device.object(), header.data, header.buffer_length, header.flags);
}

uint32_t windows_process_t::waveOutPrepareHeader(uint32_t hwo, uint32_t pwh, uint32_t)
{
    return with_waveout_header(hwo, pwh, [this, pwh](waveout_t&, uint32_t, uint32_t, uint32_t flags) {
        flags |= waveout_t::whdr_prepared;
        // Writes only the flags, so the header's other fields are left as the game has them. A
        // header already done goes from 1 to 3.
        write_guest(far_to_linear(pwh) + 16, &flags, 4);
        return mmsyserr_noerror;
    });
}

uint32_t windows_process_t::waveOutUnprepareHeader(uint32_t hwo, uint32_t pwh, uint32_t)
{
    return with_waveout_header(hwo, pwh, [this, pwh](waveout_t&, uint32_t, uint32_t, uint32_t flags) {
        // Other bits survive: 0x13 becomes 0x10.
        flags &= ~(waveout_t::whdr_done | waveout_t::whdr_prepared);
        write_guest(far_to_linear(pwh) + 16, &flags, 4);
        return mmsyserr_noerror;
    });
}

// The samples are read later, as they go to the generator, so their range
// is checked here: a flat program is told MMSYSERR_INVALPARAM, and a 16-bit
// one faults in this call as its read would have.
uint32_t windows_process_t::waveOutWrite(uint32_t hwo, uint32_t pwh, uint32_t)
{
    return with_waveout_header(hwo, pwh, [this, pwh](waveout_t& device, uint32_t data, uint32_t length, uint32_t) {
        const uint32_t samples = far_to_linear(data);
        uint32_t failed = 0;
        if (cpu->flat && !i386::flat_range_ok(*cpu, samples, length, false, &failed))
            return mmsyserr_invalparam;
        // An empty header has no byte to read, so there is nothing to probe. Otherwise a recorded
        // fault is thrown before the device is touched, and nothing is queued.
        if (!cpu->flat && length != 0) {
            probe_pages(samples, length, false);
            i386::throw_recorded_fault(*cpu);
        }
        // The header goes in as the game passed it, not as a linear address, because WOM_DONE
        // hands that same value back. A device at its header limit gives MMSYSERR_NOMEM.
        return device.write(pwh, samples, length) ? mmsyserr_noerror : mmsyserr_nomem;
    });
}

uint32_t windows_process_t::waveOutPause(uint32_t hwo)
{
    const live_handle_t<waveout_t> device = waveout_of(hwo);
    if (!device)
        return mmsyserr_invalhandle;
    device->set_paused(true);
    return mmsyserr_noerror;
}

uint32_t windows_process_t::waveOutRestart(uint32_t hwo)
{
    const live_handle_t<waveout_t> device = waveout_of(hwo);
    if (!device)
        return mmsyserr_invalhandle;
    device->set_paused(false);
    return mmsyserr_noerror;
}

uint32_t windows_process_t::waveOutReset(uint32_t hwo)
{
    const live_handle_t<waveout_t> device = waveout_of(hwo);
    if (!device)
        return mmsyserr_invalhandle;
    // Must come before the loop below: it moves the unfinished headers to the done queue, so that
    // their WOM_DONE goes out within this call.
    device->flush();
    // A paused device has a nonzero remainder, 1 even with nothing left to play, so it is not
    // resumed here.
    if (device->paused_remainder == 0)
        device->generator->queue_event(digital_generator_t::ev_resume_shorten);
    if (device->callback_kind != waveout_t::callback_null) {
        while (const uint32_t header = device->pop_done())
            waveout_notify(device, wom_done, header);
        owner->request_switch("waveOutReset", 1);
    }
    return mmsyserr_noerror;
}

uint32_t windows_process_t::waveOutGetPosition(uint32_t hwo, uint32_t pmmt, uint32_t)
{
    const live_handle_t<waveout_t> device = waveout_of(hwo);
    if (!device)
        return mmsyserr_invalhandle;
    uint32_t type = 0;
    // A 16-bit program's type field is two bytes wide; the zero set above clears the upper half.
    // The value then follows at offset 2 instead of 4.
    read_guest(pmmt, &type, is_16bit ? 2 : 4);
    if (type != time_samples && type != time_bytes)
        machine->fatal_error("waveOutGetPosition: unsupported type=%d\n", type);
    const uint32_t value = device->position(type == time_bytes);
    const uint32_t at = pmmt + (is_16bit ? 2 : 4);
    write_guest(at, &value, 4);
    uint32_t stored = 0;
    // Read back so that the trace shows what guest memory holds.
    read_guest(at, &stored, 4);
    log(log_sound, "   Position: %d\n", stored);
    return mmsyserr_noerror;
}

// Window and thread callbacks are only posted, while a callback function runs to its end before
// this returns and may call back into the waveOut functions.
void windows_process_t::waveout_notify(const live_handle_t<waveout_t>& device, uint32_t message, uint32_t param)
{
    const uint32_t callback = device->callback;
    const uint32_t handle = device.handle();
    switch (device->callback_kind) {
    case waveout_t::callback_window:
        PostMessageAW<false>(callback, message, handle, param);
        break;
    case waveout_t::callback_thread:
        PostThreadMessageAW<false>(callback, message, handle, param);
        break;
    case waveout_t::callback_function:
        if (is_far_procedure(callback)) {
            const uint32_t instance = device->instance;
            // Arguments stand in Pascal order, the high word of each doubleword first: instance
            // 0x00123456 goes as 0x0012, 0x3456. The last two words are the unused second
            // parameter.
            const uint16_t words[8] = {uint16_t(handle), uint16_t(message), uint16_t(instance >> 16),
                                       uint16_t(instance), uint16_t(param >> 16), uint16_t(param), 0, 0};
            call_guest16(callback, words, 8);
        } else {
            const uint32_t arguments[5] = {handle, message, device->instance, param, 0};
            call_guest32(callback, arguments, 5);
        }
        break;
    case waveout_t::callback_event:
        // An event carries no message, so it is set only for a finished header, not for the open
        // or the close.
        if (message == wom_done)
            SetEvent(callback);
        break;
    default:
        break;
    }
}

// Delivers at most one finished header per device, so a long done queue does not hold up the other
// devices. With 3 and 1 headers due, successive calls deliver 2, 1 and 1, and the fourth returns
// false.
bool windows_process_t::serve_waveouts()
{
    bool delivered = false;
    for (size_t index = 0; index < waveouts.size(); ++index) {
        // Held by value and reached by index, because a callback may close the device and so
        // shorten the list during the loop. The device that moves into its place then waits for
        // the next call.
        const live_handle_t<waveout_t> device = waveouts[index];
        if (const uint32_t header = device->pop_done()) {
            waveout_notify(device, wom_done, header);
            delivered = true;
        }
    }
    return delivered;
}

} // namespace windows
