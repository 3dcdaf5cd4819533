// The order in which scan results are offered, and the binding of update
// results to the installed games they apply to.

#include <string_view>

#include "install/filesystem_scanner.h"

namespace {

using possibility_t = filesystem_scanner_t::possibility_t;

// The search is case-sensitive and matches anywhere in either identifier.
bool is_demo(const possibility_t& p)
{
    return std::string_view(p.variant.desc->configid).find("demo") != std::string_view::npos ||
           std::string_view(p.variant.variant->id).find("demo") != std::string_view::npos;
}

} // namespace

// A later key counts only when the earlier ones are equal. Two results equal in every key give
// false both ways, which a sort requires.
bool possibility_less(const possibility_t& a, const possibility_t& b)
{
    if (is_demo(a) != is_demo(b))
        return !is_demo(a);
    const bool a_update = !a.variant.desc->upgradeid.empty();
    const bool b_update = !b.variant.desc->upgradeid.empty();
    if (a_update != b_update)
        return !a_update;
    // The ranking follows the numeric order of the status enumerators, so reordering them reorders
    // the offers.
    if (a.status != b.status)
        return a.status < b.status;
    if (a.installed != b.installed)
        return !a.installed;
    if (a.variant.desc->icon != b.variant.desc->icon)
        return a.variant.desc->icon < b.variant.desc->icon;
    // Reversed on purpose: 12 located files come before 9.
    return a.located > b.located;
}

// Binds the update at i to its first match among the installed games and inserts a bound copy
// behind it for each further match. With two matches for i = 3, entries 3 and 4 hold one target
// each.
bool filesystem_scanner_t::bind_updater(uint32_t i, const std::vector<zul::string_t<char>>& installed)
{
    if (i >= results.size())
        return false;
    const possibility_t& r = results[i];
    if (r.variant.desc->upgradeid.empty())
        return true;
    // Inserted copies are already bound, so a later call on one does not multiply it again.
    if (r.update_target.desc && r.update_target.variant)
        return true;
    // Taken out of the result now, because an insertion below may move the results and leave r
    // dangling.
    const zul::string_t<char> target_id = r.variant.desc->upgradeid;
    const system_variant_t* variant = r.variant.variant;
    size_t last = i;
    bool first = true;
    for (const zul::string_t<char>& key : installed) {
        const variant_ref_t found = catalogue->find(key);
        if (!found.desc || !found.variant || found.desc->configid != target_id)
            continue;
        for (const zul::string_t<char>& id : variant->upgradeids) {
            if (id != found.variant->id)
                continue;
            if (first) {
                results[last].update_target = found;
                first = false;
            } else {
                possibility_t copy = results[last];
                copy.update_target = found;
                results.insert(results.begin() + std::ptrdiff_t(++last), std::move(copy));
            }
        }
    }
    // With no match, last is still i and its target is unset, which gives false.
    const variant_ref_t& bound = results[last].update_target;
    return bound.desc && bound.variant;
}
