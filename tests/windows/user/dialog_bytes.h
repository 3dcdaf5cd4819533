#pragma once

// Dialog template bytes for the dialog tests: little-endian fields, and
// text in the 32-bit (UTF-16) or 16-bit (ANSI) layout.

#include <cstdint>
#include <string>
#include <vector>

namespace windows_test {

struct dialog_bytes_t {
    explicit dialog_bytes_t(bool in_ansi) : ansi(in_ansi) {}

    dialog_bytes_t& b(uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    dialog_bytes_t& w(uint16_t value) { return b(uint8_t(value)).b(uint8_t(value >> 8)); }
    dialog_bytes_t& d(uint32_t value) { return w(uint16_t(value)).w(uint16_t(value >> 16)); }
    dialog_bytes_t& text(const std::string& value)
    {
        for (const char c : value)
            ansi ? b(uint8_t(c)) : w(uint8_t(c));
        return ansi ? b(0) : w(0);
    }
    dialog_bytes_t& align()
    {
        while (bytes.size() % 4)
            b(0);
        return *this;
    }

    bool ansi;
    std::vector<uint8_t> bytes;
};

} // namespace windows_test
