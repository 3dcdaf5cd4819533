#pragma once

#include "windows/core/guest_block.h"
#include "windows/core/handle_base.h"
#include "windows/core/range_allocator.h"

#include <vector>

namespace zul {
struct logger_t;
}

namespace windows {

// A Win32 heap (HeapCreate, the process heap, the C runtime's allocator)
// over guest blocks it owns, in 8-byte granules. Every block carries guard
// words that HeapValidate checks:
//   +0        DFDFDFDFh FDFDFDFDh
//   +8        the caller's bytes (the address handed out)
//   length-8  CFCFCFCFh FCFCFCFCh
// A request of n bytes takes n + 16 rounded up to 8. Data is not cleared
// here (HEAP_ZERO_MEMORY is the caller's), and `free` ignores the guards.
class heap_t : public handle_base_t {
public:
    static constexpr uint8_t handle_type = 10;
    static constexpr uint32_t head_low = 0xDFDFDFDF;
    static constexpr uint32_t head_high = 0xFDFDFDFD;
    static constexpr uint32_t tail_low = 0xCFCFCFCF;
    static constexpr uint32_t tail_high = 0xFCFCFCFC;

    heap_t(handle_table_t& owner, zul::logger_t* channel, bool can_grow, guest_block_t first_block);
    ~heap_t() override;

    zul::string_t<char> describe(uint32_t handle_value) const override;

    // The user address, or 0; a growable heap adds a guest block first.
    uint32_t alloc(uint32_t size);
    bool free(uint32_t address);
    // Resizes in place when the granules after the block are free, else
    // moves it when allowed; 0 leaves the block as it was.
    uint32_t realloc(uint32_t address, uint32_t size, bool may_move);
    // Usable size; 0 also for an address that is no block's.
    uint32_t block_size(uint32_t address) const;
    bool validate(uint32_t address) const;
    bool validate_all() const;
    uint32_t guard_block(uint32_t address);
    uint8_t* host_pointer(uint32_t address) const { return allocator.host_pointer(address); }

    uint8_t growable;
    zul::logger_t* const log;
    range_allocator_t allocator{3};
    std::vector<guest_block_t> guest_blocks;

private:
    bool add_block(uint64_t size);
};

} // namespace windows
