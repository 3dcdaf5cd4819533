/*
 * Sets modes through INT 10h on started machines and checks what that leaves in the adapter's
 * registers, the BIOS data area, video memory and the palette. The VGA and CGA tests compare the
 * registers with the mode parameter tables and then render a frame, so that the programmed values
 * are also shown to give the right picture size. Other tests cover the keep-memory flag, pixels
 * drawn after a mode set and the frame lock that a mode set has to wait for.
 */
#include "tests/video/video_bios_fixture.h"

#include "video/cga.h"
#include "video/hercules.h"
#include "video/tandy.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace video_bios_test;

class video_bios_mode_set_t : public video_bios_fixture_t {
protected:
    // Size of the frame the adapter renders next, width in the low half.
    std::pair<unsigned, unsigned> frame_size()
    {
        // Renders into the machine's own frame and so overwrites its contents; the size follows
        // from the registers the mode set has programmed.
        video_frame_t& frame = machine->video->frame;
        machine->video->current->render(frame);
        return {frame.width, frame.height};
    }
    void expect_cleared(uint32_t base, bool text, uint32_t size)
    {
        // Samples the first two words and the last one; a size of 8000h is read at 0, 2 and 7FFEh.
        // Cleared text is a space with attribute 07h, hence 0720h, while cleared graphics memory
        // is zero.
        for (uint32_t at : {0u, 2u, size - 2})
            EXPECT_EQ(peek16(base + at), text ? 0x0720 : 0x0000) << std::hex << base + at;
    }
};

// One mode request and its expected outcome: al is what the call passes, mode is what the data
// area must record, and width and height are the rendered size in pixels.
struct vga_row_t {
    uint8_t al;
    uint8_t mode;
    uint16_t columns, page_size, cursor;
    uint32_t base;
    bool text;
    unsigned width, height;
};

TEST_F(video_bios_mode_set_t, vga_modes_program_the_adapter_keep_the_data_area_and_clear_memory)
{
    boot(vga);
    const vga_row_t rows[] = {
        {0x03, 0x03, 80, 0x1000, 0x0B0C, 0xB8000, true, 640, 350},
        {0x0D, 0x0D, 40, 0x2000, 0x0000, 0xA0000, false, 320, 200},
        {0x12, 0x12, 80, 0xA000, 0x0000, 0xA0000, false, 640, 480},
        {0x13, 0x13, 40, 0x2000, 0x0000, 0xA0000, false, 320, 200},
        {0x04, 0x04, 40, 0x4000, 0x0000, 0xB8000, false, 320, 200},
        {0x06, 0x06, 80, 0x4000, 0x0000, 0xB8000, false, 640, 200},
        // Out of range, and the numbers whose records are empty.
        {0x14, 0x00, 40, 0x0800, 0x0B0C, 0xB8000, true, 320, 350},
        {0x0B, 0x00, 40, 0x0800, 0x0B0C, 0xB8000, true, 320, 350},
        {0x0C, 0x00, 40, 0x0800, 0x0B0C, 0xB8000, true, 320, 350},
        {0x09, 0x00, 40, 0x0800, 0x0B0C, 0xB8000, true, 320, 350},
    };
    // All rows run on one machine, so each mode is also set on top of the state that the row
    // before it left.
    for (const vga_row_t& row : rows) {
        SCOPED_TRACE(testing::Message() << "AL=" << std::hex << int(row.al));
        // A page that a fresh mode must forget.
        machine->bios->bda_write8(0x62, 3);
        machine->bios->bda_write16(0x4E, 0x3000);
        poke16(0x0000, 0xBEEF);
        call({.ax = row.al});
        EXPECT_EQ(bda8(0x49), row.mode);
        EXPECT_EQ(bda16(0x4A), row.columns);
        EXPECT_EQ(bda16(0x4C), row.page_size);
        EXPECT_EQ(bda16(0x4E), 0);
        EXPECT_EQ(bda16(0x60), row.cursor);
        EXPECT_EQ(bda8(0x62), 0);
        EXPECT_EQ(bda16(0x63), 0x3D4);
        EXPECT_EQ(peek16(0x0000), 0xBEEF) << "the vector table is not video memory";

        // Indexed by the mode that was set, not by AL: for AL=14h the registers must match the
        // entry of mode 00h.
        const mode_parameters_t& entry = vga_mode_parameters()[row.mode];
        for (uint8_t i = 0; i <= 0x18; ++i)
            EXPECT_EQ(indexed(0x3D4, i), entry[mode_parameter::crtc + i]) << "CR" << std::hex << int(i);
        // The table's sequencer bytes begin with register 1, hence the i - 1; register 0 has no
        // byte there.
        for (uint8_t i = 1; i <= 4; ++i)
            EXPECT_EQ(indexed(0x3C4, i), entry[mode_parameter::sequencer + i - 1]) << "SR" << int(i);
        for (uint8_t i = 0; i <= 8; ++i)
            EXPECT_EQ(indexed(0x3CE, i), entry[mode_parameter::graphics + i]) << "GR" << int(i);
        EXPECT_EQ(hardware->misc_output, entry[mode_parameter::misc_output]);
        // Read from the device itself, because port 3C0h takes index and data in turn and a port
        // access would depend on that state.
        for (uint8_t i = 0; i < 0x14; ++i)
            EXPECT_EQ(hardware->attribute.read(i), entry[mode_parameter::attribute + i]) << "AR" << int(i);

        // Modes at A0000h must clear 64 KiB and those at B8000h 32 KiB, whatever the page size.
        expect_cleared(row.base, row.text, row.base == 0xA0000 ? 0x10000 : 0x8000);
        EXPECT_EQ(frame_size(), std::make_pair(row.width, row.height));
    }
}

TEST_F(video_bios_mode_set_t, keep_memory_flag_leaves_the_screen)
{
    boot(vga);
    call({.ax = 0x0003});
    // The two words are the first and last cells of the 80 x 25 screen: 80 * 25 * 2 is FA0h bytes,
    // so the last cell lies at F9Eh.
    poke16(0xB8000, 0x1E41);
    poke16(0xB8F9E, 0x1E42);
    // 83h is mode 03h with the keep flag in bit 7; the data area must record the number without
    // the flag.
    call({.ax = 0x0083});
    EXPECT_EQ(bda8(0x49), 0x03);
    EXPECT_EQ(peek16(0xB8000), 0x1E41);
    EXPECT_EQ(peek16(0xB8F9E), 0x1E42);
    // The same mode without the flag must clear, which shows that the flag alone saved the cells.
    call({.ax = 0x0003});
    EXPECT_EQ(peek16(0xB8000), 0x0720);
}

// The expected mode_control and colour_select must appear twice, in the data area at 65h and 66h
// and in the card itself.
struct cga_row_t {
    uint8_t al;
    uint8_t mode;
    uint16_t columns, page_size;
    uint8_t mode_control, colour_select;
    bool text;
    unsigned width, height;
};

TEST_F(video_bios_mode_set_t, cga_modes_program_crtc_mode_control_and_colour_select)
{
    boot(cga);
    const cga_row_t rows[] = {
        {0x03, 0x03, 80, 0x1000, 0x29, 0x30, true, 640, 200},
        {0x04, 0x04, 40, 0x4000, 0x2A, 0x30, false, 320, 200},
        {0x06, 0x06, 80, 0x4000, 0x1E, 0x3F, false, 640, 200},
        {0x00, 0x00, 40, 0x0800, 0x2C, 0x30, true, 320, 200},
        {0x13, 0x00, 40, 0x0800, 0x2C, 0x30, true, 320, 200},
    };
    for (const cga_row_t& row : rows) {
        SCOPED_TRACE(testing::Message() << "AL=" << std::hex << int(row.al));
        // Puts a word that is neither text blank nor zero on the screen, so that each pass proves
        // its own clear.
        poke16(0xB8000, 0x1234);
        call({.ax = row.al});
        EXPECT_EQ(bda8(0x49), row.mode);
        EXPECT_EQ(bda16(0x4A), row.columns);
        EXPECT_EQ(bda16(0x4C), row.page_size);
        // The cursor shape is the same for text and graphics rows here, whereas the VGA graphics
        // rows expect zero.
        EXPECT_EQ(bda16(0x60), 0x0607);
        EXPECT_EQ(bda16(0x63), 0x3D4);
        EXPECT_EQ(bda8(0x65), row.mode_control);
        EXPECT_EQ(bda8(0x66), row.colour_select);
        EXPECT_EQ(machine->cga->mode_select, row.mode_control);
        EXPECT_EQ(machine->cga->color_select, row.colour_select);
        const mode_parameters_t& entry = cga_mode_parameters()[row.mode];
        for (uint8_t i = 0; i <= 0x10; ++i)
            EXPECT_EQ(machine->cga->crtc.read(i), entry[mode_parameter::crtc + i]) << "R" << int(i);
        // Checks the first page only, up to FFEh for 80-column text and 3FFEh for graphics.
        expect_cleared(0xB8000, row.text, row.page_size);
        EXPECT_EQ(frame_size(), std::make_pair(row.width, row.height));
    }
}

TEST_F(video_bios_mode_set_t, hercules_always_sets_mode_07h_on_the_monochrome_ports)
{
    boot(hercules);
    for (uint8_t al : {0x13, 0x03, 0x07}) {
        poke16(0xB0000, 0x1234);
        // Anything the call prints to stderr fails the test. The capture is closed again in each
        // pass, since googletest allows one at a time.
        testing::internal::CaptureStderr();
        call({.ax = al});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the colour select at 3B9h is the card's own port";
        EXPECT_EQ(bda8(0x49), 0x07);
        EXPECT_EQ(bda16(0x63), 0x3B4);
        EXPECT_EQ(bda8(0x65), 0x29);
        EXPECT_EQ(machine->hercules->crtc.read(0x00), 0x61);
        EXPECT_EQ(machine->hercules->crtc.read(0x0A), 0x0B);
        EXPECT_EQ(peek16(0xB0000), 0x0720);
        // The last word of the 4 KiB page.
        EXPECT_EQ(peek16(0xB0FFE), 0x0720);
    }
}

TEST_F(video_bios_mode_set_t, tandy_modes_program_the_gate_array)
{
    boot(tandy);
    // Marks the last byte of each 4 KiB block in the 32 KiB window, so a clear that stops early,
    // say after 16 KiB, leaves a 55h behind.
    for (uint32_t at = 0; at < 0x8000; at += 0x1000)
        poke(0xB8000 + at + 0xFFF, 0x55);
    call({.ax = 0x0009});
    tandy_t& card = *machine->tandy;
    EXPECT_EQ(bda8(0x49), 0x09);
    EXPECT_EQ(card.gate_array.read(0x03), 0x14);
    EXPECT_EQ(card.gate_array.read(0x01), 0x0F);
    // Mode 09h loads an identity palette: register 10h + i holds i.
    for (uint8_t i = 0; i < 16; ++i)
        EXPECT_EQ(card.gate_array.read(0x10 + i), i);
    EXPECT_EQ(card.mode_select, 0x2B);
    for (uint32_t at = 0; at < 0x8000; at += 0x1000)
        EXPECT_EQ(peek(0xB8000 + at + 0xFFF), 0x00) << std::hex << at;

    // Mode 0Ah replaces entries 1 to 3 of the identity palette with 3, 5 and 15.
    call({.ax = 0x000A});
    EXPECT_EQ(card.gate_array.read(0x03), 0x0C);
    EXPECT_EQ(card.gate_array.read(0x11), 0x03);
    EXPECT_EQ(card.gate_array.read(0x12), 0x05);
    EXPECT_EQ(card.gate_array.read(0x13), 0x0F);
    EXPECT_EQ(card.color_select, 0x00);
    // 0Bh is not a mode of this kind and falls back to 00h.
    call({.ax = 0x000B});
    EXPECT_EQ(bda8(0x49), 0x00);
}

TEST_F(video_bios_mode_set_t, vga_loads_the_default_palette_unless_the_control_byte_forbids_it)
{
    boot(vga);
    using rgb = std::vector<uint8_t>;

    call({.ax = 0x0003});
    EXPECT_EQ(dac(7), (rgb{0x2A, 0x2A, 0x2A}));
    EXPECT_EQ(dac(56), (rgb{0x15, 0x15, 0x15}));

    // Marks the red byte of entry 248, which lies past what mode 13h loads; the mark must survive
    // while entry 32 is loaded.
    hardware->dac.palette[3 * 248] = 0x11;
    call({.ax = 0x0013});
    EXPECT_EQ(dac(32), (rgb{0x00, 0x00, 0x3F}));
    EXPECT_EQ(dac(248), (rgb{0x11, 0x00, 0x00}));

    // A uniform fill tells entries the mode set loads from those it leaves alone.
    std::fill(std::begin(hardware->dac.palette), std::end(hardware->dac.palette), 0x01);
    // With 09h in the control byte the mode set must leave the whole fill in place.
    machine->bios->bda_write8(0x89, 0x09);
    call({.ax = 0x0003});
    EXPECT_EQ(dac(0), (rgb{0x01, 0x01, 0x01}));
    EXPECT_EQ(dac(7), (rgb{0x01, 0x01, 0x01}));

    // With 02h the palette is loaded, but as greys: entry 1 comes out with equal red, green and
    // blue.
    machine->bios->bda_write8(0x89, 0x02);
    call({.ax = 0x0012});
    EXPECT_EQ(dac(1), (rgb{0x05, 0x05, 0x05}));
    EXPECT_EQ(dac(8), (rgb{0x00, 0x00, 0x00}));
    EXPECT_EQ(dac(15), (rgb{0x28, 0x28, 0x28}));
    // Still the fill value, so the load for this mode ends at entry 15.
    EXPECT_EQ(dac(16), (rgb{0x01, 0x01, 0x01}));
}

TEST_F(video_bios_mode_set_t, ega_loads_no_palette)
{
    boot(ega);
    std::fill(std::begin(hardware->dac.palette), std::end(hardware->dac.palette), 0x01);
    call({.ax = 0x0010});
    EXPECT_EQ(bda8(0x49), 0x10);
    // The red byte of entry 7 keeps the fill, so the mode set did not write the DAC.
    EXPECT_EQ(hardware->dac.palette[3 * 7], 0x01);
    // Mode 13h does not exist on this kind, so the request ends in mode 00h.
    call({.ax = 0x0013});
    EXPECT_EQ(bda8(0x49), 0x00);
}

// The emulated EGA carries 256 KiB, so its 640 x 350 modes are planar: a
// pixel drawn through INT 10h shows where it was drawn, in its own colour.
TEST_F(video_bios_mode_set_t, ega_640_by_350_modes_show_the_pixels_drawn_through_int10)
{
    boot(ega);
    struct dot_t {
        uint16_t x, y;
        uint8_t colour;
    };
    // The dots cover the first and last pixel of the screen, a pixel on a byte boundary (x = 8)
    // and one inside a byte (x = 9). Each has a nonzero colour and a place of its own, which the
    // count at the end relies on.
    const dot_t dots[] = {{0, 0, 0x01}, {9, 0, 0x0A}, {320, 100, 0x06}, {8, 349, 0x0F}, {639, 349, 0x0C}};
    for (uint8_t mode : {uint8_t{0x10}, uint8_t{0x0F}}) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << int(mode));
        call({.ax = mode});
        // AH=0Ch draws with the colour in AL, so colour 0Ah is passed as 0C0Ah, with the column in
        // CX and the row in DX.
        for (const dot_t& d : dots)
            call({.ax = uint16_t(0x0C00 | d.colour), .cx = d.x, .dx = d.y});
        video_frame_t& frame = machine->video->frame;
        hardware->render(frame);
        // The pixel loops index the frame by these sizes, so a wrong size has to stop the test
        // here.
        ASSERT_EQ(frame.width, 640);
        ASSERT_EQ(frame.height, 350);
        // The picture starts 8 pixels in and 8 lines down within the frame: pixel (0, 0) is at 8 *
        // pitch + 8.
        const auto pixel = [&](unsigned x, unsigned y) { return frame.pixels[(y + 8) * frame.pitch + x + 8]; };
        for (const dot_t& d : dots) {
            EXPECT_EQ(pixel(d.x, d.y), d.colour) << d.x << "," << d.y;
            // AH=0Dh reads the pixel back into AL; the upper half of AX is masked off.
            call({.ax = 0x0D00, .cx = d.x, .dx = d.y});
            EXPECT_EQ(ax() & 0xFF, d.colour) << d.x << "," << d.y;
        }
        // Counts the nonzero pixels of the whole picture; with five dots drawn, a higher count
        // means that a draw touched its neighbours or the clear missed something.
        unsigned lit = 0;
        for (unsigned y = 0; y < 350; ++y)
            for (unsigned x = 0; x < 640; ++x)
                lit += pixel(x, y) != 0;
        EXPECT_EQ(lit, std::size(dots)) << "nothing else shows";
    }
}

TEST_F(video_bios_mode_set_t, the_mode_set_holds_the_frame_lock)
{
    boot(vga);
    std::atomic<bool> held{false}, done{false};
    std::thread host_thread([&] {
        // Takes the part of a host that is using the frame: the lock stays held until done is set.
        std::lock_guard<std::recursive_mutex> host_side(machine->video->frame.lock);
        held = true;
        while (!done)
            std::this_thread::yield();
    });
    // The emulation thread may start only once the lock is held, or the mode set could get in
    // first.
    while (!held)
        std::this_thread::yield();
    std::thread emulation([&] { call({.ax = 0x0013}); });
    // Gives the mode set time to reach the lock. A thread that starts late cannot fail the check,
    // it only makes the check prove less.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // EXPECT rather than ASSERT, so that a failure still reaches the joins; destroying a joinable
    // std::thread terminates the program.
    EXPECT_NE(bda8(0x49), 0x13) << "the mode was set while the host held the frame";
    // Must come before the joins: the mode set finishes only after the host thread has let go of
    // the lock.
    done = true;
    emulation.join();
    host_thread.join();
    EXPECT_EQ(bda8(0x49), 0x13);
}

} // namespace
