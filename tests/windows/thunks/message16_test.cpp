// Messages and hooks across the 16-bit/32-bit border, in a hand-built
// 16-bit process whose stack segment has a selector: the words a 16-bit
// procedure receives, the structures it reads through SS:offset and what
// its changes leave in the 32-bit structures. The procedure is the test's
// own code, called in place of the guest call.

#include "tests/windows/thunks/thunk16_fixture.h"

#include "lib/exception.h"
#include "windows/core/ldt.h"

#include <array>

namespace windows_test {
namespace {

using ::testing::HasSubstr;
using words_t = windows::windows_process_t::wndproc16_words_t;

// The high word is nonzero on purpose: a 16-bit procedure must see only 0x24, while a 32-bit
// procedure must get 0x00010024 whole.
constexpr uint32_t hwnd = 0x00010024;

// The conversion under test calls a lambda where guest code would run, so the lambda can look at
// the converted words, and at the memory behind them, while temporary blocks and selectors still
// exist. The helpers return what the lambda saw.
struct message16_test : thunk16_fixture_t {
    void SetUp() override
    {
        thunk16_fixture_t::SetUp();
        windows::ldt_t ldt(descriptor_block.data());
        // The selector's base is the start of the stack block, so stack_selector:offset and
        // stack.address + offset name the same byte. Tests rely on this to build far pointers by
        // hand.
        stack_selector = ldt.allocate(stack.address, 0x10000, false);
        p().cpu->seg[i386::SS].selector = stack_selector;
        // Blocks for converted structures are taken from the stack, so tests compare SP with
        // 0x8000 afterwards to prove that they were released.
        p().cpu->regs[i386::ESP] = 0x8000;
        structure = stack.address + 0x1000;
    }
    // Guest bytes by linear address.
    template <size_t N>
    std::array<uint8_t, N> read(uint32_t linear)
    {
        std::array<uint8_t, N> bytes;
        p().cpu->memory_read_block(bytes.data(), linear, N, false);
        return bytes;
    }
    template <size_t N>
    void write(uint32_t linear, const std::array<uint8_t, N>& bytes)
    {
        p().cpu->memory_write_block(linear, bytes.data(), N, false);
    }
    uint32_t linear(uint32_t far_pointer) { return p().far_to_linear(far_pointer); }
    // The words are window, message, wparam, then the high and low half of lparam. For a pointer,
    // words[3] is therefore the selector and words[4] the offset.
    static uint32_t lparam(const words_t& words) { return uint32_t(words[3]) << 16 | words[4]; }
    // To a 16-bit procedure that keeps its words and returns 1.
    words_t to_16(uint32_t msg, uint32_t wparam, uint32_t lparam_value)
    {
        words_t seen{};
        // The expected 1 comes from the lambda, so this also checks that the answer is passed
        // through. Messages that are answered without a call to the procedure can't use this
        // helper.
        EXPECT_EQ(p().message_to_16(hwnd, msg, wparam, lparam_value, [&](const words_t& words) {
            seen = words;
            return 1u;
        }), 1u);
        return seen;
    }
    std::array<uint32_t, 4> to_32(uint32_t msg, uint32_t wparam, uint32_t lparam_value, uint32_t* result = nullptr)
    {
        // Stays zero when the procedure isn't called, which lets a caller detect a swallowed
        // message by a message number of 0.
        std::array<uint32_t, 4> seen{};
        const uint32_t answer =
            p().message_to_32(hwnd, msg, wparam, lparam_value, [&](uint32_t h, uint32_t m, uint32_t w, uint32_t l) {
                seen = {h, m, w, l};
                return 7u;
            });
        if (result)
            *result = answer;
        return seen;
    }
    // Returns the text of the error thrown by the action, or an empty string if nothing was
    // thrown, so that a HasSubstr check on the message then fails. Exceptions of other types pass
    // through.
    std::string fatal_of(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const zul::string_exception_t& error) {
            return error.what();
        }
        return "";
    }

    uint16_t stack_selector = 0;
    // Guest structures of the test, in the stack block far below SP.
    uint32_t structure = 0;
};

TEST_F(message16_test, parameters_are_repacked_for_16_bit_procedures)
{
    struct row_t {
        uint32_t msg, wparam, lparam;
        words_t words;
    };
    // In the first row, wparam 0x00050123 is split: 0x0123 stays in wparam and 5 becomes the high
    // half of lparam, above 0x0C40. The second row keeps 4 in wparam and puts 0x0C44 above 0x002A.
    // In the third, message 0x138 turns into 0x19 with 6 in the high half. The last row cuts
    // wparam to 0x5678 and only splits lparam.
    const std::vector<row_t> rows = {
        {0x111, 0x00050123, 0x0C40, {0x24, 0x111, 0x0123, 0x0005, 0x0C40}},
        {0x114, 0x002A0004, 0x0C44, {0x24, 0x114, 0x0004, 0x0C44, 0x002A}},
        {0x138, 0x1234, 0x0056, {0x24, 0x19, 0x1234, 0x0006, 0x0056}},
        {0x127, 0x00030002, 0x00070000, {0x24, 0x127, 0x0002, 0x0007, 0x0003}},
        {0x200, 0x12345678, 0x00640032, {0x24, 0x200, 0x5678, 0x0064, 0x0032}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.msg);
        EXPECT_EQ(to_16(row.msg, row.wparam, row.lparam), row.words);
    }
    // Texts through a temporary selector, freed after the call; null stays.
    words_t text{};
    // Called directly instead of through to_16, because the far pointer can be resolved only
    // inside the procedure, before its selector is freed.
    p().message_to_16(hwnd, 0x0C, 0, structure, [&](const words_t& words) {
        text = words;
        EXPECT_EQ(linear(lparam(words)), structure);
        return 0u;
    });
    EXPECT_EQ(text[4], 0);
    EXPECT_EQ(descriptor(text[3]), 0u);
    EXPECT_EQ(lparam(to_16(0x0C, 0, 0)), 0u);
    EXPECT_EQ(lparam(to_16(0xEA, 0, 0)), 0u);
}

TEST_F(message16_test, structures_reach_16_bit_procedures_and_come_back)
{
    // WM_GETMINMAXINFO: ptMaxSize set to (-1, 500) by the procedure.
    std::array<uint8_t, 40> info{};
    // The low byte of ptMaxSize.x, at 8 in the 32-bit structure. With 16-bit coordinates the same
    // field is at 4, where the procedure looks for it.
    info[8] = 100;
    write(structure, info);
    p().message_to_16(hwnd, 0x24, 0, structure, [&](const words_t& words) {
        const uint32_t at = linear(lparam(words));
        EXPECT_EQ(read<20>(at)[4], 100);
        write(at + 4, std::array<uint8_t, 4>{0xFF, 0xFF, 0xF4, 0x01});
        return 0u;
    });
    const std::array<uint8_t, 40> back = read<40>(structure);
    // The word 0xFFFF must come back as 0xFFFFFFFF. Widening without the sign would turn -1 into
    // 65535.
    EXPECT_EQ((std::array<uint8_t, 8>{back[8], back[9], back[10], back[11], back[12], back[13], back[14], back[15]}),
              (std::array<uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xF4, 0x01, 0, 0}));

    // WM_NCCALCSIZE: rgrc[0] only.
    std::array<uint8_t, 52> params{};
    // The first 16 bytes are rgrc[0] with four coordinates of 10. The 0x77 filler marks the rest,
    // which must come back untouched.
    for (size_t k = 0; k < params.size(); ++k)
        params[k] = uint8_t(k < 16 ? (k % 4 == 0 ? 10 : 0) : 0x77);
    write(structure, params);
    p().message_to_16(hwnd, 0x83, 1, structure, [&](const words_t& words) {
        // Left -2, top 2, right 3, bottom 4. Widened, left fills bytes 0 to 3 with FE FF FF FF and
        // bottom starts at byte 12.
        write(linear(lparam(words)), std::array<uint8_t, 8>{0xFE, 0xFF, 2, 0, 3, 0, 4, 0});
        return 0u;
    });
    const std::array<uint8_t, 52> calculated = read<52>(structure);
    EXPECT_EQ(calculated[0], 0xFE);
    EXPECT_EQ(calculated[3], 0xFF);
    EXPECT_EQ(calculated[12], 4);
    for (size_t k = 16; k < calculated.size(); ++k)
        EXPECT_EQ(calculated[k], 0x77) << k;

    // WM_DRAWITEM: itemData whole at 22.
    std::array<uint8_t, 48> item{};
    item[44] = 0x78, item[45] = 0x56, item[46] = 0x34, item[47] = 0x12;
    write(structure, item);
    p().message_to_16(hwnd, 0x2B, 0, structure, [&](const words_t& words) {
        const std::array<uint8_t, 26> narrow = read<26>(linear(lparam(words)));
        EXPECT_EQ(narrow[22] | narrow[23] << 8 | narrow[24] << 16 | uint32_t(narrow[25]) << 24, 0x12345678u);
        return 0u;
    });
    // SP is back at its start value after three structure conversions, so none of them left its
    // block on the stack.
    EXPECT_EQ(p().cpu->regs[i386::ESP] & 0xFFFF, 0x8000u);
}

TEST_F(message16_test, messages_outside_the_tables)
{
    // Shared by the calls to 16-bit procedures below. The first two messages are answered with 0
    // instead of the procedure's 5, and the unsupported ones must throw before the procedure runs.
    bool called = false;
    const auto procedure = [&](const words_t&) {
        called = true;
        return 5u;
    };
    EXPECT_EQ(p().message_to_16(hwnd, 0x4E, 0, 0, procedure), 0u);
    EXPECT_EQ(p().message_to_16(hwnd, 0x365, 0, 0, procedure), 0u);
    EXPECT_FALSE(called);
    EXPECT_THAT(fatal_of([&] { p().message_to_16(hwnd, 0x15, 0, 0, procedure); }),
                HasSubstr("call_wndproc16_from_32 unsupported message WM_SYSCOLORCHANGE"));
    // WM_USER to a window that is no dialog.
    EXPECT_THAT(fatal_of([&] { p().message_to_16(hwnd, 0x400, 0, 0, procedure); }),
                HasSubstr("call_wndproc16_from_32 unsupported message"));
    EXPECT_THAT(fatal_of([&] { to_32(0x15, 0, 0); }), HasSubstr("call_wndproc32_from_16 unsupported message"));
    EXPECT_FALSE(called);
}

TEST_F(message16_test, win16_messages_widen_for_host_procedures)
{
    // The selection is packed in lparam: the low word 0 becomes wparam, and the high word 0xFFFF
    // is widened with its sign to -1. The incoming wparam 0x1234 is dropped.
    EXPECT_EQ(to_32(0xB1, 0x1234, 0xFFFF0000), (std::array<uint32_t, 4>{hwnd, 0xB1, 0, 0xFFFFFFFF}));
    EXPECT_EQ(to_32(0x111, 0x0123, 0x00050C40), (std::array<uint32_t, 4>{hwnd, 0x111, 0x00050123, 0x0C40}));
    EXPECT_EQ(to_32(0x19, 0x1234, 0x00060056), (std::array<uint32_t, 4>{hwnd, 0x138, 0x1234, 0x0056}));
    // The reverse of the scroll repacking for 16-bit procedures: the low half 0x002A moves above 4
    // in wparam, and the high half 0x0C44 becomes lparam.
    EXPECT_EQ(to_32(0x115, 0x0004, 0x0C44002A), (std::array<uint32_t, 4>{hwnd, 0x115, 0x002A0004, 0x0C44}));
    EXPECT_EQ(to_32(0xBB, 0xFFFF, 0), (std::array<uint32_t, 4>{hwnd, 0xBB, 0xFFFFFFFF, 0}));
    EXPECT_EQ(to_32(0x365, 0, 0)[1], 0u);

    // EM_GETSEL: the two out-values, whatever the procedure returns.
    const uint32_t answer = p().message_to_32(hwnd, 0xB0, 0, 0, [&](uint32_t, uint32_t, uint32_t w, uint32_t l) {
        const uint32_t start = 3, end = 9;
        p().cpu->memory_write_block(w, reinterpret_cast<const uint8_t*>(&start), 4, false);
        p().cpu->memory_write_block(l, reinterpret_cast<const uint8_t*>(&end), 4, false);
        return 0x55u;
    });
    EXPECT_EQ(answer, 0x00090003u);

    // WM_GETMINMAXINFO from 16-bit code: written back narrowed.
    const uint32_t far = uint32_t(stack_selector) << 16 | 0x1000;
    // The far pointer above names these same bytes, since offset 0x1000 of the stack selector is
    // where structure lies.
    write(structure, std::array<uint8_t, 20>{});
    p().message_to_32(hwnd, 0x24, 0, far, [&](uint32_t, uint32_t, uint32_t, uint32_t l) {
        // Writes 300 (0x12C) to ptMaxSize.x at its 32-bit offset 8. It must reappear as the word
        // at offset 4 of the 16-bit structure.
        write(l + 8, std::array<uint8_t, 4>{0x2C, 0x01, 0, 0});
        return 0u;
    });
    EXPECT_EQ(read<20>(structure)[4], 0x2C);
    EXPECT_EQ(read<20>(structure)[5], 0x01);
}

TEST_F(message16_test, a_cbt_hook_changes_the_created_width)
{
    // The CBT_CREATEWND of 32-bit code: its CREATESTRUCT with cx 200 and a
    // class name behind a pointer.
    std::array<uint8_t, 48> create{};
    create[20] = 200;
    const uint32_t name = structure + 0x100;
    std::memcpy(create.data() + 40, &name, 4);
    write(structure, create);
    std::array<uint8_t, 8> cbt{};
    // The first field points to the CREATESTRUCT, so the hook conversion has to follow and convert
    // a second structure behind the first.
    std::memcpy(cbt.data(), &structure, 4);
    cbt[4] = 0x42;
    write(structure + 0x80, cbt);
    const uint32_t result =
        p().hook_to_16(5, 3, 0x24, structure + 0x80, [&](const windows::windows_process_t::hook16_words_t& words) {
            EXPECT_EQ(words[0], 3);
            // Hook words have no window in front, so the far pointer is in words[2] and words[3],
            // one place earlier than in a message.
            const uint32_t block = linear(uint32_t(words[2]) << 16 | words[3]);
            const std::array<uint8_t, 6> narrow_cbt = read<6>(block);
            EXPECT_EQ(narrow_cbt[4], 0x42);
            uint32_t lpcs;
            std::memcpy(&lpcs, narrow_cbt.data(), 4);
            // The nested pointer is a far pointer too and must be resolved before use. In the
            // 34-byte 16-bit structure cx is at 12, against 20 in the 32-bit one.
            const uint32_t create16 = linear(lpcs);
            EXPECT_EQ(read<34>(create16)[12], 200);
            // cx = -20
            write(create16 + 12, std::array<uint8_t, 2>{0xEC, 0xFF});
            return 1u;
        });
    EXPECT_EQ(result, 1u);
    const std::array<uint8_t, 48> back = read<48>(structure);
    EXPECT_EQ((std::array<uint8_t, 4>{back[20], back[21], back[22], back[23]}),
              (std::array<uint8_t, 4>{0xEC, 0xFF, 0xFF, 0xFF}));
    uint32_t class_name;
    std::memcpy(&class_name, back.data() + 40, 4);
    // The class name must keep its 32-bit address. Copying the whole narrow structure back would
    // leave a 16:16 value here.
    EXPECT_EQ(class_name, name);
}

// A procedure that faults: the stack block goes and the temporary selector
// is freed on the way out.
TEST_F(message16_test, blocks_and_selectors_go_when_the_procedure_throws)
{
    write(structure, std::array<uint8_t, 48>{});
    uint16_t taken = 0;
    const auto faulting = [&](const words_t& words) -> uint32_t {
        // Stored before the throw, since nothing is returned to the test. A nonzero value later
        // proves that the procedure was reached with a selector.
        taken = words[3];
        throw zul::string_exception_t("fault");
    };
    EXPECT_THROW(p().message_to_16(hwnd, 0x0D, 0, structure, faulting), zul::string_exception_t);
    EXPECT_NE(taken, 0);
    EXPECT_EQ(descriptor(taken), 0u);
    // This message hands over a structure instead of a text, so here it is the stack block that
    // must be released while the exception passes through.
    EXPECT_THROW(p().message_to_16(hwnd, 0x46, 0, structure, faulting), zul::string_exception_t);
    EXPECT_EQ(p().cpu->regs[i386::ESP] & 0xFFFF, 0x8000u);
}

} // namespace
} // namespace windows_test
