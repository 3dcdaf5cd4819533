#pragma once

// Names one game copy of the catalogue: a definition, one of its variants,
// and a copy tag that tells installed copies of the same variant apart.
// Its key names the install folder, the settings entries and error reports.

#include <cstdint>

#include "game/system_desc.h"
#include "lib/string.h"

struct variant_ref_t {
    const system_desc_t* desc = nullptr;       // null: nothing found
    const system_variant_t* variant = nullptr; // null: the whole definition
    uint32_t copy_tag = 0;                     // 0: the plain copy

    // "configid/id", then "(%08x)" for a tagged copy. Needs a variant.
    zul::string_t<char> key() const;
    // The definition's name with its variables expanded, `separator`, the
    // variant's name, then " [%08x]" for a tagged copy. Needs a variant.
    zul::string_t<char> display_name(const char* separator) const;

    bool operator==(const variant_ref_t&) const = default;
};
