#pragma once

// The files fixture's process and calling thread for user32 rows that need
// no windows: a row's EAX, its last error left in the caller.

#include "tests/windows/kernel/files_fixture.h"

#include "windows/core/thread.h"

namespace windows_test {

class user_rows_fixture_t : public files_fixture_t {
protected:
    uint32_t call(const char* name, std::vector<uint32_t> arguments, const char* dll = "user32.dll")
    {
        return files_fixture_t::call(name, std::move(arguments), dll).eax;
    }
    uint32_t last_error() const { return caller->last_error; }
};

} // namespace windows_test
