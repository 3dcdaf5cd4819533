// The progress bar's blocks, the button's state dword, the frame inset and
// the built-in images against their pictures.
#include "windows/controls/builtin_images.h"
#include "windows/controls/button_state.h"
#include "windows/controls/control_frame.h"
#include "windows/controls/progress_data.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace windows {
namespace {

TEST(ProgressModel, BlocksFollowTheFilledLength)
{
    progress_data_t bar;
    bar.position = 100;
    // The bar gives up 4 of its 104 pixels, so a full bar is 100 long.
    EXPECT_EQ(bar.bar_length(104), 100);
    // Blocks advance by 8 pixels and a part of one is not counted: 100 / 8 gives 12, and 7 gives
    // none.
    EXPECT_EQ(progress_block_count(100), 12);
    // The last of 12 blocks ends at 9 + 8 * 11.
    EXPECT_EQ(9 + 8 * (progress_block_count(100) - 1), 97);
    EXPECT_EQ(progress_block_count(7), 0);
    EXPECT_EQ(progress_block_count(8), 1);
    EXPECT_EQ(progress_block_count(16), 2);

    // A position outside the range, an empty range and ranges that
    // overflow 32 bits all stay inside the bar.
    struct {
        // The reversed range needs 64-bit differences: (0 - INT_MAX) / (INT_MIN - INT_MAX) is just
        // under one half, so its share of 100 pixels truncates to 49. The range 5 to 5 must give 0
        // rather than divide by zero.
        int32_t minimum, maximum, position, length;
    } const cases[] = {{50, 60, 20, 0},           {0, 10, 30, 100},       {5, 5, 5, 0},
                       {INT_MIN, INT_MAX, INT_MAX, 100}, {INT_MAX, INT_MIN, 0, 49}, {0, 100, 50, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        bar.range_min = c.minimum;
        bar.range_max = c.maximum;
        bar.position = c.position;
        EXPECT_EQ(bar.bar_length(104), c.length);
    }
    // Narrower than the 4 pixels taken off, the bar has length 0, not -1.
    EXPECT_EQ(bar.bar_length(3), 0);
    bar.range_min = 0;
    bar.range_max = 100;
    EXPECT_EQ(bar.clamped(150), 100);
    EXPECT_EQ(bar.clamped(-5), 0);
}

TEST(ButtonModel, StateDword)
{
    // The check is a number from 0 to 2 taken out of the dword; the push bit does not disturb it.
    EXPECT_EQ(button_check(button_checked | button_pushed), 1u);
    EXPECT_EQ(button_check(button_indeterminate), 2u);
    EXPECT_EQ(button_with_check(button_checked | button_focused, 2), button_indeterminate | button_focused);
    // A check value beyond 2 clears the check instead of spilling into other bits.
    EXPECT_EQ(button_with_check(button_indeterminate, 7), 0u);
    // The reported state is a sum of its own: 1 for the check, 4 for the push and 8 for the focus.
    EXPECT_EQ(button_reported_state(button_checked | button_pushed | button_focused), 1u + 4 + 8);

    // The automatic kinds step on a click; every click releases the push.
    EXPECT_EQ(button_clicked_state(bs_autocheckbox, button_pushed), button_checked);
    EXPECT_EQ(button_clicked_state(bs_autocheckbox, button_checked), 0u);
    uint32_t state = 0;
    const uint32_t three[] = {button_indeterminate, button_checked, 0};
    // Each result is fed into the next click, so the order matters: unchecked, indeterminate,
    // checked, then unchecked again.
    for (uint32_t expected : three)
        EXPECT_EQ(state = button_clicked_state(bs_auto3state, state), expected);
    // A kind that is not automatic loses the push and keeps its check as it was.
    EXPECT_EQ(button_clicked_state(bs_checkbox, button_pushed), 0u);
    EXPECT_EQ(button_clicked_state(bs_autoradiobutton, 0), button_checked);

    EXPECT_EQ(button_image_index(0), 0u);
    // The index is 3 * check + look, with look 0 normal, 1 disabled and 2 pushed. Disabled wins
    // over pushed, so a checked button with both gives 3 * 1 + 1 = 4, and a pushed indeterminate
    // one 3 * 2 + 2 = 8.
    EXPECT_EQ(button_image_index(button_disabled | button_pushed | button_checked), 4u);
    EXPECT_EQ(button_image_index(button_pushed | button_indeterminate), 8u);
    EXPECT_EQ(button_dialog_code(bs_defpushbutton), 0x10u);
    EXPECT_EQ(button_dialog_code(bs_autoradiobutton), 0x40u);
    EXPECT_EQ(button_dialog_code(14), 0x2000u);
}

TEST(FrameInset, StyleBitsTakeTheirParts)
{
    // Each row starts from a window of 100 by 50. In the first, the frame bits take 3 + 2 pixels
    // from every side and each scroll bar 16 more from the right or the bottom: 100 - 5 - 16 = 79
    // and 50 - 5 - 16 = 29.
    struct {
        uint32_t style;
        int32_t rect[4];
    } const cases[] = {
        {0x00400000 | 0x00800000 | 0x00200000 | 0x00100000, {5, 5, 79, 29}},
        {0, {0, 0, 100, 50}},
        {0x00040000, {3, 3, 97, 47}},
        {0x00800000, {2, 2, 98, 48}},
        {0x00200000, {0, 0, 84, 50}},
    };
    for (const auto& c : cases) {
        int32_t rect[4] = {0, 0, 100, 50};
        inset_frame_for_style(c.style, rect);
        EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), std::vector<int32_t>(c.rect, c.rect + 4)) << c.style;
    }
}

// An image drawn as characters: K black, S shadow, F face, L white, D dark
// shadow, . transparent.
std::string picture(const uint64_t* images, uint32_t count, uint32_t image)
{
    // A row is 17 characters, 16 pixels and a newline, which is why the tests below cut out rows
    // with substr in multiples of 17.
    std::string out;
    for (uint32_t r = 0; r < 16; ++r) {
        for (uint32_t c = 0; c < 16; ++c)
            out += "KSFLD..........."[image_pixel(images, count, image, r, c)];
        out += '\n';
    }
    return out;
}

TEST(BuiltinImages, CheckBoxesAndRadiosMatchTheirPictures)
{
    // Image 3 is the checked box in its normal look, 3 * 1 + 0 by the index rule of
    // button_image_index.
    const std::string checked = picture(check_box_images.data(), button_image_count, 3);
    EXPECT_EQ(checked, "................\n"
                       "................\n"
                       ".SSSSSSSSSSSSL..\n"
                       ".SKKKKKKKKKKFL..\n"
                       ".SKLLLLLLLLLFL..\n"
                       ".SKLLLLLLLKLFL..\n"
                       ".SKLLLLLLKKLFL..\n"
                       ".SKLKLLLKKKLFL..\n"
                       ".SKLKKLKKKLLFL..\n"
                       ".SKLKKKKKLLLFL..\n"
                       ".SKLLKKKLLLLFL..\n"
                       ".SKLLLKLLLLLFL..\n"
                       ".SKLLLLLLLLLFL..\n"
                       ".SFFFFFFFFFFFL..\n"
                       ".LLLLLLLLLLLLL..\n"
                       "................\n");
    // Disabled and pushed images match, with a face interior.
    EXPECT_EQ(picture(check_box_images.data(), 9, 1), picture(check_box_images.data(), 9, 2));
    EXPECT_EQ(image_pixel(check_box_images.data(), 9, 1, 4, 3), 2);
    // Image 6 is the indeterminate box. Column 4 of this row is white here but black in the check
    // mark, so the two marks are told apart.
    EXPECT_EQ(image_pixel(check_box_images.data(), 9, 6, 8, 7), 0);
    EXPECT_EQ(image_pixel(check_box_images.data(), 9, 6, 8, 4), 3);

    const std::string dot = picture(radio_button_images.data(), button_image_count, 3);
    // Rows 4 to 9, enough to hold the whole dot and part of the ring around it.
    EXPECT_EQ(dot.substr(4 * 17, 6 * 17), "...SKKLLLLKKL...\n"
                                           "...SKLLLLLLFL...\n"
                                           "..SKLLLKKLLLFL..\n"
                                           "..SKLLKKKKLLFL..\n"
                                           "..SKLLKKKKLLFL..\n"
                                           "..SKLLLKKLLLFL..\n");
    // Image 7 is indeterminate and disabled: the dot stays black while the interior beside it
    // turns from white to face.
    EXPECT_EQ(image_pixel(radio_button_images.data(), 9, 7, 7, 6), 0);
    EXPECT_EQ(image_pixel(radio_button_images.data(), 9, 7, 7, 5), 2);
}

TEST(BuiltinImages, ArrowBlocks)
{
    // Rows 6 to 9: the tip is one pixel at column 7, and each row below widens by one on both
    // sides.
    EXPECT_EQ(picture(up_arrow_images.data(), 3, 0).substr(6 * 17, 4 * 17), ".......K........\n"
                                                                             "......KKK.......\n"
                                                                             ".....KKKKK......\n"
                                                                             "....KKKKKKK.....\n");
    EXPECT_EQ(picture(right_arrow_images.data(), 3, 0).substr(5 * 17, 7 * 17), ".....K..........\n"
                                                                                ".....KK.........\n"
                                                                                ".....KKK........\n"
                                                                                ".....KKKK.......\n"
                                                                                ".....KKK........\n"
                                                                                ".....KK.........\n"
                                                                                ".....K..........\n");
    // Unavailable in shadow; pressed one pixel right and down.
    for (const arrow_block_t* block : {&up_arrow_images, &down_arrow_images, &left_arrow_images, &right_arrow_images})
        for (uint32_t r = 0; r < 16; ++r)
            for (uint32_t c = 0; c < 16; ++c) {
                const uint8_t normal = image_pixel(block->data(), 3, 0, r, c);
                // Black alone changes, to shadow; the other values, the transparent ones among
                // them, must be equal in both images.
                EXPECT_EQ(image_pixel(block->data(), 3, 1, r, c), normal == 0 ? 1 : normal);
                // The shift would carry the last row and column out of the 16 by 16 image, so they
                // are left out. Row 0 and column 0 of the pressed image are not compared.
                if (r < 15 && c < 15)
                    EXPECT_EQ(image_pixel(block->data(), 3, 2, r + 1, c + 1), normal);
            }
    EXPECT_EQ(image_pixel(down_arrow_images.data(), 3, 0, 9, 7), 0);
    EXPECT_EQ(image_pixel(left_arrow_images.data(), 3, 0, 8, 4), 0);
}

} // namespace
} // namespace windows
