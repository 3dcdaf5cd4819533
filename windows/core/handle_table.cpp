#include "windows/core/handle_table.h"

#include "windows/core/process.h"

#include <algorithm>
#include <cstdio>

namespace windows {

handle_table_t::handle_table_t()
{
    for (uint32_t index = 0; index < slot_count; ++index)
        free_indices.push_back(index);
}

handle_table_t::~handle_table_t()
{
    clear();
    // What is left holds itself (objects whose holders point at each other):
    // delete it without letting the holders touch what is already gone, and
    // with no slot left to reach it through.
    slots.fill({});
    names.clear();
    handle_base_t::releases_suspended = true;
    while (!objects.empty()) {
        std::unique_ptr<handle_base_t> doomed = std::move(objects.back());
        objects.pop_back();
    }
    handle_base_t::releases_suspended = false;
}

int32_t handle_table_t::pop_free_index()
{
    if (free_indices.empty())
        return -1;
    const uint32_t index = free_indices.front();
    free_indices.pop_front();
    return int32_t(index);
}

uint32_t handle_table_t::allocate(std::unique_ptr<handle_base_t> object, const char16_t* name)
{
    return place(pop_free_index(), std::move(object), name);
}

uint32_t handle_table_t::place(int32_t index, std::unique_ptr<handle_base_t> object, const char16_t* name)
{
    if (index < 0)
        return 0;
    handle_base_t* held = object.get();
    objects.push_back(std::move(object));
    slots[index] = {held, base, 1, name ? named : uint16_t(0)};
    const uint32_t handle_value = value_of(base, uint32_t(index));
    if (name)
        names[zul::string_t<char16_t>(name)] = handle_value;
    held->handle = handle_value;
    return handle_value;
}

uint32_t handle_table_t::close_slot(int32_t index, uint32_t handle_value)
{
    slot_t& slot = slots[index];
    if (slot.base != base)
        return 0;
    if (slot.open_count != 0)
        --slot.open_count;
    slot.object->release(handle_value);
    return 1;
}

uint32_t handle_table_t::close(uint32_t handle_value, uint8_t handle_type)
{
    const int32_t index = index_of(handle_value);
    if (index < 0 || !slots[index].object || (handle_type != 0 && slots[index].object->type != handle_type))
        return 0;
    return close_slot(index, handle_value);
}

uint32_t handle_table_t::close_category(uint32_t handle_value, uint8_t mask)
{
    const int32_t index = index_of(handle_value);
    if (index < 0 || !slots[index].object || !(slots[index].object->category & mask))
        return 0;
    return close_slot(index, handle_value);
}

uint32_t handle_table_t::duplicate(uint32_t handle_value)
{
    const int32_t index = index_of(handle_value);
    if (index < 0 || !slots[index].object)
        return 0;
    const int32_t copy = pop_free_index();
    if (copy < 0)
        return 0;
    handle_base_t* object = slots[index].object;
    slots[copy] = {object, base, 1, duplicated};
    slots[index].flags |= duplicated;
    object->add_ref();
    return value_of(base, uint32_t(copy));
}

template <class Match>
uint32_t handle_table_t::find_next_matching(uint32_t after, bool any_process, Match match) const
{
    uint32_t start = 0;
    if (after != 0)
        start = ((after & 0xFFFF) - first_value) / 4 + 1;
    for (uint32_t index = start; index < slot_count; ++index) {
        const slot_t& slot = slots[index];
        if (slot.object && match(*slot.object) && (any_process || slot.base == base))
            return value_of(slot.base, index);
    }
    return 0;
}

uint32_t handle_table_t::find_next(uint8_t handle_type, uint32_t after, bool any_process) const
{
    return find_next_matching(after, any_process,
                              [handle_type](const handle_base_t& object) { return object.type == handle_type; });
}

uint32_t handle_table_t::find_next_category(uint8_t mask, uint32_t after, bool any_process) const
{
    return find_next_matching(after, any_process,
                              [mask](const handle_base_t& object) { return (object.category & mask) != 0; });
}

uint32_t handle_table_t::handle_of(const handle_base_t* object) const
{
    for (uint32_t index = 0; index < slot_count; ++index) {
        if (slots[index].object == object && slots[index].base == base)
            return value_of(base, index);
    }
    return 0;
}

live_handle_t<gdiobj_t> handle_table_t::stock_object(uint32_t index) const
{
    return index < stock_objects.size() ? stock_objects[index] : live_handle_t<gdiobj_t>();
}

void handle_table_t::make_permanent(live_reference_t& member, const live_reference_t& object)
{
    object.base()->ref_count = handle_base_t::closing_mark;
    member = object;
}

void handle_table_t::free_slot(uint32_t handle_value)
{
    pending_frees.push_back(handle_value);
    if (pending_frees.size() > 1)
        return;
    while (!pending_frees.empty()) {
        if (handle_base_t* object = release_slot(pending_frees.front())) {
            // Holders it lets go while it is destroyed must not free it again.
            ++object->live_count;
            auto entry = std::find_if(objects.rbegin(), objects.rend(),
                                      [object](const std::unique_ptr<handle_base_t>& owned) {
                                          return owned.get() == object;
                                      });
            if (entry != objects.rend()) {
                std::unique_ptr<handle_base_t> doomed = std::move(*entry);
                objects.erase(std::next(entry).base());
            }
        }
        pending_frees.pop_front();
    }
}

handle_base_t* handle_table_t::release_slot(uint32_t handle_value)
{
    const int32_t index = index_of(handle_value);
    if (index < 0 || !slots[index].object)
        return nullptr;
    handle_base_t* object = std::exchange(slots[index].object, nullptr);
    free_indices.push_back(uint32_t(index));
    const uint16_t flags = std::exchange(slots[index].flags, 0);
    if (flags & named) {
        // A name re-pointed at a newer handle is no longer this slot's.
        auto entry = std::find_if(names.begin(), names.end(),
                                  [index](const auto& name) { return index_of(name.second) == index; });
        if (entry != names.end())
            names.erase(entry);
    }
    if (flags & duplicated) {
        for (uint32_t other = 0; other < slot_count; ++other) {
            if (slots[other].object == object) {
                slots[other].flags &= ~duplicated;
                release_slot(value_of(slots[other].base, other));
            }
        }
    }
    return object;
}

bool handle_table_t::free_duplicate_slot(uint32_t handle_value)
{
    const int32_t index = index_of(handle_value);
    if (index < 0)
        return false;
    slot_t& slot = slots[index];
    // The object's own slot stays: holders and lookups use its handle.
    if (!slot.object || !(slot.flags & duplicated) || slot.open_count != 0 ||
        index_of(slot.object->handle) == index)
        return false;
    slot = {};
    free_indices.push_back(uint32_t(index));
    return true;
}

void handle_table_t::close_process_handles(uint32_t process_id)
{
    // The table's last pass deletes without counting.
    if (handle_base_t::releases_suspended)
        return;
    // Frees started below run at once, even inside an enclosing free.
    std::deque<uint32_t> suspended = std::exchange(pending_frees, {});
    const uint32_t process_base = process_id << 20;

    struct open_slot_t {
        uint32_t index;
        handle_base_t* object;
        uint64_t serial;
    };
    std::vector<open_slot_t> open;
    for (uint32_t index = 0; index < slot_count; ++index) {
        const slot_t& slot = slots[index];
        if (slot.object && (process_id == 0 || slot.base == process_base))
            open.push_back({index, slot.object, slot.object->serial});
    }
    std::stable_sort(open.begin(), open.end(),
                     [](const open_slot_t& a, const open_slot_t& b) { return a.serial > b.serial; });
    for (const open_slot_t& entry : open) {
        slot_t& slot = slots[entry.index];
        while (slot.open_count != 0) {
            --slot.open_count;
            if (slot.object != entry.object) {
                slot.open_count = 0;
                break;
            }
            entry.object->release(value_of(slot.base, entry.index));
        }
    }

    while (free_one_unheld(process_id)) {
    }
    pending_frees = std::move(suspended);
}

bool handle_table_t::free_one_unheld(uint32_t process_id)
{
    for (size_t position = objects.size(); position-- > 0;) {
        handle_base_t* object = objects[position].get();
        if (process_id != 0 && object->handle >> 20 != process_id)
            continue;
        int32_t index = index_of(object->handle);
        if (index < 0 || slots[index].object != object) {
            index = -1;
            for (uint32_t other = 0; other < slot_count && index < 0; ++other) {
                if (slots[other].object == object)
                    index = int32_t(other);
            }
        }
        if (index < 0) {
            // An enclosing free is destroying it; that free deletes it.
            objects[position].release();
            objects.erase(objects.begin() + std::ptrdiff_t(position));
            return true;
        }
        const uint32_t handle_value = value_of(slots[index].base, uint32_t(index));
        if (object->live_count == 0) {
            object->ref_count = 0;
            free_slot(handle_value);
            return true;
        }
        // A holder is still out: deleting the object would leave it reading
        // freed memory and freeing whatever reused the slot. Close it and
        // let the last holder free it.
        if (object->ref_count > 0) {
            object->ref_count = handle_base_t::closing_mark;
            object->close(handle_value);
            object->ref_count = 0;
            return true;
        }
    }
    return false;
}

void handle_table_t::clear()
{
    for (live_handle_t<gdiobj_t>& stock : stock_objects) {
        if (stock)
            stock.base()->ref_count = 0;
    }
    live_reference_t* const well_known[] = {&desktop_window, &desktop_bitmap, &desktop_thread,
                                            &idle_thread,    &ui_font_bold,   &ui_font};
    for (live_reference_t* member : well_known) {
        if (*member)
            member->base()->ref_count = 0;
    }
    while (!stock_objects.empty()) {
        stock_objects.back().reset();
        stock_objects.pop_back();
    }
    for (live_reference_t* member : well_known)
        member->reset();

    std::vector<live_handle_t<process_t>> processes;
    for (const std::unique_ptr<handle_base_t>& object : objects) {
        if (object->type == process_t::handle_type)
            processes.emplace_back(object->handle, static_cast<process_t*>(object.get()));
    }
    std::stable_sort(processes.begin(), processes.end(),
                     [](const live_reference_t& a, const live_reference_t& b) {
                         return a.base()->serial > b.base()->serial;
                     });
    for (live_handle_t<process_t>& process : processes) {
        close_process_handles(process->id);
        process.reset();
    }
    close_process_handles(0);
}

void handle_table_t::dump(uint32_t process_id) const
{
    for (const std::unique_ptr<handle_base_t>& object : objects) {
        if (process_id != 0 && object->handle >> 20 != process_id)
            continue;
        std::printf("%s - ref %lld, live %llu\n", object->describe(object->handle).c_str(),
                    static_cast<long long>(object->ref_count), static_cast<unsigned long long>(object->live_count));
    }
}

} // namespace windows
