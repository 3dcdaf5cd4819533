/*
 * Turns a ZIP central directory into a tree of members found by case-folded names, and decodes
 * members on demand. Construction fills central_directory first and then builds the tree, whose
 * nodes point into that vector, so it must not change afterwards. An open finds its node, reads
 * the local header into a layout, and either decodes the whole member into shared bytes or hands
 * the layout to a file that decodes while it is read. A node's weak pointer lets later opens reuse
 * bytes still held; the kept list adds strong pointers for recent members.
 */
#include "fs/filesystem_zip.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include <zlib.h>

#include "fs/image_path.h"
#include "fs/implode_decoder.h"
#include "fs/zip_member_file.h"
#include "lib/crc32.h"
#include "lib/safe_buffer.h"

namespace {

constexpr uint32_t end_of_directory_signature = 0x06054B50;
constexpr uint32_t directory_entry_signature = 0x02014B50;
constexpr uint32_t local_header_signature = 0x04034B50;
constexpr uint32_t end_record_search = 1024;
constexpr uint32_t end_record_size = 20;  // as much of the record as is read
constexpr uint32_t directory_entry_size = 46;
constexpr uint32_t local_header_size = 30;
constexpr uint32_t piece_size = 65536;

constexpr uint16_t flag_large_dictionary = 0x02;
constexpr uint16_t flag_literal_tree = 0x04;
// The local header was written before the sizes and CRC-32 were known, so read_layout takes them
// from the central directory.
constexpr uint16_t flag_sizes_after_data = 0x08;

constexpr uint16_t method_stored = 0;
constexpr uint16_t method_imploded = 6;
constexpr uint16_t method_deflated = 8;

// `count` bytes at `offset`, or `error` when fewer arrive; `stop_check`
// is called before each MiB.
std::vector<uint8_t> read_at(zul::file_interface_t& stream, uint64_t offset, uint64_t count, const char* error,
                             const filesystem_zip_t::stop_check_t& stop_check = {}) {
    // Allocates everything at once, so callers first bound `count` by the stream's size. A count
    // of 0 gives an empty result without touching the stream.
    std::vector<uint8_t> bytes(count);
    for (uint64_t done = 0; done < count;) {
        if (stop_check)
            stop_check();
        uint32_t piece = uint32_t(std::min<uint64_t>(count - done, 1 << 20));
        if (stream.seek(offset + done) != offset + done || stream.read(bytes.data() + done, piece) != piece)
            throw zul::string_exception_t(error);
        done += piece;
    }
    return bytes;
}

// Whether `count` bytes from `offset` lie inside a stream of `size` bytes.
bool inside(uint64_t offset, uint64_t count, uint64_t size) { return offset <= size && count <= size - offset; }

// Reads on from the stream's current position, so the caller must already have sought to the
// member's data. Whatever follows the deflate end marker is ignored.
std::vector<uint8_t> inflate_member(zul::file_interface_t& stream, uint64_t compressed, uint64_t declared) {
    z_stream z{};
    // Negative window bits select raw deflate: ZIP members carry no zlib header or checksum around
    // the data.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw zul::string_exception_t("Error initializing decompressor");
    // Releases zlib's state on the throws below as well as on return; declared after the
    // initialization, so that a failed one is not ended.
    struct end_t {
        z_stream& z;
        ~end_t() { inflateEnd(&z); }
    } end{z};

    std::vector<uint8_t> input(std::min<uint64_t>(compressed, piece_size));
    std::vector<uint8_t> chunk(piece_size);
    std::vector<uint8_t> output;
    // Exactly the size when it is one that is cached; a declared size is
    // not trusted with more.
    output.reserve(std::min<uint64_t>(declared, filesystem_zip_t::cached_member_limit));
    uint64_t left = compressed;
    for (int result = Z_OK; result != Z_STREAM_END;) {
        if (z.avail_in == 0) {
            if (left == 0)
                throw zul::string_exception_t("Error decompressing data");
            uint32_t piece = uint32_t(std::min<uint64_t>(left, piece_size));
            if (stream.read(input.data(), piece) != piece)
                throw zul::string_exception_t("Error reading compressed data");
            left -= piece;
            z.next_in = input.data();
            z.avail_in = piece;
        }
        z.next_out = chunk.data();
        z.avail_out = piece_size;
        result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            throw zul::string_exception_t("Error decompressing data");
        size_t produced = piece_size - z.avail_out;
        // Tested before the bytes are added, so the output stays within the declared size and the
        // subtraction cannot wrap. With 100,000 declared and 65,536 written, a chunk of more than
        // 34,464 throws.
        if (produced > declared - output.size())
            throw zul::string_exception_t("Error decompressing data");
        output.insert(output.end(), chunk.begin(), chunk.begin() + produced);
    }
    if (output.size() != declared)
        throw zul::string_exception_t("Error decompressing data");
    return output;
}

// The entry `path` names below `folder`, found a component at a time; null
// when any of them is missing.
template <typename member_type>
member_type* find_below(member_type& folder, std::string_view path) {
    // For "A\B.TXT" this looks up "A" in the folder, then "B.TXT" in what it found.
    member_type* found = &folder;
    for (;;) {
        const size_t end = path.find('\\');
        const auto place = found->entries.find(path.substr(0, end));
        if (place == found->entries.end())
            return nullptr;
        found = &place->second;
        if (end == std::string_view::npos)
            return found;
        path.remove_prefix(end + 1);
    }
}

}  // namespace

// The order of dospath_t::strnicmp over max_name_compare characters (index
// names hold no NUL): a run of equal bytes folds equally, so a lookup down a
// deep path compares most of each name eight bytes at a time.
bool filesystem_zip_t::folded_less::operator()(std::string_view a, std::string_view b) const {
    const size_t count = std::min({a.size(), b.size(), max_name_compare});
    size_t i = 0;
    for (uint64_t x, y; i + 8 <= count; i += 8) {
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        // Unequal bytes may still fold alike, as in "README.TXT" and "readme.txt", so the loop
        // below starts again at the first byte of this group.
        if (x != y)
            break;
    }
    for (; i < count; ++i) {
        // Signed values are compared, so characters folding to 0x80 and above sort before the
        // ASCII ones.
        const int8_t fa = int8_t(dospath_t::fold(a[i]));
        const int8_t fb = int8_t(dospath_t::fold(b[i]));
        if (fa != fb)
            return fa < fb;
    }
    // Equal so far: the shorter name sorts first, but names that agree over the full
    // max_name_compare characters count as the same whatever their lengths.
    return count < max_name_compare && a.size() < b.size();
}

// own_stream is declared before stream in the class and so is built first, which lets stream refer
// to it. Keeping host_path is what makes open_streamed open the archive anew for each streamed
// file.
filesystem_zip_t::filesystem_zip_t(const std::filesystem::path& path, const dospath_t& subpath,
                                   const stop_check_t& stop_check)
    : own_stream(std::make_unique<zul::input_file_t>(path.string())), stream(*own_stream), host_path(path),
      archive_name(path.string()) {
    if (!own_stream->is_open())
        throw zul::file_error_t("File '%s' not found", path.c_str());
    read_central_directory(stop_check);
    build_index(subpath, stop_check);
}

// host_path stays empty, so streamed members read through the caller's stream, which must
// therefore outlive those files as well as this object.
filesystem_zip_t::filesystem_zip_t(zul::file_interface_t& stream, const dospath_t& subpath, zul::string_t<char> name,
                                   const stop_check_t& stop_check)
    : stream(stream), archive_name(std::move(name)) {
    read_central_directory(stop_check);
    build_index(subpath, stop_check);
}

void filesystem_zip_t::read_central_directory(const stop_check_t& stop_check) {
    uint64_t size = stream.size();
    uint32_t tail_size = uint32_t(std::min<uint64_t>(size, end_record_search));
    std::vector<uint8_t> tail_bytes = read_at(stream, size - tail_size, tail_size, "Error reading end of central directory");
    zul::safe_buffer_t tail(tail_bytes.data(), tail_bytes.size());
    int64_t record = -1;
    // Searches backwards, so the signature nearest the end wins. Starting end_record_size before
    // the end keeps the fields read below inside the tail: a tail of 1024 bytes is first tried at
    // 1004, one under 20 bytes not at all.
    for (int64_t p = int64_t(tail_size) - end_record_size; p >= 0 && record < 0; --p)
        if (tail.get<uint32_t>(p) == end_of_directory_signature)
            record = p;
    // A record that counts no entries is refused with the same message as a missing one.
    if (record < 0 || tail.get<uint16_t>(record + 10) == 0)
        throw zul::string_exception_t("Unable to locate end of central directory");
    uint16_t entries = tail.get<uint16_t>(record + 10);
    uint32_t directory_size = tail.get<uint32_t>(record + 12);
    uint32_t directory_offset = tail.get<uint32_t>(record + 16);

    // Both values come from the archive, so they are held against its real size before the buffer
    // is allocated.
    if (!inside(directory_offset, directory_size, size))
        throw zul::string_exception_t("Error reading central directory");
    std::vector<uint8_t> directory_bytes =
        read_at(stream, directory_offset, directory_size, "Error reading central directory", stop_check);
    zul::safe_buffer_t directory(directory_bytes.data(), directory_bytes.size());
    directory.get<uint32_t>(0);

    central_directory.reserve(entries);
    uint64_t offset = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        if (stop_check)
            stop_check();
        zul::safe_buffer_t header = directory.subset(offset, directory_entry_size);
        if (header.get<uint32_t>(0) != directory_entry_signature)
            throw zul::string_exception_t("Invalid central directory entry header");
        cd_entry_t entry;
        entry.version_made_by = header.get<uint16_t>(4);
        entry.version_needed = header.get<uint16_t>(6);
        entry.flags = header.get<uint16_t>(8);
        entry.method = header.get<uint16_t>(10);
        entry.modified = header.get<uint16_t>(12) | uint32_t(header.get<uint16_t>(14)) << 16;
        entry.crc32 = header.get<uint32_t>(16);
        entry.compressed_size = header.get<uint32_t>(20);
        entry.uncompressed_size = header.get<uint32_t>(24);
        entry.name_length = header.get<uint16_t>(28);
        entry.extra_length = header.get<uint16_t>(30);
        entry.comment_length = header.get<uint16_t>(32);
        entry.internal_attributes = header.get<uint16_t>(36);
        entry.external_attributes = header.get<uint32_t>(38);
        entry.local_header_offset = header.get<uint32_t>(42);
        directory.get_string(offset + directory_entry_size, entry.name, entry.name_length);
        // One entry adds at most 46 + 3 * 65,535 = 196,651, and offset has 64 bits, so it cannot
        // wrap.
        offset += directory_entry_size + entry.name_length + entry.extra_length + entry.comment_length;
        // Catches a last entry whose extra field or comment runs past the directory, which no
        // later header read would notice; ending exactly at the end is allowed.
        if (offset > directory.size())
            throw zul::safe_buffer_error_t("Out of bounds (%d is past %d)", int(offset), int(directory.size()));
        central_directory.push_back(std::move(entry));
    }
}

void filesystem_zip_t::build_index(const dospath_t& subpath, const stop_check_t& stop_check) {
    zul::string_t<char> prefix_text = subpath.text();
    prefix_text.erase(0, prefix_text.find_first_not_of('\\'));
    dospath_t prefix;
    if (!prefix_text.empty()) {
        prefix = prefix_text.c_str();
        // The closing '\' makes the prefix end at a whole folder name: "GAME\" takes "GAME\A.TXT"
        // but not "GAMES\B.TXT".
        if (clean_image_path(prefix) && !prefix.empty())
            prefix.ensure_suffix("\\");
    }
    index_time = uint32_t(std::time(nullptr));

    for (const cd_entry_t& entry : central_directory) {
        if (stop_check)
            stop_check();
        dospath_t name(entry.name.c_str());
        // Looked at before clean_image_path, which can change the name; a closing '\' or the
        // directory attribute is enough on its own.
        bool stored_folder = name.ends_with("\\") || (entry.external_attributes & ATTRIB_DIRECTORY);
        if (!clean_image_path(name))
            continue;
        if (!prefix.empty()) {
            if (dospath_t::strnicmp(name.c_str(), prefix.c_str(), prefix.length()) != 0)
                continue;
            name = name.c_str() + prefix.length();
        }
        // Nothing is left of a name that is the prefix itself; `top` already stands for that
        // folder.
        if (name.empty())
            continue;
        // As deep as the other images' folders: the tree is destroyed a host
        // frame a level.
        const auto separators = std::count(name.text().begin(), name.text().end(), '\\');
        // Counted after the prefix is gone: a file "A\B\C.TXT" counts 2, a stored folder whose
        // cleaned name is "A\B\C" counts 3.
        if (uint64_t(separators) + (stored_folder ? 1 : 0) > image_folder_depth_bound)
            throw zul::string_exception_t("Folders nested more than %u deep", image_folder_depth_bound);
        // Each folder on the way is found or made by its own name. The first
        // entry of a name wins, and takes the place of a folder that only
        // the names before it implied.
        member_t* folder = &top;
        std::string_view rest(name.text());
        // "A\B\C.TXT" passes through A and B and leaves "C.TXT" in rest. The null entry marks a
        // folder made here as implied.
        for (size_t end; (end = rest.find('\\')) != std::string_view::npos; rest.remove_prefix(end + 1))
            folder = &add_entry(*folder, rest.substr(0, end), nullptr, true);
        member_t& member = add_entry(*folder, rest, &entry, stored_folder);
        // Null only for an implied folder, as a node just made already has its entry. After
        // "A\B.TXT" has implied A, an entry for A itself supplies its time and attributes; a
        // second such entry changes nothing.
        if (!member.entry) {
            member.entry = &entry;
            member.folder = stored_folder;
        }
    }
}

filesystem_zip_t::member_t& filesystem_zip_t::add_entry(member_t& folder, std::string_view name,
                                                        const cd_entry_t* entry, bool is_folder) {
    // try_emplace leaves an existing node alone, so the first spelling of a name is the one
    // listed. Map nodes do not move when others are added, so pointers to members stay valid.
    auto [place, added] = folder.entries.try_emplace(zul::string_t<char>(name), entry, is_folder);
    if (added)
        name_characters += name.size();
    return place->second;
}

zul::string_t<char> filesystem_zip_t::name() { return archive_name; }

const filesystem_zip_t::member_t* filesystem_zip_t::find_member(const dospath_t& path) const {
    return find_below(top, path.text());
}

uint64_t filesystem_zip_t::member_size(const dospath_t& path) const {
    const member_t* member = find_member(path);
    if (!member || member->folder)
        return 0;
    // Held bytes count before the directory's figure because they were decoded to the size in the
    // local header, which may differ.
    const zul::ram_bytes_t bytes = member->bytes.lock();
    return bytes ? bytes->size() : member->entry->uncompressed_size;
}

bool filesystem_zip_t::exists(const dospath_t& path) { return find_member(path); }

bool filesystem_zip_t::is_directory(const dospath_t& path) {
    const member_t* member = find_member(path);
    return member && member->folder;
}

std::unique_ptr<zul::file_interface_t> filesystem_zip_t::open(const dospath_t& path, int mode) {
    if (mode == 2)
        return nullptr;
    member_t* found = find_below(top, path.text());
    if (!found || found->folder)
        return nullptr;
    member_t& member = *found;
    zul::ram_bytes_t bytes = member.bytes.lock();
    if (!bytes) {
        zip_member_file_t::layout_t layout = read_layout(stream, *member.entry);
        // The size in the local header, not the directory's, decides between caching and
        // streaming. A streamed member leaves nothing in its node, so each open starts afresh.
        if (layout.uncompressed_size > cached_member_limit)
            return open_streamed(*member.entry, layout);
        bytes = std::make_shared<std::vector<uint8_t>>(decode_member(stream, layout));
        member.bytes = bytes;
    }
    // Comes before the move below, which empties `bytes`. Reused bytes pass through here too,
    // which moves their member to the front.
    keep(member, bytes);
    return std::make_unique<zul::ram_file_t>(std::move(bytes), true);
}

void filesystem_zip_t::keep(member_t& member, const zul::ram_bytes_t& bytes) {
    // Already listed: splice moves the node without copying, so `place` stays valid and the total
    // does not change.
    if (member.kept) {
        kept_members.splice(kept_members.begin(), kept_members, member.place);
        return;
    }
    member.kept = bytes;
    member.place = kept_members.insert(kept_members.begin(), &member);
    kept_total += bytes->size();
    // With 30 and 30 MiB kept, a new 10 MiB member makes 70, and dropping the oldest leaves 40.
    // The member just added fits the limit alone, so the loop ends before reaching it.
    while (kept_total > kept_limit) {
        member_t& oldest = *kept_members.back();
        // Subtracted before the reset, which takes away the size. Files still open on the member
        // hold the bytes on, and the node's weak pointer can still find them.
        kept_total -= oldest.kept->size();
        oldest.kept.reset();
        kept_members.pop_back();
    }
}

// Uses held bytes if there are any, but leaves the kept list and the node as they are, so a later
// open may have to decode again.
std::unique_ptr<zul::file_interface_t> filesystem_zip_t::open_once(const dospath_t& path) {
    const member_t* found = find_member(path);
    if (!found || found->folder)
        return nullptr;
    const member_t& member = *found;
    if (zul::ram_bytes_t bytes = member.bytes.lock())
        return std::make_unique<zul::ram_file_t>(std::move(bytes), true);
    zip_member_file_t::layout_t layout = read_layout(stream, *member.entry);
    // A small imploded member is decoded whole into bytes that belong to this file alone; a larger
    // one throws in open_streamed.
    if (layout.method == method_imploded && layout.uncompressed_size <= cached_member_limit)
        return std::make_unique<zul::ram_file_t>(std::make_shared<std::vector<uint8_t>>(decode_member(stream, layout)),
                                                 true);
    return open_streamed(*member.entry, layout);
}

// The archive is read-only, so this and the three other changing calls below fail whatever the
// path.
bool filesystem_zip_t::remove(const dospath_t&) { return false; }

bool filesystem_zip_t::rename(const dospath_t&, const dospath_t&) { return false; }

bool filesystem_zip_t::make_directory(const dospath_t&) { return false; }

bool filesystem_zip_t::remove_directory(const dospath_t&) { return false; }

void filesystem_zip_t::list(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style) {
    // Only a pattern whose last '\' ends its folder's path matches that
    // folder's entries ("\*" matches none of the top's).
    const dospath_t folder = pattern.directory();
    const int32_t mask_offset = pattern.filename_offset();
    if (mask_offset != (folder.empty() ? 0 : folder.length() + 1))
        return;
    const member_t* listed = folder.empty() ? &top : find_member(folder);
    if (!listed)
        return;
    // Each name is matched one level below a folder, so that it and the mask
    // keep their characters as the whole paths would.
    const dospath_t mask(("\\" + pattern.text().substr(mask_offset)).c_str());
    looked_at += listed->entries.size();
    for (const auto& [name, member] : listed->entries) {
        const dospath_t path(("\\" + name).c_str());
        if (!(fcb_style ? path.matches_fcb(mask) : path.matches_wildcard(mask)))
            continue;
        // The directory entry supplies size, time and attributes, the cast keeping the low DOS
        // byte. An implied folder has no entry and gets size 0, index_time and the directory
        // attribute.
        if (member.entry)
            entries.push_back({member.entry->uncompressed_size, uint32_t(dos_datetime_to_time_t(member.entry->modified)),
                               uint8_t(member.entry->external_attributes), id(), path.filename()});
        else
            entries.push_back({0, index_time, ATTRIB_DIRECTORY, id(), path.filename()});
    }
}

// Judges by the end record and the four bytes it points to, without reading the directory. A file
// that cannot be opened gives false.
bool filesystem_zip_t::is_zip_archive(const std::filesystem::path& path) {
    zul::input_file_t file(path.string());
    if (!file.is_open())
        return false;
    uint64_t size = file.size();
    uint32_t tail_size = uint32_t(std::min<uint64_t>(size, end_record_search));
    std::vector<uint8_t> tail_bytes = read_at(file, size - tail_size, tail_size, "Error reading end of central directory");
    if (tail_size < end_record_size)
        return false;
    zul::safe_buffer_t tail(tail_bytes.data(), tail_bytes.size());
    for (int64_t p = int64_t(tail_size) - end_record_size; p >= 0; --p) {
        if (tail.get<uint32_t>(p) != end_of_directory_signature)
            continue;
        uint32_t directory_offset = tail.get<uint32_t>(p + 16);
        if (directory_offset >= size)
            return false;
        uint8_t signature[4];
        file.seek(directory_offset);
        // A program with an archive appended whose offsets were not adjusted normally has other
        // bytes here and is turned down.
        return file.read(signature, 4) == 4 &&
               zul::safe_buffer_t(signature, 4).get<uint32_t>(0) == directory_entry_signature;
    }
    return false;
}

std::unique_ptr<zul::file_interface_t> filesystem_zip_t::open_streamed(const cd_entry_t& entry,
                                                                       const zip_member_file_t::layout_t& layout) {
    uint64_t archive_size = stream.size();
    switch (layout.method) {
    case method_deflated:
        if (!inside(layout.data_offset, layout.compressed_size, archive_size))
            throw zul::string_exception_t("Error reading compressed data");
        break;
    // Stored data is as long as the uncompressed size, so that is the length checked and the
    // compressed size plays no part.
    case method_stored:
        if (!inside(layout.data_offset, layout.uncompressed_size, archive_size))
            throw zul::string_exception_t("Error reading uncompressed data");
        break;
    case method_imploded:
        // Implode decodes a member whole, in memory.
        throw zul::string_exception_t("Member '%s' is too large to decode: %u bytes imploded, at most %u",
                                      entry.name.c_str(), unsigned(layout.uncompressed_size),
                                      unsigned(cached_member_limit));
    default:
        throw zul::string_exception_t("Unsupported compression algorithm %d", int(layout.method));
    }
    // A host archive is opened again, so that the file reads on its own,
    // on any thread and after the file system is gone.
    std::unique_ptr<zul::input_file_t> own;
    if (!host_path.empty()) {
        own = std::make_unique<zul::input_file_t>(host_path.string());
        if (!own->is_open())
            throw zul::file_error_t("File '%s' not found", host_path.c_str());
    }
    // Taken before `own` is moved: the file object itself stays where it is, so the reference
    // holds. Over a caller's stream `own` is null.
    zul::file_interface_t& source = own ? *own : stream;
    return std::make_unique<zip_member_file_t>(std::move(own), source, layout);
}

// Flags and method come from the local header, which may disagree with the directory. The data's
// range is left to decode_member and open_streamed to check.
zip_member_file_t::layout_t filesystem_zip_t::read_layout(zul::file_interface_t& stream, const cd_entry_t& entry) {
    if (!inside(entry.local_header_offset, local_header_size, stream.size()))
        throw zul::string_exception_t("Error reading file header");
    std::vector<uint8_t> header_bytes =
        read_at(stream, entry.local_header_offset, local_header_size, "Error reading file header");
    zul::safe_buffer_t header(header_bytes.data(), header_bytes.size());
    if (header.get<uint32_t>(0) != local_header_signature)
        throw zul::string_exception_t("Invalid local file header");

    zip_member_file_t::layout_t layout;
    layout.flags = header.get<uint16_t>(6);
    layout.method = header.get<uint16_t>(8);
    bool from_directory = layout.flags & flag_sizes_after_data;
    layout.crc32 = from_directory ? entry.crc32 : header.get<uint32_t>(14);
    layout.compressed_size = from_directory ? entry.compressed_size : header.get<uint32_t>(18);
    layout.uncompressed_size = from_directory ? entry.uncompressed_size : header.get<uint32_t>(22);
    // The local name and extra lengths are used because the extra field often differs from the
    // directory's. A header at 1000 with a 9-byte name and 28 bytes of extra puts the data at
    // 1067.
    layout.data_offset =
        entry.local_header_offset + local_header_size + header.get<uint16_t>(26) + header.get<uint16_t>(28);
    return layout;
}

std::vector<uint8_t> filesystem_zip_t::read_member(zul::file_interface_t& stream, const cd_entry_t& entry) {
    return decode_member(stream, read_layout(stream, entry));
}

std::vector<uint8_t> filesystem_zip_t::decode_member(zul::file_interface_t& stream,
                                                     const zip_member_file_t::layout_t& layout) {
    uint64_t archive_size = stream.size();
    uint32_t crc = layout.crc32;
    uint32_t compressed = layout.compressed_size;
    uint32_t uncompressed = layout.uncompressed_size;
    uint64_t data_offset = layout.data_offset;
    // An empty member needs no data, so its method, range and CRC-32 are not looked at.
    if (uncompressed == 0)
        return {};

    std::vector<uint8_t> output;
    switch (layout.method) {
    case method_deflated:
        if (!inside(data_offset, compressed, archive_size))
            throw zul::string_exception_t("Error reading compressed data");
        stream.seek(data_offset);
        output = inflate_member(stream, compressed, uncompressed);
        break;
    case method_imploded: {
        if (!inside(data_offset, compressed, archive_size))
            throw zul::string_exception_t("Error reading compressed data");
        std::vector<uint8_t> packed = read_at(stream, data_offset, compressed, "Error reading compressed data");
        zul::safe_buffer_t buffer(packed.data(), packed.size());
        // Flags of 0x06 turn both options on, 0x02 the large dictionary without the literal tree.
        implode_decoder_t(layout.flags & flag_large_dictionary, layout.flags & flag_literal_tree)
            .decode(buffer, output, uncompressed);
        break;
    }
    case method_stored:
        if (!inside(data_offset, uncompressed, archive_size))
            throw zul::string_exception_t("Error reading uncompressed data");
        output = read_at(stream, data_offset, uncompressed, "Error reading uncompressed data");
        break;
    default:
        throw zul::string_exception_t("Unsupported compression algorithm %d", int(layout.method));
    }
    // Computed over the finished output, so damage that still decodes to the right length is
    // caught here.
    if (zul::crc32(output.data(), output.size()) != crc)
        throw zul::string_exception_t("CRC mismatch on decompressed data");
    return output;
}
