/*
 * Measures the UI's drawing costs separately: refreshing a tree in which nothing changed, laying
 * out and drawing wrapped text, filling a gradient, and unpacking font glyphs. Setup stays outside
 * the timed loops, and each benchmark reports elements, characters or pixels per second.
 */
#include <benchmark/benchmark.h>

#include <deque>
#include <string>

#include "ui/ui_compositor.h"
#include "ui/ui_fill_element.h"
#include "ui/ui_font.h"
#include "ui/ui_gradient_element.h"
#include "ui/ui_text_element.h"

// The host refreshes every visible element each frame: an unchanged tree
// of 300 elements must cost a flag test each.
static void refresh_unchanged_tree_300(benchmark::State& state)
{
    ui_compositor_t root(1280, 960);
    // The compositors hold plain pointers to their children. A deque keeps its elements at fixed
    // addresses while emplace_back grows it; a vector could move them and leave those pointers
    // dangling.
    std::deque<ui_text_element_t> texts;
    std::deque<ui_fill_element_t> fills;
    std::deque<ui_compositor_t> groups;
    for (int g = 0; g < 20; ++g) {
        ui_compositor_t& group = groups.emplace_back(600, 100);
        root.children.push_back(&group);
        for (int k = 0; k < 7; ++k) {
            ui_text_element_t& text = texts.emplace_back();
            text.set_text("Item " + std::to_string(k));
            ui_fill_element_t& fill = fills.emplace_back(0xFF000040);
            fill.set_size(10, 10);
            group.children.push_back(&fill);
            group.children.push_back(&text);
        }
    }
    // This first refresh handles the newly built elements outside the timing, so the loop below
    // sees only unchanged ones.
    root.refresh();
    for (auto _ : state)
        benchmark::DoNotOptimize(root.refresh());
    // 20 groups, 140 fills and 140 texts make 300 elements; the root itself is not counted.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(root.children.size() + fills.size() + texts.size()));
}
BENCHMARK(refresh_unchanged_tree_300);

// A message-box body: balanced line breaking and drawing of 600 characters.
static void set_text_refresh_balanced_600(benchmark::State& state)
{
    std::string body;
    // The phrase has 41 characters, so 15 copies give 615 and the resize cuts the text to exactly
    // 600.
    while (body.size() < 600)
        body += "The game files were copied and verified; ";
    body.resize(600);
    ui_text_element_t text;
    text.wrap_mode = ui_text_element_t::wrap_balanced;
    text.wrap_width = 976;
    for (auto _ : state) {
        text.set_text(body);
        benchmark::DoNotOptimize(text.refresh());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 600);
}
BENCHMARK(set_text_refresh_balanced_600)->Unit(benchmark::kMicrosecond);

// The 256 × 256 gradient texture, drawn once per change.
static void gradient_refresh(benchmark::State& state)
{
    ui_gradient_element_t gradient(0xFF000040, 0xFF101060, 0);
    for (auto _ : state) {
        // Set again before every refresh, so that each pass redraws the texture instead of finding
        // it unchanged.
        gradient.changed = true;
        benchmark::DoNotOptimize(gradient.refresh());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256 * 256);
}
BENCHMARK(gradient_refresh)->Unit(benchmark::kMicrosecond);

// Decoding every glyph of the font row by row, as drawing does.
static void glyph_row_decoding(benchmark::State& state)
{
    uint8_t coverage[256];
    // Summed over all passes, so the total needs no multiplying by the iteration count.
    int64_t pixels = 0;
    for (auto _ : state)
        for (const ui_font_glyph_t& glyph : ui_font.glyphs) {
            const uint8_t* data = ui_font.coverage + glyph.data_offset;
            // A glyph of zero width has no row to decode and is skipped.
            for (int32_t r = 0; r < glyph.height && glyph.width > 0; ++r) {
                // The decoder returns where the next row starts, so rows can only be decoded in
                // order from the top.
                data = decode_ui_font_row(data, glyph.width, coverage);
                pixels += glyph.width;
            }
            benchmark::DoNotOptimize(coverage);
        }
    state.SetItemsProcessed(pixels);
}
BENCHMARK(glyph_row_decoding)->Unit(benchmark::kMicrosecond);
