// Expands arbitrary bytes as SZDD data with a maximum taken from the input.
// A reference cut after its first byte is the one documented error; any
// other exception, a crash or a read outside the input is a fault.

#include <cstddef>
#include <cstdint>

#include "install/szdd.h"
#include "lib/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // Up to 16 MiB, so that a declared size is sometimes the limit and
    // sometimes the maximum is.
    const uint32_t maximum = uint32_t(data[0] | data[1] << 8 | (data[2] & 0xFF) << 16);
    try {
        const std::vector<uint8_t> out = szdd_expand(data + 3, size - 3, maximum);
        if (out.size() > maximum)
            __builtin_trap();
    } catch (const zul::safe_buffer_error_t&) {
    }
    return 0;
}
