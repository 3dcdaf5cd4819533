// String and accelerator tables of resources.exe, loaded into the user
// fixture's process, through their user32 rows.

#include "tests/windows/user/resources_fixture.h"

#include "windows/core/thread.h"
#include "windows/user/accel_table.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

// Runs user32 exports by name inside the fixture's process and checks the result, the guest memory
// written and the last error. Strings land in scratch memory at at(0x100), while accelerator
// tables are looked up behind the handle the loader returned, so their stored entries can be read
// directly. Translation takes a MSG built at at(0x40), and what it sends is read back from the log
// of the window procedures. That log grows until it is cleared, so it has to be emptied before a
// call whose commands are counted.
constexpr uint32_t wm_keydown = 0x100, wm_keyup = 0x101, wm_syskeydown = 0x104, wm_command = 0x111,
                   wm_syscommand = 0x112;

class resources_test : public resources_fixture_t {
protected:
    // A MSG of the message at `at(0x40)`.
    uint32_t msg(uint32_t hwnd, uint32_t message, uint32_t key)
    {
        // The same 28 bytes, the size of a 32-bit MSG, serve every call, so they are zeroed first
        // and lParam, time and point hold nothing from an earlier one.
        const uint32_t m = at(0x40);
        std::memset(host(m), 0, 28);
        put32(m, hwnd);
        put32(m + 4, message);
        put32(m + 8, key);
        return m;
    }
    // Keeps only the two command messages, in the order logged, so other messages a window
    // receives do not disturb the counts.
    std::vector<logged_call_t> commands() const
    {
        std::vector<logged_call_t> found;
        for (const logged_call_t& row : procedures.log())
            if (row.msg == wm_command || row.msg == wm_syscommand)
                found.push_back(row);
        return found;
    }
};

TEST_F(resources_test, strings_by_id_and_buffer_size)
{
    const uint32_t buffer = at(0x100);
    // A string id splits into block id / 16 + 1 and entry id % 16: 17 is entry 1 of block 2. The
    // result counts characters without the terminator.
    EXPECT_EQ(call("LoadStringA", {instance, 17, buffer, 64}), 10u);
    EXPECT_EQ(text(buffer), "ABCDEFGHIJ");
    EXPECT_EQ(call("LoadStringW", {instance, 1, buffer, 64}), 3u);
    EXPECT_EQ(wide_text(buffer), u"One");
    EXPECT_EQ(call("LoadStringA", {instance, 18, buffer, 64}), 4u);
    EXPECT_EQ(text(buffer), "\x80uro");
    EXPECT_EQ(last_error(), files_fixture_t::sentinel);
    // Exactly the text and its terminator; one less cuts with 122.
    EXPECT_EQ(call("LoadStringA", {instance, 17, buffer, 11}), 10u);
    EXPECT_EQ(last_error(), files_fixture_t::sentinel);
    // Five characters of room hold four of text and the terminator, and the result counts what was
    // stored, not the full length of 10.
    EXPECT_EQ(call("LoadStringA", {instance, 17, buffer, 5}), 4u);
    EXPECT_EQ(text(buffer), "ABCD");
    EXPECT_EQ(last_error(), 122u);
    // An entry the block leaves empty stores a bare terminator.
    put(buffer, "untouched");
    EXPECT_EQ(call("LoadStringA", {instance, 19, buffer, 64}), 0u);
    EXPECT_EQ(text(buffer), "");
    // Size 0 gives where the string lies in the image, unterminated.
    put32(buffer, 0);
    // With size 0 the buffer receives a 32-bit address instead of text. The result, 7, is then the
    // only record of where the string ends, so the read below passes it on.
    EXPECT_EQ(call("LoadStringW", {instance, 16, buffer, 0}), 7u);
    const uint32_t inside = get32(buffer);
    EXPECT_GT(inside, instance);
    EXPECT_EQ(process().get_ustring<true>(inside, 7), u"Sixteen");
    // No block, no module.
    EXPECT_EQ(call("LoadStringA", {instance, 40, buffer, 64}), 0u);
    EXPECT_EQ(call("LoadStringA", {0x12340000, 1, buffer, 64}), 0u);
}

TEST_F(resources_test, a_damaged_string_block_is_a_bounded_error)
{
    // Id 64 is entry 0 of block 5. Its stated length asks for 200 where only 4 are held, and the
    // call has to end in this error instead of reading past the resource.
    EXPECT_EQ(fails("LoadStringA", {instance, 64, at(0x100), 64}), "Out of bounds subsetting size 200 from offset 2/4");
}

TEST_F(resources_test, accelerator_tables_keep_their_end_flag)
{
    const uint32_t table = call("LoadAcceleratorsA", {instance, 1});
    const live_handle_t<windows::acceltable_t> loaded = windows::lookup_as<windows::acceltable_t>(*process().handles, table);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->entries.size(), 4u);
    // 0x09 is FVIRTKEY (1) with FCONTROL (8), so the key 0x4F is a virtual key, the letter O.
    EXPECT_EQ(loaded->entries[0].fvirt, 0x09);
    EXPECT_EQ(loaded->entries[0].key, 0x4F);
    EXPECT_EQ(loaded->entries[0].cmd, 101);
    // The last entry keeps the end flag 0x80 beside its modifiers: 0x15 is FVIRTKEY, FSHIFT and
    // FALT.
    EXPECT_EQ(loaded->entries[3].fvirt, 0x80 | 0x15);
    EXPECT_EQ(loaded->describe(table), zul::string_t<char>().format("%Xh[AccelTable]", table));
    EXPECT_EQ(call("LoadAcceleratorsA", {instance, 7}), 0u);
    // Without an end flag the table ends with its resource.
    const uint32_t unended = call("LoadAcceleratorsA", {instance, 2});
    const live_handle_t<windows::acceltable_t> cut = windows::lookup_as<windows::acceltable_t>(*process().handles, unended);
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->entries.size(), 2u);
    EXPECT_EQ(cut->entries[1].key, 0x42);
}

TEST_F(resources_test, translate_accelerator_with_modifiers_and_activation)
{
    const live_handle_t<wnd_t> w = window(), other = window();
    const uint32_t table = call("LoadAcceleratorsA", {instance, 1});
    caller->active_window = w;
    // Ctrl counts as down with bit 0x04 or 0x08. The expected wparam carries the command id in its
    // low word and 1 in its high word, the mark of an accelerator.
    struct {
        uint8_t modifiers;
        uint32_t message, key, result, sent, wparam;
    } const cases[] = {
        {0x04, wm_keydown, 0x4F, 1, wm_command, 0x10000 | 101},     // Ctrl
        {0x09, wm_keydown, 0x4F, 1, wm_command, 0x10000 | 101},     // Ctrl and Shift
        {0x01, wm_keydown, 0x4F, 0, 0, 0},                          // Shift alone
        {0x3F, wm_keydown, 0x74, 1, wm_command, 0x10000 | 102},     // no modifiers named
        {0x00, wm_syskeydown, 0x74, 1, wm_syscommand, 0x10000 | 102},
        {0x00, wm_keyup, 0x74, 0, 0, 0},                            // active: releases never match
        {0x12, wm_keydown, 0x53, 1, wm_command, 0x10000 | 104},     // Shift and Alt
        {0x10, wm_keydown, 0x53, 0, 0, 0},
        {0x00, 0x102, 0x74, 0, 0, 0},
    };
    // Modifiers an entry names must be down, but extra ones do not always block it: Ctrl with
    // Shift still gives 101.
    for (const auto& c : cases) {
        procedures.clear_log();
        process().modifier_keys = c.modifiers;
        EXPECT_EQ(call("TranslateAcceleratorA", {w.handle(), table, msg(0, c.message, c.key)}), c.result)
            << std::hex << c.message << " " << c.key << " " << unsigned(c.modifiers);
        const std::vector<logged_call_t> sent = commands();
        // The result doubles as the expected number of commands, and stopping here on a mismatch
        // keeps sent[0] from being read in an empty list.
        ASSERT_EQ(sent.size(), c.result);
        if (c.result) {
            EXPECT_EQ(sent[0].hwnd, w.handle());
            EXPECT_EQ(sent[0].msg, c.sent);
            EXPECT_EQ(sent[0].wparam, c.wparam);
            EXPECT_EQ(sent[0].lparam, 0u);
        }
    }
    // Another window active: only releases match.
    caller->active_window = other;
    process().modifier_keys = 0;
    procedures.clear_log();
    EXPECT_EQ(call("TranslateAcceleratorW", {w.handle(), table, msg(w.handle(), wm_keydown, 0x74)}), 0u);
    EXPECT_EQ(call("TranslateAcceleratorW", {w.handle(), table, msg(w.handle(), wm_keyup, 0x74)}), 1u);
    // Both calls above share one cleared log, so a single row shows that the press sent nothing.
    EXPECT_EQ(commands().size(), 1u);

    // A live handle of the wrong kind is refused: a table in the window's place gives 1400, and a
    // window in the table's place gives 87 below.
    EXPECT_EQ(call("TranslateAcceleratorA", {table, table, msg(0, wm_keydown, 0x74)}), 0u);
    EXPECT_EQ(last_error(), 1400u);
    EXPECT_EQ(call("TranslateAcceleratorA", {w.handle(), w.handle(), msg(0, wm_keydown, 0x74)}), 0u);
    EXPECT_EQ(last_error(), 87u);
}

} // namespace
} // namespace windows_test
