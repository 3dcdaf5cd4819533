#include "install/extended_fscollection.h"

#include "audio/cdda_backend_factory.h"

// Last to first, and all of them before the mounted images they read.
extended_fscollection_t::~extended_fscollection_t()
{
    while (!cd_audio.empty())
        cd_audio.pop_back();
}

uint32_t extended_fscollection_t::cd_audio_t::audio_bytes() const
{
    if (!backend || backend->tracks.size() < 3)
        return 0;
    return (backend->tracks.back().start - backend->tracks[1].start) * cdda_backend_t::sector_size;
}

namespace {

// A crafted descriptor can give descending starts or more tracks than a
// container holds; such a disc gets no CD-audio record rather than one whose
// sizes wrap.
bool usable_track_list(const std::vector<cdda_backend_t::track_t>& tracks)
{
    if (tracks.size() > extended_fscollection_t::max_track_entries)
        return false;
    for (size_t i = 1; i < tracks.size(); ++i)
        if (tracks[i].start <= tracks[i - 1].start)
            return false;
    const uint64_t audio = uint64_t(tracks.back().start - tracks[1].start) * cdda_backend_t::sector_size;
    return extended_fscollection_t::container_header_bytes + audio <= UINT32_MAX;
}

} // namespace

int32_t extended_fscollection_t::mount_with_cdda(const dospath_t& mount_point, const std::filesystem::path& host_path,
                                                 const dospath_t& subpath, uint32_t flags, bool append,
                                                 const std::function<void()>& stop_check)
{
    const int32_t id = mount(mount_point, host_path, subpath, flags, append, stop_check);
    if (id < 0)
        return id;
    std::unique_ptr<cdda_backend_t> backend = make_cdda_backend(*this, uint16_t(id), *osi);
    if (!backend || !usable_track_list(backend->tracks))
        return id;
    std::vector<uint32_t> starts;
    starts.reserve(backend->tracks.size());
    for (const cdda_backend_t::track_t& track : backend->tracks)
        starts.push_back(track.start);
    cd_audio.push_back({uint16_t(id), cdda_signature_t::from_toc(starts), std::move(backend)});
    return id;
}

const extended_fscollection_t::cd_audio_t* extended_fscollection_t::find_cd_audio(uint16_t fs_id) const
{
    for (const cd_audio_t& record : cd_audio)
        if (record.fs_id == fs_id)
            return &record;
    return nullptr;
}
