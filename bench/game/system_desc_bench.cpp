/*
 * Times two uses of a game definition: parsing one generated text, and finding one tagged variant
 * in a catalogue of 200 definitions. Both benchmarks start from the same generated JSON. The parse
 * benchmark builds a description from it on each pass, while the lookup benchmark first stores 200
 * copies with differing ids in a RAM file tree, loads them once and then times only the search.
 */
#include <benchmark/benchmark.h>

#include "fs/filesystem_ramfiles.h"
#include "game/system_desc.h"
#include "game/system_desc_collection.h"
#include "lib/string.h"

namespace {

// A definition of about 60 KB: a file group of 600 files and twenty variants
// that each take the group and the first variant, so completion merges
// every time.
zul::string_t<char> definition_text()
{
    zul::string_t<char> text(R"({"osenv": "dos", "rootpath": "C:\\GAME", "launch": "GAME.EXE",
        "filegroups": [{"name": "data", "files": [)");
    for (int i = 0; i < 600; ++i)
        text.append_format(R"({"name": "DATA\\FILE%04d.DAT", "size": %d, "crc": "%08x"},)", i, i * 1021,
                           0x9E3779B9u * unsigned(i));
    // The loop above leaves a comma after its last file, and the variant loops do the same, so the
    // parser has to accept a comma before a closing bracket.
    text.append("]}], \"variants\": [");
    for (int v = 0; v < 20; ++v) {
        text.append_format(R"({"name": "Variant %d", "id": "v%d", "anchorfiles": ["GAME%d.EXE"],
            "filegroups": ["data", "v0"], "files": [)", v, v, v);
        for (int i = 0; i < 20; ++i)
            text.append_format(R"({"name": "V%d\\PART%02d.BIN", "size": %d, "crc": "%08x"},)", v, i, i * 77,
                               0x85EBCA6Bu * unsigned(v * 20 + i));
        text.append("]},");
    }
    text.append("]}");
    return text;
}

void system_desc_parse_60kb(benchmark::State& state)
{
    const zul::string_t<char> text = definition_text();
    for (auto _ : state) {
        const system_desc_t desc(text.data(), text.size());
        benchmark::DoNotOptimize(desc.variants.back().files.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(system_desc_parse_60kb);

void catalogue_find_tagged(benchmark::State& state)
{
    const zul::string_t<char> text = definition_text();
    filesystem_ramfiles_t tree("defs");
    for (int i = 0; i < 200; ++i) {
        zul::string_t<char> copy = text;
        // Offset 1 is just behind the opening brace, so the id becomes the first key of the copy.
        // Copy 123 gets "game123", the id the lookup below asks for, and v17 is among the variants
        // v0 to v19 of each copy.
        copy.insert(1, zul::string_t<char>().format(R"("configid": "game%03d", )", i));
        tree.add_file(zul::string_t<char>().format("json\\game%03d.json", i).c_str(), 0, 0,
                      std::vector<uint8_t>(copy.begin(), copy.end()));
    }
    system_desc_collection_t catalogue;
    catalogue.load(tree, "json\\*.json");
    for (auto _ : state)
        benchmark::DoNotOptimize(catalogue.find("game123/v17(0000a1b2)"));
}
BENCHMARK(catalogue_find_tagged);

} // namespace
