#include "tests/cpu/missing_families.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(missing_families, names_each_family_with_an_unbuilt_instruction_in_order)
{
    auto map = std::make_unique<i386::token_map_t>();
    const i386::handler_address_t built = map.get();  // any non-null entry
    for (unsigned second = 0; second < 256; second++)
        map->entries[0xB8 | second << 8] = built;  // MOV AX, imm16, whatever follows
    map->entries[0xC001] = built;  // ADD AX, AX; the memory form 01 06 is not built
    map->entries[0x0B0F] = built;

    EXPECT_EQ(cpu_test::missing_families(*map, {
                  {"IN/OUT", {{0xE4, 0x60}}},
                  {"MOV", {{0xB8, 0x34}}},
                  {"ADD", {{0x01, 0xC0}, {0x01, 0x06}}},
                  {"hook", {{0x0F, 0x0B}}},
                  {"#UD only", {{0x0F, 0x04}}},
                  {"INT/IRET", {{0xCD, 0x21}, {0xCF}}},
              }),
              "IN/OUT, ADD, INT/IRET");
    EXPECT_EQ(cpu_test::missing_families(*map, {{"MOV", {{0xB8, 0x00}}}}), "");
}

TEST(missing_families, the_block_form_reads_the_block_map)
{
    // The hook instruction is built in every block.
    EXPECT_EQ(cpu_test::missing_families<i386::block_d>({{"hook", {{0x0F, 0x0B}}}}), "");
}

} // namespace
