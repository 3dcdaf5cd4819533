#include "windows/mm/directmusic.h"

namespace windows {

namespace {

zul::string_t<char> named(uint32_t handle_value, const char* interface_name)
{
    zul::string_t<char> text;
    return text.format("%Xh[%s]", handle_value, interface_name);
}

} // namespace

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
