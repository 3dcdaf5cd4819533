// The 16-bit multimedia bodies over the landed winmm ones.

#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"

#include <algorithm>
#include <cstring>

namespace windows {

namespace {

// FFFFh is tested apart because zero extension alone would make it 0000FFFFh, an ordinary device
// number, and not the all-ones value the 32-bit bodies take for the mapper.
constexpr uint16_t wave_mapper16 = 0xFFFF;
// The packed 16-bit sizes add up to it: 4 for the two ids, 2 for the version, 32 for the name, 4
// for the formats, 2 for the channels and 4 for the support flags.
constexpr uint32_t wave_caps16_size = 48;

// WAVE_MAPPER keeps its meaning at 32 bits.
uint32_t wave_device(uint16_t device) { return device == wave_mapper16 ? 0xFFFFFFFF : device; }

// WAVEOUTCAPS: vDriverVersion shrinks to its major and minor bytes and
// wReserved1 is dropped.
std::array<uint8_t, wave_caps16_size> narrow_wave_caps(const std::array<uint8_t, 52>& wide)
{
    std::array<uint8_t, wave_caps16_size> narrow{};
    std::memcpy(&narrow[0], &wide[0], 4);
    narrow[4] = wide[4];
    narrow[5] = wide[6];
    std::memcpy(&narrow[6], &wide[8], 32);
    // From the name on, each field sits two bytes lower than in the wide form, which leaves this
    // dword at 38, off its natural alignment; copying bytes avoids an unaligned store.
    std::memcpy(&narrow[38], &wide[40], 4);
    // Two bytes only: wide bytes 46 and 47 are wReserved1, so the last dword moves down by four,
    // from 48 to 44.
    std::memcpy(&narrow[42], &wide[44], 2);
    std::memcpy(&narrow[44], &wide[48], 4);
    return narrow;
}

} // namespace

uint32_t windows_process_t::SNDPLAYSOUND(uint16_t name_selector, uint16_t name_offset, uint16_t flags)
{
    return sndPlaySoundAW<false>(far_to_linear(name_selector, name_offset), flags);
}

uint32_t windows_process_t::WAVEOUTGETNUMDEVS() { return waveOutGetNumDevs(); }

// The 32-bit body needs a guest address for its 52-byte answer, which is more than the 48 bytes a
// 16-bit caller provides. The answer therefore goes to a block on the guest stack, comes back into
// `wide`, and reaches the caller's buffer only after narrowing.
uint32_t windows_process_t::WAVEOUTGETDEVCAPS(uint16_t device, uint16_t caps_selector, uint16_t caps_offset,
                                             uint16_t size)
{
    std::array<uint8_t, 52> wide{};
    uint32_t result;
    {
        // The inner braces end this block's life before `wide` is read. Nothing else here brings
        // the body's answer into `wide`, so narrowing inside them could see the initial zeros.
        guest_stack_buffer_t block(*cpu, uint32_t(wide.size()), wide.data(), uint32_t(wide.size()), true);
        result = waveOutGetDevCapsA(wave_device(device), block.address(), uint32_t(wide.size()));
    }
    const std::array<uint8_t, wave_caps16_size> narrow = narrow_wave_caps(wide);
    // The caller's size can cut the copy short but never stretch it past the narrow structure: 20
    // writes the first 20 bytes, 100 writes 48.
    write_guest(far_to_linear(caps_selector, caps_offset), narrow.data(),
                std::min<uint32_t>(size, wave_caps16_size));
    return result;
}

// Every 32-bit argument arrives as two words, high before low, so 1234h and 5678h join to
// 12345678h. The handle and format pointers are turned into linear addresses, while the callback
// and instance values go on as joined, untranslated dwords.
uint32_t windows_process_t::WAVEOUTOPEN(uint16_t handle_selector, uint16_t handle_offset, uint16_t device,
                                        uint16_t format_selector, uint16_t format_offset, uint16_t callback_high,
                                        uint16_t callback_low, uint16_t instance_high, uint16_t instance_low,
                                        uint16_t flags_high, uint16_t flags_low)
{
    return ax_result(waveOutOpen(far_to_linear(handle_selector, handle_offset), wave_device(device),
                          far_to_linear(format_selector, format_offset), joined(callback_high, callback_low),
                          joined(instance_high, instance_low), joined(flags_high, flags_low)));
}

uint32_t windows_process_t::WAVEOUTCLOSE(uint16_t device) { return ax_result(waveOutClose(device)); }

// The header goes on as selector:offset in one dword, not as a linear address: 1234h:0010h becomes
// 12340010h. Preparing, unpreparing and writing all use this form, so the three bodies see the
// same value for the same header; change them together or not at all.
uint32_t windows_process_t::WAVEOUTPREPAREHEADER(uint16_t device, uint16_t header_selector, uint16_t header_offset,
                                                 uint16_t size)
{
    return ax_result(waveOutPrepareHeader(device, joined(header_selector, header_offset), size));
}

uint32_t windows_process_t::WAVEOUTUNPREPAREHEADER(uint16_t device, uint16_t header_selector,
                                                   uint16_t header_offset, uint16_t size)
{
    return ax_result(waveOutUnprepareHeader(device, joined(header_selector, header_offset), size));
}

uint32_t windows_process_t::WAVEOUTWRITE(uint16_t device, uint16_t header_selector, uint16_t header_offset,
                                         uint16_t size)
{
    return ax_result(waveOutWrite(device, joined(header_selector, header_offset), size));
}

uint32_t windows_process_t::WAVEOUTPAUSE(uint16_t device) { return ax_result(waveOutPause(device)); }

uint32_t windows_process_t::WAVEOUTRESTART(uint16_t device) { return ax_result(waveOutRestart(device)); }

uint32_t windows_process_t::WAVEOUTRESET(uint16_t device) { return ax_result(waveOutReset(device)); }

uint32_t windows_process_t::WAVEOUTGETPOSITION(uint16_t device, uint16_t time_selector, uint16_t time_offset,
                                               uint16_t size)
{
    return ax_result(waveOutGetPosition(device, far_to_linear(time_selector, time_offset), size));
}

// All 32 bits are returned. Cutting the count to AX, as the wave calls do with their results,
// would make it wrap every 65,536 milliseconds.
uint32_t windows_process_t::TIMEGETTIME() { return timeGetTime(); }

// The result keeps its high word, because an MCI error can carry a device identifier there.
uint32_t windows_process_t::MCISENDSTRING(uint16_t command_selector, uint16_t command_offset,
                                          uint16_t return_selector, uint16_t return_offset, uint16_t return_length,
                                          uint16_t callback_window)
{
    return mciSendStringAW<false>(far_to_linear(command_selector, command_offset),
                                  far_to_linear(return_selector, return_offset), return_length, callback_window);
}

uint32_t windows_process_t::MMIOOPEN(uint16_t name_selector, uint16_t name_offset, uint16_t info_selector,
                                     uint16_t info_offset, uint16_t flags_high, uint16_t flags_low)
{
    return mmioOpenAW<false>(far_to_linear(name_selector, name_offset), far_to_linear(info_selector, info_offset),
                             joined(flags_high, flags_low));
}

uint32_t windows_process_t::MMIOCLOSE(uint16_t file, uint16_t flags) { return mmioClose(file, flags); }

// The count is a full dword, so 1 and 0 ask for 65,536 bytes, more than one word can express. The
// result is not cut to AX either, which keeps both long counts and the -1 of a failed read intact.
uint32_t windows_process_t::MMIOREAD(uint16_t file, uint16_t buffer_selector, uint16_t buffer_offset,
                                     uint16_t count_high, uint16_t count_low)
{
    return mmioRead(file, far_to_linear(buffer_selector, buffer_offset), joined(count_high, count_low));
}

// The chunk structure consists of five dwords at either width, so the body can work directly on
// the caller's memory, with no block between.
uint32_t windows_process_t::MMIODESCEND(uint16_t file, uint16_t chunk_selector, uint16_t chunk_offset,
                                        uint16_t parent_selector, uint16_t parent_offset, uint16_t flags)
{
    return mmioDescend(file, far_to_linear(chunk_selector, chunk_offset), far_to_linear(parent_selector, parent_offset),
                       flags);
}

uint32_t windows_process_t::MMIOASCEND(uint16_t file, uint16_t chunk_selector, uint16_t chunk_offset, uint16_t flags)
{
    return mmioAscend(file, far_to_linear(chunk_selector, chunk_offset), flags);
}

} // namespace windows
