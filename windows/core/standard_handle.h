#pragma once

#include "lib/file.h"

#include <cstdint>

namespace zul {
struct logger_t;
}

namespace windows {

// The console streams behind GetStdHandle: a Windows game has no console,
// so nothing is read and what is written goes nowhere.
class standard_handle_t : public zul::file_interface_t {
public:
    static constexpr uint32_t input_number = 0xFFFFFFF6;
    static constexpr uint32_t output_number = 0xFFFFFFF5;
    static constexpr uint32_t standard_error_number = 0xFFFFFFF4;

    standard_handle_t(zul::logger_t* channel, uint32_t standard_number) : log(channel), number(standard_number) {}

    uint64_t size() override { return 0; }
    uint32_t read(uint8_t*, uint32_t) override { return 0; }
    uint32_t write(const uint8_t*, uint32_t) override { return 0; }
    uint64_t seek(uint64_t) override { return 0; }
    uint64_t tell() override { return 0; }

    zul::logger_t* const log;
    const uint32_t number;
};

class standard_in_handle_t : public standard_handle_t {
public:
    explicit standard_in_handle_t(zul::logger_t* channel) : standard_handle_t(channel, input_number) {}
};

// Output and error: every byte is taken, so a game that checks the count
// of its console writes goes on.
class standard_out_handle_t : public standard_handle_t {
public:
    standard_out_handle_t(zul::logger_t* channel, uint32_t standard_number)
        : standard_handle_t(channel, standard_number)
    {
    }
    uint32_t write(const uint8_t*, uint32_t count) override { return count; }
};

} // namespace windows
