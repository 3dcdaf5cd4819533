/*
 * Connects guest memory windows and I/O ports to member functions of device objects. The setters
 * choose a static trampoline instantiated for one member function and store its address in the
 * record; a call then passes the record back, and the trampoline finds the object through owner.
 * Bound trampolines catch exceptions and hand them to the CPU in the record, while constant and
 * no-op entries touch neither pointer. Owner and cpu must therefore be set before a bound entry is
 * called.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace i386 {

// A forward declaration is enough, as only pointers and references to the CPU are used here.
class i386_t;

// Turns the exception being handled into the CPU's pending fault (a guest
// fault) or pending error (anything else). Called from a catch block.
void capture_exception(i386_t& cpu) noexcept;

// A memory window or I/O port handler: six plain function pointers bound to
// an owner object, so the run core reaches a device with one indirect call.
// Every bound member runs inside the exception capture: no exception ever
// leaves a record; a failed read yields 0.
struct i386_handler_t {
    using read8_t = uint8_t (*)(const i386_handler_t*, uint32_t address);
    using read16_t = uint16_t (*)(const i386_handler_t*, uint32_t address);
    using read32_t = uint32_t (*)(const i386_handler_t*, uint32_t address);
    using write8_t = void (*)(const i386_handler_t*, uint32_t address, uint8_t value);
    using write16_t = void (*)(const i386_handler_t*, uint32_t address, uint16_t value);
    using write32_t = void (*)(const i386_handler_t*, uint32_t address, uint32_t value);

    void* owner = nullptr;  // null: the record is free
    // Dereferenced only when a bound member throws, so a missing CPU would not show until the
    // first failure.
    i386_t* cpu = nullptr;
    // An entry that is never set reads as all ones in its width and ignores writes, so each
    // pointer can be called from the start.
    read8_t read8 = &constant<uint8_t, 0xFF>;
    read16_t read16 = &constant<uint16_t, 0xFFFF>;
    read32_t read32 = &constant<uint32_t, 0xFFFFFFFF>;
    write8_t write8 = &nop<uint8_t>;
    write16_t write16 = &nop<uint16_t>;
    write32_t write32 = &nop<uint32_t>;

    // The member is a template argument, not stored data, so each one gets its own trampoline and
    // the record needs no room for it. T must be the type whose address was stored in owner,
    // because the trampoline casts back from void*. Returning the record lets setters be chained.
    template <class T, uint8_t (T::*m)(uint32_t)>
    i386_handler_t* set_read8() { read8 = &bound_read<T, uint8_t, m>; return this; }
    template <class T, uint16_t (T::*m)(uint32_t)>
    i386_handler_t* set_read16() { read16 = &bound_read<T, uint16_t, m>; return this; }
    template <class T, uint32_t (T::*m)(uint32_t)>
    i386_handler_t* set_read32() { read32 = &bound_read<T, uint32_t, m>; return this; }
    template <class T, void (T::*m)(uint32_t, uint8_t)>
    i386_handler_t* set_write8() { write8 = &bound_write<T, uint8_t, m>; return this; }
    template <class T, void (T::*m)(uint32_t, uint16_t)>
    i386_handler_t* set_write16() { write16 = &bound_write<T, uint16_t, m>; return this; }
    template <class T, void (T::*m)(uint32_t, uint32_t)>
    i386_handler_t* set_write32() { write32 = &bound_write<T, uint32_t, m>; return this; }

    // All three widths from one byte member: lowest address in the lowest
    // byte, ascending, the whole composite inside one capture (the first
    // failing byte ends it).
    template <class T, uint8_t (T::*m)(uint32_t)>
    i386_handler_t* set_read8_all()
    {
        // A single byte needs no composing, so the plain trampoline serves it; the wider entries
        // repeat the same member.
        read8 = &bound_read<T, uint8_t, m>;
        read16 = &composed_read<T, uint16_t, m>;
        read32 = &composed_read<T, uint32_t, m>;
        return this;
    }
    template <class T, void (T::*m)(uint32_t, uint8_t)>
    i386_handler_t* set_write8_all()
    {
        write8 = &bound_write<T, uint8_t, m>;
        write16 = &composed_write<T, uint16_t, m>;
        write32 = &composed_write<T, uint32_t, m>;
        return this;
    }

    // The value is part of the trampoline's type, so a constant entry works without an owner.
    template <uint8_t v> i386_handler_t* set_read8_const() { read8 = &constant<uint8_t, v>; return this; }
    template <uint16_t v> i386_handler_t* set_read16_const() { read16 = &constant<uint16_t, v>; return this; }
    template <uint32_t v> i386_handler_t* set_read32_const() { read32 = &constant<uint32_t, v>; return this; }
    i386_handler_t* set_write8_nop() { write8 = &nop<uint8_t>; return this; }
    i386_handler_t* set_write16_nop() { write16 = &nop<uint16_t>; return this; }
    i386_handler_t* set_write32_nop() { write32 = &nop<uint32_t>; return this; }

private:
    template <class V, V v>
    static V constant(const i386_handler_t*, uint32_t) { return v; }
    template <class V>
    static void nop(const i386_handler_t*, uint32_t, V) {}

    template <class T, class V, V (T::*m)(uint32_t)>
    static V bound_read(const i386_handler_t* record, uint32_t address)
    {
        try {
            // The cast recovers the type that was lost in the void pointer and is unchecked.
            return (static_cast<T*>(record->owner)->*m)(address);
        } catch (...) {
            capture_exception(*record->cpu);
            // The caller gets an ordinary 0, so a failure can be told from a real zero only by
            // what was recorded on the CPU.
            return 0;
        }
    }
    template <class T, class V, void (T::*m)(uint32_t, V)>
    static void bound_write(const i386_handler_t* record, uint32_t address, V value)
    {
        try {
            (static_cast<T*>(record->owner)->*m)(address, value);
        } catch (...) {
            capture_exception(*record->cpu);
        }
    }
    template <class T, class V, uint8_t (T::*m)(uint32_t)>
    static V composed_read(const i386_handler_t* record, uint32_t address)
    {
        try {
            T* owner = static_cast<T*>(record->owner);
            V value = 0;
            // Byte i goes to bits 8i and up: 0x34 at the address and 0x12 at the next give 0x1234.
            // The calls are made in ascending order, which matters for registers that change when
            // read.
            for (unsigned i = 0; i < sizeof(V); i++)
                value |= V((owner->*m)(address + i)) << (8 * i);
            return value;
        } catch (...) {
            // Bytes already gathered are discarded, but side effects of their reads remain.
            capture_exception(*record->cpu);
            return 0;
        }
    }
    template <class T, class V, void (T::*m)(uint32_t, uint8_t)>
    static void composed_write(const i386_handler_t* record, uint32_t address, V value)
    {
        try {
            T* owner = static_cast<T*>(record->owner);
            // Writing 0x11223344 sends 0x44 to the address first and 0x11 to address + 3 last. If
            // a byte throws, the earlier ones stay written and the later ones are not sent.
            for (unsigned i = 0; i < sizeof(V); i++)
                (owner->*m)(address + i, uint8_t(value >> (8 * i)));
        } catch (...) {
            capture_exception(*record->cpu);
        }
    }
};

// Standard layout makes the offsetof tests below well defined.
static_assert(std::is_standard_layout_v<i386_handler_t>);
// Pins both pointers to the front of the record, so that moving them or putting a member before
// them fails to compile.
static_assert(offsetof(i386_handler_t, owner) == 0 && offsetof(i386_handler_t, cpu) == sizeof(void*));
// Fixes the order of the entries, reads before writes and narrow before wide; it does not fix
// their exact offsets.
static_assert(offsetof(i386_handler_t, read8) < offsetof(i386_handler_t, read16) &&
              offsetof(i386_handler_t, read16) < offsetof(i386_handler_t, read32) &&
              offsetof(i386_handler_t, read32) < offsetof(i386_handler_t, write8) &&
              offsetof(i386_handler_t, write8) < offsetof(i386_handler_t, write16) &&
              offsetof(i386_handler_t, write16) < offsetof(i386_handler_t, write32));

} // namespace i386
