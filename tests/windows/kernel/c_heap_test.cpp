// The allocator on the process heap, getenv and __dllonexit.

#include "tests/windows/kernel/c_runtime_fixture.h"

namespace windows_test {
namespace {

using bytes_t = std::vector<uint8_t>;

struct c_heap_test : c_runtime_fixture_t {};

TEST_F(c_heap_test, allocations)
{
    const uint32_t block = p->malloc(32);
    ASSERT_NE(block, 0u);
    EXPECT_TRUE(p->process_heap->validate(block));
    poke(block, bytes_t(32, 0xEE));
    EXPECT_EQ(p->free(block), block);

    // calloc clears what it hands out, even where a freed block left bytes.
    const uint32_t zeroed = p->calloc(4, 8);
    ASSERT_NE(zeroed, 0u);
    EXPECT_EQ(peek(zeroed, 32), bytes_t(32, 0));
    // A product that wraps 32 bits is refused, not cut to a small block.
    EXPECT_EQ(p->calloc(0x10000, 0x10001), 0u);
    EXPECT_EQ(p->calloc(0xFFFFFFFF, 2), 0u);
    EXPECT_NE(p->calloc(0, 5), 0u);

    // realloc keeps the contents, allocates for 0 and frees for size 0.
    const uint32_t grown_from = p->realloc(0, 4);
    ASSERT_NE(grown_from, 0u);
    poke(grown_from, {1, 2, 3, 4});
    p->malloc(8);  // so that growing has to move
    const uint32_t grown = p->realloc(grown_from, 4000);
    ASSERT_NE(grown, 0u);
    EXPECT_EQ(peek(grown, 4), (bytes_t{1, 2, 3, 4}));
    EXPECT_EQ(p->realloc(grown, 0), 0u);
    EXPECT_EQ(p->process_heap->block_size(grown), 0u);

    // free of 0 or of what is no block changes nothing.
    EXPECT_EQ(p->free(0), 0u);
    EXPECT_EQ(p->free(0x10000), 0u);
    EXPECT_TRUE(p->process_heap->validate_all());
}

TEST_F(c_heap_test, getenv_copies_a_value_found_without_regard_to_case)
{
    p->environment[u"Path"] = u"C:\\GAME;\u20AC\u4E2D";
    p->environment[u"TEMP"] = u"";
    const uint32_t name = put(0x10000, "PATH");
    const uint32_t first = p->getenv(name);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(peek_string(first), "C:\\GAME;\x80?");
    const uint32_t second = p->getenv(put(0x10000, "path"));
    EXPECT_NE(second, first);
    EXPECT_EQ(peek_string(second), peek_string(first));
    EXPECT_EQ(peek_string(p->getenv(put(0x10000, "temp"))), "");
    EXPECT_EQ(p->getenv(put(0x10000, "PAT")), 0u);
    EXPECT_EQ(p->getenv(put(0x10000, " PATH")), 0u);  // nothing is trimmed
    EXPECT_EQ(p->getenv(0), 0u);
    p->process_heap = {};
    EXPECT_EQ(p->getenv(name), 0u);
}

TEST_F(c_heap_test, dllonexit_records_nothing)
{
    EXPECT_EQ(p->__dllonexit(0x401000, 0x10000, 0x10004), 0x401000u);
    EXPECT_EQ(p->__dllonexit(0, 0, 0), 0u);
}

} // namespace
} // namespace windows_test
