#pragma once

// The members of a ZIP archive as a read-only file system; also archives
// appended to self-extracting programs, whose offsets count from the start
// of the program.
//
// The central directory is read once and indexed without regard to case;
// the first entry of a name wins, and the folders the names pass through
// exist too. A member of up to 32 MiB is read, decompressed (stored,
// deflate, implode) and checked against its CRC-32 when opened; its bytes
// stay while any of its files is open, shared by all of them, and after that
// while they are among the most recently opened, up to a total of 64 MiB. A
// member dropped from that total is read and checked again when next opened.
// So an archive of many large members costs at most the members open plus
// the total, whatever it holds. A larger stored or deflated member is decoded
// as it is read (zip_member_file_t), so that a small archive of a huge member
// costs no more memory than a small one; a larger imploded member is refused.
//
// Nothing of ZIP64, encryption or split archives is interpreted. Sizes
// declared by the archive are checked against the bytes actually there
// before anything is allocated from them.
//
// The index is a tree: each folder keeps its own entries by their own names,
// and a path is found a component at a time from the top. So the index holds
// no more names than the central directory, however deep its folders nest,
// and listing a folder costs its own entries, however many the archive holds.
// Reading and indexing a directory of gigabytes takes a while: a stop check,
// called between members, ends it early by throwing.

#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string_view>

#include "fs/filesystem_base.h"
#include "fs/ram_file.h"
#include "fs/zip_member_file.h"

class filesystem_zip_t : public filesystem_base_t {
public:
    struct cd_entry_t {
        zul::string_t<char> name;
        uint16_t version_made_by = 0;
        uint16_t version_needed = 0;
        uint16_t flags = 0;
        uint16_t method = 0;
        uint32_t modified = 0;  // DOS time in the low word, date in the high word
        uint32_t crc32 = 0;
        uint32_t compressed_size = 0;
        uint32_t uncompressed_size = 0;
        uint32_t name_length = 0;
        uint32_t extra_length = 0;
        uint32_t comment_length = 0;
        uint16_t internal_attributes = 0;
        uint32_t external_attributes = 0;  // the low byte is the DOS attribute byte
        uint64_t local_header_offset = 0;
    };

    // Members above this many bytes are streamed rather than cached.
    static constexpr uint32_t cached_member_limit = 32u << 20;

    // The total bytes of closed members kept for their next open.
    static constexpr uint64_t kept_limit = 64u << 20;
    static_assert(cached_member_limit <= kept_limit, "the member just opened is always kept");

    // Names compared through the DOS folding table over their first
    // max_name_compare characters, looked up without a copy of the name.
    struct folded_less {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    // Names of one folder that agree this far are one entry.
    static constexpr size_t max_name_compare = 10000;

    struct member_t {
        member_t(const cd_entry_t* entry, bool folder) : entry(entry), folder(folder) {}

        const cd_entry_t* entry;  // null for a folder that only the names imply
        bool folder;              // implied, or stored as a folder entry
        // The entries one level below this path, each by its own name.
        std::map<zul::string_t<char>, member_t, folded_less> entries;
        // The decoded bytes, while an open file or the kept list holds them.
        std::weak_ptr<std::vector<uint8_t>> bytes;
        zul::ram_bytes_t kept;               // set while on the kept list
        std::list<member_t*>::iterator place;  // on the kept list, while `kept` is set
    };

    // Called once for each piece of the central directory read and each
    // member indexed; what it throws ends the construction.
    using stop_check_t = std::function<void()>;

    // "File '%s' not found" when the archive cannot be opened.
    filesystem_zip_t(const std::filesystem::path& path, const dospath_t& subpath, const stop_check_t& stop_check = {});
    // Over a stream that the caller keeps alive.
    filesystem_zip_t(zul::file_interface_t& stream, const dospath_t& subpath, zul::string_t<char> name,
                     const stop_check_t& stop_check = {});

    zul::string_t<char> name() override;
    bool exists(const dospath_t& path) override;
    // Read-only files in modes 0 and 1; damaged members throw.
    std::unique_ptr<zul::file_interface_t> open(const dospath_t& path, int mode) override;
    // A member whose bytes are not held is decoded as it is read (imploded
    // ones whole) and left unkept.
    std::unique_ptr<zul::file_interface_t> open_once(const dospath_t& path) override;
    bool remove(const dospath_t& path) override;
    bool rename(const dospath_t& new_path, const dospath_t& existing_path) override;
    // Sorted without regard to case, not in archive order.
    void list(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style) override;
    // The index entries all listings so far have looked at.
    uint64_t listed_entries() const { return looked_at; }
    // The characters of the names the index keeps.
    uint64_t indexed_characters() const { return name_characters; }
    bool is_directory(const dospath_t& path) override;
    bool make_directory(const dospath_t& path) override;
    bool remove_directory(const dospath_t& path) override;

    const member_t* find_member(const dospath_t& path) const;
    uint64_t member_size(const dospath_t& path) const;
    // The bytes the kept list holds, at most kept_limit.
    uint64_t kept_bytes() const { return kept_total; }

    // Whether the host file ends with a ZIP archive whose offsets count from
    // the file's start (also a self-extracting program); throws when its
    // tail cannot be read.
    static bool is_zip_archive(const std::filesystem::path& path);

    // The whole member, decoded and checked, whatever its size.
    static std::vector<uint8_t> read_member(zul::file_interface_t& stream, const cd_entry_t& entry);

private:
    void read_central_directory(const stop_check_t& stop_check);
    void build_index(const dospath_t& subpath, const stop_check_t& stop_check);
    // The folder's entry of that name, made of `entry` and `is_folder` when
    // it had none.
    member_t& add_entry(member_t& folder, std::string_view name, const cd_entry_t* entry, bool is_folder);
    // Puts the member first on the kept list, dropping the least recently
    // opened past the limit.
    void keep(member_t& member, const zul::ram_bytes_t& bytes);
    std::unique_ptr<zul::file_interface_t> open_streamed(const cd_entry_t& entry,
                                                         const zip_member_file_t::layout_t& layout);
    // The local header's account of the member.
    static zip_member_file_t::layout_t read_layout(zul::file_interface_t& stream, const cd_entry_t& entry);
    static std::vector<uint8_t> decode_member(zul::file_interface_t& stream, const zip_member_file_t::layout_t& layout);

    std::unique_ptr<zul::input_file_t> own_stream;
    zul::file_interface_t& stream;
    std::filesystem::path host_path;  // empty over a caller's stream
    std::vector<cd_entry_t> central_directory;
    zul::string_t<char> archive_name;
    uint32_t index_time = 0;
    member_t top{nullptr, true};  // the archive's top folder
    uint64_t name_characters = 0;
    uint64_t looked_at = 0;
    std::list<member_t*> kept_members;  // most recently opened first
    uint64_t kept_total = 0;
};
