#pragma once

// What the writable host folders of one drive collection may grow by in a
// run, so that a game writing in a loop meets a full disk long before the
// user's disk is full.
//
// The growth counted is how far writes move the ends of files, a gap left by
// a seek past the end included: filling such a gap later takes disk without
// moving the end. Deletes, truncations and replacing renames give back the
// sizes they free, so a game rewriting its saves is never refused. A file
// that loses its name while a handle has it open keeps its blocks on the
// host, so its size comes back only when its last handle closes: the budget
// knows the files open in its folders by their host identity. A RAM drive
// counts its files' bytes with a budget of its own, whose host is never
// short of room.
//
// Apart from the growth, every byte written (an overwrite may fill a gap)
// counts toward asking the host for its free space: at the first write and
// again once `check_step` bytes went out since, so a small write costs no
// host call. A write that would leave the host less than `host_reserve`
// free is cut to what leaves it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

struct growth_limits_t {
    // 4 GiB, the largest file FAT32 holds: no game of the era wrote as much
    // in one run.
    int64_t growth = int64_t(4) << 30;
    uint64_t host_reserve = uint64_t(256) << 20;
    uint64_t check_step = uint64_t(16) << 20;
};

class growth_budget_t {
public:
    using limits_t = growth_limits_t;
    // The bytes the host has free for a folder.
    using free_space_t = std::function<uint64_t(const std::filesystem::path& folder)>;

    explicit growth_budget_t(limits_t limits = {}, free_space_t free_space = host_free_space);

    // What the host's file system reports available to this process; 0
    // when it cannot say.
    static uint64_t host_free_space(const std::filesystem::path& folder);

    void set_limits(const limits_t& limits);
    // How many of `count` bytes written at `position` into a file whose end
    // is at `end`, in the host folder `folder`, may go out: their growth is
    // taken. A write cut short is a write to a full disk.
    uint32_t take(const std::filesystem::path& folder, uint64_t end, uint64_t position, uint32_t count);
    // Growth taken for bytes that did not go out, or freed on the host.
    void give_back(uint64_t bytes);
    // The growth counted so far; below 0 when more was freed than written.
    int64_t grown() const;

    // A host file as the host knows it, whatever its names.
    struct file_id_t {
        uint64_t device = 0;
        uint64_t inode = 0;
        auto operator<=>(const file_id_t&) const = default;
    };
    // The file at the path now (links followed), or none.
    static std::optional<file_id_t> id_of(const std::filesystem::path& path);
    // A handle of the file was opened.
    void opened(const file_id_t& file);
    // A handle of the file, which holds `size` bytes, is about to close.
    void closed(const file_id_t& file, uint64_t size);
    // The file of `size` bytes lost its name to a remove or a replacing
    // rename: its size comes back now, or at its last handle's close.
    void removed(const std::optional<file_id_t>& file, uint64_t size);

    // How far writing `count` bytes at `position` moves an end at `end`.
    static uint64_t growth_of(uint64_t end, uint64_t position, uint32_t count) {
        return count != 0 && position + count > end ? position + count - end : 0;
    }

private:
    mutable std::mutex lock;
    limits_t limits;
    free_space_t free_space;
    int64_t grown_bytes = 0;
    // Written since the host was last asked; the first write asks.
    uint64_t unchecked = UINT64_MAX / 2;
    struct open_file_t {
        uint32_t handles = 0;
        bool removed = false;
    };
    // One entry a file with a handle open, so at most the guests' handles.
    std::map<file_id_t, open_file_t> open_files;
};
