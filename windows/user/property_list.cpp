/*
 * Keeps one window's values by name and charges each new entry to a budget that all lists share. A
 * place is taken before an entry goes in and given back when it is removed or the list ends, so
 * the budget's count matches the entries that exist.
 */
#include "windows/user/property_list.h"

#include "lib/shared_budget.h"
#include "windows/user/atom_names.h"

namespace windows {

namespace {

constinit zul::shared_budget_t held_entries{string_atom_count};

} // namespace

property_list_t::~property_list_t() { held_entries.give(entries.size()); }

bool property_list_t::set(const zul::string_t<char16_t>& name, uint32_t value)
{
    const auto found = entries.find(name);
    // Replacing a value needs no place, so it works even when the budget is used up.
    if (found != entries.end()) {
        found->second = value;
        return true;
    }
    if (!held_entries.take(1))
        return false;
    entries.emplace(name, value);
    return true;
}

uint32_t property_list_t::get(const zul::string_t<char16_t>& name) const
{
    const auto found = entries.find(name);
    return found == entries.end() ? 0 : found->second;
}

uint32_t property_list_t::remove(const zul::string_t<char16_t>& name)
{
    const auto found = entries.find(name);
    if (found == entries.end())
        return 0;
    const uint32_t value = found->second;
    entries.erase(found);
    held_entries.give(1);
    return value;
}

size_t property_list_t::held() { return size_t(held_entries.held()); }

} // namespace windows
