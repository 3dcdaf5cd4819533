// The comctl32 image lists and drag calls through their rows: icons shared
// with the program by reference, indexes and their limits.

#include "tests/windows/user/user_fixture.h"

#include "windows/user/image_list.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::imagelist_t;

constexpr uint32_t ilc_color8 = 8;
constexpr uint32_t failed = 0xFFFFFFFF;

struct image_lists : user_fixture_t {
    uint32_t comctl(const char* name, std::vector<uint32_t> arguments)
    {
        return files_fixture_t::call(name, std::move(arguments), "comctl32.dll").eax;
    }
    uint32_t create_list() { return comctl("ImageList_Create", {16, 16, ilc_color8, 4, 4}); }
    // A 16 x 16 cursor from blank planes: an icon object of the program's.
    uint32_t icon() { return call("CreateCursor", {0x400000, 0, 0, 16, 16, at(0x200), at(0x300)}); }
    imagelist_t& list(uint32_t handle)
    {
        return *windows::lookup_as<imagelist_t>(*process().handles, handle).object();
    }
    bool alive(uint32_t handle) { return process().handles->lookup(handle) != nullptr; }
};

TEST_F(image_lists, indexes_append_grow_and_bound_the_drag)
{
    const uint32_t h = create_list();
    ASSERT_NE(h, 0u);
    EXPECT_STREQ(list(h).describe(h).c_str(), zul::string_t<char>().format("%Xh[ImageList:16x16]", h).c_str());
    const uint32_t first = icon(), second = icon();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(comctl("ImageList_ReplaceIcon", {h, failed, first}), 0u);
    EXPECT_EQ(comctl("ImageList_ReplaceIcon", {h, failed, second}), 1u);
    // Replacing drops the old icon's reference and keeps the count.
    EXPECT_EQ(comctl("ImageList_ReplaceIcon", {h, 0, second}), 0u);
    EXPECT_EQ(list(h).count(), 2u);
    EXPECT_EQ(list(h).images[0].handle(), second);

    const uint32_t empty = create_list();
    EXPECT_EQ(comctl("ImageList_ReplaceIcon", {empty, 5, first}), 5u);
    ASSERT_EQ(list(empty).count(), 6u);
    for (uint32_t index = 0; index < 5; ++index)
        EXPECT_FALSE(list(empty).images[index].holder()) << index;
    EXPECT_EQ(comctl("ImageList_BeginDrag", {empty, 5, 0, 0}), 1u);
    EXPECT_EQ(comctl("ImageList_BeginDrag", {empty, 6, 0, 0}), 0u);
    EXPECT_EQ(comctl("ImageList_BeginDrag", {first, 0, 0, 0}), 0u);

    const uint32_t window = this->window().handle();
    EXPECT_EQ(comctl("ImageList_DragEnter", {0, 0, 0}), 0u);
    EXPECT_EQ(comctl("ImageList_DragEnter", {window, 3, 4}), 1u);
    EXPECT_EQ(comctl("ImageList_DragMove", {5, 6}), 1u);
    EXPECT_EQ(comctl("ImageList_DragLeave", {window}), 1u);
    EXPECT_EQ(comctl("ImageList_DragLeave", {h}), 0u);
    EXPECT_EQ(comctl("ImageList_EndDrag", {}), 1u);
    EXPECT_EQ(comctl("InitCommonControls", {}), 0u);
}

TEST_F(image_lists, wrong_handles_and_far_indexes_change_nothing)
{
    const uint32_t h = create_list(), i = icon();
    const live_handle_t<windows::bitmap_t> bitmap =
        windows::bitmap_t::create(*process().handles, 16, 16, 1, windows::guest_block_t(), false);
    EXPECT_EQ(comctl("ImageList_ReplaceIcon", {h, failed, bitmap.handle()}), failed);
    EXPECT_EQ(comctl("ImageList_ReplaceIcon", {i, failed, i}), failed);
    // A gap below 65,536 still grows the list; an index past it would ask
    // for gigabytes.
    for (const uint32_t far : {0x10000u, 0x7FFFFFFFu, 0xFFFFFFFEu})
        EXPECT_EQ(comctl("ImageList_ReplaceIcon", {h, far, i}), failed) << far;
    EXPECT_EQ(list(h).count(), 0u);
    EXPECT_EQ(comctl("ImageList_ReplaceIcon", {h, 0xFFFF, i}), 0xFFFFu);
    EXPECT_EQ(list(h).count(), 0x10000u);
    EXPECT_EQ(comctl("ImageList_Destroy", {i}), 0u);
}

TEST_F(image_lists, a_listed_icon_outlives_destroy_icon_and_goes_with_the_list)
{
    const uint32_t h = create_list(), i = icon();
    ASSERT_EQ(comctl("ImageList_ReplaceIcon", {h, failed, i}), 0u);
    ASSERT_EQ(comctl("ImageList_ReplaceIcon", {h, 3, i}), 3u);
    EXPECT_EQ(call("DestroyIcon", {i}), 1u);
    EXPECT_TRUE(alive(i));
    // A second holder of the list (a list view) keeps it past a second
    // Destroy of the program's.
    list(h).add_ref();
    EXPECT_EQ(comctl("ImageList_Destroy", {h}), 1u);
    EXPECT_EQ(comctl("ImageList_Destroy", {h}), 0u);
    EXPECT_TRUE(alive(h));
    EXPECT_TRUE(alive(i));
    list(h).release(h);
    EXPECT_FALSE(alive(h));
    EXPECT_FALSE(alive(i));
    EXPECT_EQ(comctl("ImageList_Destroy", {h}), 0u);
}

} // namespace
} // namespace windows_test
