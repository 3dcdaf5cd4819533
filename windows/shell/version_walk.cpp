/*
 * Walks a tree of length-prefixed nodes, one key per level, to find where a value lies in the
 * block. version_keys makes the path and version_walk follows it, narrowing its view to the
 * children of each matched node, so that later reads cannot leave that node. Offsets inside the
 * loop are relative to the current view, and base turns them back into block offsets. A missing
 * key gives an empty result, while a node that overruns its view throws.
 */
#include "windows/shell/version_walk.h"

#include "windows/core/ustring.h"

namespace windows {

namespace {

// A key longer than this is no key, whatever the block says.
constexpr uint64_t max_key_units = 1'000'000;

constexpr uint64_t align4(uint64_t offset) { return (offset + 3) & ~uint64_t(3); }

void check_not_past(uint64_t end, uint64_t size)
{
    if (end > size)
        throw zul::safe_buffer_error_t("Out of bounds (%llu is past %llu)", (unsigned long long)end,
                                       (unsigned long long)size);
}

[[noreturn]] void throw_subset(int64_t count, uint64_t offset, uint64_t size)
{
    throw zul::safe_buffer_error_t("Out of bounds subsetting size %lld from offset %llu/%llu", (long long)count,
                                   (unsigned long long)offset, (unsigned long long)size);
}

bool key_equals(const zul::safe_buffer_t& view, uint64_t at, const zul::string_t<char16_t>& key, uint64_t& key_end)
{
    // A mismatch does not end the scan, because key_end must lie past the key's terminator whether
    // or not the key matched.
    bool equal = true;
    uint64_t units = 0;
    for (; units < max_key_units; ++units) {
        const char16_t unit = view.get<uint16_t>(at + 2 * units);
        if (unit == 0)
            break;
        equal = equal && units < key.size() && key[units] == unit;
    }
    key_end = at + 2 * (units + 1);
    check_not_past(key_end, view.size());
    return equal && units == key.size();
}

} // namespace

std::optional<version_value_t> version_walk(const zul::safe_buffer_t& block,
                                            const std::vector<zul::string_t<char16_t>>& keys)
{
    zul::safe_buffer_t view = block;
    // Where the view starts in the block.
    uint64_t base = 0;
    for (size_t depth = 0; depth < keys.size(); ++depth) {
        uint64_t position = 0;
        for (;;) {
            if (position >= view.size())
                return std::nullopt;
            const uint16_t length = view.get<uint16_t>(position);
            const uint16_t value_length = view.get<uint16_t>(position + 2);
            // The value goes unused; the read only makes a header cut off before its third word
            // throw.
            view.get<uint16_t>(position + 4);
            uint64_t key_end = 0;
            if (key_equals(view, position + 6, keys[depth], key_end)) {
                // For a root at 0 with the 15-unit key "VS_VERSION_INFO", key_end is 6 + 2 * 16 =
                // 38 and the value starts at 40. Views begin at multiples of 4 in the block, so
                // aligning within a view also aligns within the block.
                const uint64_t value_at = align4(key_end);
                check_not_past(value_at, view.size());
                const uint64_t value_end = value_at + value_length;
                if (value_end > view.size())
                    throw_subset(value_length, value_at, view.size());
                const uint64_t children_at = align4(value_end);
                check_not_past(children_at, view.size());
                if (depth + 1 == keys.size())
                    return version_value_t{base + value_at, value_length};
                const uint64_t node_end = position + length;
                const int64_t children = int64_t(node_end) - int64_t(children_at);
                // The count is signed so that a node whose length ends before its own children is
                // caught; a count of 0 is valid and leaves an empty view, where the next key is
                // not found.
                if (node_end > view.size() || children < 0)
                    throw_subset(children, children_at, view.size());
                view = view.subset(children_at, uint64_t(children));
                base += children_at;
                break;
            }
            // A node of length 0 would be its own next sibling.
            if (length == 0)
                return std::nullopt;
            position = align4(position + length);
        }
    }
    // Reached only when there are no keys, since the last key returns from inside the loop.
    return std::nullopt;
}

std::vector<zul::string_t<char16_t>> version_keys(const zul::string_t<char16_t>& sub_block)
{
    zul::string_t<char16_t> path(u"VS_VERSION_INFO");
    path += sub_block;
    // A sub-block of "\" thus leaves the root name as the only key, which selects the root's own
    // value.
    ustring_trim_right(path, "\\");
    std::vector<zul::string_t<char16_t>> keys;
    ustring_split(path, u'\\', keys);
    return keys;
}

} // namespace windows
