#include "windows/core/handle_base.h"

#include "windows/core/handle_table.h"

namespace windows {

thread_local bool handle_base_t::releases_suspended = false;

handle_base_t::handle_base_t(handle_table_t& owner, uint8_t handle_type, uint8_t handle_category)
    : table(&owner), type(handle_type), category(handle_category), serial(owner.serial_counter++)
{
}

zul::string_t<char> handle_base_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%xh[Unknown]", handle_value);
}

void handle_base_t::close(uint32_t) {}

void handle_base_t::release(uint32_t handle_value)
{
    if (ref_count <= 0 || --ref_count != 0)
        return;
    ref_count = closing_mark;
    close(handle_value);
    ref_count = 0;
    if (live_count == 0)
        table->free_slot(handle_value);
}

void handle_base_t::free_if_unreferenced(uint32_t handle_value)
{
    if (live_count == 0 && ref_count == 0)
        table->free_slot(handle_value);
}

void live_reference_t::reset()
{
    handle_base_t* object = std::exchange(target, nullptr);
    const uint32_t handle_value = std::exchange(value, 0);
    if (!object || handle_base_t::releases_suspended || object->live_count == 0)
        return;
    if (--object->live_count == 0)
        object->free_if_unreferenced(handle_value);
}

} // namespace windows
