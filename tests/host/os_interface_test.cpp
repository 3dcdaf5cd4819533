/*
 * Exercises the host interface against a scripted SDL: identity and settings at construction,
 * error and warning text, status lines, the audio callback and the console's character cap. A test
 * takes a host from make_host(), acts on it directly and reads back its public state, the captured
 * standard output or the call log. Expiry times are compared exactly, which needs the fake counter
 * to stand still between calls of sdl.advance. The console cap stops the process, so that test
 * runs in a child and builds its own host.
 */
#include "host_fixture.h"

#include "lib/safe_buffer.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

class os_interface_test : public host_fixture_t {};

TEST_F(os_interface_test, no_telemetry_keeps_the_identity_at_zero)
{
    {
        // The setting has to be in place before make_host(), because the identity is checked
        // straight after construction.
        config_section_t global(settings);
        global.set_bool("notelemetry", true);
    }
    os_interface_sdl_base_t& h = make_host();
    EXPECT_EQ(h.uid, 0u);
    config_section_t global(settings);
    EXPECT_EQ(global.get_string("uid", nullptr), nullptr);
}

TEST_F(os_interface_test, a_missing_identity_is_made_and_saved_at_once)
{
    const std::filesystem::path file = folder / "config.json";
    // Ties the settings to the path that is read back below. The test writes no config.json
    // itself, so the text found there comes from the host's construction.
    settings.load(file.c_str());
    os_interface_sdl_base_t& h = make_host();
    EXPECT_NE(h.uid, 0u);
    // With a nonzero uid and nothing left to save, the new identity must have gone to disk during
    // construction and not wait for a later save.
    EXPECT_FALSE(settings.changed());
    std::ifstream saved(file);
    std::stringstream text;
    text << saved.rdbuf();
    // The uid is stored as a quoted decimal string, not as a JSON number: 123 has to appear as
    // "uid": "123" with exactly this spacing.
    EXPECT_NE(text.str().find("\"uid\": \"" + std::to_string(h.uid) + "\""), std::string::npos);
    // Without a delivered report the version stays as it was.
    config_section_t global(settings);
    EXPECT_EQ(global.get_string("lastversion", nullptr), nullptr);
}

TEST_F(os_interface_test, construction_creates_the_install_folder)
{
    make_host();
    EXPECT_TRUE(std::filesystem::is_directory(folder / "install"));
}

TEST_F(os_interface_test, base_platform_answers)
{
    os_interface_sdl_base_t& h = make_host();
    uint8_t byte = 0;
    // Length 0 over a real byte gives an empty request body with a pointer that is not null.
    zul::safe_buffer_t body(&byte, 0);
    http_response_t response = h.http_transfer("https://example.invalid/", body);
    EXPECT_EQ(response.status, 408u);
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(h.diagnostic_text(), "(No backtrace available.)\n");
    bool called = false, delivered = true;
    // Both flags start at the opposite of what is expected, so the callback has to set them.
    // Checking right after the call also requires the callback to run before report_error returns.
    h.report_error("x", [&](bool ok) {
        called = true;
        delivered = ok;
    });
    EXPECT_TRUE(called);
    EXPECT_FALSE(delivered);
}

TEST_F(os_interface_test, fatal_error_prints_trims_and_throws)
{
    os_interface_sdl_base_t& h = make_host();
    testing::internal::CaptureStdout();
    try {
        // The text has two leading spaces and a trailing newline. The exception's text must have
        // neither, while the printed line gets the prefix and a single newline.
        h.fatal_error("  Failed to create window: %s\n", "no display");
        FAIL();
    } catch (const zul::string_exception_t& error) {
        EXPECT_STREQ(error.what(), "Failed to create window: no display");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FATAL ERROR: Failed to create window: no display\n");
}

TEST_F(os_interface_test, warnings_go_to_a_box_by_thread)
{
    os_interface_sdl_base_t& h = make_host();
    testing::internal::CaptureStdout();
    h.warning("alone\n");  // neither a game nor the front end: SDL's own box
    EXPECT_EQ(sdl.message_boxes, 1);
    // With a machine bound, the same call adds a dialog to dialog_stack instead of opening SDL's
    // box.
    h.system = &machine;
    h.warning("on the main thread");
    ASSERT_EQ(h.dialog_stack.size(), 1u);
    EXPECT_EQ(h.dialog_stack[0].box->buttons[0].label.text, "*_O_*K");
    // join() completes the call before the size is checked, so a stack that still holds one entry
    // shows that the warning was queued. The event loop below then delivers it.
    std::thread([&] { h.warning("from the emulation thread"); }).join();
    EXPECT_EQ(h.dialog_stack.size(), 1u);  // waits for the main thread
    SDL_Event event;
    while (sdl.wait_event_timeout(event, 0))
        h.process_event(event);
    ASSERT_EQ(h.dialog_stack.size(), 2u);
    EXPECT_EQ(h.dialog_stack[1].box->body.text, "from the emulation thread");
    EXPECT_EQ(h.dialog_stack[1].box->buttons[0].label.text, "*_O_*K");
    EXPECT_EQ(h.dialog_stack[1].box->buttons[0].hotkey, uint32_t{'o'});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING: alone\nWARNING: on the main thread\nWARNING: from the emulation thread\n");
}

TEST_F(os_interface_test, status_lines_renew_without_change_and_default_to_an_hour)
{
    os_interface_sdl_base_t& h = make_host();
    // Position 1 is kept at index 2. A duration of 0 selects the default of one hour, 3600 times
    // the counter's frequency.
    h.show_status(1, 0, nullptr, "Bottom");
    {
        std::lock_guard hold(h.status_lock);
        EXPECT_TRUE(h.status_lines[2].changed);
        EXPECT_EQ(h.status_lines[2].expires, sdl.performance_counter() + 3600 * fake_sdl_t::frequency);
        // Cleared by hand, so that the second call with the same text would show if it raised the
        // flag again.
        h.status_lines[2].changed = false;
    }
    sdl.advance(10);
    h.show_status(1, 5, nullptr, "Bottom");
    {
        std::lock_guard hold(h.status_lock);
        EXPECT_FALSE(h.status_lines[2].changed);
        // The renewal replaces the remaining hour with 5 ticks from now; it does not keep the
        // later of the two times.
        EXPECT_EQ(h.status_lines[2].expires, sdl.performance_counter() + 5);
    }
    sdl.advance(6);
    h.expire_status_lines(sdl.performance_counter());
    EXPECT_FALSE(h.any_status_line_visible());
}

TEST_F(os_interface_test, audio_callback_pulls_or_holds_the_last_frame)
{
    os_interface_sdl_base_t& h = make_host();
    h.start_system(&machine);
    ASSERT_EQ(sdl.audio_desired.format, AUDIO_F32LSB);
    stand_in_pull = [](float* output, uint32_t frames) {
        for (uint32_t i = 0; i < frames; ++i) {
            output[2 * i] = 0.25f;
            output[2 * i + 1] = -0.5f;
        }
    };
    // 1024 floats are 512 stereo frames of 8 bytes, hence the 4096 bytes and the single "pull
    // 512". The filler 9.0 is not a value the hook writes, so an untouched slot would show.
    std::vector<float> buffer(1024, 9.0f);
    stand_in_log.take();
    sdl.audio_desired.callback(sdl.audio_desired.userdata, reinterpret_cast<uint8_t*>(buffer.data()), 4096);
    EXPECT_EQ(stand_in_log.take(), (std::vector<std::string>{"pull 512"}));
    // Paused, and later without a machine, the callback must not pull but repeat the last frame,
    // 0.25 and -0.5. The third call covers 2048 bytes, the first 256 frames; the rest keeps what
    // the second call wrote, so the loop can check the whole buffer.
    h.paused = true;
    std::fill(buffer.begin(), buffer.end(), 9.0f);
    sdl.audio_desired.callback(sdl.audio_desired.userdata, reinterpret_cast<uint8_t*>(buffer.data()), 4096);
    h.paused = false;
    h.system = nullptr;  // between games
    sdl.audio_desired.callback(sdl.audio_desired.userdata, reinterpret_cast<uint8_t*>(buffer.data()), 2048);
    EXPECT_TRUE(stand_in_log.take().empty());
    for (size_t i = 0; i < buffer.size(); i += 2) {
        ASSERT_EQ(buffer[i], 0.25f);
        ASSERT_EQ(buffer[i + 1], -0.5f);
    }
}

// The console cap ends the process; run it in a child with standard output
// thrown away.
void print_console(uint32_t characters)
{
    std::freopen("/dev/null", "w", stdout);
    fake_sdl_t sdl;
    config_file_t settings;
    filesystem_collection_t filesystems;
    os_interface_sdl_base_t h(sdl, std::filesystem::temp_directory_path(), std::filesystem::temp_directory_path(),
                              filesystems, settings);
    // Prints in chunks of 10,000,000 and then the remainder. 99,999,999 makes nine chunks and
    // 9,999,999 more, one short of the cap; 100,000,000 makes ten chunks and reaches it.
    std::string chunk(10'000'000, 'x');
    for (; characters >= chunk.size(); characters -= static_cast<uint32_t>(chunk.size()))
        h.console_printf("%s", chunk.c_str());
    h.console_printf("%s", chunk.substr(0, characters).c_str());
    // Status 0 tells the parent that the cap was not reached; the cap itself exits with 1.
    std::exit(0);
}

TEST(console_printf, ends_the_process_at_one_hundred_million_characters)
{
    // This style starts the test program afresh for the child instead of going on in a bare fork,
    // so the child does not inherit the state of threads from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(print_console(99'999'999), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(print_console(100'000'000), testing::ExitedWithCode(1), "100000000 characters");
}

}
