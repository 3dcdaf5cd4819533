/*
 * Walks the folders of a scan source into flat records and answers lookups by name, path and size
 * from sorted keys that hold record positions. Name and size queries share one range search, which
 * filters its hits through the damage check and, where asked, the CRC. Facts that need file
 * contents are read on demand and cached in the record, so queries modify records. The walk must
 * come before the CD audio is added, and both before query results are kept, because results are
 * pointers into a vector that indexing grows.
 */
#include "install/source_index.h"

#include <cctype>
#include <cstdlib>

#include "fs/filesystem_cdrom.h"
#include "game/filesystem_load_file.h"
#include "install/extended_fscollection.h"
#include "install/filesystem_scanner.h"
#include "install/szdd.h"
#include "lib/crc32.h"
#include "lib/exception.h"
#include "lib/safe_buffer.h"

namespace {

constexpr int path_compare_length = 10000;

// Switches between stored and restored names: FOO.EX_ with E gives FOO.EXE, and an underscore
// turns it back. The path must not be empty.
dospath_t with_last_character(const dospath_t& path, char c)
{
    std::string text(path.c_str());
    text.back() = c;
    return dospath_t(text.c_str());
}

} // namespace

// Paths that compare equal here are one key for the folder map and the path lookups, so this also
// decides when a folder counts as visited.
bool source_index_t::path_less::operator()(const dospath_t& a, const dospath_t& b) const
{
    return dospath_t::strnicmp(a.c_str(), b.c_str(), path_compare_length) < 0;
}

std::string index_name_key(const dospath_t& path)
{
    std::string key(path.filename().c_str());
    // The cast to uint8_t matters, because toupper is undefined for negative characters other than
    // EOF.
    for (char& c : key)
        c = char(std::toupper(uint8_t(c)));
    return key;
}

// A folder starting at record 10 with three files of its own and a subfolder of two gets the range
// 10 to 15, and the subfolder 10 to 12. Adding its own files before the recursion would keep the
// subtree contiguous but change the record order, and with it which match comes first.
void source_index_t::index_directory(const dospath_t& path, filesystem_scanner_t& scanner, uint32_t depth)
{
    // Indexing a folder twice would duplicate its files in the lookups.
    if (visited.count(path))
        return;
    // The position is kept rather than a reference, because the recursion appends to dir_records
    // and may move it.
    const uint32_t d = uint32_t(dir_records.size());
    dir_records.push_back({uint32_t(file_records.size()), 0, false, path});
    visited.emplace(path, d);

    std::vector<filesystem_base_t::dirent_t> entries;
    source->list_all(dospath_t(path).append("*"), entries, false);
    const auto skipped = [](const filesystem_base_t::dirent_t& entry) {
        // Folder images list their own "." and ".."; a volume label is no file.
        return entry.name.text() == "." || entry.name.text() == ".." ||
               (entry.attributes & filesystem_base_t::ATTRIB_VOLUME);
    };

    // At the depth limit the subfolders are left out, but the folder's own files are still
    // indexed.
    if (depth < max_depth) {
        for (const filesystem_base_t::dirent_t& entry : entries) {
            if (!(entry.attributes & filesystem_base_t::ATTRIB_DIRECTORY) || skipped(entry))
                continue;
            scanner.set_detail(entry.name.c_str());
            scanner.pulse();
            scanner.check_cancel();
            index_directory(dospath_t(path).append(entry.name), scanner, depth + 1);
        }
    }
    for (const filesystem_base_t::dirent_t& entry : entries) {
        if ((entry.attributes & filesystem_base_t::ATTRIB_DIRECTORY) || skipped(entry))
            continue;
        // A folder of an archive may hold tens of thousands of files.
        scanner.check_cancel();
        // The flag describes this folder alone and is not passed up to its parents.
        if (!dir_records[d].has_image && may_be_image_file(entry.name.c_str()))
            dir_records[d].has_image = true;
        add_file(d, dospath_t(path).append(entry.name), entry.fsid, entry.size);
    }
    dir_records[d].end_file = uint32_t(file_records.size());
}

// A trailing underscore is only a hint of SZDD compression; the header decides. If it confirms,
// the file is indexed under its restored name and expanded size, so lookups work as if it were not
// compressed.
void source_index_t::add_file(uint32_t directory, const dospath_t& full_path, uint16_t fsid, uint32_t listed_size)
{
    file_entry_t record{.index = uint32_t(file_records.size()),
                        .directory = directory,
                        .size = listed_size,
                        .fsid = fsid,
                        .path = dospath_t(fsid, full_path)};
    dospath_t name = full_path;
    if (record.path.ends_with("_")) {
        const std::vector<uint8_t> head = filesystem_load_file(*source, record.path, 16);
        const std::optional<szdd_header_t> header =
            head.size() == 16 ? read_szdd_header(head.data(), head.size()) : std::nullopt;
        // Both the lookup name and the record's path change; code that opens the file must put the
        // underscore back.
        if (header && is_szdd_name_character(header->last_character)) {
            name = with_last_character(full_path, header->last_character);
            record.path = with_last_character(record.path, header->last_character);
            record.size = header->expanded_size;
            record.szdd = true;
        }
    }
    add_record(std::move(record), name, true);
}

// The record's index must equal the current record count, because the keys store it as the
// position that push_back is about to fill.
void source_index_t::add_record(file_entry_t record, const dospath_t& full_path, bool sized)
{
    const uint32_t i = record.index;
    by_name.emplace(index_name_key(full_path), i);
    by_path.emplace(full_path, i);
    // Virtual audio files have no size key, so size queries do not return them.
    if (sized)
        by_size.emplace(record.size, i);
    file_records.push_back(std::move(record));
}

// Needs the root's folder record to exist. The new records lie past the walked subfolders' ranges,
// and only the root's range is stretched over them.
void source_index_t::add_cd_audio()
{
    for (const extended_fscollection_t::cd_audio_t& audio : source->cd_audio) {
        const dospath_t text_path = dospath_t(dir_records[0].path).append("CDDA.SOU");
        zul::string_t<char> qualified;
        // The id is printed as signed, so 65535 becomes <-1>; file_cdda_signature converts it
        // back.
        qualified.format("<%d>%s", int(int16_t(audio.fs_id)), text_path.c_str());
        add_record({.index = uint32_t(file_records.size()),
                    .directory = 0,
                    .size = audio.audio_bytes(),
                    .fsid = audio.fs_id,
                    .cut = 0,
                    .path = dospath_t(qualified.c_str()),
                    .signature = audio.signature},
                   text_path, false);
    }
    dir_records[0].end_file = uint32_t(file_records.size());
}

// A null folder stays null, which already means the whole source.
const source_index_t::dir_entry_t* source_index_t::subtree_for(const dospath_t& name,
                                                              const dir_entry_t* folder) const
{
    return folder && name.ends_with("CDDA.SOU") ? &dir_records[0] : folder;
}

// Keys sort by value and then by record index, so the search jumps to the first match inside the
// folder and stops at its end. With the range 10 to 15 and one name at records 4, 12 and 20, it
// starts at 12 and stops at 20.
template <typename key_t, typename keep_t>
std::vector<source_index_t::file_entry_t*> source_index_t::collect(const std::set<std::pair<key_t, uint32_t>>& keys,
                                                                   const key_t& key, const dir_entry_t* folder,
                                                                   keep_t&& keep, bool first_only)
{
    std::vector<file_entry_t*> found;
    const uint32_t end = folder ? folder->end_file : UINT32_MAX;
    for (auto it = keys.lower_bound({key, folder ? folder->first_file : 0});
         it != keys.end() && it->first == key && it->second < end; ++it) {
        file_entry_t& file = file_records[it->second];
        if (!keep(file))
            continue;
        // The pointer stays valid only until file_records grows.
        found.push_back(&file);
        if (first_only)
            break;
    }
    return found;
}

std::vector<source_index_t::file_entry_t*> source_index_t::find_by_name(const dospath_t& name,
                                                                       const dir_entry_t* folder)
{
    return collect(by_name, index_name_key(name), subtree_for(name, folder), whole(), false);
}

bool source_index_t::has_name(const dospath_t& name, const dir_entry_t* folder)
{
    return !collect(by_name, index_name_key(name), subtree_for(name, folder), whole(), true).empty();
}

// Passes the damage test itself as the filter, where the other queries use whole to exclude such
// files.
source_index_t::file_entry_t* source_index_t::find_damaged(const dospath_t& name, const dir_entry_t* folder)
{
    const std::vector<file_entry_t*> found = collect(
        by_name, index_name_key(name), subtree_for(name, folder), [this](file_entry_t& file) { return damaged(file); },
        true);
    return found.empty() ? nullptr : found[0];
}

std::vector<source_index_t::file_entry_t*> source_index_t::find_by_size(uint32_t size, const dir_entry_t* folder)
{
    return collect(by_size, size, folder, whole(), false);
}

bool source_index_t::has_size(uint32_t size, const dir_entry_t* folder)
{
    return !collect(by_size, size, folder, whole(), true).empty();
}

std::vector<source_index_t::file_entry_t*> source_index_t::find_by_size_crc(uint32_t size, uint32_t crc,
                                                                           const dir_entry_t* folder)
{
    // The size key narrows the candidates first, so contents are read only for undamaged files of
    // the right size.
    return collect(by_size, size, folder, whole([&](file_entry_t& file) { return file_crc(file) == crc; }), false);
}

bool source_index_t::has_size_crc(uint32_t size, uint32_t crc, const dir_entry_t* folder)
{
    return !collect(by_size, size, folder, whole([&](file_entry_t& file) { return file_crc(file) == crc; }), true)
                .empty();
}

// Path keys carry no file-system prefix, so one path may return files from several file systems.
std::vector<source_index_t::file_entry_t*> source_index_t::find_by_path(const dospath_t& path)
{
    std::vector<file_entry_t*> found;
    for (auto [it, end] = by_path.equal_range(path); it != end; ++it)
        if (!damaged(file_records[it->second]))
            found.push_back(&file_records[it->second]);
    return found;
}

bool source_index_t::has_path(const dospath_t& path)
{
    for (auto [it, end] = by_path.equal_range(path); it != end; ++it)
        if (!damaged(file_records[it->second]))
            return true;
    return false;
}

source_index_t::dir_entry_t* source_index_t::find_directory(const dospath_t& path)
{
    auto found = visited.find(path);
    return found == visited.end() ? nullptr : &dir_records[found->second];
}

source_index_t::dir_entry_t* source_index_t::root_for(const file_entry_t& file, const char* relative)
{
    const std::string_view tail(relative);
    if (tail.find('\\') == std::string_view::npos)
        return &dir_records[file.directory];
    std::string rest(file.path.strip_fsid().c_str());
    rest.resize(rest.size() >= tail.size() ? rest.size() - tail.size() : 0);
    while (!rest.empty() && rest.back() == '\\')
        rest.pop_back();
    // C:\DATA\A.DAT would leave C: here, and a drive's root needs its backslash to be found.
    if (!rest.empty() && rest.back() == ':')
        rest.push_back('\\');
    return find_directory(dospath_t(rest.c_str()));
}

bool source_index_t::damaged(file_entry_t& file)
{
    if (file.cut < 0) {
        file.cut = 0;
        // A host file is as long as it says; a disc image cut short ends
        // before the files whose data lay past the cut.
        if (dynamic_cast<filesystem_cdrom_t*>(source->find_filesystem(file.fsid))) {
            // The image knows a compressed file by its stored name, not the restored one.
            const dospath_t stored = file.szdd ? with_last_character(file.path, '_') : file.path;
            const std::unique_ptr<zul::file_interface_t> input = source->open(stored, 0);
            uint8_t last = 0;
            // Reading the last byte is enough to show a cut. A file that cannot be opened or is
            // empty counts as whole.
            if (input && input->size() != 0) {
                input->seek(input->size() - 1);
                file.cut = input->read(&last, 1) != 1;
            }
        }
        // Runs only on the first look, so a file enters the list once.
        if (file.cut)
            damaged_files.push_back(file.index);
    }
    return file.cut != 0;
}

// Zero stands for both not computed and no usable contents, so a file that yields 0 is read again
// at the next call.
uint32_t source_index_t::file_crc(file_entry_t& file)
{
    if (file.crc)
        return file.crc;
    std::vector<uint8_t> bytes;
    if (file.szdd) {
        const std::vector<uint8_t> packed =
            filesystem_load_file(*source, with_last_character(file.path, '_'), szdd_input_bytes);
        try {
            // Expansion is limited to the same length as a plain file's read, so both kinds give
            // comparable CRCs.
            bytes = szdd_expand(packed.data(), packed.size(), crc_bytes);
        } catch (const zul::safe_buffer_error_t&) {
            // A damaged file on a source matches no wanted CRC; the scan goes on.
            return 0;
        }
    } else {
        bytes = filesystem_load_file(*source, file.path, crc_bytes);
    }
    file.crc = bytes.empty() ? 0 : zul::crc32(bytes.data(), bytes.size());
    return file.crc;
}

// Uses the cached signature, then the file's own header, and turns to the disc's audio records
// only when no bytes could be loaded, as for a virtual file.
const cdda_signature_t& source_index_t::file_cdda_signature(file_entry_t& file)
{
    if (!file.signature.empty())
        return file.signature;
    const std::vector<uint8_t> bytes = filesystem_load_file(*source, file.path, crc_bytes);
    if (!bytes.empty()) {
        try {
            file.signature = cdda_signature_t::from_sou_header(zul::safe_buffer_t(bytes.data(), bytes.size()));
        } catch (const zul::safe_buffer_error_t&) {
            // Too short for a container header: no signature, and the scan goes on.
        }
        return file.signature;
    }
    // Skips the opening bracket, and atoi stops at the closing one; <-1> gives -1, which the cast
    // turns back into 65535.
    const int fs_id = std::atoi(file.path.c_str() + 1);
    if (const extended_fscollection_t::cd_audio_t* audio = source->find_cd_audio(uint16_t(fs_id)))
        file.signature = audio->signature;
    return file.signature;
}
