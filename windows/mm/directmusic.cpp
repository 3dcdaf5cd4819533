#include "windows/mm/directmusic.h"

#include <atomic>

namespace windows {

namespace {

std::atomic<uint64_t> buffer_capacities{0};

zul::string_t<char> named(uint32_t handle_value, const char* interface_name)
{
    zul::string_t<char> text;
    return text.format("%Xh[%s]", handle_value, interface_name);
}

} // namespace

bool dm_buffer_t::fits(uint32_t capacity)
{
    return capacity <= max_capacity && buffer_capacities + capacity <= total_capacity;
}

dm_buffer_t::dm_buffer_t(handle_table_t& owner, const live_handle_t<directmusic_t>& directmusic, uint32_t capacity)
    : comobj_t(owner, handle_type), directmusic(directmusic), capacity(capacity)
{
    buffer_capacities += capacity;
}

dm_buffer_t::~dm_buffer_t() { buffer_capacities -= capacity; }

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
