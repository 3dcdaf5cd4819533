// Window properties and registered messages: two maps keyed by text, an
// atom name being "#" and its decimal value. Keys compare exactly, case
// included.

#include "windows/core/errors.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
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
uint32_t windows_process_t::SetPropAW(uint32_t hWnd, uint32_t lpString, uint32_t hData)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    window->props[get_ustring<wide>(lpString, -1)] = hData;
    return 1;
}

template <bool wide>
uint32_t windows_process_t::GetPropAW(uint32_t hWnd, uint32_t lpString)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    const auto found = window->props.find(lpString <= 0xFFFF ? atom_key(lpString) : get_ustring<wide>(lpString, -1));
    return found == window->props.end() ? 0 : found->second;
}

template <bool wide>
uint32_t windows_process_t::RemovePropAW(uint32_t hWnd, uint32_t lpString)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    const auto found = window->props.find(get_ustring<wide>(lpString, -1));
    if (found == window->props.end())
        return 0;
    const uint32_t value = found->second;
    window->props.erase(found);
    return value;
}

// The same name gives the same number in every process for the
// environment's life.
template <bool wide>
uint32_t windows_process_t::RegisterWindowMessageAW(uint32_t lpString)
{
    const auto [entry, added] = owner->registered_messages.try_emplace(get_ustring<wide>(lpString, -1),
                                                                       owner->next_registered_message);
    if (added)
        ++owner->next_registered_message;
    return entry->second;
}

#define VELMOX_PROPERTY_FORMS(W)                                                                                  \
    template uint32_t windows_process_t::SetPropAW<W>(uint32_t, uint32_t, uint32_t);                              \
    template uint32_t windows_process_t::GetPropAW<W>(uint32_t, uint32_t);                                        \
    template uint32_t windows_process_t::RemovePropAW<W>(uint32_t, uint32_t);                                     \
    template uint32_t windows_process_t::RegisterWindowMessageAW<W>(uint32_t);
VELMOX_PROPERTY_FORMS(false)
VELMOX_PROPERTY_FORMS(true)
#undef VELMOX_PROPERTY_FORMS

} // namespace windows
