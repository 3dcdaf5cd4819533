/*
 * Loads registers of an adapter directly, with no cpu or ports, and compares the text that
 * dump_state prints with the timings and fields those registers encode. One test pins the whole
 * text for a VGA text mode; the others look for single fields where the adapter type changes the
 * meaning of bits or where an end value wraps. Each dump reads the registers as they stand, so a
 * test may change one and dump again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/logger.h"
#include "video/vga_hardware.h"
#include "video/video_system.h"

namespace {

struct vga_state_dump_fixture_t : ::testing::Test {
    zul::logger_t channel;
    video_system_t video;

    std::unique_ptr<vga_hardware_t> make(uint32_t type)
    {
        return std::make_unique<vga_hardware_t>(video, &channel, &channel, &channel, &channel, &channel, type);
    }
    // dump_state prints to standard output, so the text is collected by capturing that stream
    // around the call.
    static std::string dump(const vga_hardware_t& vga)
    {
        ::testing::internal::CaptureStdout();
        vga.dump_state();
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(vga_state_dump_fixture_t, mode_03h)
{
    auto vga = make(1);
    const uint8_t crtc[25] = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4D, 0x0B, 0x0C, 0x00,
                              0x00, 0x00, 0x00, 0x83, 0x85, 0x5D, 0x28, 0x1F, 0x63, 0xBA, 0xA3, 0xFF};
    // Ascending order matters on a VGA: bit 7 of CR11, set here by 85h, locks CR00 to CR07, which
    // are already written by then.
    for (uint8_t i = 0; i < 25; i++)
        vga->crtc.write(i, crtc[i]);
    const uint8_t sequencer[5] = {0x03, 0x00, 0x03, 0x00, 0x02};
    for (uint8_t i = 0; i < 5; i++)
        vga->sequencer.write(i, sequencer[i]);
    vga->attribute.write(0x10, 0x0C);
    vga->attribute.write(0x12, 0x0F);
    vga->graphics.write(5, 0x10);
    vga->graphics.write(6, 0x0E);
    // End registers hold low bits alone, and the dump finds the next position after the start that
    // matches. Horizontal blanking starts at 80 and its six end bits are 34, giving 64 + 34 = 98.
    // Vertical retrace starts at 387 = 183h with end bits 5, giving 185h = 389.
    EXPECT_EQ(dump(*vga),
              "CRTC:\n"
              "htotal=100 end= 80 bstart= 80 bend= 98 rstart= 85 rend= 97 rskew=  0\n"
              "vtotal=448 end=350 bstart=355 bend=442 rstart=387 rend=389 enskew=  0\n"
              "presetrow=0 bytepan=0 charheight=14 scan_double=0 bandwidth=0 protect=1 offset=40 underline=32\n"
              "cntby4=0 dword=0 compatibility=0 selectrow=1 count2=0 output=0 wrap=1 wordbyte=0\n"
              "Attribute:\n"
              "graphics=0 mono=0 line=1 blink=1 pan=0 8bit=0 palsel=0\n"
              "overscan=0h planes=Fh pixshift=0 color76=0 color54=0\n"
              "Sequencer:\n"
              "8dot=0 bandwidth=0 shiftload=0 dotdiv=0 shift4=0 screendis=0\n"
              "planewrite=3 chb=0 cha=0 alpha=0 extended=1 oddeven=0 chain4=0\n"
              "Graphics Controller:\n"
              "oddeven=1 interleave=0 shift256=0 graphics=0 chainoddeven=1 memorymap=3\n");
}

TEST_F(vga_state_dump_fixture_t, ega_fields_and_wrapped_ends)
{
    // Sets bits that mean something on a VGA but must not show on an EGA. The overscan register
    // keeps six bits, so FFh prints as 3Fh.
    auto ega = make(0);
    ega->crtc.write(8, 0x60);
    ega->crtc.write(9, 0x80);
    ega->attribute.write(0x11, 0xFF);
    ega->sequencer.write(4, 0x08);
    ega->graphics.write(5, 0x40);
    const std::string text = dump(*ega);
    // The space or line break after each value makes the match cover the whole number.
    for (const char* field : {"bytepan=0 ", "scan_double=0 ", "chain4=0\n", "shift256=0 ", "overscan=3Fh "})
        EXPECT_NE(text.find(field), std::string::npos) << field;

    auto vga = make(1);
    // The end bits are 2 and blanking starts at 80. 64 + 2 = 66 lies before the start, so the end
    // is 128 + 2 = 130.
    vga->crtc.write(2, 0x50);
    vga->crtc.write(3, 0x02);
    EXPECT_NE(dump(*vga).find(" bend=130 "), std::string::npos);
}

TEST_F(vga_state_dump_fixture_t, super_vga_extension_bits)
{
    auto svga = make(3);
    // Stores into the register array itself and does not pass through crtc.write.
    auto set = [&](uint8_t index, uint8_t value) { svga->crtc.registers[index].value = value; };
    for (auto [index, value] : {std::pair{0x00, 0x5F}, {0x01, 0x4F}, {0x02, 0x50}, {0x03, 0x02}, {0x04, 0x55},
                                {0x05, 0x01}, {0x06, 0xBF}, {0x13, 0x28}, {0x5D, 0x3F}, {0x5E, 0x17}})
        set(uint8_t(index), uint8_t(value));
    const std::string text = dump(*svga);
    // CR5D adds 256 to the starts, so blanking starts at 80 + 256 = 336. It also gives blank end a
    // seventh bit: 2 + 64 = 66, and the next match after 336 is 384 + 66 = 450.
    EXPECT_NE(text.find("htotal=356 end=336 bstart=336 bend=450 rstart=341 rend=353 rskew=  0\n"), std::string::npos)
        << text;
    // End bits equal to those of the start mean a full turn: 1024 + 256 = 1280 for the 8 bits of
    // blanking and 1024 + 16 = 1040 for the 4 bits of retrace.
    EXPECT_NE(text.find("vtotal=1217 end=1025 bstart=1024 bend=1280 rstart=1024 rend=1040 enskew=  0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" offset=40 "), std::string::npos);
    set(0x43, 0x04);
    // CR43 bit 2 adds 256 to the 40 in CR13.
    EXPECT_NE(dump(*svga).find(" offset=296 "), std::string::npos) << "CR43 bit 2";
    set(0x51, 0x30);
    // The two bits are worth 3 * 256 = 768, and 768 + 40 = 808. CR43 is still set, so adding both
    // would give 1064.
    EXPECT_NE(dump(*svga).find(" offset=808 "), std::string::npos) << "CR51 bits 4-5 win over CR43";
}

} // namespace
