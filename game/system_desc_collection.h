#pragma once

// The catalogue: every game definition the program knows, indexed by the
// keys "configid" and "configid/variant id". Filled once at start-up, then
// only read (also from background tasks, without a lock).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "fs/filesystem_base.h"
#include "game/system_desc.h"
#include "game/variant_ref.h"
#include "lib/dospath.h"
#include "lib/string.h"

class system_desc_collection_t {
public:
    // A definition file is read up to this size; a longer one fails to parse.
    static constexpr uint64_t max_file_size = 100ull << 20;

    struct index_t {
        int32_t desc = 0;
        int32_t variant = -1; // -1: the key names the whole definition
    };

    // Reads every file matching the Windows-style `pattern`. A file that
    // fails to parse is reported on stderr ("Error loading <name>: <error>")
    // and skipped; a later definition or variant takes over a key.
    void load(filesystem_base_t& filesystem, const dospath_t& pattern);

    // A stored key, optionally followed by a copy tag "(%08x)". A key that
    // names nothing gives the null reference.
    variant_ref_t find(std::string_view key) const;

    // True when a later definition, or a later variant of the same one, took
    // over the key of `variant`. Walkers of the definition list skip such a
    // variant, so that a game defined twice is found and offered once.
    bool replaced(const system_desc_t& desc, const system_variant_t& variant) const;

    const std::vector<std::unique_ptr<const system_desc_t>>& descs() const { return descs_; }
    const std::map<zul::string_t<char>, index_t, std::less<>>& keys() const { return keys_; }

private:
    std::vector<std::unique_ptr<const system_desc_t>> descs_;
    std::map<zul::string_t<char>, index_t, std::less<>> keys_;
};
