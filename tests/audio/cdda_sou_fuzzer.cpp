// libFuzzer target: the input as a "CDDA.SOU" container. The back end reads
// its table of contents, then each audio track's first and last sector; the
// installer's signature reader takes the same bytes as the source index
// hands them over. Damaged headers throw the documented string exceptions;
// a crash, a sanitizer report or a hang is a fault.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "audio/cdda_sou_backend.h"
#include "fs/ram_file.h"
#include "game/cdda_signature.h"
#include "lib/exception.h"
#include "lib/safe_buffer.h"

namespace {

// The source index reads at most this much of a file for its signature.
constexpr size_t signature_bytes = 2u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        cdda_sou_backend_t source(
            nullptr, [data, size] { return std::make_unique<zul::ram_file_t>(data, size); }, "D:\\CDDA.SOU");
        uint8_t sector[cdda_backend_t::sector_size];
        for (size_t k = 0; k + 1 < source.tracks.size(); ++k) {
            const cdda_backend_t::track_t& track = source.tracks[k];
            if (track.path.empty())
                continue;
            source.read_sector(sector, track, 0);
            source.read_sector(sector, track, source.tracks[k + 1].start - track.start - 1);
        }
    } catch (const zul::string_exception_t&) {
    }
    try {
        cdda_signature_t::from_sou_header(zul::safe_buffer_t(data, size < signature_bytes ? size : signature_bytes));
    } catch (const zul::safe_buffer_error_t&) {
    }
    return 0;
}
