/*
 * Reads the ISO 9660 directory tree of a disc image once into a map from path to extent, size,
 * attributes and time, and answers lookups and listings from that map. The track list has to be
 * filled before load_iso9660, which takes its sector layout from track 1. It walks the primary
 * tree and then the Joliet tree, if there is one, into the same map. Each opened file with content
 * gets its own reader on the host file, so open files share no position. Calls that would change
 * the disc return false.
 */
#include "fs/filesystem_cdrom.h"

#include <cctype>
#include <cstdio>
#include <string_view>

#include "fs/image_path.h"
#include "fs/ram_file.h"
#include "lib/safe_buffer.h"
#include "lib/utf.h"

namespace {

constexpr uint32_t first_descriptor_block = 16;
constexpr uint8_t primary_descriptor = 1;
constexpr uint8_t supplementary_descriptor = 2;
constexpr uint8_t flag_directory = 0x02;
constexpr uint8_t attributes_file = 0x21;  // read-only, archive
constexpr uint8_t attributes_directory = 0x31;
constexpr int max_compare = 10000;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t year, int64_t month, int64_t day) {
    // Counts years from March, so that the leap day comes last and month lengths follow one
    // formula. 1970-01-01 becomes year 1969, era 4, year of era 369, day of year 306, which adds
    // up to 719468 and so gives 0.
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t year_of_era = year - era * 400;
    int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// A directory record's recording time, taken as UTC; the zone byte is
// ignored. Month and day 0 count as 1; months above 12 carry into years.
uint32_t recording_time(const zul::safe_buffer_t& body) {
    // Year byte 99 with month 13 gives January 2000.
    int64_t month = std::max<int64_t>(body.get<uint8_t>(17), 1) - 1;
    int64_t year = 1900 + body.get<uint8_t>(16) + month / 12;
    int64_t day = std::max<int64_t>(body.get<uint8_t>(18), 1);
    int64_t seconds = days_from_civil(year, month % 12 + 1, day) * 86400 + body.get<uint8_t>(19) * 3600 +
                      body.get<uint8_t>(20) * 60 + body.get<uint8_t>(21);
    // Times before 1970 wrap round to large values.
    return uint32_t(seconds);
}

// The three escape sequences by which Joliet announces UCS-2 names, levels 1 to 3.
bool is_joliet_escape(const uint8_t* descriptor) {
    return descriptor[88] == 0x25 && descriptor[89] == 0x2F &&
           (descriptor[90] == 0x40 || descriptor[90] == 0x43 || descriptor[90] == 0x45);
}

// "", ".", ".." and names holding a separator would make paths that climb
// or split.
bool acceptable_name(const zul::string_t<char>& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

// Names that differ only in case are equal as keys, so a lookup in any case finds the entry.
bool filesystem_cdrom_t::folded_less::operator()(const dospath_t& a, const dospath_t& b) const {
    return dospath_t::strnicmp(a.c_str(), b.c_str(), max_compare) < 0;
}

filesystem_cdrom_t::filesystem_cdrom_t(const std::filesystem::path& image)
    : image_name(std::filesystem::absolute(image)), data_file(image_name) {}

// The lead-out has no data file; only its start sector, the end of the disc, carries meaning.
void filesystem_cdrom_t::add_lead_out(uint32_t end_sector) {
    tracks.push_back({{}, LEAD_OUT, 0, 0, end_sector, 0, 0});
}

// Prefers the descriptor's own name with the new extension, then a sole file in the folder with
// that extension in any case. With none or several it returns the guess, which need not exist. The
// extension has to be passed in lower case, as only the candidates are folded.
std::filesystem::path filesystem_cdrom_t::find_companion_file(const std::filesystem::path& descriptor,
                                                              const char* extension) {
    std::filesystem::path guess = descriptor;
    guess.replace_extension(extension);
    std::error_code error;
    if (std::filesystem::symlink_status(guess, error).type() != std::filesystem::file_type::not_found && !error)
        return guess;
    std::filesystem::path found;
    int matches = 0;
    std::filesystem::directory_iterator it(descriptor.parent_path(), error), end;
    for (; !error && it != end; it.increment(error)) {
        std::string candidate = it->path().extension().string();
        for (char& c : candidate)
            c = char(std::tolower(uint8_t(c)));
        if (candidate == extension) {
            found = it->path();
            ++matches;
        }
    }
    return matches == 1 ? found : guess;
}

void filesystem_cdrom_t::load_iso9660(const dospath_t& subpath) {
    if (tracks.empty() || tracks[0].number != 1)
        throw filesys_exception_t("No track 1 was found on this image");
    data_file = tracks[0].file;
    sector_size = tracks[0].sector_size;
    header_skip = tracks[0].header_skip;
    file_cdrom_chunk_t reader(data_file, sector_size, header_skip, 0, tracks[0].length);
    if (!reader.is_open())
        throw filesys_exception_t("Unable to open file: %s", data_file.c_str());

    zul::string_t<char> prefix_text = subpath.text();
    // A subpath of nothing but separators is erased whole and means the root. The separator added
    // below keeps prefix "GAME\" from matching "GAMES\A.EXE".
    prefix_text.erase(0, prefix_text.find_first_not_of('\\'));
    dospath_t prefix(prefix_text.c_str());
    if (!prefix.empty())
        prefix.ensure_suffix("\\");

    // The first pass takes the primary descriptor, the second looks for a Joliet one from the next
    // block on.
    for (int pass = 0; pass < 2; ++pass) {
        bool joliet = pass == 1;
        std::vector<uint8_t> descriptor(ISO_BLOCK_BYTES);
        for (uint32_t block = first_descriptor_block + pass;; ++block) {
            reader.seek(uint64_t(block) * ISO_BLOCK_BYTES);
            // A short read ends the search with whatever the buffer holds.
            if (reader.read(descriptor.data(), ISO_BLOCK_BYTES) < ISO_BLOCK_BYTES)
                break;
            std::string_view identifier(reinterpret_cast<const char*>(descriptor.data()) + 1, 5);
            identifier = identifier.substr(0, identifier.find('\0'));
            if (identifier != "CD001") {
                if (!joliet)
                    throw filesys_exception_t("Unable to find primary descriptor");
                // A disc without Joliet ends here with its primary names, and its sizes are not
                // cut by truncate_overlaps.
                return;
            }
            uint8_t type = descriptor[0];
            if (!joliet && type == primary_descriptor)
                break;
            if (joliet && type == supplementary_descriptor && is_joliet_escape(descriptor.data()))
                break;
        }
        zul::safe_buffer_t volume(descriptor.data(), descriptor.size());
        uint16_t block_size = volume.get<uint16_t>(128);
        if (block_size != ISO_BLOCK_BYTES)
            throw filesys_exception_t("Unexpected block size of %d bytes", int(block_size));
        // The root's directory record starts at byte 156 of the descriptor: its flags are at 156 +
        // 25, its extent at 156 + 2 and its size at 156 + 10.
        uint8_t root_flags = volume.get<uint8_t>(181);
        if (!(root_flags & flag_directory))
            throw filesys_exception_t("Invalid root directory flags %Xh", unsigned(root_flags));
        // Forgotten between passes, so that a directory extent shared by both trees is walked
        // again under its Joliet names.
        extents_read.clear();
        read_directory(reader, joliet, volume.get<uint32_t>(158), volume.get<uint32_t>(166), dospath_t(), prefix,
                       0);
    }
    extents_read.clear();
    truncate_overlaps();
}

void filesystem_cdrom_t::read_directory(file_cdrom_chunk_t& reader, bool joliet, uint32_t extent, uint32_t size,
                                        const dospath_t& directory, const dospath_t& prefix, uint32_t depth) {
    // A directory reaching past track 1 reads short: it stays empty. Each
    // extent is read once, which ends loops of directories.
    uint64_t start = uint64_t(extent) * ISO_BLOCK_BYTES;
    // The start is tested before the subtraction, which could wrap otherwise. The insertion comes
    // last, so a rejected extent is not marked as read.
    if (size == 0 || start > reader.size() || size > reader.size() - start || !extents_read.insert(extent).second)
        return;
    std::vector<uint8_t> bytes(size);
    reader.seek(start);
    if (reader.read(bytes.data(), size) != size)
        return;
    zul::safe_buffer_t records(bytes.data(), bytes.size());

    uint64_t counter = 0;
    for (uint64_t offset = 0; offset < size;) {
        uint8_t length = records.get<uint8_t>(offset);
        if (length == 0) {  // padding to the end of a sector
            ++offset;
            ++counter;
            continue;
        }
        records.get<uint8_t>(offset + 1);
        // The body leaves out the record's first two bytes, so its offsets are two less than in
        // the record: the flags at 23 are record byte 25.
        zul::safe_buffer_t body = records.subset(offset + 2, length >= 2 ? length - 2u : 0);
        // Moved on before any of the skips below, or a skipped record would be read forever.
        offset += length;
        if (counter++ < 2)  // the directory itself and its parent
            continue;

        uint32_t child_extent = body.get<uint32_t>(0);
        uint32_t child_size = body.get<uint32_t>(8);
        uint8_t flags = body.get<uint8_t>(23);
        uint8_t name_length = body.get<uint8_t>(30);
        zul::string_t<char> name;
        if (joliet) {
            zul::string_t<char16_t> wide;
            // The length counts bytes, two to a UTF-16 unit.
            body.get_ustring(31, wide, name_length / 2);
            zul::utf16_to_utf8(name, wide);
        } else {
            body.get_string(31, name, name_length);
        }
        // "README.TXT;1" becomes "README.TXT".
        size_t version = name.rfind(';');
        if (version != std::string::npos)
            name.erase(version);
        if (!acceptable_name(name))
            continue;

        dospath_t full = directory;
        full.append(name.c_str());
        // With prefix "GAME\", "GAME\A.EXE" is kept as "A.EXE", while the folder "GAME" itself is
        // too short to match and gets no entry.
        bool below_prefix =
            prefix.empty() || (full.length() >= prefix.length() &&
                               dospath_t::strnicmp(full.c_str(), prefix.c_str(), prefix.length()) == 0);
        if (below_prefix) {
            dospath_t key(full.c_str() + prefix.length());
            // An entry already under this key stays, so where both trees use the same name the
            // primary record wins.
            if (!key.empty())
                entries.try_emplace(key, entry_t{key, child_extent, child_size,
                                                 (flags & flag_directory) ? attributes_directory : attributes_file,
                                                 recording_time(body)});
        }
        // Folders outside the prefix are walked too, as the prefix may lie further down.
        if (flags & flag_directory) {
            if (depth == image_folder_depth_bound)
                throw filesys_exception_t("Folders nested more than %u deep", image_folder_depth_bound);
            read_directory(reader, joliet, child_extent, child_size, full, prefix, depth + 1);
        }
    }
}

// A size that runs into the data of the next extent is cut where that data
// begins (Joliet names of discs mastered with too large sizes).
void filesystem_cdrom_t::truncate_overlaps() {
    // Folders count as well, so a file is also cut where a directory's records begin.
    std::set<uint32_t> extents;
    for (const auto& [name, entry] : entries)
        extents.insert(entry.extent);
    for (auto& [name, entry] : entries) {
        // Looks for a strictly greater extent, so entries sharing one do not cut each other to
        // nothing. A file at extent 100 with the next at 103 keeps at most 3 * 2048 = 6144 bytes.
        auto next = extents.upper_bound(entry.extent);
        if (next == extents.end())
            continue;
        uint64_t limit = uint64_t(*next - entry.extent) * ISO_BLOCK_BYTES;
        if (entry.size > limit) {
            std::printf("Truncating file '%s' length from %d to %d\n", entry.name.c_str(), int(entry.size), int(limit));
            entry.size = uint32_t(limit);
        }
    }
}

zul::string_t<char> filesystem_cdrom_t::name() { return zul::string_t<char>(image_name.string()); }

const filesystem_cdrom_t::entry_t* filesystem_cdrom_t::find_entry(const dospath_t& path) const {
    auto it = entries.find(path);
    return it == entries.end() ? nullptr : &it->second;
}

uint32_t filesystem_cdrom_t::entry_size(const dospath_t& path) const {
    const entry_t* entry = find_entry(path);
    return entry ? entry->size : 0;
}

bool filesystem_cdrom_t::exists(const dospath_t& path) { return find_entry(path) != nullptr; }

bool filesystem_cdrom_t::is_directory(const dospath_t& path) {
    const entry_t* entry = find_entry(path);
    return entry && (entry->attributes & ATTRIB_DIRECTORY);
}

// The mode is ignored: a file asked for with writing still opens, but its writes take 0 bytes.
std::unique_ptr<zul::file_interface_t> filesystem_cdrom_t::open(const dospath_t& path, int) {
    const entry_t* entry = find_entry(path);
    if (!entry || (entry->attributes & ATTRIB_DIRECTORY))
        return nullptr;
    // An empty file must not reach the chunk reader, for which length 0 means the whole host file.
    if (entry->size == 0)
        return std::make_unique<zul::ram_file_t>(nullptr, 0);
    auto file = std::make_unique<file_cdrom_chunk_t>(data_file, sector_size, header_skip, entry->extent, entry->size);
    if (!file->is_open())
        return nullptr;
    return file;
}

bool filesystem_cdrom_t::remove(const dospath_t&) { return false; }

bool filesystem_cdrom_t::rename(const dospath_t&, const dospath_t&) { return false; }

bool filesystem_cdrom_t::make_directory(const dospath_t&) { return false; }

bool filesystem_cdrom_t::remove_directory(const dospath_t&) { return false; }

// Tests every entry of the disc by its full path, but reports only the last component.
void filesystem_cdrom_t::list(const dospath_t& pattern, std::vector<dirent_t>& out, bool fcb_style) {
    for (const auto& [name, entry] : entries)
        if (fcb_style ? name.matches_fcb(pattern) : name.matches_wildcard(pattern))
            out.push_back({entry.size, entry.time, entry.attributes, id(), name.filename()});
}
