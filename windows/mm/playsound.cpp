// PlaySound and sndPlaySound: one sound at a time on the process's own
// generator, from a file, a "WAVE" resource or an image in guest memory.
// The call returns once the sound is queued; SND_LOOP plays once.

#include "windows/core/module.h"
#include "windows/core/resource.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/mm/wav_reader.h"

#include "audio/digital_generator.h"
#include "fs/filesystem_collection.h"
#include "game/filesystem_load_file.h"
#include "game/system_config.h"
#include "lib/exception.h"
#include "board/system.h"

#include <vector>

namespace windows {

namespace {

constexpr uint32_t snd_memory = 4;
// Contains the snd_memory bit, so a test for this value has to compare all its bits and come
// before the one for snd_memory.
constexpr uint32_t snd_resource = 0x40004;
constexpr uint64_t sound_file_limit = 104857600;

} // namespace

template <bool wide>
uint32_t windows_process_t::PlaySoundAW(uint32_t pszSound, uint32_t hmod, uint32_t fdwSound)
{
    if (pszSound == 0) {
        if (playsound_generator)
            playsound_generator->queue_event(digital_generator_t::ev_stop);
        return 0;
    }
    // Owns the bytes that `image` only views, so it has to outlive the decoding.
    std::vector<uint8_t> file;
    zul::safe_buffer_t image;
    try {
        if ((fdwSound & snd_resource) == snd_resource) {
            static const char s_wavetypea[5] = "WAVE";
            static const char16_t s_wavetypew[5] = u"WAVE";
            const void* const type_name = wide ? static_cast<const void*>(s_wavetypew) : s_wavetypea;
            live_handle_t<resource_t> found;
            {
                // find_resource takes the type name by guest address, so the name is put on the
                // guest's stack with its terminator: 5 bytes narrow, 10 wide, in room rounded up
                // to a multiple of 4.
                guest_stack_buffer_t type(*cpu, wide ? 12 : 8, const_cast<void*>(type_name), wide ? 10 : 5, false);
                found = find_resource<wide>(hmod, type.address(), pszSound, 0);
            }
            if (!found)
                return 0;
            image = found->module->resource_data_span(found->data_entry_offset);
        } else if (fdwSound & snd_memory) {
            // The guest gives no length: the view runs to the end of the span, and the image's own
            // chunk sizes decide how much is read.
            const span_t span = guest_span(pszSound, 0);
            image = zul::safe_buffer_t(span.host, span.length);
        } else {
            const dospath_t path = full_dospath(get_ustring<wide>(pszSound, -1));
            // The job writes to `file` by reference and the next lines read it, so async_run must
            // not return before the job is done.
            async_run("PlaySoundAW", [this, &file, &path]() -> uint32_t {
                file = filesystem_load_file(*machine->config->filesystems, path, sound_file_limit);
                return 0;
            });
            if (file.empty())
                return 0;
            image = zul::safe_buffer_t(file.data(), file.size());
        }
        // All decoding comes before the first event, so a sound that fails to load leaves the
        // generator and what it plays alone.
        wav_sound_t sound;
        load_wav(sound, image);
        if (!playsound_generator)
            playsound_generator = std::make_unique<digital_generator_t>(*machine->audio);
        // load_wav delivers 16-bit signed samples whatever the source had; only the stereo flag
        // depends on the sound.
        uint8_t format = pcm_block_t::sixteen_bit | pcm_block_t::is_signed;
        if (sound.channels == 2)
            format |= pcm_block_t::stereo;
        playsound_generator->queue_event(digital_generator_t::ev_resume_shorten);
        // The size is in bytes: 1000 stereo frames are 2000 samples, or 4000 bytes.
        playsound_generator->queue_event_data(digital_generator_t::block_word(format, sound.samples_per_sec),
                                              reinterpret_cast<const uint8_t*>(sound.samples.data()),
                                              uint32_t(sound.samples.size() * 2));
        playsound_generator->queue_event(digital_generator_t::ev_end_of_stream);
        return 1;
    } catch (const zul::string_exception_t&) {
        // A damaged file or resource directory plays nothing.
        return 0;
    }
}

uint32_t windows_process_t::PlaySound(uint32_t pszSound, uint32_t hmod, uint32_t fdwSound)
{
    return PlaySoundAW<false>(pszSound, hmod, fdwSound);
}

// 16-bit games play every sound so: a name is played as PlaySound plays it,
// from a file or, with SND_MEMORY, from memory.
template <bool wide>
uint32_t windows_process_t::sndPlaySoundAW(uint32_t lpszSound, uint32_t fuSound)
{
    if (lpszSound == 0)
        return PlaySoundAW<wide>(0, 0, 0);
    // The mask leaves 0 or 4, so the resource branch, which needs 40004h, is out of reach; even
    // 40004h arrives as 4 and plays from memory.
    return PlaySoundAW<wide>(lpszSound, 0, fuSound & snd_memory);
}

template uint32_t windows_process_t::PlaySoundAW<false>(uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::PlaySoundAW<true>(uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::sndPlaySoundAW<false>(uint32_t, uint32_t);
template uint32_t windows_process_t::sndPlaySoundAW<true>(uint32_t, uint32_t);

} // namespace windows
