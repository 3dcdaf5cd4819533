// Runs arbitrary instructions over a fixed 4 KiB source into an output whose
// size the input chooses. Only the interpreter's documented errors may
// leave; a crash or a write outside the output is a fault.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "install/reconstruction.h"
#include "lib/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const std::vector<uint8_t> source = [] {
        std::vector<uint8_t> bytes(4096);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + 3);
        return bytes;
    }();
    std::vector<uint8_t> output(size_t(data[0] | data[1] << 8), 0);
    try {
        apply_reconstruction(output, zul::safe_buffer_t(data + 2, size - 2),
                             zul::safe_buffer_t(source.data(), source.size()));
    } catch (const zul::safe_buffer_error_t&) {
    } catch (const zul::string_exception_t& error) {
        if (std::string_view(error.what()) != "Bad reconstitution data.")
            __builtin_trap();
    }
    return 0;
}
