#pragma once

#include "lib/string.h"
#include "windows/core/handle_base.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace zul {
struct logger_t;
}

namespace windows {

class gdiobj_t;
class wnd_t;
class bitmap_t;
class thread_t;
class font_t;
class heap_t;
class guest_block_t;

// The environment's one table of 4,096 slots, shared by every process, and
// the owner of every object behind a guest handle.
//
// Handle values: bits 0-15 are 0C00h + 4 x slot index (so 0C00h-4BFCh),
// bits 20-31 the id of the process that was current when the handle was
// made. Lookups use the low 16 bits only (bits 0-1 ignored); `close`,
// `find_next` and `handle_of` also compare the process bits.
//
// Freed indices go to the back of the queue, so a handle value comes back
// only after every other free index has been used. Destruction is kept
// non-recursive by `pending_frees`: an object whose destructor releases
// other objects only queues them, and they are freed after it.
class handle_table_t {
public:
    static constexpr uint32_t slot_count = 4096;
    static constexpr uint32_t first_value = 0x0C00;
    static constexpr uint32_t end_value = first_value + 4 * slot_count;
    // Slot flags.
    static constexpr uint16_t duplicated = 1;
    static constexpr uint16_t named = 2;
    // The most characters of a kernel object's name, MAX_PATH as on
    // Windows: the calls that create or open a named object read no more of
    // a name and refuse a longer one, so that the names kept here take at
    // most this much for each slot.
    static constexpr size_t longest_name = 260;

    struct slot_t {
        handle_base_t* object = nullptr;
        uint32_t base = 0;
        // The guest's opens through this slot; an interface a program asks
        // for again and again adds one each time, so the count stops at its
        // top rather than wrap and let the slot go while it is open.
        uint32_t open_count = 0;
        uint16_t flags = 0;
    };

    handle_table_t();
    handle_table_t(const handle_table_t&) = delete;
    handle_table_t& operator=(const handle_table_t&) = delete;
    ~handle_table_t();

    // The slot index of a handle value, or -1 outside the table's range.
    static int32_t index_of(uint32_t handle_value)
    {
        const uint32_t low = handle_value & 0xFFFF;
        return low >= first_value && low < end_value ? int32_t((low - first_value) >> 2) : -1;
    }
    // No type and no process check: callers test the type themselves.
    handle_base_t* lookup(uint32_t handle_value) const
    {
        const int32_t index = index_of(handle_value);
        return index < 0 ? nullptr : slots[index].object;
    }

    // Takes the object and gives its handle, which owns the object's first
    // reference; 0 (the object deleted) when every slot is in use. A name
    // already present moves to the new handle.
    uint32_t allocate(std::unique_ptr<handle_base_t> object, const char16_t* name = nullptr);

    // A free slot taken before its object exists, for a call that changes
    // something on the host to make its object (CreateFile empties a file):
    // with the table full it fails before it has changed anything. Until
    // `fill` the slot holds nothing, so no lookup finds it; dropped
    // unfilled, its index goes back to the front of the free indices, where
    // it was taken from.
    class reserved_slot_t {
    public:
        explicit reserved_slot_t(handle_table_t& table) : table(table), index(table.pop_free_index()) {}
        reserved_slot_t(const reserved_slot_t&) = delete;
        reserved_slot_t& operator=(const reserved_slot_t&) = delete;
        ~reserved_slot_t()
        {
            if (index >= 0)
                table.free_indices.push_front(uint32_t(index));
        }
        // False when every slot was in use.
        explicit operator bool() const { return index >= 0; }
        // As `allocate`, into the reserved slot: 0 (the object deleted)
        // when there was none.
        uint32_t fill(std::unique_ptr<handle_base_t> object)
        {
            return table.place(std::exchange(index, -1), std::move(object), nullptr);
        }

    private:
        handle_table_t& table;
        int32_t index;
    };

    // 1 when the handle was accepted (also for a permanent object, which
    // stays), 0 for a bad handle, the wrong type (0 takes any) or a handle
    // made under another process.
    uint32_t close(uint32_t handle_value, uint8_t handle_type = 0);
    // As `close`, for an object whose category shares a bit with the mask.
    uint32_t close_category(uint32_t handle_value, uint8_t mask);
    // A further handle of the same object, or 0.
    uint32_t duplicate(uint32_t handle_value);
    // The next handle of that type after `after` (0 from the start) of the
    // current process, or of any process; 0 when there is none.
    uint32_t find_next(uint8_t handle_type, uint32_t after, bool any_process) const;
    uint32_t find_next_category(uint8_t mask, uint32_t after, bool any_process) const;
    // The lowest slot of the current process holding the object, or 0.
    uint32_t handle_of(const handle_base_t* object) const;
    // The value of a handle's slot under the process that made it: the low
    // bits and process bits of the value given dropped. The value must lie
    // in the table's range.
    uint32_t slot_value(uint32_t handle_value) const
    {
        const int32_t index = index_of(handle_value);
        return value_of(slots[index].base, uint32_t(index));
    }

    live_handle_t<gdiobj_t> stock_object(uint32_t index) const;
    template <class T>
    void set_stock_object(uint32_t index, const live_handle_t<T>& object)
    {
        static_assert(std::derived_from<T, gdiobj_t>, "stock objects are GDI objects");
        if (stock_objects.size() <= index)
            stock_objects.resize(index + 1);
        make_permanent(stock_objects[index], object);
    }
    void set_desktop_window(const live_handle_t<wnd_t>& object) { make_permanent(desktop_window, object); }
    void set_desktop_bitmap(const live_handle_t<bitmap_t>& object) { make_permanent(desktop_bitmap, object); }
    void set_desktop_thread(const live_handle_t<thread_t>& object) { make_permanent(desktop_thread, object); }
    void set_idle_thread(const live_handle_t<thread_t>& object) { make_permanent(idle_thread, object); }
    void set_ui_font_bold(const live_handle_t<font_t>& object) { make_permanent(ui_font_bold, object); }
    void set_ui_font(const live_handle_t<font_t>& object) { make_permanent(ui_font, object); }

    // Frees the slot (and the object's other slots) and deletes the object,
    // now or after the free already in progress.
    void free_slot(uint32_t handle_value);
    // Empties the handle's slot and its duplicates; the object it held.
    handle_base_t* release_slot(uint32_t handle_value);
    // Empties one duplicate slot whose open count is 0, leaving the object
    // and its other slots; false for any other slot. A further COM interface
    // released while its object lives on gives its slot back this way.
    bool free_duplicate_slot(uint32_t handle_value);
    // A new unnamed object built from (table, arguments), with one holder
    // of it; empty (the object deleted) when every slot is in use.
    template <class T, class... Arguments>
    live_handle_t<T> create(Arguments&&... arguments)
    {
        auto object = std::make_unique<T>(*this, std::forward<Arguments>(arguments)...);
        T* held = object.get();
        const uint32_t handle_value = allocate(std::move(object));
        return handle_value ? live_handle_t<T>(handle_value, held) : live_handle_t<T>();
    }
    // What a named create gives: the new handle (0 when the table is full),
    // whether the name was taken already, and the object when it is a T
    // (a name held by another type gives a handle of that object).
    template <class T>
    struct named_t {
        uint32_t handle = 0;
        bool existed = false;
        live_handle_t<T> object;
    };
    // A duplicate handle of whatever object holds the name, the arguments
    // ignored; otherwise a new object under the name.
    template <class T, class... Arguments>
    named_t<T> create_named(const zul::string_t<char16_t>& name, Arguments&&... arguments)
    {
        named_t<T> result;
        if (const auto found = names.find(name); found != names.end()) {
            result.existed = true;
            result.handle = duplicate(found->second);
            handle_base_t* object = lookup(result.handle);
            if (result.handle && object->type == T::handle_type)
                result.object = live_handle_t<T>(result.handle, static_cast<T*>(object));
            return result;
        }
        auto object = std::make_unique<T>(*this, std::forward<Arguments>(arguments)...);
        T* held = object.get();
        result.handle = allocate(std::move(object), name.c_str());
        if (result.handle)
            result.object = live_handle_t<T>(result.handle, held);
        return result;
    }
    // A growable heap over the block, unnamed.
    live_handle_t<heap_t> create_heap(zul::logger_t* channel, guest_block_t first_block);

    // The next free index, or -1 when every slot is in use.
    int32_t pop_free_index();

    // Closes every handle made under the process (0: every process), newest
    // object first, and frees its objects. An object that a holder still
    // holds is closed and keeps its slot: its last holder frees it.
    void close_process_handles(uint32_t process_id);
    // Teardown: stock and well-known objects, then each process's handles.
    void clear();
    // Prints "<describe> - ref R, live L" for each object of the process
    // (0: every process), to find leaks.
    void dump(uint32_t process_id) const;

    // The current process's id << 20; new handles carry it.
    uint32_t base = 0;
    uint64_t serial_counter = 0;
    std::deque<uint32_t> free_indices;
    std::vector<std::unique_ptr<handle_base_t>> objects;
    std::map<zul::string_t<char16_t>, uint32_t> names;
    std::deque<uint32_t> pending_frees;
    std::array<slot_t, slot_count> slots;
    std::vector<live_handle_t<gdiobj_t>> stock_objects;
    live_handle_t<wnd_t> desktop_window;
    live_handle_t<bitmap_t> desktop_bitmap;
    live_handle_t<thread_t> desktop_thread;
    live_handle_t<thread_t> idle_thread;
    live_handle_t<font_t> ui_font_bold;
    live_handle_t<font_t> ui_font;

private:
    static uint32_t value_of(uint32_t slot_base, uint32_t index) { return slot_base + first_value + 4 * index; }
    // Enters the object into the free slot `index`; 0 for an index below 0.
    uint32_t place(int32_t index, std::unique_ptr<handle_base_t> object, const char16_t* name);
    uint32_t close_slot(int32_t index, uint32_t handle_value);
    template <class Match>
    uint32_t find_next_matching(uint32_t after, bool any_process, Match match) const;
    // Stores a holder and makes its object permanent; the member's old
    // object loses its holder unit.
    void make_permanent(live_reference_t& member, const live_reference_t& object);
    // Releases the objects of the process that no holder keeps, newest
    // first; true when it changed something and the walk must start again.
    bool free_one_unheld(uint32_t process_id);
};

// The handle value a typed holder carries.
enum class held_as_t : uint8_t {
    given, // the value looked up
    own,   // the object's first handle, whatever duplicate was looked up
    slot,  // `handle_table_t::slot_value` of the value looked up
};

// The holder of the object behind a handle value when it has T's handle
// type, else empty; with `open_only`, empty too for a closed object (open
// count 0) that holders still keep.
template <class T>
live_handle_t<T> lookup_as(const handle_table_t& table, uint32_t handle_value, held_as_t held_as = held_as_t::given,
                           bool open_only = false)
{
    handle_base_t* const object = table.lookup(handle_value);
    if (!object || object->type != T::handle_type || (open_only && object->ref_count == 0))
        return {};
    const uint32_t held = held_as == held_as_t::own    ? object->handle
                          : held_as == held_as_t::slot ? table.slot_value(handle_value)
                                                       : handle_value;
    return {held, static_cast<T*>(object)};
}

} // namespace windows
