#include "windows/mm/mci_device.h"

#include <algorithm>

namespace windows {

mci_device_t::mci_device_t(uint32_t type, const ustring_t& type_name, const ustring_t& element)
    : type(type), type_name(type_name), element(element), name(type_name)
{
    if (!element.empty()) {
        name += u'!';
        name += element;
    }
}

mci_cdaudio_t::mci_cdaudio_t(cdda_generator_t* cdda)
    : mci_device_t(devtype_cd_audio, u"cdaudio", ustring_t()), cdda(cdda)
{
}

int32_t mci_cdaudio_t::track_start(const std::vector<cdda_backend_t::track_t>& table, uint32_t track)
{
    const uint32_t count = uint32_t(table.size()) % 256;
    if (count == 0)
        return 0;
    const uint32_t t = track % 256;
    const uint32_t entry = t == 0 ? 0 : std::min(count, t) - 1;
    return int32_t(table[entry].start);
}

mci_sequencer_file_t::mci_sequencer_file_t(const ustring_t& path)
    : mci_device_t(devtype_sequencer, u"sequencer", path)
{
}

uint32_t mci_device_type_from_name(const ustring_t& name)
{
    if (name == u"sequencer")
        return mci_device_t::devtype_sequencer;
    if (name == u"cdaudio")
        return mci_device_t::devtype_cd_audio;
    if (name == u"waveaudio")
        return mci_device_t::devtype_waveaudio;
    return 0;
}

} // namespace windows
