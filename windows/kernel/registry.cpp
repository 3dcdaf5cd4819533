// The registry's tree operations; the file is registry_file.cpp.

#include "windows/kernel/registry.h"

#include "host_port/os_interface.h"

#include <algorithm>

namespace windows {

// Turns text into registry bytes and back, and looks up, lists, changes and removes entries in a
// sorted map of full key paths, each holding a sorted map of values. No key links to its subkeys:
// they are found as the run of neighbours whose paths begin with the same text. The public
// operations take tree_lock themselves, while store and end_of_subkeys rely on their caller
// holding it. Changes raise the changed flag, which save acts on, and must keep the enumeration
// cursor in step with the map it points into.
registry_t::value_t::value_t(const text_t& text) : type(reg_sz), data(text.size() * 2 + 2, 0)
{
    for (size_t k = 0; k < text.size(); ++k) {
        // Low byte first: unit 0x20AC becomes AC 20. The two bytes beyond the text stay zero and
        // form the closing NUL.
        data[2 * k] = uint8_t(text[k]);
        data[2 * k + 1] = uint8_t(text[k] >> 8);
    }
}

registry_t::text_t registry_t::value_t::to_string() const
{
    text_t text;
    text.reserve(data.size() / 2);
    for (size_t k = 0; k + 1 < data.size(); k += 2)
        text.push_back(char16_t(data[k] | data[k + 1] << 8));
    // Just one NUL goes, so a list ending in two keeps one of them.
    if (!text.empty() && text.back() == 0)
        text.pop_back();
    return text;
}

bool registry_t::key_exists(const text_t& path)
{
    std::lock_guard lock(tree_lock);
    return ustring_nocase_map_find(keys, path) != keys.end();
}

registry_t::value_t registry_t::get_value(const text_t& path, const text_t& name)
{
    std::lock_guard lock(tree_lock);
    const auto key = ustring_nocase_map_find(keys, path);
    if (key == keys.end())
        return {};
    const auto value = ustring_nocase_map_find(key->second, name);
    // The result is copied while the lock is held, so a later store or delete cannot affect it.
    return value == key->second.end() ? value_t() : value->second;
}

std::pair<registry_t::text_t, registry_t::value_t> registry_t::get_value_at(const text_t& path, uint32_t index)
{
    std::lock_guard lock(tree_lock);
    const auto key = ustring_nocase_map_find(keys, path);
    if (key == keys.end() || index >= key->second.size())
        return {};
    const value_map_t& values = key->second;
    const auto distance = [index](uint32_t from) { return from > index ? from - index : index - from; };
    value_map_t::const_iterator at = values.begin();
    uint32_t from = 0;
    // A start must be strictly nearer to win. With 10 values, the cursor at 6 and index 7, the
    // distances are 7 from the beginning, 1 from the cursor and 3 from the end, so the walk is one
    // step from the cursor.
    if (cursor.values == &values && distance(cursor.index) < distance(from)) {
        at = cursor.at;
        from = cursor.index;
    }
    if (const uint32_t size = uint32_t(values.size()); distance(size) < distance(from)) {
        at = values.end();
        from = size;
    }
    // Signed, since the walk may go backwards: from the end of 10 values to index 9 is -1.
    std::advance(at, int64_t(index) - int64_t(from));
    cursor = {&values, at, index};
    return *at;
}

void registry_t::set_value(const text_t& path, const text_t& name, const value_t& value)
{
    std::lock_guard lock(tree_lock);
    // try_emplace keeps the spelling of the first store.
    store(keys.try_emplace(path).first->second, name, value);
}

void registry_t::store(value_map_t& values, const text_t& name, const value_t& value)
{
    const auto [entry, added] = values.try_emplace(name);
    // A value added before the cursor's moves its index on by one.
    if (added && cursor.values == &values && values.key_comp()(name, cursor.at->first))
        ++cursor.index;
    value_t& stored = entry->second;
    // Storing an equal value again returns here, so it causes no new save.
    if (stored == value)
        return;
    stored = value;
    changed = 1;
}

void registry_t::delete_key(const text_t& path)
{
    std::lock_guard lock(tree_lock);
    const auto key = ustring_nocase_map_find(keys, path);
    if (key == keys.end())
        return;
    // The cursor must be dropped before the erase frees the map it points to; a later map could
    // also reuse that address and be taken for this one.
    if (cursor.values == &key->second)
        cursor = {};
    keys.erase(key);
    changed = 1;
}

registry_t::key_map_t::iterator registry_t::end_of_subkeys(key_map_t::iterator first, const text_t& path)
{
    const size_t length = path.size();
    // Sorted order puts the matching paths side by side, so the first mismatch ends the run. The
    // caller must pass a `first` already past the path's own key, which would match too.
    return std::find_if(first, keys.end(), [&](const key_map_t::value_type& key) {
        if (key.first.size() < length)
            return true;
        for (size_t k = 0; k < length; ++k) {
            if (fold_ascii(key.first[k]) != fold_ascii(path[k]))
                return true;
        }
        return false;
    });
}

bool registry_t::get_key_info(const text_t& path, key_info_t& info)
{
    std::lock_guard lock(tree_lock);
    const auto key = ustring_nocase_map_find(keys, path);
    if (key == keys.end())
        return false;
    key_info_t result;
    const auto below = std::next(key);
    for (auto sub = below, end = end_of_subkeys(below, path); sub != end; ++sub) {
        ++result.subkeys;
        result.max_subkey_length = std::max(result.max_subkey_length, uint32_t(sub->first.size()));
    }
    result.values = uint32_t(key->second.size());
    for (const auto& [name, value] : key->second) {
        result.max_value_name_length = std::max(result.max_value_name_length, uint32_t(name.size()));
        result.max_value_data_length = std::max(result.max_value_data_length, uint32_t(value.data.size()));
    }
    // Assigned only after the key was found, so a failed call leaves the caller's struct as it
    // was.
    info = result;
    return true;
}

std::vector<registry_t::text_t> registry_t::list_subkeys(const text_t& path)
{
    std::lock_guard lock(tree_lock);
    // The path's own key, when present, is the lower bound and no subkey.
    auto first = keys.lower_bound(path);
    if (first != keys.end() && ustring_nocase_compare(first->first, path) == 0)
        ++first;
    std::vector<text_t> paths;
    for (auto sub = first, end = end_of_subkeys(first, path); sub != end; ++sub)
        paths.push_back(sub->first);
    return paths;
}

std::vector<registry_t::text_t> registry_t::list_value_names(const text_t& path)
{
    std::lock_guard lock(tree_lock);
    std::vector<text_t> names;
    const auto key = ustring_nocase_map_find(keys, path);
    if (key != keys.end()) {
        for (const auto& entry : key->second)
            names.push_back(entry.first);
    }
    return names;
}

void registry_t::warn(const zul::string_t<char>& text)
{
    if (host)
        host->warning("%s", text.c_str());
}

} // namespace windows
