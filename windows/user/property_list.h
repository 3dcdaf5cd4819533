#pragma once

#include "lib/string.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace windows {

// A window's properties: values under names that compare exactly, case
// included, an atom's name being "#" and its decimal value. Windows keeps
// the names in its atom table and the entries in its own heap; here the
// entries of all windows of every machine of the process share the atom
// table's 16,384 places, so that windows given properties without end hold
// a bounded size.
class property_list_t {
public:
    property_list_t() = default;
    property_list_t(const property_list_t&) = delete;
    property_list_t& operator=(const property_list_t&) = delete;
    ~property_list_t();

    // Stores the value under the name; false, nothing changed, for a name
    // not yet listed when every place is taken.
    bool set(const zul::string_t<char16_t>& name, uint32_t value);
    // The value under the name, 0 when none.
    uint32_t get(const zul::string_t<char16_t>& name) const;
    // Takes the name out: its value, 0 when none.
    uint32_t remove(const zul::string_t<char16_t>& name);

    // The entries the lists of every machine of the process hold now.
    static size_t held();

private:
    std::map<zul::string_t<char16_t>, uint32_t> entries;
};

} // namespace windows
