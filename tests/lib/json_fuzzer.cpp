// libFuzzer target: reads the input as JSON, first item by item with the
// tokenizer, then as the user's settings. A parse error is the expected
// answer to most inputs; any other exception, a sanitizer report or a hang
// is a fault, and so is a save that loses or merges a key or changes a
// value, or that does not save again as itself.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

using pairs_t = std::vector<std::pair<std::string, std::string>>;

// Keys compare without regard to ASCII case.
std::string lowered(std::string key)
{
    for (char& c : key)
        c = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    return key;
}

// The (key, value) pairs of a settings text as loading reads them, sorted by
// key: the first of keys that differ only in ASCII case wins, or, with
// `merging` false, such keys abort. The text must be one that loads.
pairs_t settings_of(const char* data, size_t size, bool merging)
{
    json_reader_t reader(data, size);
    reader.begin_document();
    std::string prefix;
    std::vector<size_t> levels;
    std::set<std::string> folded;
    pairs_t pairs;
    for (;;) {
        switch (reader.type) {
        case json_item_t::object_end:
            reader.next();
            if (levels.empty()) {
                std::sort(pairs.begin(), pairs.end());
                return pairs;
            }
            prefix.resize(levels.back());
            levels.pop_back();
            continue;
        case json_item_t::object_begin:
            levels.push_back(prefix.size());
            prefix.append(reader.name.data(), reader.name.size()).push_back('/');
            break;
        case json_item_t::string: {
            std::string key = prefix + std::string(reader.name.data(), reader.name.size());
            if (folded.insert(lowered(key)).second)
                pairs.emplace_back(std::move(key), std::string(reader.text.data(), reader.text.size()));
            else if (!merging)
                std::abort();
            break;
        }
        default: std::abort();
        }
        reader.next();
    }
}

bool holds_our_version(const pairs_t& pairs)
{
    for (const auto& [key, value] : pairs)
        if (lowered(key) == "global/version")
            return value == "4";
    return false;
}

// Settings once parsed survive saving and loading whole: the saved text
// holds every key and value of the document, no two keys that loading
// would merge, and saves again as itself. A text of another version loads
// as the fresh document, whose keys are not the text's.
void round_trip(const uint8_t* data, size_t size)
{
    config_file_t first;
    if (!first.parse(zul::safe_buffer_t(data, size)))
        return;
    zul::string_t<char> written;
    first.to_json(written);
    const pairs_t kept = settings_of(written.data(), written.size(), false);
    const pairs_t read = settings_of(reinterpret_cast<const char*>(data), size, true);
    if (holds_our_version(read) && kept != read)
        std::abort();
    if (saved(written) != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tokenize(data, size);
    round_trip(data, size);
    return 0;
}
