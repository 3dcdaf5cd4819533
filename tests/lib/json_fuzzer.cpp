// libFuzzer target: reads the input as JSON, first item by item with the
// tokenizer, then as the user's settings. A parse error is the expected
// answer to most inputs; any other exception, a sanitizer report or a hang
// is a fault, and so is a settings text that does not read back as written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lib/config_file.h"
#include "lib/exception.h"
#include "lib/json_reader.h"
#include "lib/safe_buffer.h"

namespace {

void tokenize(const uint8_t* data, size_t size)
{
    json_reader_t reader(reinterpret_cast<const char*>(data), size);
    try {
        for (json_item_t item = reader.begin_document(); item != json_item_t::end; item = reader.next()) {
        }
    } catch (const zul::parse_error_t&) {
    }
}

// The settings once parsed must survive a save and a load unchanged.
void round_trip(const uint8_t* data, size_t size)
{
    config_file_t first;
    if (!first.parse(zul::safe_buffer_t(data, size)))
        return;
    zul::string_t<char> written;
    first.to_json(written);

    config_file_t second;
    if (!second.parse(zul::safe_buffer_t(written.data(), written.size())))
        std::abort();
    zul::string_t<char> rewritten;
    second.to_json(rewritten);
    if (rewritten != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tokenize(data, size);
    round_trip(data, size);
    return 0;
}
