// libFuzzer target: reads the input as a game definition. A parse error is
// the expected answer to most inputs; any other exception, a sanitizer
// report or a hang is a fault.

#include <cstddef>
#include <cstdint>

#include "game/system_desc.h"
#include "lib/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const system_desc_t desc(data, size);
    } catch (const zul::parse_error_t&) {
    }
    return 0;
}
