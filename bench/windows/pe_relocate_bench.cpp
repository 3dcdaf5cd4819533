// Relocating a large image: 100,000 HIGHLOW entries, as a moved game
// executable of a few megabytes carries.

#include "tests/windows/core/process_fixture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Builds a base relocation table in memory and times its application to a reserved image. The
// table, the reservation and the module around it are made once, before the loop. Each iteration
// then applies the same table to the same image, which is not restored in between.
class bench_process_t : public windows_test::process_fixture_t {
public:
    void TestBody() override {}
    using process_fixture_t::add_process;
    using process_fixture_t::environment;
};

constexpr uint32_t entry_count = 100000;
// At four bytes an entry, 1,024 entries fill a 4 KiB page exactly, so no relocated dword crosses
// into the next page.
constexpr uint32_t entries_per_page = 1024;

// One block per 4 KiB page, each entry four bytes after the last.
std::vector<uint8_t> highlow_blocks()
{
    std::vector<uint8_t> blocks;
    const auto append = [&](const void* value, size_t size) {
        blocks.insert(blocks.end(), static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
    };
    // 100,000 entries make 98 blocks: 97 full ones of 2,056 bytes and a last one of 672 entries in
    // 1,352 bytes. Both sizes are multiples of four, so the next header stays aligned without
    // padding.
    for (uint32_t first = 0; first < entry_count; first += entries_per_page) {
        const uint32_t count = std::min(entries_per_page, entry_count - first);
        const uint32_t page = first / entries_per_page * 0x1000;
        const uint32_t size = 8 + 2 * count;
        append(&page, 4);
        append(&size, 4);
        for (uint32_t k = 0; k < count; ++k) {
            // The top four bits hold type 3, HIGHLOW, and the low twelve the offset in the page.
            // The largest k, 1023, gives 0xFFC, which still fits below the type.
            const uint16_t entry = uint16_t(0x3000 | (4 * k));
            append(&entry, 2);
        }
    }
    return blocks;
}

void pe_relocate_highlow(benchmark::State& state)
{
    bench_process_t fixture;
    windows::live_handle_t<windows::process_t> process = fixture.add_process();
    windows::windows_process_t& p = *process->process;
    // The division gives 97, and the added page holds the last, partial block: 98 pages, 0x62000
    // bytes.
    const uint32_t size = (entry_count / entries_per_page + 1) * 0x1000;
    const windows::windows_process_t::reservation_t reserved = p.reserve_virtual(size, 0);
    windows::guest_block_t block(&fixture.environment(), process.handle());
    block.size = block.capacity = size;
    block.guest_address = reserved.address;
    block.host = reserved.host;
    windows::module_t module(dospath_t("C:\\GAME.EXE"), std::move(block), 0, 0, 0, 0, 0);
    const std::vector<uint8_t> blocks = highlow_blocks();
    for (auto _ : state)
        p.pe_relocate(module, 0x10000, zul::safe_buffer_t(blocks.data(), blocks.size()));
    state.SetItemsProcessed(state.iterations() * entry_count);
}
BENCHMARK(pe_relocate_highlow)->Unit(benchmark::kMicrosecond);

} // namespace
