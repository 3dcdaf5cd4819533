/*
 * Reads and writes at one position per open file, over either a shared growable store or fixed
 * bytes; a null store selects the fixed ones. Only a write with a store and without the read-only
 * flag changes anything.
 */
#include "fs/ram_file.h"

#include <algorithm>
#include <cstring>

namespace zul {

ram_file_t::ram_file_t(ram_bytes_t bytes, bool read_only, std::shared_ptr<growth_budget_t> budget)
    : bytes(std::move(bytes)), budget(std::move(budget)), read_only(read_only) {}

ram_file_t::ram_file_t(const uint8_t* data, uint64_t size) : fixed_data(data), fixed_size(size), read_only(true) {}

uint64_t ram_file_t::size() { return bytes ? bytes->size() : fixed_size; }

uint64_t ram_file_t::tell() { return position; }

uint64_t ram_file_t::seek(uint64_t offset) {
    position = std::min(offset, size());
    return position;
}

uint32_t ram_file_t::read(uint8_t* buffer, uint32_t count) {
    // The store is shared, so its size is read again on every call.
    uint64_t total = size();
    // The inner minimum keeps the subtraction from wrapping should the shared store be shorter
    // than the position.
    uint32_t n = uint32_t(std::min<uint64_t>(count, total - std::min(position, total)));
    if (n > 0) {
        std::memcpy(buffer, data() + position, n);
        position += n;
    }
    return n;
}

uint32_t ram_file_t::write(const uint8_t* buffer, uint32_t count) {
    if (read_only || !bytes || count == 0)
        return 0;
    // Asked before the resize, since growth is measured from the old end; the count may come back
    // smaller, even 0.
    if (budget)
        count = budget->take({}, bytes->size(), position, count);
    if (count == 0)
        return 0;
    if (position + count > bytes->size())
        bytes->resize(position + count);
    std::memcpy(bytes->data() + position, buffer, count);
    position += count;
    return count;
}

}  // namespace zul
