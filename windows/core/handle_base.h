#pragma once

#include "lib/string.h"

#include <concepts>
#include <cstdint>
#include <utility>

namespace windows {

class handle_table_t;

// Base of every object a guest reaches through a handle value. Two counts
// keep it alive:
// - `ref_count` counts opens (handles, duplicates, COM AddRef, owning
//   holders); at 0 the object is closed and the guest cannot use it again;
// - `live_count` counts host-side holders (`live_handle_t`); the object and
//   its slot stay until both counts are 0.
// A negative `ref_count` (`closing_mark`) means closing or permanent: no
// release lowers it, so a `close` that releases its own holders cannot free
// the object under itself, and stock objects survive every guest close.
// Both counts are 64 bits: a guest raises them by calls it can repeat
// without end (a saved DC state, a texture handle, a query of an interface
// it already has), and a count that wrapped to 0 would free an object still
// held, or close one still open.
class handle_base_t {
public:
    static constexpr int64_t closing_mark = INT64_MIN;

    // Categories, as bits.
    static constexpr uint8_t kernel = 1;
    static constexpr uint8_t gdi = 2;
    static constexpr uint8_t com = 4;

    handle_base_t(handle_table_t& owner, uint8_t handle_type, uint8_t handle_category);
    handle_base_t(const handle_base_t&) = delete;
    handle_base_t& operator=(const handle_base_t&) = delete;
    virtual ~handle_base_t() = default;

    // One line for logs and the table's leak dump.
    virtual zul::string_t<char> describe(uint32_t handle_value) const;
    // Runs once, when the last open reference goes.
    virtual void close(uint32_t handle_value);

    void add_ref()
    {
        if (ref_count >= 0)
            ++ref_count;
    }
    // Gives back one open reference; the last one closes the object, and
    // frees it when no holder is left.
    void release(uint32_t handle_value);
    // Frees the slot when nothing refers to the object any more.
    void free_if_unreferenced(uint32_t handle_value);

    handle_table_t* const table;
    const uint8_t type;
    const uint8_t category;
    int64_t ref_count = 1;
    uint64_t live_count = 0;
    // Creation order; 64 bits so that newest-first teardown never inverts.
    const uint64_t serial;
    // Written by the table when the object is allocated.
    uint32_t handle = 0;

    // Set on the thread that deletes the objects left at a table's
    // destruction, which may still hold each other: holders then let go
    // without touching their objects.
    static thread_local bool releases_suspended;
};

// The part of every holder that does not depend on the object's class: one
// unit of the object's `live_count`. Only `handle_base_t` is touched, so a
// holder of a class that is only declared can be stored and destroyed.
class live_reference_t {
public:
    live_reference_t() = default;
    live_reference_t(uint32_t handle_value, handle_base_t* held) : value(held ? handle_value : 0), target(held)
    {
        if (target)
            ++target->live_count;
    }
    live_reference_t(const live_reference_t& other) : live_reference_t(other.value, other.target) {}
    live_reference_t(live_reference_t&& other) noexcept
        : value(std::exchange(other.value, 0)), target(std::exchange(other.target, nullptr))
    {
    }
    live_reference_t& operator=(const live_reference_t& other)
    {
        live_reference_t copy(other);
        swap(copy);
        return *this;
    }
    live_reference_t& operator=(live_reference_t&& other) noexcept
    {
        live_reference_t taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~live_reference_t() { reset(); }

    // Gives the unit back; the last unit of a closed object frees it.
    void reset();
    void swap(live_reference_t& other) noexcept
    {
        std::swap(value, other.value);
        std::swap(target, other.target);
    }

    uint32_t handle() const { return value; }
    handle_base_t* base() const { return target; }
    explicit operator bool() const { return target != nullptr; }

private:
    uint32_t value = 0;
    handle_base_t* target = nullptr;
};

// A typed holder: {handle value, object}.
template <class T>
class live_handle_t : public live_reference_t {
public:
    live_handle_t() = default;
    live_handle_t(uint32_t handle_value, T* held) : live_reference_t(handle_value, held) {}
    template <class U>
    requires std::derived_from<U, T> && (!std::same_as<U, T>)
    live_handle_t(const live_handle_t<U>& other) : live_reference_t(other)
    {
    }

    T* object() const { return static_cast<T*>(base()); }
    T* operator->() const { return object(); }
    // Lets the object go and gives the handle value it had: a window
    // procedure answering with a handle it no longer keeps.
    uint32_t take_value()
    {
        const uint32_t value = handle();
        reset();
        return value;
    }
};

// An owning holder: besides its unit of `live_count` it owns one open
// reference, so the object stays open while it is held (a GDI object
// selected into a DC survives DeleteObject until deselected).
template <class T>
class handle_allocation_t {
public:
    handle_allocation_t() = default;
    handle_allocation_t(const handle_allocation_t&) = delete;
    handle_allocation_t& operator=(const handle_allocation_t&) = delete;
    ~handle_allocation_t() { reset(); }

    // Holding the object already held changes no count.
    handle_allocation_t& operator=(const live_handle_t<T>& next)
    {
        live_handle_t<T> previous = held;
        held = next;
        if (handle_base_t* object = held.base())
            object->add_ref();
        if (handle_base_t* object = previous.base())
            object->release(previous.handle());
        return *this;
    }
    void reset()
    {
        if (handle_base_t* object = held.base(); object && !handle_base_t::releases_suspended)
            object->release(held.handle());
        held.reset();
    }

    const live_handle_t<T>& holder() const { return held; }
    T* object() const { return held.object(); }
    uint32_t handle() const { return held.handle(); }

private:
    live_handle_t<T> held;
};

} // namespace windows
