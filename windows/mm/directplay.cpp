// dplayx.dll and the IDirectPlay2/3 and IDirectPlayLobby/2 bodies: no
// provider or connection is ever reported, and connecting always fails.

#include "windows/core/errors.h"
#include "windows/mm/directplay.h"

#include "windows/core/guid.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/mm/com_object_as.h"

namespace windows {

namespace {

constexpr uint32_t dp_ok = 0;
constexpr uint32_t dperr_unavailable = 0x887700FA;
constexpr uint32_t dperr_notlobbied = 0x8877042E;

constexpr guid_t clsid_directplay{0xD1EB6D20, 0x8923, 0x11D0, {0x9D, 0x97, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}};
constexpr guid_t iid_idirectplay3{0x133EFE40, 0x32DC, 0x11D0, {0x9C, 0xFB, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}};
constexpr guid_t iid_lobby2{0x0194C220, 0xA303, 0x11D0, {0x9C, 0x4F, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}};
constexpr guid_t iid_lobby2a{0x1BB4AF80, 0xA303, 0x11D0, {0x9C, 0x4F, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}};

} // namespace

zul::string_t<char> directplay_t::describe(uint32_t handle_value) const
{
    zul::string_t<char> text;
    return text.format("%Xh[IDirectPlay]", handle_value);
}

zul::string_t<char> dp_lobby_t::describe(uint32_t handle_value) const
{
    zul::string_t<char> text;
    return text.format("%Xh[IDirectPlayLobby]", handle_value);
}

// Only the IDirectPlay3 interface of the DirectPlay class is made here. Any other pair gets
// e_nointerface before an object is created.
uint32_t windows_process_t::directplay_co_create(const guid_t& clsid, const guid_t& iid, uint32_t ppv)
{
    if (!guid_equal(clsid, clsid_directplay) || !guid_equal(iid, iid_idirectplay3))
        return e_nointerface;
    const live_handle_t<directplay_t> object = handles->create<directplay_t>();
    if (!object)
        return e_outofmemory;
    return give_com_object(ppv, "IDirectPlay3", object.handle(), 3);
}

// Reports success without calling the game's callback, which a game sees as an empty list of
// providers. The character width makes no difference, as no name is ever passed.
template <bool wide>
uint32_t windows_process_t::DirectPlayEnumerateAW(uint32_t, uint32_t)
{
    return dp_ok;
}

// Only the out-pointer is used. The game starts with the first lobby interface and asks
// IDPL_QueryInterface for the second.
template <bool wide>
uint32_t windows_process_t::DirectPlayLobbyCreateAW(uint32_t, uint32_t lplpDPL, uint32_t, uint32_t, uint32_t)
{
    const live_handle_t<dp_lobby_t> object = handles->create<dp_lobby_t>();
    if (!object)
        return e_outofmemory;
    return give_com_object(lplpDPL, "IDirectPlayLobby", object.handle());
}

// The template bodies are visible only in this source file, so both widths must be instantiated
// here for callers elsewhere to link.
template uint32_t windows_process_t::DirectPlayEnumerateAW<false>(uint32_t, uint32_t);
template uint32_t windows_process_t::DirectPlayEnumerateAW<true>(uint32_t, uint32_t);
template uint32_t windows_process_t::DirectPlayLobbyCreateAW<false>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::DirectPlayLobbyCreateAW<true>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);

uint32_t windows_process_t::IDP2_Release(uint32_t self) { return com_release_as<directplay_t>(self, nullptr); }

// As with the providers, success without a callback means that there are no connections to list.
uint32_t windows_process_t::IDP3_EnumConnections(uint32_t self, uint32_t, uint32_t, uint32_t, uint32_t)
{
    return com_object_as<directplay_t>(self) ? dp_ok : e_invalidarg;
}

// Answers the same for any arguments, even a dead object, since no connection exists to
// initialise.
uint32_t windows_process_t::IDP3_InitializeConnection(uint32_t, uint32_t, uint32_t) { return dperr_unavailable; }

uint32_t windows_process_t::IDPL_QueryInterface(uint32_t self, uint32_t riid, uint32_t ppvObj)
{
    const live_handle_t<dp_lobby_t> lobby = com_object_as<dp_lobby_t>(self);
    if (!lobby)
        return e_invalidarg;
    const guid_t iid = read_guid(riid);
    // The Unicode and ANSI forms of the second lobby interface are both accepted and get the same
    // one.
    if (!guid_equal(iid, iid_lobby2) && !guid_equal(iid, iid_lobby2a))
        return e_nointerface;
    // Adds an interface to the existing lobby rather than making another object, so both
    // interfaces reach the same handle.
    return new_com_interface(ppvObj, "IDirectPlayLobby2", lobby.handle(), 2) ? dp_ok : e_outofmemory;
}

uint32_t windows_process_t::IDPL_GetConnectionSettings(uint32_t self, uint32_t, uint32_t, uint32_t)
{
    // A live lobby answers that the game was not launched from a lobby, so there are no settings
    // to read. The unnamed arguments, buffer and size among them, are left untouched.
    return com_object_as<dp_lobby_t>(self) ? dperr_notlobbied : e_invalidarg;
}

uint32_t windows_process_t::IDPL_Release(uint32_t self) { return com_release_as<dp_lobby_t>(self, nullptr); }

} // namespace windows
