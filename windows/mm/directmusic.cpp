/*
 * Gives every DirectMusic object its text for handle listings and rations the room that music
 * buffers may claim. A caller takes a hold from the process-wide budget through reserve, then
 * moves it into the new buffer, which keeps it as a member.
 */
#include "windows/mm/directmusic.h"

namespace windows {

namespace {

constinit zul::shared_budget_t buffer_capacities{dm_buffer_t::total_capacity};

zul::string_t<char> named(uint32_t handle_value, const char* interface_name)
{
    zul::string_t<char> text;
    return text.format("%Xh[%s]", handle_value, interface_name);
}

} // namespace

std::optional<zul::shared_budget_t::hold_t> dm_buffer_t::reserve(uint32_t capacity)
{
    zul::shared_budget_t::hold_t hold(buffer_capacities);
    // The single-buffer limit is tested first, so 1 MiB plus one byte is refused without touching
    // the shared budget, while exactly 1 MiB goes on to it.
    if (capacity > max_capacity || !hold.resize(capacity))
        return std::nullopt;
    return hold;
}

// Capacity must stay declared before held: it reads the amount while the hold is still in the
// argument, before the move.
dm_buffer_t::dm_buffer_t(handle_table_t& owner, const live_handle_t<directmusic_t>& directmusic,
                         zul::shared_budget_t::hold_t&& reserved)
    : comobj_t(owner, handle_type), directmusic(directmusic), capacity(uint32_t(reserved.amount())),
      held(std::move(reserved))
{
}

zul::string_t<char> directmusic_t::describe(uint32_t handle_value) const { return named(handle_value, "IDirectMusic"); }
zul::string_t<char> dm_loader_t::describe(uint32_t handle_value) const { return named(handle_value, "IDirectMusicLoader"); }
zul::string_t<char> dm_buffer_t::describe(uint32_t handle_value) const { return named(handle_value, "IDirectMusicBuffer"); }
zul::string_t<char> dm_collection_t::describe(uint32_t handle_value) const
{
    return named(handle_value, "IDirectMusicCollection");
}
zul::string_t<char> dm_instrument_t::describe(uint32_t handle_value) const
{
    return named(handle_value, "IDirectMusicInstrument");
}
zul::string_t<char> ref_clock_t::describe(uint32_t handle_value) const { return named(handle_value, "IReferenceClock"); }
zul::string_t<char> dm_port_t::describe(uint32_t handle_value) const { return named(handle_value, "IDirectMusicPort"); }

} // namespace windows
