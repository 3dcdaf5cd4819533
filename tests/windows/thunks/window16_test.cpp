// The 16-bit USER class and message bodies through their thunks:
// REGISTERCLASS's widening with the instance translated, GETCLASSINFO's
// narrowing, GETMESSAGE's MSG written after every call and the MSG that
// TRANSLATEMESSAGE widens.

#include "tests/windows/thunks/bodies16_fixture.h"

#include "windows/core/thread.h"
#include "windows/user/window_class.h"

namespace windows_test {
namespace {

// The 16-bit instance handle and the 32-bit module handle it stands for; SetUp() joins them in the
// process's map. The procedure is a far pointer with offset 0040h in its low word, and it is
// expected to stay the same 32-bit value after widening.
constexpr uint16_t instance = 0x123;
constexpr uint32_t module = 0x00123000;
constexpr uint32_t procedure16 = 0x80170040;

// The fixture adds one known instance to the process's map and a helper that registers a class
// from a 16-bit WNDCLASS. The tests place their records and strings at fixed offsets of `data`, so
// a later call overwrites what an earlier one left there.
struct window16_test : bodies16_fixture_t {
    void SetUp() override
    {
        bodies16_fixture_t::SetUp();
        p().instance_map16[instance] = module;
    }
    // WNDCLASS at data:0000h, its class name at data:0040h.
    uint16_t register_class(uint16_t class_instance, const char* name)
    {
        // Thirteen words, 26 bytes: style, procedure, class extra, window extra, instance, icon,
        // cursor, background, menu name and class name. The three far pointers take two words
        // each, offset first, so the menu name 101, 0 is an integer id with no selector.
        const uint16_t wndclass[13] = {3,     uint16_t(procedure16), uint16_t(procedure16 >> 16), 0, 0xFFFE,
                                       class_instance, 0, 0, 6, 101, 0, 0x40, data};
        put(0, wndclass, sizeof wndclass);
        put(0x40, name, std::strlen(name) + 1);
        return uint16_t(call("REGISTERCLASS", {data, 0}));
    }
    // The result of the lookup is dereferenced unchecked, so the atom has to come from a
    // successful registration.
    windows::windowclass_t& registered(uint16_t atom) { return *p().find_class<false>(atom).object(); }
};

TEST_F(window16_test, registerclass_widens_the_class_and_translates_its_instance)
{
    const uint16_t atom = register_class(instance, "W16");
    ASSERT_NE(atom, 0);
    const windows::windowclass_t& made = registered(atom);
    EXPECT_EQ(made.style, 3u);
    EXPECT_EQ(made.wndproc, procedure16);
    // The extra size is a signed word: FFFEh widens to -2, not to 65534.
    EXPECT_EQ(made.window_extra, -2);
    EXPECT_EQ(made.instance, module);
    EXPECT_EQ(made.background, 6u);
    // A menu name with selector 0 stays the number 101 and is not turned into a linear address.
    EXPECT_EQ(made.menu_name, 101u);
    // An instance no module has is no module handle.
    EXPECT_EQ(registered(register_class(0x777, "Other")).instance, 0u);
    // The lookup of an unknown instance must leave the map alone; indexing it with operator[]
    // would have added an entry for 777h.
    EXPECT_FALSE(p().instance_map16.contains(0x777));
}

TEST_F(window16_test, getclassinfo_narrows_a_found_class_only)
{
    register_class(instance, "W16");
    // A fill pattern over all 26 bytes of the output shows that a failed lookup writes nothing.
    put(0x80, std::string(26, '\x5A').data(), 26);
    put(0x40, "None", 5);
    EXPECT_EQ(call("GETCLASSINFO", {instance, data, 0x40, data, 0x80}), 0u);
    EXPECT_EQ(bytes(0x80, 26), std::string(26, '\x5A'));

    put(0x40, "W16", 4);
    EXPECT_EQ(call("GETCLASSINFO", {instance, data, 0x40, data, 0x80}), 1u);
    // The record starts at 80h, so each field sits at 80h plus its WNDCLASS offset; the window
    // extra, at 8, is read at 88h. The instance comes back as 123h, the 16-bit handle, although
    // the class stores the 32-bit module.
    EXPECT_EQ(get<uint16_t>(0x80), 3u);
    EXPECT_EQ(get<uint32_t>(0x82), procedure16);
    EXPECT_EQ(get<uint16_t>(0x88), 0xFFFEu);
    EXPECT_EQ(get<uint16_t>(0x8A), instance);
    EXPECT_EQ(get<uint16_t>(0x90), 6u);
    EXPECT_EQ(get<uint32_t>(0x92), 101u);
}

TEST_F(window16_test, getmessage_narrows_and_writes_wm_quit_too)
{
    // The message calls work on the current thread's queue, so the test makes a suspended thread
    // (flag 4) and sets it as current.
    const uint32_t handle = p().CreateThread(0, 0, 0, 0, 4, 0);
    auto* thread = static_cast<windows::thread_t*>(environment().handle_table->lookup(handle));
    ASSERT_NE(thread, nullptr);
    p().set_current_thread(windows::live_handle_t<windows::thread_t>(handle, thread));

    p().post_to_thread(handle, 0, 0, 0x401, 0x12345678, 0xAABBCCDD, 0x55);
    put(0x100, std::string(18, '\x5A').data(), 18);
    EXPECT_EQ(call("GETMESSAGE", {data, 0x100, 0, 0, 0}), 1u);
    // hwnd, message, wParam, lParam and time. wParam is cut to its low word, 5678h, while lParam
    // keeps all four bytes. The last four bytes of the 18, the point, are not compared.
    const uint8_t posted[18] = {0, 0, 0x01, 0x04, 0x78, 0x56, 0xDD, 0xCC, 0xBB, 0xAA, 0x55, 0, 0, 0};
    EXPECT_EQ(bytes(0x100, 14), std::string(reinterpret_cast<const char*>(posted), 14));

    EXPECT_EQ(call("POSTQUITMESSAGE", {0xFFF9}), 0u);
    // GETMESSAGE answers 0 for WM_QUIT, yet the block still has to receive the message (12h) and
    // the exit code FFF9h.
    EXPECT_EQ(call("GETMESSAGE", {data, 0x100, 0, 0, 0}), 0u);
    EXPECT_EQ(get<uint16_t>(0x102), 0x12u);
    EXPECT_EQ(get<uint16_t>(0x104), 0xFFF9u);
    // WM_KEYDOWN of A widened for TranslateMessage, which posts its WM_CHAR.
    const uint8_t key_down[18] = {0, 0, 0x00, 0x01, 0x41, 0, 0x01, 0, 0x1E, 0};
    // lParam is 001E0001h: repeat count 1 and scan code 1Eh. The unlisted bytes of the array are
    // zero.
    put(0x100, key_down, sizeof key_down);
    EXPECT_EQ(call("TRANSLATEMESSAGE", {data, 0x100}), 1u);
    EXPECT_EQ(bytes(0x100, 18), std::string(reinterpret_cast<const char*>(key_down), 18));
    EXPECT_EQ(call("PEEKMESSAGE", {data, 0x100, 0, 0, 0, 1}), 1u);
    EXPECT_EQ(get<uint16_t>(0x102), 0x102u);
    // No shift key is down, so the key code 41h gives a lower-case character.
    EXPECT_EQ(get<uint16_t>(0x104), uint16_t('a'));
    // Nothing waiting: the peek hands back the zeroed block.
    EXPECT_EQ(call("PEEKMESSAGE", {data, 0x100, 0, 0, 0, 1}), 0u);
    EXPECT_EQ(bytes(0x100, 18), std::string(18, '\0'));
}

} // namespace
} // namespace windows_test
