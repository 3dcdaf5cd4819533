/*
 * Opens the About box, its licence page and the links in dialog text on a host whose URL and
 * folder openers only append to a list. Each test gets a windowed host, calls the host's handlers
 * directly and reads the results from dialog_stack, so no desktop program starts. The host's uid
 * ties the cases together: it is printed in the box, appended to mail subjects, and cleared or
 * renewed by the telemetry links. The sound status test instead varies the files in the data
 * folder and the emulator handle, and compares the whole text.
 */
#include "host_fixture.h"

#include "host/report_text.h"
#include "lib/config_file.h"

#include <algorithm>
#include <fstream>

namespace {

// A host that records where links lead instead of starting the desktop.
class recording_host_t : public os_interface_sdl_base_t {
public:
    using os_interface_sdl_base_t::os_interface_sdl_base_t;
    // The prefix records which opener was called, so one list can check the kind, the target and
    // the order of the calls.
    void open_url(const char* url) override { opened.push_back(std::string("url ") + url); }
    void open_folder(const std::filesystem::path& path) override { opened.push_back("folder " + path.string()); }
    std::vector<std::string> opened;
};

class about_dialogs_test : public host_fixture_t {
protected:
    // The fixture keeps the host; callers get a reference that is good only until the fixture
    // drops or replaces it.
    recording_host_t& windowed_host()
    {
        recording_host_t& h = make_host<recording_host_t>();
        h.create_window();
        return h;
    }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the next check looks at the folder.
    void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }
};

TEST_F(about_dialogs_test, the_about_box_names_the_build_and_leaves_empty_endpoints_out)
{
    recording_host_t& h = windowed_host();
    // Set before the box is built, because the body text carries the id.
    h.uid = 1234;
    h.handle_about();
    ASSERT_EQ(h.dialog_stack.size(), 1u);
    ui_messagebox_t& box = *h.dialog_stack[0].box;
    EXPECT_EQ(box.title.text, "ABOUT VELMOX");
    SDL_version linked{};
    // Asks the SDL library in use at run time, so the expected line follows the installed version
    // rather than a fixed one.
    SDL_GetVersion(&linked);
    zul::string_t<char> start;
    start.format("\n\nVELMOX\nLinux %s 2.1.1 (%s)  \xE2\x80\xA2  SDL %d.%d.%d\n\n", program_architecture, __DATE__,
                 linked.major, linked.minor, linked.patch);
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(box.body.text.rfind(start.c_str(), 0), 0u) << box.body.text;
    // This test creates no sound fonts and sets no emulator handle, so both parts of the status
    // take their "nothing there" form.
    EXPECT_NE(box.body.text.find("No sound fonts installed.\nMT-32 emulation disabled (missing mt32emu library)."),
              std::string::npos);
    // In this markup the words before the tilde are shown and the part after it is the link
    // target, here Telemetry:N.
    EXPECT_NE(box.body.text.find("Telemetry ID: 1234 (*[opt out~Telemetry:N]*)"), std::string::npos);
    // This build names no documentation page and no support address.
    EXPECT_EQ(box.body.text.find("Documentation:"), std::string::npos);
    EXPECT_EQ(box.body.text.find("Email Support:"), std::string::npos);
    EXPECT_EQ(box.buttons[1].label.text, "*_L_*icense Info");

    // The second button opens the licences.
    h.finish_dialog(1);
    // The About box has left the stack and the licence page took its place, so the page is fetched
    // afresh instead of through the earlier reference.
    ASSERT_EQ(h.dialog_stack.size(), 1u);
    ui_messagebox_t& licences = *h.dialog_stack[0].box;
    EXPECT_EQ(licences.title.text, "VELMOX LICENSE INFORMATION");
    EXPECT_EQ(licences.body.text.rfind("\n\nVELMOX is built with the following libraries:\n\n", 0), 0u);
    for (const char* line : {"(BSD license) for FM audio emulation", "(MIT license) for MIDI port access",
                             "(zlib license) for ZIP and PNG support", "(BSD license) for OGG Vorbis support",
                             "(curl license) for HTTPS requests", "(Bitstream Vera license)",
                             "(SIL Open Font License 1.1, Bitstream Vera license, public domain) for the fonts of "
                             "Windows games",
                             "\nVELMOX ships with the following dynamic libraries:\n\n",
                             "(zlib license) for cross-platform support",
                             "(LGPL 2.1 License) for Roland MT-32 emulation"})
        EXPECT_NE(licences.body.text.find(line), std::string::npos) << line;
}

// The status is one line for the fonts and one for the emulator, compared as a whole. The font
// line changes between "font" and "fonts" with the count, and the emulator line names the first
// thing that is missing: the library, then the ROMs.
TEST_F(about_dialogs_test, sound_data_status_counts_fonts_and_names_what_mt32_lacks)
{
    recording_host_t& h = windowed_host();
    const std::filesystem::path data = folder / "sounddata";
    std::filesystem::create_directories(data);
    touch(data / "a.sf2");
    EXPECT_EQ(h.sound_data_status(), "1 sound font installed.\nMT-32 emulation disabled (missing mt32emu library).");
    // The upper-case extension has to count as well: a.sf2, b.SF2 and c.sf2 give the 3 expected
    // below.
    touch(data / "b.SF2");
    touch(data / "c.sf2");
    h.mt32emu_library = &h;  // any non-null handle: loaded
    struct case_t {
        bool control, pcm;
        const char* line;
    };
    const case_t cases[] = {
        {false, false, "\nMT-32 emulation disabled (missing ROMs)."},
        {true, false, "\nMT-32 emulation disabled (missing PCM sound ROM)."},
        {false, true, "\nMT-32 emulation disabled (missing control ROM)."},
        {true, true, "\nMT-32 emulation available."},
    };
    for (const case_t& c : cases) {
        // Both ROMs go first, so that a round never sees files from the round before. Removing a
        // file that does not exist is no error, which the first round relies on.
        std::filesystem::remove(data / "mt32_control.rom");
        std::filesystem::remove(data / "mt32_pcm.rom");
        if (c.control)
            touch(data / "mt32_control.rom");
        if (c.pcm)
            touch(data / "mt32_pcm.rom");
        EXPECT_EQ(h.sound_data_status(), std::string("3 sound fonts installed.") + c.line);
    }
    // The handle points at the host itself and not at a loaded library, so it is cleared before
    // the host is torn down.
    h.mt32emu_library = nullptr;
}

TEST_F(about_dialogs_test, links_open_web_and_mail_targets_flip_telemetry_and_show_only_folders)
{
    recording_host_t& h = windowed_host();
    // A nonzero id is appended to the mail subject as " [77]"; the web link sent after it stays
    // unchanged.
    h.uid = 77;
    h.open_link("mailto:help@example.invalid?subject=Help");
    h.open_link("https://example.invalid/");
    // With id 0, the state after opting out, the same mail link goes out without a suffix.
    h.uid = 0;
    h.open_link("mailto:help@example.invalid?subject=Help");
    h.open_link(folder.string().c_str());
    touch(folder / "run.sh");
    h.open_link((folder / "run.sh").string().c_str());  // a file would start its handler
    // Five links were opened but only four entries are expected: run.sh must leave no trace.
    EXPECT_EQ(h.opened, (std::vector<std::string>{"url mailto:help@example.invalid?subject=Help [77]",
                                                 "url https://example.invalid/",
                                                 "url mailto:help@example.invalid?subject=Help",
                                                 "folder " + folder.string()}));

    h.uid = 5;
    h.handle_about();
    h.open_link("Telemetry:N");
    EXPECT_EQ(h.uid, 0u);
    ASSERT_EQ(h.dialog_stack.size(), 1u);  // the box was opened again
    EXPECT_NE(h.dialog_stack[0].box->body.text.find("Telemetry disabled (*[opt in~Telemetry:Y]*)"), std::string::npos);
    h.open_link("Telemetry:Y");
    // Opting in only promises some nonzero id, not the earlier 5, so the stored value is compared
    // with the host's own.
    EXPECT_NE(h.uid, 0u);
    config_section_t global(settings);
    // The default is true, so a missing key would fail the check; the opt-in must have written
    // false.
    EXPECT_FALSE(global.get_bool("notelemetry", true));
    EXPECT_EQ(static_cast<uint32_t>(global.get_int("uid", 0)), h.uid);
}

TEST_F(about_dialogs_test, clicking_the_telemetry_link_turns_telemetry_off_and_shows_the_box_again)
{
    recording_host_t& h = windowed_host();
    sdl.set_window_size(h.window, 1280, 960);  // canvas units are window units
    h.uid = 99;
    h.handle_about();
    // link_areas are read below, so this redraw has to come before them.
    h.redraw(true);  // lays the links out
    ui_messagebox_t& box = *h.dialog_stack[0].box;
    const ui_text_element_t& body = box.body;
    const auto link = std::find(body.link_targets.begin(), body.link_targets.end(), "Telemetry:N");
    ASSERT_NE(link, body.link_targets.end());
    // An area refers to its target by index into link_targets, so the position of the found target
    // is what to look for.
    const auto area = std::find_if(body.link_areas.begin(), body.link_areas.end(), [&](const auto& a) {
        return a.link == link - body.link_targets.begin();
    });
    ASSERT_NE(area, body.link_areas.end());
    // The centre of the area is in the body's text units: it is scaled first and then moved by the
    // offsets of the body and the box. With left 100, right 140 and scale 0.5 the click lands 60
    // units right of the body's edge.
    const int x = box.x + body.x + static_cast<int>((area->left + area->right) / 2 * body.scale);
    const int y = box.y + body.y + static_cast<int>((area->top + area->bottom) / 2 * body.scale);
    h.pointer_event(x, y, 0);
    h.pointer_event(x, y, 1);
    h.pointer_event(x, y, 2);
    EXPECT_EQ(h.uid, 0u);
    // The click replaced the box, so the new text is read from the stack and not through the
    // references taken before it.
    ASSERT_EQ(h.dialog_stack.size(), 1u);
    EXPECT_NE(h.dialog_stack[0].box->body.text.find("Telemetry disabled"), std::string::npos);
}

}  // namespace
