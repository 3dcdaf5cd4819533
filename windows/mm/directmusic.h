#pragma once

// The DirectMusic core objects: the DirectMusic object, its ports (each with
// a reference clock) and buffers of packed MIDI messages, and the loader
// with the default collection and its instruments. Ports play into the
// MPU-401's MIDI generator; no synthesiser lives here. Children hold their
// creators, so a creator released first lives on until its last child goes.

#include "windows/core/comobj.h"
#include "windows/core/guid.h"
#include "windows/core/handle_base.h"

#include "audio/midi_stream.h"
#include "lib/shared_budget.h"

#include <cstdint>
#include <map>
#include <optional>

namespace windows {

class directmusic_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 42;
    // The made-up family's 04: the one port there is.
    static constexpr guid_t default_port_guid{0x12345678, 0x9ABC, 0xDEF0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x04}};

    explicit directmusic_t(handle_table_t& owner) : comobj_t(owner, handle_type) {}
    zul::string_t<char> describe(uint32_t handle_value) const override;

    guid_t default_port = default_port_guid;
};

class dm_loader_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 46;

    explicit dm_loader_t(handle_table_t& owner) : comobj_t(owner, handle_type) {}
    zul::string_t<char> describe(uint32_t handle_value) const override;
};

class dm_buffer_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 43;

    // Each packed message takes an event's room in the guest's byte
    // count, header and data rounded up, as the real buffer stores it.
    static constexpr uint32_t event_bytes = 32;
    // The room of a buffer made without a description.
    static constexpr uint32_t default_capacity = 0x10000;
    // A real buffer is allocated at its byte count when it is made, and
    // games asked a few KiB to 64 KiB: CreateMusicBuffer refuses a count
    // above 1 MiB, or one that would take the buffers of every machine of
    // the process past 16 MiB together, with E_OUTOFMEMORY.
    static constexpr uint32_t max_capacity = 1u << 20;
    static constexpr uint64_t total_capacity = 16u << 20;
    // `capacity` taken from the total in one step, so that machines making
    // buffers at once cannot pass it; empty when it is refused.
    static std::optional<zul::shared_budget_t::hold_t> reserve(uint32_t capacity);

    // Holds the reserved capacity until the buffer goes.
    dm_buffer_t(handle_table_t& owner, const live_handle_t<directmusic_t>& directmusic,
                zul::shared_budget_t::hold_t&& reserved);
    zul::string_t<char> describe(uint32_t handle_value) const override;

    live_handle_t<directmusic_t> directmusic;
    // Packed messages in the form the MIDI generator's parser takes.
    midi_stream_t stream;
    // The description's byte count, and how much of it the messages packed
    // since the last flush take.
    const uint32_t capacity;
    uint32_t used = 0;

private:
    zul::shared_budget_t::hold_t held;
};

class dm_collection_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 44;

    dm_collection_t(handle_table_t& owner, const live_handle_t<dm_loader_t>& loader)
        : comobj_t(owner, handle_type), loader(loader)
    {
    }
    zul::string_t<char> describe(uint32_t handle_value) const override;

    live_handle_t<dm_loader_t> loader;
    // Patch to the interface made for it, whose first reference is the
    // collection's.
    std::map<uint32_t, uint32_t> instruments;
};

class dm_instrument_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 45;

    dm_instrument_t(handle_table_t& owner, const live_handle_t<dm_collection_t>& collection, uint32_t patch)
        : comobj_t(owner, handle_type), collection(collection), patch(patch)
    {
    }
    zul::string_t<char> describe(uint32_t handle_value) const override;

    live_handle_t<dm_collection_t> collection;
    uint32_t patch;
};

class ref_clock_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 48;

    explicit ref_clock_t(handle_table_t& owner) : comobj_t(owner, handle_type) {}
    zul::string_t<char> describe(uint32_t handle_value) const override;
};

class dm_port_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 47;

    dm_port_t(handle_table_t& owner, const live_handle_t<directmusic_t>& directmusic, uint32_t clock_interface,
              const live_handle_t<ref_clock_t>& clock)
        : comobj_t(owner, handle_type), directmusic(directmusic), clock_interface(clock_interface), clock(clock)
    {
    }
    // The clock goes before the DirectMusic object.
    ~dm_port_t() override { clock.reset(); }
    zul::string_t<char> describe(uint32_t handle_value) const override;

    live_handle_t<directmusic_t> directmusic;
    // The clock's interface, whose first reference is the port's.
    uint32_t clock_interface;
    live_handle_t<ref_clock_t> clock;
};

} // namespace windows
