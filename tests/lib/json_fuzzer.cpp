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

// The text `document` reads as, saved again; aborts when it does not read.
zul::string_t<char> saved(const zul::string_t<char>& document)
{
    config_file_t settings;
    if (!settings.parse(zul::safe_buffer_t(document.data(), document.size())))
        std::abort();
    zul::string_t<char> text;
    settings.to_json(text);
    return text;
}

// Settings once parsed must survive saving and loading. The first save may
// still change the text: it drops malformed UTF-8, which can reorder keys;
// after that, saving and loading again must give the same text.
void round_trip(const uint8_t* data, size_t size)
{
    config_file_t first;
    if (!first.parse(zul::safe_buffer_t(data, size)))
        return;
    zul::string_t<char> written;
    first.to_json(written);
    const zul::string_t<char> rewritten = saved(written);
    if (saved(rewritten) != rewritten)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tokenize(data, size);
    round_trip(data, size);
    return 0;
}
