/*
 * Checks the Linux and macOS host: MIDI ports and back ends, game search roots, the CD-ROM rule,
 * opening links and folders, signal handlers and the MT-32 library probe. Tests replace what the
 * host would find on the system with their own: factory functions in midi_backends, a directory
 * tree named in places, a script reached through PATH, or libraries copied into a program folder.
 * Results are read from return values, dialog_stack or files. PATH and the SIGBUS handler belong
 * to the whole process, so the tests that change them put them back.
 */
#include "host_fixture.h"

#include "host/os_interface_sdl_linuxmac.h"
#include "lib/exception.h"

#include <SDL.h>
#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <thread>

// A back end that only tells which factory made it.
struct made_backend_t : midi_backend_t {
    explicit made_backend_t(std::string made_by) : midi_backend_t(nullptr, 0), made_by(std::move(made_by)) {}
    void generate(float*, uint32_t, float) override {}
    void message(uint32_t, std::vector<uint8_t>&) override {}
    std::string made_by;
};

namespace {

using linux_host_t = os_interface_sdl_linuxmac_t;
using namespace std::chrono_literals;

class platform_test : public host_fixture_t {
protected:
    void write_file(const std::filesystem::path& path, const std::string& text)
    {
        // ofstream does not create folders and would fail silently here, so the parents are made
        // first. An existing file is replaced.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
};

TEST_F(platform_test, port_list_starts_with_the_internal_synthesiser)
{
    std::vector<midi_port_t> ports = make_host<linux_host_t>("").midi_port_list();
    ASSERT_FALSE(ports.empty());
    EXPECT_EQ(ports[0], (midi_port_t{"MacOS Internal MIDI", 1}));
    // Without the ALSA sequencer device there is no further port to list. With it the count
    // depends on the computer running the test, so it is left unchecked.
    if (!std::filesystem::exists("/dev/snd/seq"))
        EXPECT_EQ(ports.size(), 1u);
}

TEST(midi_port_kind, by_name_prefix)
{
    // The rule matches the start of the name: an added " 2" or ":0" keeps the kind, while a name
    // that stops short of the full prefix, such as "MT-32", gives 0.
    struct row_t {
        const char* name;
        uint32_t kind;
    } rows[] = {{"Microsoft GS Wavetable Synth", 1}, {"Microsoft GS Wavetable Synth 2", 1}, {"MT-32 Synth Emulator", 2},
                {"MT-32 Synth Emulator:0", 2},        {"Microsoft GS", 0},                   {"MT-32", 0},
                {"Midi Through:Port-0 14:0", 0},      {"", 0}};
    for (const row_t& row : rows)
        EXPECT_EQ(midi_port_kind(row.name), row.kind) << row.name;
}

TEST_F(platform_test, back_end_choice_and_fall_back)
{
    linux_host_t& h = make_host<linux_host_t>("");
    // The two failures are treated differently: a string_exception_t from the port factory makes
    // the host fall back to the synthesiser, while another exception type passes through to the
    // caller.
    enum class port_t { works, string_error, other_error };
    port_t port = port_t::works;
    // port is captured by reference, so assigning it before a call decides how the factory
    // behaves.
    h.midi_backends.port = [&](system_t&, bool, const char* name) -> midi_backend_t* {
        if (port == port_t::string_error)
            throw zul::string_exception_t("Unable to open the MIDI driver");
        if (port == port_t::other_error)
            throw std::runtime_error("other");
        return new made_backend_t(std::string("port ") + name);
    };
    h.midi_backends.synthesiser = [](system_t&, bool mt32) -> midi_backend_t* {
        return new made_backend_t(mt32 ? "synth mt32" : "synth");
    };
    // The name makes the choice: "MacOS Internal MIDI", with or without more text after it, takes
    // the synthesiser, but the shorter "MacOS Internal" counts as a port name. The last row
    // reaches the synthesiser by the fall back.
    struct row_t {
        const char* name;
        port_t port;
        const char* made_by;
    } rows[] = {{"MacOS Internal MIDI", port_t::works, "synth"},
                {"MacOS Internal MIDI (GMIDI mode)", port_t::works, "synth"},
                {"MacOS Internal", port_t::works, "port MacOS Internal"},
                {"USB MIDI", port_t::works, "port USB MIDI"},
                {"Gone", port_t::string_error, "synth"}};
    for (const row_t& row : rows) {
        port = row.port;
        // The caller owns the returned back end. The false has to arrive at the synthesiser
        // factory as its mt32 flag, or made_by would read "synth mt32".
        std::unique_ptr<midi_backend_t> made(h.create_midi_backend(machine, false, row.name));
        EXPECT_EQ(static_cast<made_backend_t&>(*made).made_by, row.made_by) << row.name;
    }
    port = port_t::other_error;
    EXPECT_THROW(h.create_midi_backend(machine, false, "USB MIDI"), std::runtime_error);
}

TEST_F(platform_test, pausing_silences_the_synthesiser_of_a_bound_machine)
{
    linux_host_t& h = make_host<linux_host_t>("");
    int silenced = 0;
    h.midi_backends.silence_synthesiser = [&](system_t&) { ++silenced; };
    // Three calls and one silencing: the first pauses with no machine bound, the second resumes,
    // and the third pauses a bound machine, which is the case that counts.
    h.set_paused(true);
    h.system = &machine;
    h.set_paused(false);
    h.set_paused(true);
    h.system = nullptr;
    EXPECT_EQ(silenced, 1);
}

TEST_F(platform_test, search_roots_from_the_mount_table)
{
    // The tree imitates sysfs, where dev/block holds links named major:minor that lead to the
    // device folders.
    const std::filesystem::path sys = folder / "sys", home = folder / "home";
    // 8:1 is a partition of a removable disk, 8:16 a whole removable disk,
    // 259:1 a fixed disk's partition.
    write_file(sys / "devices/sda/removable", "1\n");
    write_file(sys / "devices/sda/sda1/partition", "1\n");
    // The partition itself says 0 while its disk says 1. 8:1 is still expected among the roots, so
    // the answer has to come from the parent folder when a partition file is present.
    write_file(sys / "devices/sda/sda1/removable", "0\n");
    write_file(sys / "devices/sdb/removable", "1\n");
    write_file(sys / "devices/nvme0n1/removable", "0\n");
    write_file(sys / "devices/nvme0n1/nvme0n1p1/partition", "1\n");
    std::filesystem::create_directories(sys / "dev/block");
    // A relative link target is resolved from the link's own folder, so ../../ climbs from
    // dev/block back to sys.
    std::filesystem::create_directory_symlink("../../devices/sda/sda1", sys / "dev/block/8:1");
    std::filesystem::create_directory_symlink("../../devices/sdb", sys / "dev/block/8:16");
    std::filesystem::create_directory_symlink("../../devices/nvme0n1/nvme0n1p1", sys / "dev/block/259:1");
    // The fifth field is the mount point, and \040 is the table's octal escape for a space, so
    // GAME\040DISC must come back as GAME DISC. Device 0:5 of /proc has no link in dev/block and
    // must be passed over.
    write_file(folder / "mountinfo",
               "22 1 259:1 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p1 rw\n"
               "40 22 8:1 / /media/user/GAME\\040DISC ro,nosuid shared:2 - iso9660 /dev/sda1 ro\n"
               "41 22 0:5 / /proc rw shared:3 - proc proc rw\n"
               "42 22 8:16 / /media/user/USB rw shared:4 - vfat /dev/sdb rw\n");

    linux_host_t& h = make_host<linux_host_t>("");
    h.places = {folder / "mountinfo", sys / "dev/block", home};
    using ::testing::ElementsAre;
    EXPECT_THAT(h.game_search_roots(), ElementsAre("/media/user/GAME DISC", "/media/user/USB"));
    // The Steam folder appears between two calls on the same host, so the list has to be worked
    // out anew per call. It comes after the mounted volumes.
    std::filesystem::create_directories(home / ".local/share/Steam/steamapps/common");
    EXPECT_THAT(h.game_search_roots(), ElementsAre("/media/user/GAME DISC", "/media/user/USB",
                                                   (home / ".local/share/Steam/steamapps/common").string()));
    // A missing mount table and a missing home folder give an empty list, not an exception.
    h.places = {folder / "missing", sys / "dev/block", folder / "nobody"};
    EXPECT_TRUE(h.game_search_roots().empty());
}

TEST(cdrom_rule, removable_read_only_and_2048_byte_blocks)
{
    // The first row meets the whole rule, and the other four each differ from it in a single
    // value, so dropping one condition from the rule would fail a row.
    struct row_t {
        volume_facts_t facts;
        bool cdrom;
    } rows[] = {{{true, true, true, 2048}, true},  {{true, true, true, 512}, false}, {{true, false, true, 2048}, false},
                {{true, true, false, 2048}, false}, {{false, true, true, 2048}, false}};
    for (const row_t& row : rows)
        EXPECT_EQ(is_cdrom_volume(row.facts), row.cdrom);
    EXPECT_FALSE(is_cdrom_volume(query_volume("/nonexistent/path", "/sys/dev/block")));
    EXPECT_TRUE(query_volume("/", "/sys/dev/block").queried);
}

TEST_F(platform_test, opener_gets_one_untouched_argument)
{
    const std::filesystem::path bin = folder / "bin", record = folder / "argv.txt";
    // The script records the argument count and then the arguments, one per line. It writes to a
    // .part file and renames it, so the waiting loop can't read a half-written record. mv has its
    // full path because PATH will hold just this folder.
    write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record.string() + ".part\"\n/bin/mv \"" +
                                     record.string() + ".part\" \"" + record.string() + "\"\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
    const std::string saved_path = std::getenv("PATH");
    ::setenv("PATH", bin.c_str(), 1);
    // Returns what the script recorded for one opening. The old record is removed first so that it
    // can't pass for the new one. The opening may return before the script is done, hence up to
    // 200 waits of 10 ms, about two seconds; after that the text is empty and the comparison
    // fails.
    auto opened = [&](auto open) {
        std::filesystem::remove(record);
        open();
        for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i)
            std::this_thread::sleep_for(10ms);
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    linux_host_t& h = make_host<linux_host_t>("");
    // The address is full of characters that a shell would act on. A count of 1 and the unchanged
    // text show that it arrived whole and unexpanded.
    EXPECT_EQ(opened([&] { h.open_url("https://example.invalid/?q=$(touch x)&`id`"); }),
              "1\nhttps://example.invalid/?q=$(touch x)&`id`\n");
    // A relative folder is made absolute against the current directory before it is handed over.
    EXPECT_EQ(opened([&] { h.open_folder("some dir/$(id)"); }),
              "1\n" + (std::filesystem::current_path() / "some dir/$(id)").string() + "\n");
    EXPECT_TRUE(h.dialog_stack.empty());

    ::setenv("PATH", (folder / "empty").c_str(), 1);
    // PATH now leads to no xdg-open, so the start fails and the user has to be told in a dialog.
    h.open_url("https://example.invalid/");
    ::setenv("PATH", saved_path.c_str(), 1);
    ASSERT_EQ(h.dialog_stack.size(), 1u);
    EXPECT_EQ(h.dialog_stack[0].box->title.text, "CAN'T OPEN BROWSER");
}

TEST_F(platform_test, second_host_installs_nothing_and_becomes_current)
{
    linux_host_t& first = make_host<linux_host_t>("");
    EXPECT_EQ(current_host_interface(), &first);
    struct sigaction previous {};
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    // Puts the default action in place of the handler and keeps the old one in previous, so that a
    // handler installed by the second host would be noticed.
    ASSERT_EQ(sigaction(SIGBUS, &fallback, &previous), 0);
    // SIG_DFL is null on Linux, so a value that is not null means a handler was in place.
    EXPECT_NE(previous.sa_sigaction, nullptr);
    auto second = std::make_unique<linux_host_t>(sdl, folder, folder, filesystems, settings, "");
    EXPECT_EQ(current_host_interface(), second.get());
    struct sigaction now {};
    // One call both restores the saved handler and reports what it replaces.
    sigaction(SIGBUS, &previous, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    // A destroyed host is no longer current: crash reports then go nowhere.
    second.reset();
    // The current host is cleared, not handed back to first, although first still exists.
    EXPECT_EQ(current_host_interface(), nullptr);
}

TEST_F(platform_test, mt32_library_probe)
{
    const std::filesystem::path built = STAND_IN_FOLDER;
    // A row names the files in the program folder and the library that must end up loaded. In the
    // first row the velmox name wins over the plain one. The three rows with marker 0 hold a file
    // that is present but unsuitable, and the probe must end there. The last row copies nothing
    // and still expects a library, which therefore comes from outside the program folder.
    struct row_t {
        const char* velmox_copy;  // stand-in copied as "mt32emu-velmox.so", or null
        const char* plain_copy;   // as "mt32emu.so"
        int marker;               // the loaded library's marker; 0: none kept
    } rows[] = {{"good/good.so", "system/libmt32emu.so", 1},
                {nullptr, "good/good.so", 1},
                {nullptr, "zero/zero.so", 0},
                {nullptr, "no_query/no_query.so", 0},
                {nullptr, "no_service/no_service.so", 0},
                {nullptr, nullptr, 7}};
    int index = 0;
    for (const row_t& row : rows) {
        SCOPED_TRACE(index);
        // A new folder per row keeps the copies of earlier rows out of the probe.
        const std::filesystem::path program = folder / ("program" + std::to_string(index++));
        std::filesystem::create_directories(program);
        if (row.velmox_copy)
            std::filesystem::copy_file(built / row.velmox_copy, program / "mt32emu-velmox.so");
        if (row.plain_copy)
            std::filesystem::copy_file(built / row.plain_copy, program / "mt32emu.so");
        host.reset();
        auto h = std::make_unique<linux_host_t>(sdl, program, folder, filesystems, settings, "");
        const mt32emu_service_t* service = nullptr;
        EXPECT_EQ(h->get_mt32emu_service(&service), row.marker != 0);
        if (row.marker) {
            ASSERT_NE(service, nullptr);
            // The library is asked for its marker through the handle that the host keeps, so the
            // handle has to stay open after a successful probe.
            auto marker = reinterpret_cast<int (*)()>(SDL_LoadFunction(h->mt32emu_library, "stand_in_marker"));
            ASSERT_NE(marker, nullptr);
            EXPECT_EQ(marker(), row.marker);
        } else {
            EXPECT_EQ(service, nullptr);
        }
    }
}

}
