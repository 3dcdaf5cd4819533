#pragma once

// A file system whose whole contents live in memory: RAM drives, single
// host files loaded whole, the collection's folder placeholders, generated
// files, and the base of floppy images.
//
// The tree is a flat list of entries in insertion order; folders exist only
// as text inside the paths, plus directory markers (attribute 10h, no bytes)
// for `exists`, `is_directory` and listings. A lookup takes the first entry
// whose path matches, so an older entry of the same path keeps winning.
//
// A tree with a budget (a RAM drive) holds at most what the budget lets its
// files grow by: the files its opens create take their bytes from it, and a
// file's bytes come back when the last of its entry and its open files
// lets go of them, so a file removed while open counts until it closes.

#include <cstdint>
#include <memory>
#include <vector>

#include "fs/filesystem_base.h"
#include "fs/ram_file.h"

class filesystem_ramfiles_t : public filesystem_base_t {
public:
    struct entry_t {
        dospath_t path;  // stored exactly as given
        uint8_t attributes = 0;
        uint32_t time = 0;  // seconds since 1970
        const uint8_t* fixed_data = nullptr;  // bytes owned elsewhere, or null
        uint32_t fixed_size = 0;
        zul::ram_bytes_t data;  // the entry's own bytes when fixed_data is null

        uint64_t size() const { return fixed_data ? fixed_size : data->size(); }
    };

    explicit filesystem_ramfiles_t(zul::string_t<char> name, std::shared_ptr<growth_budget_t> budget = nullptr);

    zul::string_t<char> name() override;
    bool exists(const dospath_t& path) override;
    // Mode 2 creates a missing file and keeps an existing file's bytes.
    std::unique_ptr<zul::file_interface_t> open(const dospath_t& path, int mode) override;
    bool remove(const dospath_t& path) override;
    // Checks neither attributes nor whether the new path is taken.
    bool rename(const dospath_t& new_path, const dospath_t& existing_path) override;
    void list(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style) override;
    bool is_directory(const dospath_t& path) override;
    // A tree has no folders of its own to make or remove: both always fail.
    bool make_directory(const dospath_t& path) override;
    bool remove_directory(const dospath_t& path) override;

    // Appends an empty file and returns its bytes for the caller to fill.
    std::vector<uint8_t>& add_file(const dospath_t& path, uint8_t attributes, uint32_t time);
    void add_file(const dospath_t& path, uint8_t attributes, uint32_t time, std::vector<uint8_t> bytes);
    void add_fixed_file(const dospath_t& path, uint8_t attributes, uint32_t time, const uint8_t* data,
                        uint32_t size);

    // Null for a tree whose files grow without a bound.
    growth_budget_t* budget() const { return growth.get(); }

    const entry_t* find_entry(const dospath_t& path) const;
    uint64_t file_size(const dospath_t& path) const;

private:
    std::vector<entry_t>::iterator find(const dospath_t& path);
    // An empty store for a file an open creates.
    zul::ram_bytes_t new_bytes() const;

    zul::string_t<char> tree_name;
    std::shared_ptr<growth_budget_t> growth;
    std::vector<entry_t> entries;
};
