// The block routines, and the string routines' paged path.

#include "tests/windows/kernel/c_runtime_fixture.h"

#include "tests/cpu/test_machine.h"

namespace windows_test {
namespace {

using bytes_t = std::vector<uint8_t>;

struct c_memory_test : c_runtime_fixture_t {};

TEST_F(c_memory_test, moves_and_fills)
{
    poke(0x10000, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(p->memmove(0x10002, 0x10000, 5), 0x10002u);  // overlapping upwards
    EXPECT_EQ(peek(0x10000, 8), (bytes_t{1, 2, 1, 2, 3, 4, 5, 8}));
    EXPECT_EQ(p->memcpy(0x10000, 0x10001, 4), 0x10000u);  // and downwards
    EXPECT_EQ(peek(0x10000, 8), (bytes_t{2, 1, 2, 3, 3, 4, 5, 8}));
    EXPECT_EQ(p->memset(0x10001, 0x1AB, 3), 0x10001u);  // the low byte
    EXPECT_EQ(peek(0x10000, 8), (bytes_t{2, 0xAB, 0xAB, 0xAB, 3, 4, 5, 8}));
    // Nothing to do touches nothing, even at a bad address.
    EXPECT_EQ(p->memcpy(hole, hole, 0), hole);
    EXPECT_EQ(p->memset(hole, 0, 0), hole);
}

TEST_F(c_memory_test, a_bad_range_faults_before_anything_moves)
{
    poke(read_only_page - 4, bytes_t(4, 0xEE));
    EXPECT_EQ(fault_of([&] { p->memcpy(read_only_page - 4, 0x10000, 8); }), read_only_page);
    EXPECT_EQ(fault_of([&] { p->memset(read_only_page - 4, 0, 8); }), read_only_page);
    EXPECT_EQ(peek(read_only_page - 4, 4), bytes_t(4, 0xEE));
    EXPECT_EQ(fault_of([&] { p->memmove(0x10000, hole - 4, 8); }), hole);
    EXPECT_EQ(fault_of([&] { p->memchr(hole - 1, 'x', 2); }), hole);
}

// A 16-bit process's CPU translates through its page maps; a missing page
// faults at its first byte with the bytes before it done.
TEST_F(c_memory_test, paged_memory)
{
    windows::live_handle_t<windows::process_t> process16 = add_process(0, true);
    windows::windows_process_t& q = *process16->process;
    i386::testing::page_tables_t tables(*q.cpu, 0x80000, 0x81000);
    tables.map(0x400000, 0x40000);
    tables.map(0x401000, 0x41000);
    tables.enable();
    const auto write = [&](uint32_t address, std::string_view text) {
        q.cpu->memory_write_block(address, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()),
                                  false);
    };
    write(0x400000, std::string("hello\0", 6));
    EXPECT_EQ(q.strlen(0x400000), 5u);
    EXPECT_EQ(q.strcpy(0x401FF0, 0x400000), 0x401FF0u);
    EXPECT_EQ(q.get_string(0x401FF0, -1), "hello");
    EXPECT_EQ(q.memcmp(0x400000, 0x401FF0, 6), 0u);
    write(0x401FFD, "abc");
    EXPECT_EQ(q.memmove(0x400100, 0x400000, 6), 0x400100u);
    EXPECT_EQ(q.get_string(0x400100, -1), "hello");

    const auto fault_at = [&](auto&& call) -> uint32_t {
        try {
            call();
        } catch (const i386::i386_exception_t& fault) {
            EXPECT_EQ(fault.vector, 14);
            // The paged path records its fault; the run would end here.
            q.cpu->pending_vector = 0;
            return q.cpu->cr[2];
        }
        ADD_FAILURE() << "no fault";
        return 0;
    };
    EXPECT_EQ(fault_at([&] { q.memset(0x401FFE, 0, 4); }), 0x402000u);
    EXPECT_EQ(q.get_string(0x401FFD, 3), "abc");  // nothing filled
    EXPECT_EQ(fault_at([&] { q.strcpy(0x401FFE, 0x400000); }), 0x402000u);
    EXPECT_EQ(q.get_string(0x401FFD, 3), "ahe");
}

} // namespace
} // namespace windows_test
