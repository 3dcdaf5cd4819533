#include "audio/cdda_ogg_vorbis_backend.h"

#include "fs/filesystem_collection.h"
#include "lib/exception.h"
#include "lib/file.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// vorbisfile's view of a file of the drive collection.
struct ogg_interface_t {
    static zul::file_interface_t* file(void* source) { return static_cast<zul::file_interface_t*>(source); }

    static size_t read(void* destination, size_t size, size_t count, void* source)
    {
        // vorbisfile takes a zero count with errno set as a read error; our
        // files report nothing through errno.
        errno = 0;
        if (size == 0)
            return 0;
        const size_t limit = std::numeric_limits<uint32_t>::max();
        const uint32_t bytes = static_cast<uint32_t>(count > limit / size ? limit : size * count);
        return file(source)->read(static_cast<uint8_t*>(destination), bytes) / size;
    }

    static int seek(void* source, ogg_int64_t offset, int origin)
    {
        zul::file_interface_t* stream = file(source);
        int64_t base = 0;
        if (origin == SEEK_CUR)
            base = static_cast<int64_t>(stream->tell());
        else if (origin == SEEK_END)
            base = static_cast<int64_t>(stream->size());
        int64_t target;
        if (__builtin_add_overflow(base, offset, &target))
            return -1;
        target = std::max<int64_t>(target, 0);
        // A refused seek is a failure: vorbisfile would otherwise read on
        // from the wrong place as if it had arrived.
        return stream->seek(static_cast<uint64_t>(target)) == static_cast<uint64_t>(target) ? 0 : -1;
    }

    static int close(void* source)
    {
        delete file(source);
        return 0;
    }

    static long tell(void* source) { return static_cast<long>(file(source)->tell()); }

    static constexpr ov_callbacks callbacks = {read, seek, close, tell};
};

// A decimal number as C's atoi reads one (blanks, a sign, digits; none is
// 0), held to the int range.
int read_number(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = std::min<int64_t>(value * 10 + (*text - '0'), std::numeric_limits<int>::max());
    return static_cast<int>(negative ? -value : value);
}

// The column of the track number: the first place where the first name has
// a digit and the two names read different numbers.
size_t track_number_column(const char* a, const char* b)
{
    const size_t shorter = std::min(std::strlen(a), std::strlen(b));
    for (size_t p = 0; p < shorter; ++p)
        if (a[p] >= '0' && a[p] <= '9' && read_number(a + p) != read_number(b + p))
            return p;
    throw zul::string_exception_t("Unable to determine track numbers");
}

} // namespace

void cdda_ogg_vorbis_backend_t::decoder_deleter_t::operator()(OggVorbis_File* decoder) const
{
    ov_clear(decoder);
    delete decoder;
}

cdda_ogg_vorbis_backend_t::cdda_ogg_vorbis_backend_t(system_t* machine, filesystem_collection_t& drives,
                                                     const dospath_t& folder)
    : cdda_backend_t(machine), drives(drives), folder(folder)
{
    load_track_list();
}

cdda_ogg_vorbis_backend_t::~cdda_ogg_vorbis_backend_t() { stop_worker(); }

cdda_ogg_vorbis_backend_t::decoder_t cdda_ogg_vorbis_backend_t::open_decoder(std::unique_ptr<zul::file_interface_t> file)
{
    auto state = std::make_unique<OggVorbis_File>();
    // A refused stream is left to its opener; vorbisfile has released its state.
    if (ov_open_callbacks(file.get(), state.get(), nullptr, 0, ogg_interface_t::callbacks) != 0)
        throw zul::string_exception_t("Error opening the OGG file");
    file.release();
    return decoder_t(state.release());
}

void cdda_ogg_vorbis_backend_t::load_track_list()
{
    // A reload may find other files under the same names.
    close_track();

    std::vector<filesystem_base_t::dirent_t> entries;
    dospath_t pattern = folder;
    pattern.append("*.ogg");
    drives.list(pattern, entries, false);
    if (entries.empty())
        throw zul::string_exception_t("Error locating OGG files");

    std::array<dospath_t, 100> slots;
    int highest = 2;
    if (entries.size() == 1) {
        slots[2] = folder;
        slots[2].append(entries[0].name);
    } else {
        const size_t p = track_number_column(entries[0].name.c_str(), entries[1].name.c_str());
        for (const filesystem_base_t::dirent_t& entry : entries) {
            const char* name = entry.name.c_str();
            if (static_cast<size_t>(entry.name.length()) <= p)
                continue;
            const int t = read_number(name + p);
            if (t < 2 || t > 99) {
                std::fprintf(stderr, "Warning: ignoring invalid track number %d for file %s\n", t, name);
                continue;
            }
            highest = std::max(highest, t);
            dospath_t path = folder;
            path.append(entry.name);
            if (!slots[t].empty())
                std::fprintf(stderr, "Warning: multiple files for track %d: %s and %s\n", t, slots[t].c_str(),
                             path.c_str());
            slots[t] = path;
        }
    }

    std::vector<track_t> list;
    list.push_back({.start = 0, .offset = 0, .sector_bytes = sector_size, .path = {}});
    uint64_t pos = first_track_start - track_gap;
    for (int t = 2; t <= highest; ++t) {
        if (slots[t].empty())
            continue;
        std::unique_ptr<zul::file_interface_t> file = drives.open(slots[t], 0);
        if (!file) {
            std::fprintf(stderr, "Warning: error opening file %s\n", slots[t].c_str());
            continue;
        }
        decoder_t track = open_decoder(std::move(file));
        const vorbis_info* info = ov_info(track.get(), -1);
        if (info->channels != 2)
            std::fprintf(stderr, "Warning: file %s is encoded with %d channels\n", slots[t].c_str(), info->channels);
        if (info->rate != 44100)
            std::fprintf(stderr, "Warning: file %s is encoded at %dHz\n", slots[t].c_str(),
                         static_cast<int>(info->rate));
        // A damaged stream can claim any length; the disc stays within the
        // sectors a play event can name, so starts keep ascending.
        const double seconds = ov_time_total(track.get(), -1);
        const double sectors = seconds > 0 ? std::ceil(seconds * 75.0) : 0.0;
        pos = std::min<uint64_t>(pos + track_gap, last_addressable);
        list.push_back({.start = static_cast<uint32_t>(pos),
                        .offset = 0,
                        .sector_bytes = sector_size,
                        .path = slots[t].host_path().c_str()});
        pos = sectors >= last_addressable - pos ? last_addressable : pos + static_cast<uint64_t>(sectors);
    }
    list.push_back({.start = static_cast<uint32_t>(pos), .offset = 0, .sector_bytes = sector_size, .path = {}});

    std::lock_guard guard(lock);
    tracks = std::move(list);
}

void cdda_ogg_vorbis_backend_t::close_track()
{
    decoder.reset();
    current_file.clear();
    last_sector = none_decoded;
}

bool cdda_ogg_vorbis_backend_t::read_sector(uint8_t* buffer, const track_t& entry, uint32_t sector)
{
    if (entry.path != current_file) {
        // With the old decoder gone no file is open, whatever happens next:
        // a later sector of the old file opens it again.
        close_track();
        std::unique_ptr<zul::file_interface_t> file = drives.open(dospath_t(entry.path.c_str()), 0);
        if (!file) {
            std::fprintf(stderr, "Warning: error opening file %s\n", entry.path.c_str());
            return false;
        }
        decoder = open_decoder(std::move(file));
        current_file = entry.path;
    }
    if (sector != last_sector + 1 && ov_pcm_seek(decoder.get(), int64_t{sector} * sector_frames) != 0) {
        // Past the stream's end (a gap) or damaged: silence, and the next
        // sector seeks for itself instead of decoding on from elsewhere.
        last_sector = none_decoded;
        return false;
    }
    last_sector = sector;
    uint32_t done = 0;
    while (done < sector_frames) {
        int bitstream = 0;
        const long got = ov_read(decoder.get(), reinterpret_cast<char*>(buffer + 4 * done),
                                 static_cast<int>(4 * (sector_frames - done)), 0, 2, 1, &bitstream);
        if (got < 4)
            break;
        done += static_cast<uint32_t>(got) / 4;
    }
    // The end of the stream usually falls inside the track's last sector.
    std::memset(buffer + 4 * done, 0, 4 * (sector_frames - done));
    return true;
}
