// Window properties and registered messages: two maps keyed by text, an
// atom name being "#" and its decimal value. Keys compare exactly, case
// included. Names keep to the bounds of Windows' atoms, as window class
// names do.

#include "windows/core/errors.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/user/atom_names.h"
#include "windows/user/window.h"

namespace windows {

namespace {

// GetProp's key: any value up to FFFFh is an atom, 0 included.
zul::string_t<char16_t> atom_key(uint32_t atom)
{
    zul::string_t<char16_t> key(u"#");
    for (char digit : std::to_string(atom))
        key.push_back(char16_t(digit));
    return key;
}

} // namespace

template <bool wide>
bool windows_process_t::get_atom_name(uint32_t address, zul::string_t<char16_t>& name)
{
    return get_ustring_within<wide>(address, longest_atom_name, name);
}

template <bool wide>
uint32_t windows_process_t::SetPropAW(uint32_t hWnd, uint32_t lpString, uint32_t hData)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    zul::string_t<char16_t> name;
    if (!get_atom_name<wide>(lpString, name))
        return set_last_error(error_invalid_parameter, 0);
    return window->props.set(name, hData) ? 1 : set_last_error(error_not_enough_memory, 0);
}

// A name too long for an atom names no property.
template <bool wide>
uint32_t windows_process_t::GetPropAW(uint32_t hWnd, uint32_t lpString)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    zul::string_t<char16_t> name = atom_key(lpString);
    if (lpString > 0xFFFF && !get_atom_name<wide>(lpString, name))
        return 0;
    return window->props.get(name);
}

template <bool wide>
uint32_t windows_process_t::RemovePropAW(uint32_t hWnd, uint32_t lpString)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    zul::string_t<char16_t> name;
    return get_atom_name<wide>(lpString, name) ? window->props.remove(name) : 0;
}

// The same name gives the same number in every process for the
// environment's life; the numbers are string atoms, and past the last one
// a new name gets 0.
template <bool wide>
uint32_t windows_process_t::RegisterWindowMessageAW(uint32_t lpString)
{
    zul::string_t<char16_t> name;
    if (!get_atom_name<wide>(lpString, name))
        return set_last_error(error_invalid_parameter, 0);
    std::map<zul::string_t<char16_t>, uint32_t>& numbers = owner->registered_messages;
    if (const auto found = numbers.find(name); found != numbers.end())
        return found->second;
    if (numbers.size() >= string_atom_count)
        return set_last_error(error_not_enough_memory, 0);
    const uint32_t number = first_string_atom + uint32_t(numbers.size());
    numbers.emplace(std::move(name), number);
    return number;
}

#define VELMOX_PROPERTY_FORMS(W)                                                                                  \
    template uint32_t windows_process_t::SetPropAW<W>(uint32_t, uint32_t, uint32_t);                              \
    template uint32_t windows_process_t::GetPropAW<W>(uint32_t, uint32_t);                                        \
    template uint32_t windows_process_t::RemovePropAW<W>(uint32_t, uint32_t);                                     \
    template uint32_t windows_process_t::RegisterWindowMessageAW<W>(uint32_t);                                    \
    template bool windows_process_t::get_atom_name<W>(uint32_t, zul::string_t<char16_t>&);
VELMOX_PROPERTY_FORMS(false)
VELMOX_PROPERTY_FORMS(true)
#undef VELMOX_PROPERTY_FORMS

} // namespace windows
