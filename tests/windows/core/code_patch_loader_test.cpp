// The loader's code patches with the real table: the video library's two
// routines and the game routine, found by name prefix, place and bytes.

#include "tests/windows/core/pe_fixture.h"

#include "windows/core/code_patch.h"

namespace windows_test {
namespace {

using windows::module_t;

constexpr uint32_t coefficients_rva = 0x29640;
constexpr uint32_t conversion_rva = 0x1BC10;
constexpr uint32_t fixed_value_rva = 0xDAC0;

struct code_patch_loader_test : pe_fixture_t {
    std::vector<uint8_t> routine(const module_t& module, uint32_t rva)
    {
        return {module.image.host + rva, module.image.host + rva + 16};
    }
    // The file's 16 bytes at the RVA, relocated by `delta` at the offsets
    // given, with the hook of `row` over the first four when it is not
    // negative.
    std::vector<uint8_t> expected(const std::vector<uint8_t>& file, uint32_t rva, int row, uint32_t delta = 0,
                                  std::initializer_list<size_t> relocated = {})
    {
        const size_t at = file_offset(file, rva);
        std::vector<uint8_t> bytes(file.begin() + at, file.begin() + at + 16);
        for (size_t offset : relocated)
            put32(bytes, offset, get32(bytes, offset) + delta);
        if (row >= 0)
            put(bytes, 0, {0x0F, 0x0B, uint8_t(row), 0xF0});
        return bytes;
    }
};

TEST_F(code_patch_loader_test, the_library_is_patched_under_any_name_it_begins)
{
    const std::vector<uint8_t> file = fixture("binkw32.dll");
    // The fixture holds the table's bytes.
    ASSERT_EQ(expected(file, coefficients_rva, -1),
              std::vector<uint8_t>(windows::code_patch_table[0].expected, windows::code_patch_table[0].expected + 16));
    ASSERT_EQ(expected(file, conversion_rva, -1),
              std::vector<uint8_t>(windows::code_patch_table[1].expected, windows::code_patch_table[1].expected + 16));
    for (const char* name : {"BINKW32.DLL", "binkw32.dll", "Binkw32_new.dll"}) {
        SCOPED_TRACE(name);
        make_process();
        const module_t* module = p().pe_load(write_copy(name, file), 0);
        ASSERT_EQ(module->base(), 0x10000000u);
        EXPECT_EQ(routine(*module, coefficients_rva), expected(file, coefficients_rva, 0));
        EXPECT_EQ(routine(*module, conversion_rva), expected(file, conversion_rva, 1));
    }
    // Other names are left alone.
    make_process();
    const module_t* other = p().pe_load(write_copy("bink32.dll", file), 0);
    EXPECT_EQ(routine(*other, coefficients_rva), expected(file, coefficients_rva, -1));
}

TEST_F(code_patch_loader_test, a_moved_library_keeps_its_conversion)
{
    const std::vector<uint8_t> file = fixture("binkw32.dll");
    make_process();
    ASSERT_NE(p().reserve_virtual(0x1000, 0x10000000).host, nullptr);
    const module_t* module = p().pe_load("binkw32.dll", 0);
    const uint32_t delta = module->base() - 0x10000000;
    ASSERT_NE(delta, 0u);
    EXPECT_EQ(routine(*module, coefficients_rva), expected(file, coefficients_rva, 0));
    // The two loads' addresses moved with the image, so the row no longer
    // matches.
    EXPECT_EQ(routine(*module, conversion_rva), expected(file, conversion_rva, -1, delta, {6, 12}));
}

TEST_F(code_patch_loader_test, a_routine_ending_at_the_extent_is_left_alone)
{
    // Only the first section, cut just after the coefficient reader, and
    // no directories.
    std::vector<uint8_t> file = fixture("binkw32.dll");
    const layout_t at = layout(file);
    ASSERT_EQ(get32(file, at.sections + 12), 0x1000u);
    put(file, at.pe + 6, {1, 0});
    put32(file, at.sections + 8, coefficients_rva + 16 - 0x1000);
    put32(file, at.optional + 0x5C, 0);
    make_process();
    const module_t* module = p().pe_load(write_copy("binkw32.dll", file), 0);
    ASSERT_EQ(module->image.size, coefficients_rva + 16);
    EXPECT_EQ(routine(*module, coefficients_rva), expected(file, coefficients_rva, -1));
    EXPECT_EQ(routine(*module, conversion_rva), expected(file, conversion_rva, 1));
}

TEST_F(code_patch_loader_test, a_paged_cpu_gets_no_patch)
{
    const std::vector<uint8_t> file = fixture("binkw32.dll");
    make_process(false);
    const module_t* module = p().pe_load("binkw32.dll", 0);
    std::vector<uint8_t> bytes(16);
    for (uint32_t rva : {coefficients_rva, conversion_rva}) {
        p().cpu->memory_read_block(bytes.data(), module->base() + rva, 16, false);
        EXPECT_EQ(bytes, expected(file, rva, -1)) << rva;
    }
}

TEST_F(code_patch_loader_test, the_game_is_patched_whatever_its_name)
{
    const std::vector<uint8_t> file = fixture("fixedgame.exe");
    for (const char* name : {"fixedgame.exe", "GAME.EXE", "x.exe"}) {
        SCOPED_TRACE(name);
        make_process();
        const module_t* module = p().pe_load(write_copy(name, file), 0);
        EXPECT_EQ(routine(*module, fixed_value_rva), expected(file, fixed_value_rva, 2));
    }
    // The library has other bytes there.
    make_process();
    const module_t* library = p().pe_load("binkw32.dll", 0);
    EXPECT_EQ(routine(*library, fixed_value_rva), expected(fixture("binkw32.dll"), fixed_value_rva, -1));
}

} // namespace
} // namespace windows_test
