/*
 * Turns a CUE sheet into the track list of a disc, then loads the ISO 9660 volume from it. The
 * sheet is read line by line: FILE, TRACK, PREGAP and INDEX 00 lines only set state, and INDEX 01
 * uses that state to append a track. A new track's length first runs to the end of its file and is
 * cut back when the next track of the same file turns up. Positions in the sheet count frames from
 * the start of a file, while track starts count sectors from the start of the disc, so a running
 * total joins the files together.
 */
#include "fs/filesystem_cuebin.h"

#include <cctype>
#include <cstring>

#include "lib/parse_buffer.h"
#include "lib/safe_buffer.h"
#include "lib/utf.h"

namespace {

using line_t = zul::parse_buffer_t<char>;

constexpr uint32_t frames_per_minute = 4500, frames_per_second = 75;

void skip_space(line_t& line) {
    while (!line.at_end() && std::isspace(uint8_t(line.peek())))
        line.advance();
}

// Matches a prefix in exact case. On failure the line is left where it was, so the next keyword
// can be tried from the same place; on success it stands at the first argument.
bool keyword(line_t& line, const char* word) {
    size_t length = std::strlen(word);
    if (line.remaining() < length || std::memcmp(line.cursor(), word, length) != 0)
        return false;
    for (size_t i = 0; i < length; ++i)
        line.advance();
    skip_space(line);
    return true;
}

// mm:ss:ff in frames, colons right after the numbers.
bool read_position(line_t& line, uint32_t& frames) {
    uint8_t minutes, seconds, frame;
    if (!line.parse_int<uint8_t>(minutes, 0, true) || line.peek() != ':')
        return false;
    line.advance();
    if (!line.parse_int<uint8_t>(seconds, 0, true) || line.peek() != ':')
        return false;
    line.advance();
    if (!line.parse_int<uint8_t>(frame, 0, true))
        return false;
    // 02:30:10 gives 2 * 4500 + 30 * 75 + 10 = 11,260. `frames` is written only once all three
    // numbers have parsed.
    frames = minutes * frames_per_minute + seconds * frames_per_second + frame;
    return true;
}

// Sheets are written on Windows: names are Windows-1252. The five unassigned
// bytes keep their own value.
zul::string_t<char> from_windows_1252(const zul::string_t<char>& text) {
    static const uint16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    zul::string_t<char> utf8;
    for (char c : text) {
        uint8_t byte = uint8_t(c);
        // Outside 80h to 9Fh a byte is its own code point: E9h becomes U+00E9, while 80h goes
        // through the table to U+20AC.
        zul::append_utf8(utf8, byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : byte);
    }
    return utf8;
}

// A name is looked up below the sheet's folder; one with a root or a ".."
// component is taken as its last component there, so a sheet cannot point
// anywhere else on the host.
std::filesystem::path referenced_file(const std::filesystem::path& sheet, const std::string& name) {
    std::vector<std::string> components;
    bool rooted = !name.empty() && (name[0] == '/' || name[0] == '\\' ||
                                    (std::isalpha(uint8_t(name[0])) && name.size() > 1 && name[1] == ':'));
    bool climbs = false;
    size_t start = 0;
    // With "<=", a name ending in a separator gets one more pass, whose empty component is
    // dropped.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        std::string component = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        climbs |= component == "..";
        if (!component.empty() && component != ".")
            components.push_back(component);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (rooted || climbs) {
        std::string last = components.empty() ? std::string() : components.back();
        // "C:disc.bin" has no separator, so the drive is still stuck to the last component and is
        // cut off here. With the sheet in /cds, "D:\rips\disc.bin" becomes /cds/disc.bin.
        if (rooted && last.size() > 1 && last[1] == ':')
            last.erase(0, 2);
        components.assign(1, last);
    }
    std::filesystem::path path = sheet.parent_path();
    for (const std::string& component : components)
        path /= component;
    return path;
}

}  // namespace

filesystem_cuebin_t::filesystem_cuebin_t(const std::filesystem::path& path, const dospath_t& subpath)
    : filesystem_cdrom_t(path) {
    // The order matters: read_sheet fills the tracks and throws when there are none, so
    // load_iso9660 is not reached without one.
    as_image_error([&] {
        read_sheet();
        load_iso9660(subpath);
    });
}

void filesystem_cuebin_t::read_sheet() {
    zul::safe_buffer_t sheet;
    sheet.load_file(image_name.string());
    line_t text(reinterpret_cast<const char*>(sheet.data()), sheet.size());

    std::filesystem::path file;
    uint64_t file_size = 0;
    uint8_t number = 0;
    // Stays 0 until a TRACK type is read, and INDEX 01 is ignored while it is 0, which also keeps
    // the divisions by a track's sector size from dividing by zero.
    uint16_t sector_size = 0;
    uint8_t header_skip = 0;
    uint32_t pregap = 0;
    int64_t index_0 = -1;
    uint64_t running = 0;        // sectors of the disc before the last track
    uint64_t previous_index = 0;  // the last INDEX 01, in frames of its file

    while (!text.at_end()) {
        line_t line = text.read_until('\n', false);
        skip_space(line);
        if (keyword(line, "FILE")) {
            zul::string_t<char> name, type;
            if (!line.read_word(name, true))
                continue;
            skip_space(line);
            if (!line.read_word(type, true))
                continue;
            if (type != "BINARY")
                throw filesys_exception_t("Unsupported file type %s", type.c_str());
            std::filesystem::path referenced = referenced_file(image_name, from_windows_1252(name));
            std::error_code error;
            if (!std::filesystem::exists(referenced, error))
                throw filesys_exception_t("Unable to locate referenced file %s", referenced.c_str());
            file = referenced;
            file_size = std::filesystem::file_size(referenced, error);
            if (error)
                file_size = 0;
        } else if (keyword(line, "TRACK")) {
            // Both belong to a single track; left standing, they would push the next one further
            // along the disc.
            pregap = 0;
            index_0 = -1;
            if (!line.parse_int<uint8_t>(number, 0, true))
                continue;
            skip_space(line);
            zul::string_t<char> type;
            if (line.read_word(type, true)) {
                // The skip is what precedes the user data in a raw sector: 12 bytes of sync and 4
                // of header, plus an 8-byte subheader in mode 2.
                if (type == "AUDIO")
                    sector_size = 2352, header_skip = 0;
                else if (type == "MODE1_RAW" || type == "MODE1/2352")
                    sector_size = 2352, header_skip = 16;
                else if (type == "MODE2/2352")
                    sector_size = 2352, header_skip = 24;
                else if (type == "MODE1/2048")
                    sector_size = 2048, header_skip = 0;
                else
                    throw filesys_exception_t("Unsupported track type %s", type.c_str());
            }
            // Offsets are frames times one sector size, which holds only if all sectors before
            // them in the file have that size. A new FILE may change it.
            if (!tracks.empty() && tracks.back().file == file && tracks.back().sector_size != sector_size)
                throw filesys_exception_t("Block size changed within file -- not supported");
        } else if (keyword(line, "PREGAP")) {
            uint32_t frames;
            if (read_position(line, frames))
                pregap = frames;
        } else if (keyword(line, "INDEX")) {
            uint8_t index;
            uint32_t frames;
            if (!line.parse_int<uint8_t>(index, 0, true))
                continue;
            skip_space(line);
            if (!read_position(line, frames))
                continue;
            if (index == 0) {
                // Only remembered here, as the gap cannot be measured until INDEX 01 is known.
                index_0 = frames;
            } else if (index == 1 && sector_size != 0) {
                // A track ends where the next one's INDEX 00 (or 01) begins
                // in the same file; the last track of a file runs to its end.
                uint64_t gap = index_0 >= 0 && index_0 <= frames ? frames - index_0 : 0;
                if (!tracks.empty()) {
                    track_t& previous = tracks.back();
                    if (previous.file == file) {
                        uint64_t end = frames - gap;
                        // Indexes that run backwards give a length of 0 instead of wrapping round.
                        previous.length = end > previous_index ? (end - previous_index) * previous.sector_size : 0;
                    }
                    running += previous.length / previous.sector_size;
                }
                // Say track 1 starts at 0 and track 2 of the same file has INDEX 00 at 9000 and
                // INDEX 01 at 9150. Track 1 is cut to 9000 sectors and track 2 starts at 9000 +
                // 150 = 9150. A PREGAP of 150 would make that 9300 but leave the file offset
                // alone, as those sectors are not in the file.
                uint64_t start = running + gap + pregap;
                uint64_t offset = uint64_t(frames) * sector_size;
                tracks.push_back({file, number, header_skip, sector_size, uint32_t(start), offset,
                                  file_size > offset ? file_size - offset : 0});
                // The new track's own length is not added yet, because the next INDEX 01 may still
                // shorten it.
                running = start;
                previous_index = frames;
            }
        }
    }
    if (tracks.empty())
        throw filesys_exception_t("No tracks found in CUE file");
    const track_t& last = tracks.back();
    // The lead-out follows the last whole sector; a partial one at the end of the file is not
    // counted.
    add_lead_out(uint32_t(last.start + last.length / last.sector_size));
}
