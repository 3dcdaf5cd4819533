// DirectPlay's refusals and the lobby that never launched the game.

#include "tests/windows/core/heap_handle.h"
#include "tests/windows/mm/mm_fixture.h"

#include "windows/core/guid.h"
#include "windows/mm/com_object_as.h"
#include "windows/mm/directplay.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::guid_t;

constexpr uint32_t e_invalidarg = 0x80070057, e_nointerface = 0x80004002;

constexpr guid_t clsid_directplay{0xD1EB6D20, 0x8923, 0x11D0, {0x9D, 0x97, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}};
constexpr guid_t iid_idirectplay3{0x133EFE40, 0x32DC, 0x11D0, {0x9C, 0xFB, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}};
constexpr guid_t iid_lobby{0xAF465C71, 0x9588, 0x11CF, {0xA0, 0x20, 0x00, 0xAA, 0x00, 0x61, 0x57, 0xAC}};
// Of the two lobby interfaces, this is the one that QueryInterface grants below; iid_lobby is
// refused there.
constexpr guid_t iid_lobby2a{0x1BB4AF80, 0xA303, 0x11D0, {0x9C, 0x4F, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}};

class dplay_test : public mm_fixture_t {
protected:
    windows_process_t& p() { return process(); }
};

TEST_F(dplay_test, nothing_is_enumerated_and_connecting_fails)
{
    // A callback that would fault if it ran.
    EXPECT_EQ(p().DirectPlayEnumerateAW<false>(0xDEAD0000, 0), 0u);
    EXPECT_EQ(p().DirectPlayEnumerateAW<true>(0xDEAD0000, 0), 0u);
    // The class is right and the interface is not, so the maker has to check both ids.
    EXPECT_EQ(p().directplay_co_create(clsid_directplay, iid_lobby, at(0x10)), e_nointerface);
    ASSERT_EQ(p().directplay_co_create(clsid_directplay, iid_idirectplay3, at(0x10)), 0u);
    const uint32_t play = read32(at(0x10));
    EXPECT_EQ(p().IDP3_EnumConnections(play, 0, 0xDEAD0000, 0, 0), 0u);
    // DPERR_UNAVAILABLE, given even for a null interface pointer: the answer does not depend on
    // any object.
    EXPECT_EQ(p().IDP3_InitializeConnection(0, 0, 0), 0x887700FAu);
    EXPECT_EQ(p().IDP2_Release(play), 0u);
}

TEST_F(dplay_test, the_lobby_answers_not_lobbied_and_offers_its_second_interface)
{
    // The arguments around the out pointer are junk that must neither be followed nor cause a
    // refusal.
    ASSERT_EQ(p().DirectPlayLobbyCreateAW<true>(0x1111, at(0x10), 0x2222, 0x3333, 0x4444), 0u);
    const uint32_t lobby = read32(at(0x10));
    const uint32_t handle = p().com_object_handle(lobby);
    EXPECT_TRUE(p().com_object_as<windows::dp_lobby_t>(lobby));
    // DirectPlay's own methods check the object's kind, so a lobby passed as a DirectPlay
    // interface is refused.
    EXPECT_EQ(p().IDP3_EnumConnections(lobby, 0, 0, 0, 0), e_invalidarg);
    // A marker in the size slot: DPERR_NOTLOBBIED, 0x8877042E, must come back without a size being
    // written.
    write32(at(0x20), 0xAAAA);
    EXPECT_EQ(p().IDPL_GetConnectionSettings(lobby, 0, at(0x24), at(0x20)), 0x8877042Eu);
    EXPECT_EQ(read32(at(0x20)), 0xAAAAu);
    std::memcpy(host(at(0x30)), &iid_lobby, 16);
    EXPECT_EQ(p().IDPL_QueryInterface(lobby, at(0x30), at(0x40)), e_nointerface);
    std::memcpy(host(at(0x30)), &iid_lobby2a, 16);
    EXPECT_EQ(p().IDPL_QueryInterface(lobby, at(0x30), at(0x40)), 0u);
    const uint32_t lobby2 = read32(at(0x40));
    // The second interface has its own guest pointer, so a caller can release each one separately.
    EXPECT_NE(lobby2, lobby);
    // The first release leaves the lobby to the second interface.
    EXPECT_EQ(p().IDPL_Release(lobby), 0u);
    EXPECT_TRUE(p().com_object_as<windows::dp_lobby_t>(lobby2));
    // This drops the last reference. The handle saved from the first pointer shows that the lobby
    // object itself is gone, not just the pointer to it.
    EXPECT_EQ(p().IDPL_Release(lobby2), 0u);
    EXPECT_EQ(p().com_object_of(handle), nullptr);
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

// With the guest heap full no interface can be made: each creator fails
// with E_OUTOFMEMORY and leaves no object behind.
TEST_F(dplay_test, creators_without_guest_room_fail_and_keep_nothing)
{
    constexpr uint32_t e_outofmemory = 0x8007000E;
    const guid_t clsid_directmusic{0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
    const guid_t iid_idirectmusic{0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};
    // A small heap that cannot grow, filled up.
    p().process_heap = make_heap_handle(environment(), holder.handle(), 0x1000, false);
    // Large blocks go first, then smaller ones fill the gaps left: when 0x100 no longer fits, 0x10
    // may, and after that 0xC. Stopping after the large size could leave room for an interface and
    // let a creator succeed.
    for (uint32_t size : {0x100u, 0x10u, 0xCu})
        while (p().heap_alloc(p().process_heap.handle(), 0, size) != 0) {
        }
    // A marker that has to survive all four failures, as a failed creator must not store a
    // pointer.
    write32(at(0x10), 0x5EE1);
    EXPECT_EQ(p().DirectInputCreateA(0, 0x500, at(0x10), 0), e_outofmemory);
    EXPECT_EQ(p().DirectPlayLobbyCreateAW<false>(0, at(0x10), 0, 0, 0), e_outofmemory);
    EXPECT_EQ(p().directplay_co_create(clsid_directplay, iid_idirectplay3, at(0x10)), e_outofmemory);
    EXPECT_EQ(p().directmusic_co_create(clsid_directmusic, iid_idirectmusic, at(0x10)), e_outofmemory);
    EXPECT_EQ(read32(at(0x10)), 0x5EE1u);
    // An error code alone would not show a host object left without an interface, so the handle
    // table is searched from the start for each type; 0 means none was found. The cast prints the
    // type as a number, where a uint8_t would print as a character.
    for (uint8_t type : {40, 42, 49, 50})
        EXPECT_EQ(p().handles->find_next(type, 0, true), 0u) << int(type);
}

} // namespace
} // namespace windows_test
