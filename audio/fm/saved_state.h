#pragma once

// Chip state as a headerless byte stream, least significant byte first.
// One save_restore walk per class serves both directions; a restore that
// runs past the end of the buffer reads zeros, so a short or empty buffer
// leaves the remaining fields cleared rather than failing.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace vorn {

class vorn_saved_state {
public:
    enum direction_t : bool { RESTORING = false, SAVING = true };

    vorn_saved_state(std::vector<uint8_t>& buffer, direction_t direction)
        : buffer(buffer), offset(direction == SAVING ? -1 : 0) {}

    bool saving() const { return offset < 0; }

    void save_restore(uint8_t& value) { value = transfer(value); }
    void save_restore(int8_t& value) { value = static_cast<int8_t>(transfer(static_cast<uint8_t>(value))); }
    void save_restore(bool& value) { value = transfer(value ? 1 : 0) != 0; }
    void save_restore(uint16_t& value) { value = static_cast<uint16_t>(transfer_wide(value, 2)); }
    void save_restore(int16_t& value) { value = static_cast<int16_t>(transfer_wide(static_cast<uint16_t>(value), 2)); }
    void save_restore(uint32_t& value) { value = transfer_wide(value, 4); }
    void save_restore(int32_t& value) { value = static_cast<int32_t>(transfer_wide(static_cast<uint32_t>(value), 4)); }

    // Enumerations travel as their low byte.
    template <typename enum_t>
        requires std::is_enum_v<enum_t>
    void save_restore(enum_t& value) {
        value = static_cast<enum_t>(transfer(static_cast<uint8_t>(value)));
    }

    template <typename element_t, size_t count>
    void save_restore(element_t (&values)[count]) {
        for (element_t& value : values)
            save_restore(value);
    }

private:
    uint8_t transfer(uint8_t value) {
        if (saving()) {
            buffer.push_back(value);
            return value;
        }
        if (offset >= static_cast<int32_t>(buffer.size()))
            return 0;
        return buffer[static_cast<size_t>(offset++)];
    }

    uint32_t transfer_wide(uint32_t value, int bytes) {
        uint32_t result = 0;
        for (int i = 0; i < bytes; i++)
            result |= uint32_t(transfer(static_cast<uint8_t>(value >> (8 * i)))) << (8 * i);
        return result;
    }

    std::vector<uint8_t>& buffer;
    int32_t offset;
};

} // namespace vorn
