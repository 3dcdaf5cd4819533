#pragma once

#include <cstdint>

namespace windows {

class windows_t;

// The owner of one piece of emulated-process memory, with its guest address
// and host pointer. With an owner (the environment and the handle of the
// owning process object) pieces below 4,096 bytes come from the process
// heap and larger ones are reservations of their own; without one it is
// plain host memory with guest address 0.
class guest_block_t {
public:
    static constexpr uint32_t heap_limit = 4096;

    guest_block_t() = default;
    guest_block_t(windows_t* environment, uint32_t process_handle) : owner(environment), owner_handle(process_handle) {}
    guest_block_t(guest_block_t&& other) noexcept;
    guest_block_t& operator=(guest_block_t&& other) noexcept;
    guest_block_t(const guest_block_t&) = delete;
    guest_block_t& operator=(const guest_block_t&) = delete;
    ~guest_block_t() { resize(0, false); }

    // 0 frees the memory. Within the capacity, and without `force`, only the
    // size changes; otherwise new memory is taken and the old contents (up
    // to the smaller size) copied. Throws "Failed to allocate memory" and
    // keeps the old memory when none can be had, also when the owning
    // process is gone.
    void resize(uint32_t new_size, bool force);

    windows_t* owner = nullptr;
    uint32_t owner_handle = 0;
    uint8_t from_heap = 0;
    uint32_t size = 0;
    uint32_t capacity = 0;
    uint32_t guest_address = 0;
    uint8_t* host = nullptr;
};

} // namespace windows
