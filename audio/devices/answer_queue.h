#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Bytes a device has answered and the guest has not read yet, first in,
// first out. A guest that asks again and again without reading would make
// an open-ended queue grow for as long as it runs, so the queue holds at
// most `capacity` bytes and drops the newest past that. A reading guest
// leaves a handful waiting at most: the bound is far above anything one
// would see.
class answer_queue_t {
public:
    static constexpr size_t capacity = 4096;

    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    uint8_t front() const { return bytes[head]; }

    void push_back(uint8_t value)
    {
        if (count == capacity)
            return;
        bytes[(head + count) % capacity] = value;
        ++count;
    }
    void pop_front()
    {
        head = (head + 1) % capacity;
        --count;
    }
    void clear() { head = count = 0; }

private:
    std::array<uint8_t, capacity> bytes{};
    size_t head = 0;
    size_t count = 0;
};
