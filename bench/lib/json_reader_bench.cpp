/*
 * Times a full pull-style parse of a generated JSON text of about 100 KiB, built once before
 * timing, by stepping one reader from its first item to the end item.
 */
#include "lib/json_reader.h"
#include "lib/string.h"

#include <benchmark/benchmark.h>

namespace {

// About 100 KB shaped like a game definition: nested objects, arrays of file
// records with names, sizes, checksums and a few escapes.
zul::string_t<char> definition_text()
{
    zul::string_t<char> text("{\n  \"name\": \"Sample \\u00e9dition\",\n  \"files\": [\n");
    // The size is tested before each append, so the text ends slightly above 100 KiB with a whole
    // record. Record 3 gets the offset 3.5e1, which exercises fraction and exponent parsing.
    for (int i = 0; text.size() < 100 * 1024; ++i)
        text.append_format("    { \"name\": \"DATA\\\\FILE%04d.DAT\", \"size\": %d, \"crc\": \"%08x\", "
                           "\"offset\": %d.5e1, \"required\": %s, \"note\": null },\n",
                           i, i * 1021, 0x9E3779B9u * unsigned(i), i, i % 3 ? "true" : "false");
    text.append("  ],\n  \"variables\": { \"GAME\": \"$(EXEPATH)/game\" }\n}\n");
    return text;
}

void json_read_100kb(benchmark::State& state)
{
    const zul::string_t<char> text = definition_text();
    for (auto _ : state) {
        // A new reader each pass starts again at the first byte.
        json_reader_t reader(text.data(), text.size());
        size_t items = 0;
        for (reader.begin_document(); reader.type != json_item_t::end; reader.next())
            ++items;
        benchmark::DoNotOptimize(items);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(json_read_100kb);

} // namespace
