// The resource index of res.exe and of hand-made trees, and the lookups
// by module, type, name and language.

#include "tests/windows/core/pe_fixture.h"

#include "windows/core/resource.h"

namespace windows_test {
namespace {

using windows::live_handle_t;
using windows::module_t;
using windows::resource_t;
using windows::windows_process_t;

// Integer types passed to find_resource. The index writes them in decimal after a "#", so type 5
// with the name MYDIALOG has the key \#5\MYDIALOG.
constexpr uint32_t rt_dialog = 5;
constexpr uint32_t rt_rcdata = 10;

struct resources_test : pe_fixture_t {
    module_t& load_res()
    {
        make_process();
        return *p().pe_load("res.exe", 0);
    }

    // Guest copies of texts, ANSI or UTF-16.
    uint32_t guest_text(const std::u16string& text, bool wide)
    {
        // Each call reserves a page of its own, so two texts made for one lookup stay valid
        // together. The page holds 0x1000 bytes: 4095 ANSI characters or 2047 UTF-16 units before
        // the terminator.
        const windows_process_t::reservation_t page = p().reserve_virtual(0x1000, 0);
        // The loop goes one step past the text to write the terminating zero. Wide units are
        // stored low byte first, so 'M' becomes 4D 00; the ANSI form keeps just the low byte,
        // which suits units below 0x100.
        for (size_t k = 0; k <= text.size(); ++k) {
            const char16_t unit = k < text.size() ? text[k] : 0;
            if (wide) {
                page.host[2 * k] = uint8_t(unit);
                page.host[2 * k + 1] = uint8_t(unit >> 8);
            } else {
                page.host[k] = uint8_t(unit);
            }
        }
        return page.address;
    }

    // The resource holds its module and the offset of its data entry, not the bytes. The length
    // comes from the span, so zeros inside or at the end of the data are kept.
    std::string data_of(const live_handle_t<resource_t>& resource)
    {
        const zul::safe_buffer_t data = resource->module->resource_data_span(resource->data_entry_offset);
        return std::string(reinterpret_cast<const char*>(data.data()), data.size());
    }

    // The index of a tree given as bytes.
    module_t& index_of(const std::vector<uint8_t>& tree)
    {
        make_process();
        module_t& module = *p().modules.begin()->second;
        // Drops what loading the program indexed, so that the entries found afterwards come from
        // the given tree alone.
        module.resources.clear();
        p().read_resource_tree(module, zul::safe_buffer_t(tree.data(), tree.size()));
        return module;
    }
};

TEST_F(resources_test, languages_of_one_resource)
{
    const module_t& module = load_res();
    // The key holds type and name but not the language, so one key may have several entries: here
    // the German and the English one.
    EXPECT_EQ(module.resources.count(u"\\#10\\#1"), 2u);
    EXPECT_EQ(module.resources.count(u"\\#6\\#1"), 1u);  // the string table's first block
    const live_handle_t<resource_t> any = p().find_resource<false>(module.base(), rt_rcdata, 1, 0);
    const live_handle_t<resource_t> german = p().find_resource<false>(module.base(), rt_rcdata, 1, 0x407);
    const live_handle_t<resource_t> english = p().find_resource<false>(module.base(), rt_rcdata, 1, 0x409);
    ASSERT_TRUE(any && german && english);
    // The explicit length keeps the stored terminator in the comparison: six letters and a zero
    // make 7.
    EXPECT_EQ(data_of(german), std::string("German\0", 7));
    EXPECT_EQ(data_of(english), std::string("English\0", 8));
    // Language 0 accepts what is there and gives the German entry, as the same object with the
    // same handle. A language that is named but absent, 0x40C, finds nothing instead of falling
    // back.
    EXPECT_EQ(any.handle(), german.handle());
    EXPECT_FALSE(p().find_resource<false>(module.base(), rt_rcdata, 1, 0x40C));
    EXPECT_FALSE(p().find_resource<false>(module.base(), rt_rcdata, 2, 0));
}

TEST_F(resources_test, names_are_found_in_any_case)
{
    const module_t& module = load_res();
    // The key is in upper case, so lookups must fold the name they are given before comparing.
    EXPECT_EQ(module.resources.count(u"\\#5\\MYDIALOG"), 1u);
    uint32_t handle = 0;
    for (const char16_t* name : {u"MYDIALOG", u"MyDialog", u"mydialog"}) {
        for (bool wide : {false, true}) {
            const uint32_t text = guest_text(name, wide);
            const live_handle_t<resource_t> found =
                wide ? p().find_resource<true>(module.base(), rt_dialog, text, 0)
                     : p().find_resource<false>(module.base(), rt_dialog, text, 0);
            ASSERT_TRUE(found) << wide;
            // Zero means no lookup has succeeded yet. The first one sets the handle that the other
            // five, across three spellings and two encodings, must give again.
            if (handle == 0)
                handle = found.handle();
            EXPECT_EQ(found.handle(), handle);
        }
    }
    // Types by name too: "#5" is not the text "5".
    EXPECT_FALSE(p().find_resource<false>(module.base(), guest_text(u"5", false), guest_text(u"MYDIALOG", false), 0));
}

TEST_F(resources_test, module_handles_and_the_cache)
{
    const module_t& module = load_res();
    // The two low bits of a module handle are ignored, so base | 3 and base | 1 lead to the same
    // module and to the same cached resource.
    const live_handle_t<resource_t> first = p().find_resource<false>(module.base() | 3, rt_rcdata, 1, 0x409);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->module, &module);
    const size_t cached = p().resources.size();
    const live_handle_t<resource_t> again = p().find_resource<false>(module.base() | 1, rt_rcdata, 1, 0x409);
    EXPECT_EQ(again.handle(), first.handle());
    EXPECT_EQ(p().resources.size(), cached);
    EXPECT_FALSE(p().find_resource<false>(module.base() + 0x1000, rt_rcdata, 1, 0));

    EXPECT_EQ(p().find_module(module.base() | 2, 0), &module);
    EXPECT_EQ(p().find_module(0, module.base()), &module);
    // An offset of 4 lies above the two ignored bits, so this is a different handle and not the
    // module's.
    EXPECT_EQ(p().find_module(module.base() + 4, 0), nullptr);
}

TEST_F(resources_test, trees_made_by_hand)
{
    // No entries: nothing indexed.
    EXPECT_TRUE(index_of(std::vector<uint8_t>(16, 0)).resources.empty());

    // Type 3 holding a leaf: the key is the type alone and the leaf's name
    // its language.
    std::vector<uint8_t> tree(0x40, 0);
    // Offset 14 counts the entries with a number; named ones are counted at offset 12. Entries
    // start at 16, with the id first and then an offset whose top bit marks a subdirectory, here
    // at 0x18.
    put(tree, 14, {1});
    put32(tree, 16, 3);
    put32(tree, 20, 0x80000018);
    put(tree, 0x18 + 14, {1});
    put32(tree, 0x18 + 16, 0x409);
    // Without the top bit the offset is a leaf, so the walk ends one level early and 0x30 becomes
    // the entry's position.
    put32(tree, 0x18 + 20, 0x30);
    const module_t& module = index_of(tree);
    ASSERT_EQ(module.resources.size(), 1u);
    EXPECT_EQ(module.resources.begin()->first, u"\\#3");
    EXPECT_EQ(module.resources.begin()->second.position, 0x30u);
    EXPECT_EQ(module.resources.begin()->second.language, 0x409u);

    // A named entry whose text runs out of the directory.
    std::vector<uint8_t> named = tree;
    // Sets one named entry and clears the count of numbered ones, so the entry at 16 is now read
    // as a name at 0x38.
    put(named, 12, {1, 0, 0, 0});
    put32(named, 16, 0x80000038);
    // The length of 0x10 units means 32 bytes from 0x3A, which is 58, in a tree of 64 bytes. These
    // are the numbers in the expected error text.
    put(named, 0x38, {0x10, 0});
    try {
        index_of(named);
        ADD_FAILURE() << "indexed";
    } catch (const zul::safe_buffer_error_t& error) {
        EXPECT_STREQ(error.what(), "Out of bounds subsetting size 32 from offset 58/64");
    }
}

} // namespace
} // namespace windows_test
