#pragma once

// The search of a VS_VERSIONINFO block for the value at a key path. Every
// read is tested against the bytes of the node being searched: a damaged
// block raises `safe_buffer_error_t` rather than reading past it.

#include "lib/safe_buffer.h"
#include "lib/string.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace windows {

struct version_value_t {
    // From the start of the block.
    uint64_t offset = 0;
    // As stored: bytes for a binary value, characters for a text value.
    uint16_t length = 0;
};

// The value of the node reached by matching each key in turn, the first
// among the root's siblings, each next among the children of the node the
// previous one found; keys match case-sensitively and whole. Empty when a
// key is not found.
std::optional<version_value_t> version_walk(const zul::safe_buffer_t& block,
                                            const std::vector<zul::string_t<char16_t>>& keys);

// The key path of a VerQueryValue sub-block: "VS_VERSION_INFO" joined to
// it, trailing backslashes removed, split at every backslash.
std::vector<zul::string_t<char16_t>> version_keys(const zul::string_t<char16_t>& sub_block);

} // namespace windows
