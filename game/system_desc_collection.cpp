/*
 * Turns definition files into a searchable list and resolves textual keys to a definition or one
 * of its variants. Loading parses the matching files, stores each definition and maps its keys to
 * positions in the list. A lookup tries the key as stored and reads a trailing copy tag only when
 * that fails. The test for a replaced variant repeats the lookup and compares addresses, which
 * stay valid while the list grows because it holds pointers to the definitions.
 */
#include "game/system_desc_collection.h"

#include <cstdio>

#include "game/filesystem_load_file.h"
#include "lib/ascii.h"
#include "lib/exception.h"

namespace {

// "(" + 8 hexadecimal digits + ")".
constexpr size_t copy_tag_suffix = 10;

} // namespace

void system_desc_collection_t::load(filesystem_base_t& filesystem, const dospath_t& pattern)
{
    std::vector<filesystem_base_t::dirent_t> entries;
    filesystem.list(pattern, entries, false);
    const dospath_t folder = pattern.directory();

    for (const filesystem_base_t::dirent_t& entry : entries) {
        dospath_t path = folder;
        path.append(entry.name);
        try {
            const std::vector<uint8_t> bytes = filesystem_load_file(filesystem, path, max_file_size);
            if (bytes.empty())
                continue;
            auto desc = std::make_unique<const system_desc_t>(bytes.data(), bytes.size());
            const int32_t index = int32_t(descs_.size());
            // The index is the position that the push_back below fills. Keys are overwritten but
            // not removed, so a variant key that a later definition does not repeat still leads to
            // the earlier one.
            keys_[desc->configid] = {index, -1};
            for (size_t i = 0; i < desc->variants.size(); ++i)
                keys_[desc->configid + "/" + desc->variants[i].id] = {index, int32_t(i)};
            descs_.push_back(std::move(desc));
        } catch (const zul::string_exception_t& error) {
            std::fprintf(stderr, "Error loading %s: %s\n", entry.name.c_str(), error.what());
        }
    }
}

variant_ref_t system_desc_collection_t::find(std::string_view key) const
{
    auto found = keys_.find(key);
    uint32_t copy_tag = 0;
    if (found == keys_.end()) {
        const size_t length = key.size();
        if (length < copy_tag_suffix + 1 || key[length - 1] != ')' || key[length - copy_tag_suffix] != '(')
            return {};
        // Read like a C integer behind "0x": digits up to the first other character.
        int digits = 0;
        // For "a/b(0000001f)" the loop reads eight digits, giving 31, and "a/b" is looked up; "(12
        // 45678)" stops at the blank and gives 0x12.
        for (size_t i = length - copy_tag_suffix + 1; i < length - 1 && zul::hex_digit_value(key[i]) >= 0; ++i, ++digits)
            copy_tag = copy_tag * 16 + uint32_t(zul::hex_digit_value(key[i]));
        if (digits == 0)
            return {};
        found = keys_.find(key.substr(0, length - copy_tag_suffix));
        if (found == keys_.end())
            return {};
    }
    const system_desc_t* desc = descs_[size_t(found->second.desc)].get();
    // A copy tag behind a bare configid is accepted but dropped.
    if (found->second.variant < 0)
        return {desc, nullptr, 0};
    return {desc, &desc->variants[size_t(found->second.variant)], copy_tag};
}

bool system_desc_collection_t::replaced(const system_desc_t& desc, const system_variant_t& variant) const
{
    const variant_ref_t current = find(desc.configid + "/" + variant.id);
    return current.desc != &desc || current.variant != &variant;
}
