#pragma once

#include "windows/core/ldt.h"

#include <cstdint>
#include <vector>

namespace windows {

// The selectors one 16-bit call hands to guest code for host-made data (a
// string, a structure): each reaches 64 KiB from its base, and all are
// freed, the last first, when the call ends, also by an exception.
class temp_selectors_t {
public:
    // `stopping` is the process's flag: a stopping process frees no
    // descriptor.
    temp_selectors_t(ldt_t tables, const uint8_t& stopping) : ldt(tables), stopping(stopping) {}
    temp_selectors_t(const temp_selectors_t&) = delete;
    temp_selectors_t& operator=(const temp_selectors_t&) = delete;
    ~temp_selectors_t();

    // A data selector over [linear, linear + 10000h); 0 when the LDT is
    // full, and the guest gets a null pointer.
    uint16_t add(uint32_t linear);

private:
    ldt_t ldt;
    const uint8_t& stopping;
    std::vector<uint16_t> selectors;
};

} // namespace windows
