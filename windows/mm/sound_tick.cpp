// The "audio" tick's share of a process: its waveOut devices finish their
// headers, then its DirectSound objects stream their playing buffers.

#include "windows/core/windows_process.h"
#include "windows/mm/directsound.h"
#include "windows/mm/waveout.h"

namespace windows {

void windows_process_t::update_sound(uint64_t now)
{
    // Callbacks may close devices: each length is read before every step.
    for (size_t index = 0; index < waveouts.size(); ++index) {
        const live_handle_t<waveout_t> device = waveouts[index];
        device->update(now);
    }
    for (size_t index = 0; index < directsounds.size(); ++index) {
        const live_handle_t<directsound_t> object = directsounds[index];
        object->update();
    }
}

} // namespace windows
