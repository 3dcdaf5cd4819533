/*
 * Checks the screenshot files and the statistics shown as the window title. Screenshots are judged
 * by their file names, the size in the PNG header and the status line or error box that follows.
 * For the titles the test sets the host's counters, mode and page by hand, moves the fake clock
 * and compares what current_title() returns.
 */
#include "host_fixture.h"

#include <fstream>

namespace {

class screenshots_test : public host_fixture_t {
protected:
    // Width and height from a PNG file's header.
    static std::pair<uint32_t, uint32_t> png_size(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        // 24 bytes reach far enough: 8 of signature, 8 for the length and type of the IHDR chunk,
        // then the width at 16 and the height at 20. Starting from zeros, an unreadable file gives
        // 0 by 0 and fails the comparison.
        uint8_t header[24] = {};
        file.read(reinterpret_cast<char*>(header), sizeof header);
        // PNG stores numbers with the high byte first. The casts keep a high byte of 0x80 or more
        // from being shifted into the sign bit of an int.
        auto be32 = [&](int at) {
            return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 |
                   header[at + 3];
        };
        return {be32(16), be32(20)};
    }
};

TEST_F(screenshots_test, numbers_count_up_skip_existing_files_and_keep_the_native_size)
{
    os_interface_sdl_base_t& h = bound_host();
    video.frame.set_format(360, 200, 8);
    const std::filesystem::path shots = folder / "screenshots" / "generic";
    // Opens a menu, so that the next check can show that taking a screenshot closes it.
    h.push_menu(h.main_menu, 0);
    ASSERT_TRUE(h.take_screenshot());
    EXPECT_TRUE(h.menu_stack.empty());
    EXPECT_EQ(png_size(shots / "generic-0000.png"), (std::pair<uint32_t, uint32_t>{360, 200}));
    EXPECT_EQ(stand_in_log.take(), (std::vector<std::string>{"status -1 Screenshot saved."}));

    // A new game's window starts again at 0 but passes the files there.
    std::ofstream(shots / "generic-0001.png") << "taken before";
    h.create_window();
    ASSERT_TRUE(h.take_screenshot());
    EXPECT_TRUE(std::filesystem::exists(shots / "generic-0002.png"));
}

TEST_F(screenshots_test, a_file_that_cannot_be_written_is_reported_in_a_box)
{
    os_interface_sdl_base_t& h = bound_host();
    video.frame.set_format(320, 200, 8);
    // An ordinary file under the folder's name makes creating the folder fail, whatever the user's
    // permissions.
    std::ofstream(folder / "screenshots") << "a file where the folder belongs";
    EXPECT_FALSE(h.take_screenshot());
    ASSERT_EQ(h.dialog_stack.size(), 1u);
    EXPECT_EQ(h.dialog_stack[0].box->title.text, "PNG WRITE ERROR");
    EXPECT_EQ(h.dialog_stack[0].box->buttons[0].label.text, "*_O_*K");
}

TEST_F(screenshots_test, statistics_titles_refresh_their_counted_pages_once_per_second)
{
    os_interface_sdl_base_t& h = bound_host();
    video.frame.set_format(320, 200, 8);
    h.stats_mode = 2;
    h.stats_page = 1;
    // The expected title shows the count as it stands, 30, although the clock moves on by two
    // seconds.
    h.present_count = 30;
    sdl.advance(2 * fake_sdl_t::frequency);
    const zul::string_t<char> first = h.current_title();
    EXPECT_EQ(first.rfind("Video: 30fps, expand ", 0), 0u) << first.c_str();
    h.present_count = 99;
    // After half a second the old text stays, though the count is now 99. The next step makes it
    // one and a half seconds since the refresh, and the new count appears.
    sdl.advance(fake_sdl_t::frequency / 2);
    EXPECT_EQ(h.current_title(), first);  // within the second
    sdl.advance(fake_sdl_t::frequency);
    EXPECT_EQ(h.current_title().rfind("Video: 99fps", 0), 0u);

    h.stats_page = 0;
    // The literal is split because the A would otherwise be read as a further hex digit after
    // \x97.
    h.scale_mode_name = "3\xC3\x97" "A";
    EXPECT_EQ(h.current_title().rfind("Video: 320\xC3\x97" "200\xC3\x97" "8, expanded 3\xC3\x97" "A, blit to ", 0), 0u);

    h.stats_mode = 3;
    h.stats_page = 0;
    EXPECT_EQ(h.current_title(), "Audio: None playing");
    h.stats_page = 1;
    EXPECT_EQ(h.current_title(), "No audio adjustments needed.");
    audio.ahead_count = 2;
    // 2 / 1000 of a second is 2000us in total, which over 2 occurrences gives the average of
    // 1000us.
    audio.ahead_ticks = 2 * fake_sdl_t::frequency / 1000;
    EXPECT_EQ(h.current_title(), "Audio ahead 2 times, 1000us avg");

    h.stats_mode = 1;
    h.stats_page = 2;
    machine.stat_instructions = 33'000'000;
    EXPECT_EQ(h.current_title(), "CPU [paged]33 MIPS");
    h.stats_mode = 0;
    h.base_title = "VELMOX - Game";
    EXPECT_EQ(h.current_title(), "VELMOX - Game");
}

}  // namespace
