#pragma once

// The Linux reservation behind a flat guest space: address space without
// access, made usable page by page as the guest gets memory.

#include <cstdint>

#include "cpu/interface.h"

namespace i386 {

// Page states kept per host page of the reservation.
inline constexpr uint8_t page_no_access = 0;
inline constexpr uint8_t page_read_only = 1;
inline constexpr uint8_t page_read_write = 3;

class i386_memory_interface_linuxmac_t final : public i386_memory_interface_t {
public:
    // Reserves `size` bytes taken up to whole host pages; throws
    // zul::string_exception_t when the host refuses.
    explicit i386_memory_interface_linuxmac_t(uint64_t size);
    ~i386_memory_interface_linuxmac_t() override;
    i386_memory_interface_linuxmac_t(const i386_memory_interface_linuxmac_t&) = delete;
    i386_memory_interface_linuxmac_t& operator=(const i386_memory_interface_linuxmac_t&) = delete;

    uint64_t page_size(uint64_t offset, uint64_t length) override;
    uint8_t* commit(uint64_t offset, uint64_t length, bool read_only) override;
    bool decommit(uint64_t offset, uint64_t length) override;

    uint8_t* base() const { return base_; }
    uint64_t length() const { return length_; }
    // One state byte per host page, in step with every commit and decommit.
    const uint8_t* page_states() const { return states_; }
    unsigned page_shift() const { return shift_; }

private:
    void set_states(uint64_t first, uint64_t end, uint8_t state);

    uint8_t* base_ = nullptr;
    uint64_t length_ = 0;
    uint8_t* states_ = nullptr;
    uint64_t state_bytes_ = 0;
    unsigned shift_ = 12;
};

// The host's factory: null in place of any error, so that the CPU falls back
// to the paged configuration.
i386_memory_interface_t* create_host_memory_interface(uint64_t size) noexcept;

} // namespace i386
