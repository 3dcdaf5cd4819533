/*
 * Checks how a requested mode number is turned into a mode for each BIOS kind, and what the
 * standard mode records hold. Both functions are called directly, so no machine is started.
 */
#include "video/video_bios_mode_info.h"

#include <gtest/gtest.h>

namespace {

using namespace video_bios_kind;

TEST(video_bios_mode_info, mode_numbers_accepted_per_kind)
{
    struct case_t {
        int32_t kind;
        // Bit 7 asks to keep video memory and is not part of the number: 83h on cga is mode 03h
        // with keep set.
        uint8_t al;
        // A number the kind does not have falls back to 00h, as 13h does on cga; the hercules rows
        // give 07h instead.
        uint8_t mode;
        // Nonzero for svga numbers that map to a VESA mode, which is the low seven bits plus E0h:
        // 21h gives 101h and A5h gives 105h.
        uint16_t vesa;
        bool keep;
    } const cases[] = {
        {hercules, 0x03, 0x07, 0, false}, {hercules, 0x93, 0x07, 0, true}, {cga, 0x13, 0x00, 0, false},
        {cga, 0x06, 0x06, 0, false},      {cga, 0x83, 0x03, 0, true},      {tandy, 0x09, 0x09, 0, false},
        {tandy, 0x0B, 0x00, 0, false},    {ega, 0x10, 0x10, 0, false},     {ega, 0x09, 0x09, 0, false},
        {ega, 0x0B, 0x00, 0, false},      {ega, 0x12, 0x00, 0, false},     {vga, 0x13, 0x13, 0, false},
        {vga, 0x09, 0x00, 0, false},      {vga, 0x0C, 0x00, 0, false},     {vga, 0x21, 0x00, 0, false},
        {svga, 0x14, 0x00, 0, false},     {svga, 0x1F, 0x00, 0, false},    {svga, 0x21, 0, 0x101, false},
        {svga, 0xA5, 0, 0x105, true},     {svga, 0x7F, 0, 0x15F, false},   {svga, 0x09, 0x00, 0, false},
    };
    for (const case_t& c : cases) {
        const mode_request_t request = choose_mode(c.kind, c.al);
        EXPECT_EQ(request.mode, c.mode) << c.kind << " " << std::hex << int{c.al};
        EXPECT_EQ(request.vesa_mode, c.vesa) << c.kind << " " << std::hex << int{c.al};
        EXPECT_EQ(request.keep_memory, c.keep);
    }
}

TEST(video_bios_mode_info, standard_records)
{
    EXPECT_EQ(standard_mode_info(0x07).base, 0xB0000u);
    EXPECT_EQ(standard_mode_info(0x12).height, 480);
    EXPECT_EQ(standard_mode_info(0x12).model, mode_model::planar);
    EXPECT_EQ(standard_mode_info(0x13).depth, 8);
    EXPECT_EQ(standard_mode_info(0x06).depth, 1);
    // A width of zero shows an empty record.
    EXPECT_EQ(standard_mode_info(0x0B).width, 0);
}

} // namespace
