// MEMTEST.EXE, started by create_process, runs to its end at its NE entry:
// the task start's registers and library entry, KERNEL's memory rows by name
// and by ordinal, __AHINCR over a 200 KiB block, HMEMCPY across a tile, a
// local heap in DGROUP, MEMLIB's exports and its own segments.

#include "tests/windows/ne_kit/memtest.h"
#include "tests/windows/ne_kit/program_fixture.h"

namespace windows_test {
namespace {

using results = ne_kit::memtest_results_t;

struct memtest_program_test : ne_program_fixture_t {};

TEST_F(memtest_program_test, memtest_runs_from_its_ne_entry)
{
    put("MEMTEST.EXE", ne_kit::memtest_program());
    put("MEMLIB.DLL", ne_kit::memlib_library());
    windows::windows_process_t& game = launch("MEMTEST.EXE");
    const windows::module_t* program = game.find_module(game.main_module, 0);
    const windows::module_t* library = game.find_loaded_module("MEMLIB.DLL");
    ASSERT_NE(program, nullptr);
    ASSERT_NE(library, nullptr);
    const uint16_t dgroup = uint16_t(program->initial_stack >> 16);
    const auto result = [&](uint16_t offset) { return word_at(game, dgroup, offset); };
    ASSERT_TRUE(run_until([&] { return result(results::done) == 0x600D; }));
    EXPECT_EQ(result(results::instance), program->base() >> 12);
    EXPECT_EQ(result(results::psp), game.psp_selector);
    EXPECT_NE(result(results::handle), 0);
    EXPECT_EQ(result(results::lock_offset), 0);
    EXPECT_EQ(result(results::lock_selector), result(results::handle));
    for (uint16_t tile = 0; tile < 4; ++tile)
        EXPECT_EQ(result(uint16_t(results::tiles + 2 * tile)), tile);
    EXPECT_EQ(result(results::copy), 0xA55A);
    EXPECT_EQ(result(results::copy + 2), 1);
    EXPECT_NE(result(results::local_init), 0);
    EXPECT_GE(result(results::local), 0x800);
    EXPECT_LT(result(results::local), 0x1000);
    EXPECT_EQ(result(results::freed), 1);
    EXPECT_EQ(result(results::lib_name), 0x4C4D);
    EXPECT_EQ(result(results::lib_ordinal), library->base() >> 12);
    EXPECT_EQ(result(results::fixed), 0x0F1E);
    EXPECT_EQ(result(results::moved), 0x0F1E);
    EXPECT_EQ(result(results::moved_cs), program->sections.at(2).value);

    // The library's entry ran once, with its heap size in CX.
    const uint16_t library_data = uint16_t(library->initial_stack >> 16);
    EXPECT_EQ(word_at(game, library_data, 2), library->base() >> 12);
    EXPECT_EQ(word_at(game, library_data, 4), ne_kit::memlib_heap);
}

} // namespace
} // namespace windows_test
