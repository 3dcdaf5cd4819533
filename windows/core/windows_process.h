#pragma once

#include <cstdint>

class system_t;
namespace i386 {
class i386_t;
}

namespace windows {

class windows_t;
class handle_table_t;

// The emulated Windows process: every Windows API body is one of its
// members, and it owns what a running program has besides its threads' CPU
// time. A process is 32-bit or 16-bit for its whole life.
class windows_process_t {
public:
    windows_process_t(windows_t& environment, i386::i386_t& processor, bool sixteen_bit);
    windows_process_t(const windows_process_t&) = delete;
    windows_process_t& operator=(const windows_process_t&) = delete;

    windows_t* const owner;
    system_t* const machine;
    // The process's own CPU, except for the first process, which runs on the
    // machine's.
    i386::i386_t* const cpu;
    const uint8_t is_16bit;
    handle_table_t* const handles;
};

} // namespace windows
