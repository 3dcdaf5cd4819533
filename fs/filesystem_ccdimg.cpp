/*
 * Turns the descriptor's text into the track list, then has the base class read the file system
 * from it. Keys gather in a map until the next section header or the end of the text, and only
 * then is the section judged as a whole. A track's length stays 0 until the next track or the end
 * of the disc is known.
 */
#include "fs/filesystem_ccdimg.h"

#include <cctype>
#include <map>
#include <optional>

#include "lib/ascii.h"
#include "lib/parse_buffer.h"
#include "lib/safe_buffer.h"

namespace {

constexpr uint32_t raw_sector = 2352;
constexpr int32_t lead_out_point = 0xA2;

}  // namespace

filesystem_ccdimg_t::filesystem_ccdimg_t(const std::filesystem::path& path, const dospath_t& subpath)
    : filesystem_cdrom_t(path) {
    as_image_error([&] {
        read_descriptor();
        load_iso9660(subpath);
    });
}

void filesystem_ccdimg_t::read_descriptor() {
    std::filesystem::path data = find_companion_file(image_name, ".img");
    zul::safe_buffer_t descriptor;
    descriptor.load_file(image_name.string());
    zul::parse_buffer_t<char> text(reinterpret_cast<const char*>(descriptor.data()), descriptor.size());

    int64_t delta = 0, lead_out = 0;
    uint64_t lead_out_address = 0;
    bool have_lead_out = false;
    bool first_section = true;
    bool in_entry = false;
    std::map<zul::string_t<char>, int32_t> keys;
    auto key = [&](const char* name) {
        auto it = keys.find(name);
        return it == keys.end() ? 0 : it->second;
    };
    // Adds a track for points 1 to 99 and notes the lead-out for A2h. An entry without a Session
    // key counts as session 1, and other missing keys read as 0.
    auto end_section = [&] {
        if (!in_entry)
            return;
        in_entry = false;
        auto session = keys.find("Session");
        int32_t point = key("Point");
        if ((session != keys.end() && session->second != 1) || !((point >= 1 && point <= 99) || point == lead_out_point))
            return;
        // 75 frames make a second, and sector 0 lies at 0:02:00, hence the 150 taken off.
        int64_t msf = int64_t(uint8_t(key("PMin"))) * 4500 + uint8_t(key("PSec")) * 75 + uint8_t(key("PFrame")) - 150;
        uint32_t address = uint32_t(key("PLBA"));
        if (point == lead_out_point) {
            lead_out = msf;
            lead_out_address = address;
            have_lead_out = true;
            return;
        }
        uint64_t offset = uint64_t(address) * raw_sector;
        // The new track's start ends the one before; a start that does not lie further on gives
        // length 0.
        if (!tracks.empty())
            tracks.back().length = offset > tracks.back().file_offset ? offset - tracks.back().file_offset : 0;
        // Control bit 4 marks a data track, whose user data follows 16 bytes of sync and header.
        tracks.push_back({data, uint8_t(point), uint8_t(key("Control") & 4 ? 16 : 0), raw_sector, address, offset, 0});
        delta = int64_t(address) - msf;
    };

    while (!text.at_end()) {
        zul::parse_buffer_t<char> line = text.read_until('\n', false);
        while (!line.at_end() && std::isspace(uint8_t(line.peek())))
            line.advance();
        if (line.at_end())
            continue;
        zul::string_t<char> content = line.rest(true);
        if (content[0] == '[') {
            // The finished section has to be read before its keys are cleared.
            end_section();
            keys.clear();
            if (first_section && content.compare(0, 9, "[CloneCD]") != 0)
                throw filesys_exception_t("Not a CloneCD file");
            in_entry = !first_section && content.compare(0, 7, "[Entry ") == 0;
            first_section = false;
            continue;
        }
        if (first_section)
            throw filesys_exception_t("Expected header line, not %s", content.c_str());
        size_t equals = content.find('=');
        if (equals == std::string::npos)
            continue;
        if (const std::optional<uint32_t> value = zul::read_c_integer(std::string_view{content}.substr(equals + 1)))
            keys[content.substr(0, equals)] = int32_t(*value);
    }
    // No header follows the last section, so it is closed here.
    end_section();
    if (tracks.empty())
        throw filesys_exception_t("No tracks found in CCD file");
    // Without a lead-out entry the last track runs to the end of the data
    // file and the disc ends with it.
    track_t& last = tracks.back();
    if (have_lead_out) {
        uint64_t end = lead_out_address * raw_sector;
        last.length = end > last.file_offset ? end - last.file_offset : 0;
        // The last track's gap between PLBA and its time puts the lead-out's time on the same
        // scale as the track starts.
        add_lead_out(uint32_t(delta + lead_out));
    } else {
        std::error_code error;
        uint64_t size = std::filesystem::file_size(data, error);
        last.length = !error && size > last.file_offset ? size - last.file_offset : 0;
        add_lead_out(uint32_t(last.start + last.length / raw_sector));
    }
}
