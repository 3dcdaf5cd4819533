/*
 * Drives the game manager through whole user flows in a temporary tree and checks its state, its
 * texts, its dialogs and the files left on disk. A test lays out folders, calls started(), then
 * drops files or sends commands; settle() ticks through the tasks this starts until a screen waits
 * for the user. Where a real scan or verification would be awkward to arrange, a scripted task
 * stands in and the test fills in the results itself. ROM imports use generated data whose last
 * bytes are chosen to give a wanted CRC.
 */
#include "tests/frontend/manager/fixture.h"

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <set>

#include "lib/crc32.h"
#include "tests/fs/tool_fixtures.h"
#include "tests/install/install_test_support.h"
#include "tests/install/szdd_writer.h"

namespace {

using namespace frontend_test;
using fe = frontend_t;

class flows_test_t : public fixture_t {
protected:
    // Files that the manager should find as it starts must be written before this call. Tests that
    // loop over cases may call it once per round, and then take the returned reference anew.
    frontend_t& started()
    {
        frontend_t& m = make_manager();
        m.activate();
        return m;
    }
    // Drops the folder and settles on the first result.
    void drop(const stdfs::path& folder)
    {
        manager->drop_files({folder.string()});
        // The scan runs as a task, so the state right after the drop is not yet the result;
        // settling ticks until the offer or message is up.
        settle();
    }
    std::string text() const { return manager->message_text.text; }

    // Game icons of their own, so that a test tells which one is shown.
    void give_icons()
    {
        // The file names must match the "icon" fields of the definitions, or the manager would
        // have no picture of its own to show for each game.
        write_png(t / "bin/ifs/json/samplequest.png", 8, 8, 0xFFFF0000);
        write_png(t / "bin/ifs/json/samplepatch.png", 8, 8, 0xFF00FF00);
        write_png(t / "bin/ifs/json/samplesetup.png", 8, 8, 0xFF0000FF);
    }
    // An updater of the sample quest's floppy and CD-ROM versions, and an
    // installer of its floppy version; the catalogue is read again.
    void define_updater_and_installer()
    {
        // "upgradeid" names the game and "upgradeids" the variants it applies to, so this one
        // updater can fit two installed copies. The test that uses these definitions hands the
        // scanner its results, so neither program is put on disk.
        fs_test::write_host_file(t / "bin/ifs/json/samplepatch.json", R"({ "name": "Sample Patch",
            "configid": "samplepatch", "icon": "samplepatch.png", "osenv": "dos", "rootpath": "C:\\", "upgradeid": "samplequest",
            "launch": "PATCH.EXE", "variants": [ { "name": "Update", "id": "update", "upgradeids": [ "floppy", "cd" ],
                "anchorfiles": [ "PATCH.EXE" ], "files": [ { "name": "PATCH.EXE", "size": 1, "crc": "00000001" } ] } ] })");
        fs_test::write_host_file(t / "bin/ifs/json/samplesetup.json", R"({ "name": "Sample Setup",
            "configid": "samplesetup", "icon": "samplesetup.png", "osenv": "dos", "rootpath": "C:\\", "installid": "samplequest",
            "launch": "SETUP.EXE", "variants": [ { "name": "Disk", "id": "disk", "installid": "floppy",
                "anchorfiles": [ "SETUP.EXE" ], "files": [ { "name": "SETUP.EXE", "size": 1, "crc": "00000002" } ] } ] })");
        // Start from an empty catalogue: loading onto the old one would keep the earlier
        // definitions beside the new ones. Call this before result() or copy_of(), which look
        // their keys up in the catalogue of the moment.
        command_line->catalogue = system_desc_collection_t();
        command_line->catalogue.load(command_line->resources, "I:\\json\\*.json");
    }
    filesystem_scanner_t::possibility_t result(const char* key, int32_t status = filesystem_scanner_t::complete)
    {
        filesystem_scanner_t::possibility_t made;
        made.variant = command_line->catalogue.find(key);
        made.status = status;
        return made;
    }
    // A scan through the scripted task seam that ends with these results.
    void scan_ends_with(std::vector<filesystem_scanner_t::possibility_t> results)
    {
        frontend_t& m = *manager;
        m.scanner = std::make_unique<filesystem_scanner_t>(*host, m.folders, m.log);
        // The catalogue is set separately because the constructor does not take it. The results
        // are in place before the task starts, so the flow finds them when the script ends.
        m.scanner->catalogue = &command_line->catalogue;
        m.scanner->results = std::move(results);
        start_scripted(*m.scanner, fe::state_scanning);
    }
    // A verification through the seam that found these copies.
    void verification_ends_with(std::vector<install_verifier_t::found_t> found,
                                std::vector<std::string> cleanup = {})
    {
        frontend_t& m = *manager;
        m.verifier = std::make_unique<install_verifier_t>(*host, m.folders, m.log);
        m.verifier->found = std::move(found);
        m.verifier->cleanup = std::move(cleanup);
        // The flow walks through the found copies by this index, so a second verification in a
        // test has to begin again at the first.
        m.rename_index = 0;
        start_scripted(*m.verifier, fe::state_verifying);
    }
    // The task runs the script, which ends at once; the flow takes it up in
    // `running` as it would take up the real task.
    void start_scripted(asynchronous_task_t& task, uint32_t running)
    {
        // The task's body refers to the script by address, so the script is kept in the fixture;
        // holding it by pointer keeps that address when the vector grows. It is released before it
        // starts, which lets the body end at its first look at the flag.
        scripts.push_back(std::make_unique<task_script_t>());
        scripts.back()->released = true;
        scripts.back()->start(task);
        // The manager must be in the running state before it is ticked, since run_task returns at
        // once when the state is already another.
        manager->set_screen(running, true);
        run_task(running);
    }
    // With both paths left empty the copy is taken to be in its place already, with nothing to
    // move; otherwise it goes from the first path to the second.
    install_verifier_t::found_t copy_of(const char* key, const stdfs::path& from = {}, const stdfs::path& to = {})
    {
        return {command_line->catalogue.find(key), from.string(), to.string()};
    }

    std::vector<std::unique_ptr<task_script_t>> scripts;
};

// CRC-32 is affine in the data: the last four bytes, found by elimination
// over the effect of each of their bits, give any CRC asked for.
void force_crc(std::vector<uint8_t>& data, uint32_t wanted)
{
    // The data must hold at least four bytes, or the length would wrap around. The CRC state
    // before the tail is worked out once, so each trial below costs four bytes and not the whole
    // dump.
    const uint32_t state = zul::crc32_update(zul::crc32_initial, data.data(), data.size() - 4);
    const auto with_tail = [state](uint32_t tail) {
        uint8_t bytes[4] = {uint8_t(tail), uint8_t(tail >> 8), uint8_t(tail >> 16), uint8_t(tail >> 24)};
        return zul::crc32_final(zul::crc32_update(state, bytes, 4));
    };
    // Taking the CRC of a zero tail out by XOR leaves a purely linear effect: what bits a and b do
    // together is the XOR of what each does alone. Solving for the tail is then solving 32
    // equations over single bits.
    const uint32_t base = with_tail(0);
    uint32_t pivots[32] = {}, combinations[32] = {};
    for (uint32_t bit = 0; bit < 32; ++bit) {
        // The column is how this one tail bit changes the CRC; the combination remembers which
        // tail bits were mixed to get the column as it is reduced.
        uint32_t column = with_tail(1u << bit) ^ base, combination = 1u << bit;
        for (int top = 31; top >= 0 && column; --top) {
            if (!(column >> top & 1))
                continue;
            // A column whose highest bit has no pivot yet becomes that pivot, so pivots[top] has
            // nothing set above bit top. Otherwise the existing pivot is XORed in, which clears
            // this bit and moves the search further down.
            if (!pivots[top]) {
                pivots[top] = column;
                combinations[top] = combination;
                break;
            }
            column ^= pivots[top];
            combination ^= combinations[top];
        }
    }
    // Clears the wanted change from the top bit down, collecting the tail bits that do it. If rest
    // is binary 101, pivots[2] is 110 and pivots[1] is 011, the first XOR leaves 011 and the
    // second 0; the tail is then combinations[2] ^ combinations[1].
    uint32_t rest = wanted ^ base, tail = 0;
    for (int top = 31; top >= 0; --top)
        if (rest >> top & 1) {
            rest ^= pivots[top];
            tail ^= combinations[top];
        }
    // Writes the tail in the host's byte order, which has to be the low byte first to agree with
    // the order with_tail tried.
    std::memcpy(data.data() + data.size() - 4, &tail, 4);
}

// Bytes of a ROM dump that the tables know by its size and CRC.
std::vector<uint8_t> rom_dump(uint32_t size, uint32_t crc, uint8_t seed)
{
    std::vector<uint8_t> data(size);
    // The seed makes dumps of one size differ, and k / 4099 shifts the pattern along the file so
    // that it does not simply repeat every 256 bytes. With seed 1, byte 0 is 1, byte 1 is 14 and
    // byte 4099 is 53289 modulo 256, or 41.
    for (uint32_t k = 0; k < size; ++k)
        data[k] = uint8_t(k * 13 + seed + k / 4099);
    // Changes the last four bytes alone, so the size stays as asked and the rest of the pattern is
    // kept.
    force_crc(data, crc);
    return data;
}

// The names directly in `folder`.
std::set<std::string> names_in(const stdfs::path& folder)
{
    // A set makes the comparison independent of the order in which the folder is read. Folders are
    // included, and a path that does not exist throws.
    std::set<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

void write_bytes(const stdfs::path& path, const std::vector<uint8_t>& bytes)
{
    // Building the string from iterators keeps zero bytes, where a C string would end at the
    // first.
    fs_test::write_host_file(path, std::string(bytes.begin(), bytes.end()));
}

TEST_F(flows_test_t, a_dropped_folder_is_offered_installed_verified_and_selected)
{
    put_floppy(t / "drop");
    frontend_t& m = started();
    drop(t / "drop");
    ASSERT_EQ(m.state, fe::state_scan_offer) << text();
    EXPECT_EQ(text(), "*[Found an exact match]*.\nAll necessary files are present.\n\nSelect \u201cInstall This "
                      "Game\u201d to copy game files.");
    EXPECT_EQ(m.message_text.link_targets, std::vector<std::string>{(t / "drop").string()});
    EXPECT_EQ(m.message_title.text, "Sample Quest; Floppy");
    EXPECT_TRUE(m.install_button.visible);
    EXPECT_EQ(m.install_button.label.text, "*_I_*nstall This Game");
    EXPECT_EQ(m.screen.focused_id(), int32_t(fe::cmd_install));
    // The hotkey stands for the button: the letter marked in "*_I_*nstall" starts the copy
    // directly, with no question, because nothing is installed yet.
    key(SDLK_i);
    EXPECT_EQ(m.state, fe::state_copying);
    settle();
    EXPECT_EQ(m.state, fe::state_details);
    EXPECT_TRUE(stdfs::exists(install_root() / "samplequest/floppy/QUEST.EXE"));
    ASSERT_EQ(m.games.size(), 1u);
    EXPECT_TRUE(m.games[0].has_new);
    EXPECT_TRUE(m.games[0].entries[0].is_new);
    EXPECT_EQ(m.selected_variant_ref().key(), "samplequest/floppy");
    // The selection is stored as well: the icon of the last group, and under that icon the key of
    // the last variant chosen in it.
    config_section_t section = host->settings_group();
    EXPECT_STREQ(section.get_string("lasticon", ""), "samplequest.png");
    EXPECT_STREQ(section.get_string("lastvariant/samplequest.png", ""), "samplequest/floppy");
}

TEST_F(flows_test_t, installing_again_asks_first_and_escape_copies_nothing)
{
    put_floppy(t / "drop");
    put_floppy(install_root() / "samplequest/floppy");
    // The drop has no such file, so its survival shows that the installed folder was not touched.
    fs_test::write_host_file(install_root() / "samplequest/floppy/SAVE.DAT", "keep");
    frontend_t& m = started();
    drop(t / "drop");
    ASSERT_EQ(m.state, fe::state_scan_offer);
    EXPECT_EQ(m.install_button.label.text, "Re*_i_*nstall This Game");
    EXPECT_TRUE(text().ends_with("This game is already installed.\nSelect \u201cReinstall This Game\u201d to "
                                 "re-copy game files."));
    m.handle_command(fe::cmd_install);
    EXPECT_EQ(box_title(), "OVERWRITE EXISTING INSTALL?");
    key(SDLK_ESCAPE);
    EXPECT_TRUE(host->dialog_stack.empty());
    EXPECT_EQ(m.state, fe::state_games);
    EXPECT_TRUE(stdfs::exists(install_root() / "samplequest/floppy/SAVE.DAT"));
}

// A reinstall writes beside the installed copy: cancelled after its first
// chunk, or failing on a source file that cannot be read, it leaves the
// installed copy exactly as it was and nothing beside it.
TEST_F(flows_test_t, a_reinstall_that_stops_keeps_the_installed_copy)
{
    put_floppy(install_root() / "samplequest/floppy");
    fs_test::write_host_file(install_root() / "samplequest/floppy/SAVE.DAT", "keep");
    // A snapshot of names and contents, taken before the manager starts, for comparison after each
    // stopped copy.
    const auto before = install_test::folder_contents(install_root() / "samplequest");
    frontend_t& m = started();
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled);
        // The second round needs a readable MUSIC.DAT for its scan, so the dropped folder is laid
        // out afresh each time.
        stdfs::remove_all(t / "drop");
        put_floppy(t / "drop");
        drop(t / "drop");
        m.handle_command(fe::cmd_install);
        ASSERT_EQ(box_title(), "OVERWRITE EXISTING INSTALL?");
        // The copier already exists while the question is open but its task has not begun, which
        // leaves room to change how it will be launched.
        asynchronous_task_t& copy = *m.copier;
        if (cancelled)
            copy.launcher = [&copy](std::function<bool()> runner) {
                // The request is made before the body starts, so where the copy stops does not
                // depend on the timing of two threads.
                copy.cancel();
                return std::async(std::launch::async, std::move(runner));
            };
        else  // unreadable once the other files are written
            stdfs::remove(t / "drop/MUSIC.DAT"), stdfs::create_directory(t / "drop/MUSIC.DAT");
        // The first button agrees to the overwrite and starts the copy. The conditions above have
        // to be in place by now, and after the scan, which must still see a whole game.
        answer(0);
        settle();
        ASSERT_EQ(m.state, fe::state_copy_done);
        if (cancelled)
            EXPECT_EQ(text(), "Operation cancelled.");
        else
            EXPECT_EQ(text().rfind("Error opening file ", 0), 0u) << text();
        // Leaving the message screen lets go of the copier; the disk is compared after that, so
        // anything its release cleans up is counted as well.
        m.handle_command(fe::cmd_next);
        EXPECT_EQ(m.copier, nullptr);
        EXPECT_EQ(install_test::folder_contents(install_root() / "samplequest"), before);
        EXPECT_EQ(names_in(install_root() / "samplequest"), std::set<std::string>{"floppy"});
    }
}

// A whole reinstall replaces the installed copy and leaves nothing beside it.
TEST_F(flows_test_t, a_reinstall_replaces_the_copy_once_it_is_whole)
{
    put_floppy(t / "drop");
    put_floppy(install_root() / "samplequest/floppy");
    fs_test::write_host_file(install_root() / "samplequest/floppy/SAVE.DAT", "old");
    frontend_t& m = started();
    drop(t / "drop");
    m.handle_command(fe::cmd_install);
    answer(0);
    settle();
    EXPECT_EQ(m.state, fe::state_details);
    // The old folder is replaced and not merged into: a file that just the old copy had is gone.
    EXPECT_FALSE(stdfs::exists(install_root() / "samplequest/floppy/SAVE.DAT"));
    EXPECT_TRUE(stdfs::exists(install_root() / "samplequest/floppy/QUEST.EXE"));
    EXPECT_EQ(names_in(install_root() / "samplequest"), std::set<std::string>{"floppy"});
}

// While it lives, files can be made but take no byte, as on a full disk.
struct no_room_t {
    // Writing past the size limit raises SIGXFSZ, which by default ends the process; while it is
    // ignored, the write fails with an error that the copy can report.
    no_room_t() : handler_before(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &before);
        // Lowers the soft limit alone. With the hard limit kept, the old value can be restored
        // without special rights.
        const rlimit none{0, before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~no_room_t()
    {
        // The limit goes back first, so there is no moment when it is zero and the signal could
        // end the process.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, handler_before);
    }
    rlimit before{};
    void (*handler_before)(int);
};

// A copy is written beside its folder, but its errors name the file in the
// copy's own folder: where the game could not be made, where the disk is
// full, and where an expanded file finds it full.
TEST_F(flows_test_t, copy_errors_name_the_file_in_the_copys_own_folder)
{
    const std::string copy = (install_root() / "samplequest/floppy/").string();
    // Plain and expanded files report a failed write in different words, so each has its own case.
    const struct {
        const char* what;
        bool compressed;
        std::string text;
    } cases[] = {
        {"no folder", false, "Error creating file " + copy + "QUEST.EXE"},
        {"full", false, "Error writing output file " + copy + "QUEST.EXE. Check available disk space."},
        {"full, expanding", true, "Error writing file " + copy + "QUEST.EXE"},
    };
    frontend_t& m = started();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The manager is shared by the rounds, but the disk starts empty each time; the first
        // round leaves a plain file where the game's folder belongs.
        stdfs::remove_all(t / "drop");
        stdfs::remove_all(install_root());
        put_floppy(t / "drop");
        if (c.compressed)
            for (std::string name : names_in(t / "drop")) {
                // Each file is compressed under the usual DOS naming: QUEST.EXE becomes QUEST.EX_,
                // and the lost letter E goes into the compressed file so that expanding can
                // restore the name.
                const std::string bytes = fs_test::read_host_file(t / "drop" / name);
                stdfs::remove(t / "drop" / name);
                const char last = name.back();
                name.back() = '_';
                fs_test::write_host_file(t / "drop" / name, install_test::szdd_file(bytes, last));
            }
        drop(t / "drop");
        ASSERT_EQ(m.state, fe::state_scan_offer) << text();
        // Holds the limit in an optional so that it covers the copy alone. It applies to the whole
        // process, and the dropped files and the scan come before it.
        std::optional<no_room_t> full;
        if (c.text.starts_with("Error creating"))
            fs_test::write_host_file(install_root() / "samplequest", "a file, not the game's folder");
        else
            full.emplace();
        m.handle_command(fe::cmd_install);
        settle();
        // Lift the limit before the checks and the next round, which need to write again.
        full.reset();
        ASSERT_EQ(m.state, fe::state_copy_done);
        EXPECT_EQ(text(), c.text);
        m.handle_command(fe::cmd_next);
        // Holds for both kinds of failure: in the first case the name is still a plain file, in
        // the others no folder of the game is left.
        EXPECT_FALSE(stdfs::is_directory(install_root() / "samplequest"));
    }
}

// An image of an installed game cut part-way: a file whose data lay past
// the cut is damaged, not present. Cut in its last file the image is
// offered as damaged, without an install button; cut in its first, the game
// is not found and the message names the image. The installed copy stays.
TEST_F(flows_test_t, a_cut_image_of_an_installed_game_is_offered_as_damaged)
{
    REQUIRE_TOOL("genisoimage");
    put_floppy(install_root() / "samplequest/floppy");
    const auto before = install_test::folder_contents(install_root());
    put_floppy(t / "isosrc");
    ASSERT_TRUE(fs_test::run_tool("genisoimage -quiet -o " + fs_test::quoted(t / "whole.iso") + " " +
                                  fs_test::quoted(t / "isosrc")));
    const std::string image = fs_test::read_host_file(t / "whole.iso");
    frontend_t& m = started();
    struct case_t {
        const char* cut_in;
        const char* text;
    };
    for (const case_t& c : {
             case_t{"SETUP.EXE", "*[Found a damaged set of files]*.\n\nHowever, \u201cSETUP.EXE\u201d cannot be read "
                                 "in full: the image file \u201ccut.iso\u201d is damaged. VELMOX cannot install this "
                                 "game from it."},
             case_t{"MUSIC.DAT", "Sorry, VELMOX was unable to recognize any complete games in the provided folders or "
                                 "image files.\n\nThe image file \u201ccut.iso\u201d is damaged: some of its files "
                                 "cannot be read in full."},
         }) {
        SCOPED_TRACE(c.cut_in);
        const std::vector<uint8_t>& bytes = samples.at(std::string(c.cut_in) + "@samplequest");
        const std::string file(bytes.begin(), bytes.end());
        // An ISO image stores a file's bytes uncompressed and in one run, so searching for the
        // contents gives the file's offset.
        const size_t at = image.find(file);
        ASSERT_NE(at, std::string::npos);
        // Cuts in the middle of the chosen file: a file of 3000 bytes at offset 40960 would leave
        // an image of 42460 bytes. Whatever lay further on is lost too, which is why the choice of
        // file decides how much of the game remains.
        fs_test::write_host_file(t / "cut.iso", image.substr(0, at + file.size() / 2));
        drop(t / "cut.iso");
        EXPECT_EQ(text(), c.text);
        // The second case ends on a message, not on an offer, so there is no install button to
        // judge.
        if (m.state == fe::state_scan_offer)
            EXPECT_FALSE(m.install_button.visible);
        m.handle_command(fe::cmd_next);
        EXPECT_EQ(m.state, fe::state_games);
        EXPECT_EQ(install_test::folder_contents(install_root()), before);
    }
}

// A copy that fails its verification (its data file empty where the
// definition wants five bytes) goes, with its game's folder left empty.
TEST_F(flows_test_t, a_copy_that_fails_its_verification_leaves_nothing)
{
    fs_test::write_host_file(t / "bin/ifs/json/short.json",
                             R"({ "name": "Short", "configid": "short", "osenv": "bios", "variants": [ { "name": "Disk",
        "id": "disk", "anchorfiles": [ "GO.EXE" ], "files": [ { "name": "GO.EXE", "size": 2, "crc": "b6689356" },
        { "name": "DATA.BIN", "size": 5, "crc": "3610a686" } ] } ] })");
    load_catalogue("*");
    fs_test::write_host_file(t / "drop/GO.EXE", "go");
    fs_test::write_host_file(t / "drop/DATA.BIN", "");
    frontend_t& m = started();
    drop(t / "drop");
    // The copy itself goes through; it is the verification after it that finds no known game and
    // has the new folder removed.
    m.handle_command(fe::cmd_install);
    settle();
    ASSERT_EQ(m.state, fe::state_verify_result);
    EXPECT_EQ(text(), "Unable to locate any known games in target directory.");
    EXPECT_FALSE(stdfs::exists(install_root() / "short"));
}

TEST_F(flows_test_t, an_unfamiliar_set_goes_to_a_tagged_folder)
{
    put_floppy_disks(t / "drop");
    // The scan still takes the file as part of the game because its size fits, but the other
    // contents give the set a tag that is not zero.
    fs_test::write_host_file(t / "drop/MUSIC.DAT", std::string(3000, 'm'));  // right size, other contents
    put_floppy(install_root() / "samplequest/floppy");
    frontend_t& m = started();
    drop(t / "drop");
    ASSERT_EQ(m.state, fe::state_scan_offer) << text();
    EXPECT_TRUE(text().starts_with("*[Found an unfamiliar set of matching files]*")) << text();
    // Taken by value, since the install below moves the flow on from the scanner's results.
    const variant_ref_t ref = m.scanner->results[m.scan_index].variant;
    ASSERT_NE(ref.copy_tag, 0u);
    m.handle_command(fe::cmd_install);
    settle();
    char tagged[32];
    // The tag is written as eight small hexadecimal digits, padded with zeros: a tag of 0xabcd
    // would give "floppy(0000abcd)". That is 16 characters, well inside the buffer.
    std::snprintf(tagged, sizeof tagged, "floppy(%08x)", ref.copy_tag);
    EXPECT_TRUE(stdfs::exists(install_root() / "samplequest" / tagged / "QUEST.EXE"));
    // The plain floppy copy was installed before and stays beside the tagged one.
    EXPECT_TRUE(stdfs::exists(install_root() / "samplequest/floppy/README.TXT"));
    EXPECT_EQ(m.unrecognized, std::vector<std::string>{"samplequest/" + std::string(tagged)});
    // The flow ends on the new copy, which names its tag.
    ASSERT_EQ(m.state, fe::state_details);
    // "floppy(" is seven characters long, so the eight digits begin at index 7.
    EXPECT_EQ(m.details_variant.text, "Floppy [" + std::string(tagged).substr(7, 8) + "]");
    EXPECT_EQ(m.details_counter.text, "Version " + std::to_string(m.selected_variant + 1) + "/2");
    EXPECT_TRUE(m.prev_variant_button.visible);
}

TEST_F(flows_test_t, file_details_are_sent_only_after_consent)
{
    for (const bool agree : {true, false}) {
        SCOPED_TRACE(agree);
        stdfs::remove_all(install_root());
        put_floppy_disks(t / "drop");
        fs_test::write_host_file(t / "drop/MUSIC.DAT", std::string(3000, 'm'));
        // The host says whether it would send at all; without that the question is not asked, as
        // the last part checks.
        host->sends = true;
        host->reports.clear();
        frontend_t& m = started();
        drop(t / "drop");
        m.handle_command(fe::cmd_install);
        ASSERT_EQ(box_title(), "SEND FILE DETAILS?");
        EXPECT_NE(box_text().find("MUSIC.DAT"), std::string::npos);
        // While the question is open nothing has been sent and no copy has begun.
        EXPECT_EQ(m.state, fe::state_scan_offer);
        EXPECT_TRUE(host->reports.empty());
        // Either answer lets the install go ahead; it decides just whether the one report is sent.
        if (agree)
            key(SDLK_s);
        else
            key(SDLK_ESCAPE);
        EXPECT_EQ(host->reports.size(), agree ? 1u : 0u);
        EXPECT_EQ(m.state, fe::state_copying);
        settle();
    }
    // A host that would not send asks nothing.
    stdfs::remove_all(install_root());
    host->sends = false;
    frontend_t& m = started();
    drop(t / "drop");
    m.handle_command(fe::cmd_install);
    EXPECT_TRUE(host->dialog_stack.empty());
    EXPECT_EQ(m.state, fe::state_copying);
    settle();
    EXPECT_TRUE(host->reports.empty());
}

TEST_F(flows_test_t, several_results_are_numbered_and_offered_in_turn)
{
    put_floppy_disks(t / "drop/floppy");
    // Two different games in two subfolders of one drop give two results, shown one after the
    // other.
    put("sampleboot", {"BOOT.IMG"}, t / "drop/boot");
    frontend_t& m = started();
    drop(t / "drop");
    ASSERT_EQ(m.state, fe::state_scan_offer) << text();
    ASSERT_EQ(m.scanner->results.size(), 2u);
    EXPECT_TRUE(text().starts_with("ITEM #1 of 2\n\n*[Found an exact match]*")) << text();
    key(SDLK_s);  // skip
    EXPECT_EQ(m.state, fe::state_scan_offer);
    EXPECT_TRUE(text().starts_with("ITEM #2 of 2\n\n")) << text();
    key(SDLK_i);
    settle();
    EXPECT_EQ(m.state, fe::state_details);
    // The skipped first item was not installed, so there is one game with one copy.
    EXPECT_EQ(m.games.size(), 1u);
    EXPECT_EQ(m.games[0].entries.size(), 1u);
    EXPECT_EQ(m.message_text.link_targets.size(), 1u);
}

TEST_F(flows_test_t, a_drop_without_games_says_so)
{
    fs_test::write_host_file(t / "drop/NOTES.TXT", "nothing here");
    frontend_t& m = started();
    drop(t / "drop");
    EXPECT_EQ(m.state, fe::state_scan_message);
    EXPECT_EQ(text(), "Sorry, VELMOX was unable to recognize any complete games in the provided folders or image "
                      "files.");
    // With no games installed there is no list to return to, so the flow goes to the screen for
    // adding games.
    m.handle_command(fe::cmd_next);
    EXPECT_EQ(m.state, fe::state_add_games);
}

TEST_F(flows_test_t, reverify_renames_offers_and_confirms)
{
    put_floppy(install_root() / "samplequest/cd");  // the floppy copy under another name
    fs_test::write_host_file(install_root() / "junk/folder/FILE.TXT", "x");
    frontend_t& m = started();
    // The copy in the cd folder is not listed here: its folder name is a known key, and the list
    // does not look at the contents. Re-verifying is what finds the mismatch.
    ASSERT_EQ(m.unrecognized, std::vector<std::string>{"junk/folder"});
    m.set_screen(fe::state_options, true);
    m.handle_command(fe::cmd_reverify);
    ASSERT_EQ(box_title(), "RE-VERIFY WHICH GAMES?");
    EXPECT_EQ(box_text(), "VELMOX detected 2 total games, 1 of which is not recognized as official releases.\n\nDo "
                          "you want to re-verify all installed games or just the unrecognized ones?");
    key(SDLK_ESCAPE);  // the last button: all games
    ASSERT_EQ(m.verify_folders.size(), 2u);
    settle();
    // Folders come in the host's order; answer each as it comes.
    for (int step = 0; step < 2; ++step) {
        if (m.state == fe::state_reverify_message) {
            EXPECT_TRUE(text().starts_with("The game directory identified as\n\n*[Sample Quest; CD-ROM]*"));
            EXPECT_TRUE(text().ends_with(" has been re-identified as:"));
            EXPECT_EQ(m.message_title.text, "Sample Quest; Floppy");
            EXPECT_TRUE(stdfs::exists(install_root() / "samplequest/floppy/QUEST.EXE"));
            EXPECT_FALSE(stdfs::exists(install_root() / "samplequest/cd"));
            // On this message the skip command simply goes on to the next folder; the rename is
            // already done.
            m.handle_command(fe::cmd_skip_folder);
        } else {
            ASSERT_EQ(m.state, fe::state_reverify_offer);
            EXPECT_EQ(text(), "The install directory\n\n*[junk/folder]*\n\n does not contain any recognized games. Do "
                              "you want to delete it?");
            EXPECT_EQ(m.message_text.link_targets[0], (install_root() / "junk/folder").string());
            key(SDLK_d);
            EXPECT_FALSE(stdfs::exists(install_root() / "junk/folder"));
        }
        // Runs the verification of the next folder, or after the second answer ends the flow.
        settle();
    }
    // The flow ends on the copy moved into place.
    ASSERT_EQ(m.state, fe::state_details);
    EXPECT_EQ(m.selected_variant_ref().key(), "samplequest/floppy");

    // From the details screen just the selected copy is verified, and a good result leads back to
    // the same screen.
    m.handle_command(fe::cmd_verify);
    settle();
    EXPECT_EQ(m.state, fe::state_reverify_message);
    EXPECT_EQ(text(), "This game has been verified successfully.");
    m.handle_command(fe::cmd_skip_folder);
    EXPECT_EQ(m.state, fe::state_details);
}

// "Re-Verify Games" under -filter takes only the folders of the games the
// filter keeps: the others are never offered for deletion.
TEST_F(flows_test_t, reverify_under_a_filter_leaves_other_games_alone)
{
    // The filter has to be in place before the manager starts, so that its first list is already
    // made from the reduced catalogue.
    filter_catalogue("samplequest");
    put_floppy(install_root() / "samplequest/floppy");
    put("sampleboot", {"BOOT.IMG"}, install_root() / "sampleboot/other");
    fs_test::write_host_file(install_root() / "junk/folder/FILE.TXT", "x");
    frontend_t& m = started();
    // A key outside the filter gives a reference without a definition, which is what keeps that
    // game's folder out of view.
    ASSERT_FALSE(command_line->catalogue.find("sampleboot").desc);
    EXPECT_TRUE(m.unrecognized.empty());
    m.set_screen(fe::state_options, true);
    m.handle_command(fe::cmd_reverify);
    ASSERT_EQ(m.verify_folders.size(), 1u);
    EXPECT_EQ(m.verify_folders[0].filename(), "floppy");
    settle();
    EXPECT_TRUE(stdfs::exists(install_root() / "sampleboot/other/BOOT.IMG"));
    EXPECT_TRUE(stdfs::exists(install_root() / "junk/folder/FILE.TXT"));
}

TEST_F(flows_test_t, a_game_defined_twice_is_found_and_identified_once)
{
    // The definitions read a second time: the later files take over every key.
    command_line->catalogue.load(command_line->resources, "I:\\json\\*.json");
    // Both readings stay in the collection, so a search that walked it without regard to the keys
    // would meet each game twice.
    ASSERT_EQ(command_line->catalogue.descs().size(), 6u);
    put_floppy(t / "drop");
    frontend_t& m = started();
    drop(t / "drop");
    ASSERT_EQ(m.state, fe::state_scan_offer);
    ASSERT_EQ(m.scanner->results.size(), 1u);
    // Looked up after the second load, so the reference names the later definition. Comparing
    // whole references, not key texts, shows that scanner, verifier and list agree on the same
    // one.
    const variant_ref_t current = command_line->catalogue.find("samplequest/floppy");
    EXPECT_EQ(m.scanner->results[0].variant, current);
    m.handle_command(fe::cmd_install);
    settle();
    // The copy the verifier names is the one the game list holds.
    ASSERT_EQ(m.state, fe::state_details);
    EXPECT_EQ(m.selected_variant_ref(), current);
    ASSERT_EQ(m.games.size(), 1u);
    EXPECT_EQ(m.games[0].entries.size(), 1u);
}

TEST_F(flows_test_t, a_cancel_drops_the_folders_not_yet_verified)
{
    // Five folders without a game, so each verification stops at an offer to delete.
    for (const char* name : {"a/1", "b/2", "c/3", "d/4", "e/5"})
        fs_test::write_host_file(install_root() / name / "X.TXT", "x");
    frontend_t& m = started();
    m.reverify_begin({"a/1", "b/2", "c/3", "d/4", "e/5"});
    settle();
    ASSERT_EQ(m.state, fe::state_reverify_offer);
    key(SDLK_RETURN);  // the first focus is "Delete Folder"
    EXPECT_FALSE(stdfs::exists(install_root() / "a/1"));
    settle();
    ASSERT_EQ(m.state, fe::state_reverify_offer);
    m.handle_command(fe::cmd_skip_folder);
    ASSERT_EQ(m.state, fe::state_reverifying);
    // The first two folders have been answered and the third is being verified, counted from one.
    EXPECT_EQ(m.verifier->index, 3u);
    EXPECT_EQ(m.verifier->total, 5u);
    m.handle_command(fe::cmd_cancel);
    settle();
    EXPECT_EQ(m.state, fe::state_reverify_done);
    EXPECT_EQ(text(), "Verification cancelled.");
    // The third folder had been taken up and stays in the list with the two answered ones; d/4 and
    // e/5 are cut off.
    EXPECT_EQ(m.verify_folders.size(), 3u);
    m.handle_command(fe::cmd_next);
    EXPECT_EQ(m.state, fe::state_add_games);
    EXPECT_TRUE(stdfs::exists(install_root() / "e/5"));
}

TEST_F(flows_test_t, uninstall_one_copy_then_the_last)
{
    put_floppy(install_root() / "samplequest/floppy");
    put("samplequest", {"QUESTCD.EXE", "CDDA.SOU"}, install_root() / "samplequest/cd");
    frontend_t& m = started();
    m.handle_command(fe::cmd_configure_launch);
    ASSERT_EQ(m.state, fe::state_details);
    ASSERT_EQ(m.games[0].entries.size(), 2u);
    // Keep the key now: after the copy is removed, the selection moves to the other one.
    const std::string first = m.selected_variant_ref().key();
    m.handle_command(fe::cmd_uninstall);
    ASSERT_EQ(box_title(), "UNINSTALL GAME?");
    key(SDLK_c);
    EXPECT_EQ(m.games[0].entries.size(), 2u);
    m.handle_command(fe::cmd_uninstall);
    key(SDLK_u);
    EXPECT_FALSE(stdfs::exists(install_root() / first));
    // The game's own folder remains as long as it holds another copy.
    EXPECT_TRUE(stdfs::exists(install_root() / "samplequest"));
    EXPECT_EQ(m.state, fe::state_details);
    ASSERT_EQ(m.games[0].entries.size(), 1u);
    EXPECT_FALSE(m.prev_variant_button.visible);
    m.handle_command(fe::cmd_uninstall);
    // Answers by button number this time; the first button has the same effect as the hotkey
    // above.
    answer(0);
    EXPECT_TRUE(m.games.empty());
    EXPECT_EQ(m.state, fe::state_add_games);
}

TEST_F(flows_test_t, install_folder_drops)
{
    stdfs::create_directories(t / "games");
    stdfs::create_directories(t / "more");
    frontend_t& m = started();
    m.set_screen(fe::state_install_folder, true);
    m.drop_files({(t / "games").string(), (t / "more").string()});
    EXPECT_EQ(box_title(), "SINGLE FOLDER REQUIRED");
    answer(0);
    // The home folder, the file system's root, the user data folder and the root of the test's
    // tree are each refused, and the screen stays open for another try.
    for (const stdfs::path& refused : {t / "home", stdfs::path("/"), t / "user", t.root})
    {
        m.drop_files({refused.string()});
        EXPECT_EQ(box_title(), "UNSUITABLE FOLDER") << refused;
        answer(0);
        EXPECT_EQ(m.state, fe::state_install_folder);
    }
    m.drop_files({(t / "games").string()});
    EXPECT_EQ(box_title(), "OPERATION SUCCESSFUL");
    EXPECT_EQ(box_text(), "The new installation folder has been set.");
    answer(0);
    EXPECT_EQ(install_folder(m.folders), t / "games");
    EXPECT_EQ(m.state, fe::state_add_games);

    // With games installed: two buttons, and "View Folders" opens both.
    put_floppy(t / "more/samplequest/floppy");
    m.refresh_game_list(false);
    m.set_screen(fe::state_install_folder, true);
    m.drop_files({(t / "more").string()});
    // The count depends on the folder being left: t/games holds no games, so there is nothing to
    // view and one button is enough.
    EXPECT_EQ(host->dialog_stack.back().box->button_count(), 0 + 1);  // no games in the old folder yet
    answer(0);
    EXPECT_EQ(m.state, fe::state_games);
    m.set_screen(fe::state_install_folder, true);
    m.drop_files({(t / "games").string()});
    // Now the folder being left, t/more, has a game, so a second button offers to open the old
    // folder and the new one, in that order.
    ASSERT_EQ(host->dialog_stack.back().box->button_count(), 2);
    key(SDLK_v);
    EXPECT_EQ(host->opened, (std::vector<stdfs::path>{t / "more", t / "games"}));
    // Reset to Default while the default is in use: straight to the list.
    m.set_screen(fe::state_install_folder, true);
    m.handle_command(fe::cmd_reset_folder);
    answer(1);
    m.set_screen(fe::state_install_folder, true);
    m.handle_command(fe::cmd_reset_folder);
    EXPECT_TRUE(host->dialog_stack.empty());
    EXPECT_EQ(m.state, fe::state_add_games);
    // A drop while a task runs is refused.
    m.set_screen(fe::state_copying, true);
    // No task is running here: the state alone makes the manager refuse the drop.
    m.drop_files({(t / "games").string()});
    EXPECT_EQ(box_title(), "OPERATION IN PROGRESS");
}

TEST_F(flows_test_t, a_soundfont_dropped_with_a_game_folder_is_imported_alone)
{
    put_floppy_disks(t / "drop");
    fs_test::write_host_file(t / "Music.sf2", "RIFF");
    frontend_t& m = started();
    m.drop_files({(t / "drop").string(), (t / "Music.sf2").string()});
    EXPECT_EQ(m.state, fe::state_importing);
    settle();
    EXPECT_TRUE(box_text().starts_with("Successfully imported 1 sound font.\n\n")) << box_text();
    // The import takes the whole drop: no scanner was made for the game folder that came with it.
    EXPECT_EQ(m.scanner, nullptr);
}

TEST_F(flows_test_t, two_soundfonts_are_imported_from_c_and_d)
{
    fs_test::write_host_file(t / "fonts/Music.SF2", "RIFF one");
    fs_test::write_host_file(t / "fonts/other.sf2", "RIFF two");
    frontend_t& m = started();
    // The extensions differ in case, and both files count as soundfonts.
    m.drop_files({(t / "fonts/Music.SF2").string(), (t / "fonts/other.sf2").string()});
    ASSERT_EQ(m.state, fe::state_importing);
    // Both files lie in the same folder, yet each gets a drive letter of its own in the order of
    // the drop.
    EXPECT_EQ(m.import_list[0].first.text(), "C:\\Music.SF2");
    EXPECT_EQ(m.import_list[1].first.text(), "D:\\other.sf2");
    EXPECT_EQ(m.message_title.text, "Copying sound data");
    settle();
    EXPECT_EQ(box_title(), "OPERATION SUCCESSFUL");
    EXPECT_TRUE(box_text().starts_with("Successfully imported 2 sound fonts.\n\n")) << box_text();
    EXPECT_EQ(fs_test::read_host_file(t / "user/sounddata/Music.SF2"), "RIFF one");
    EXPECT_EQ(m.state, fe::state_add_games);
    // A folder of soundfonts is no import: it is scanned.
    answer(0);
    m.drop_files({(t / "fonts").string()});
    EXPECT_EQ(m.state, fe::state_scanning);
    settle();
}

TEST_F(flows_test_t, updaters_partial_sets_and_installers_are_offered_by_what_they_are)
{
    give_icons();
    define_updater_and_installer();
    frontend_t& m = started();
    const std::string upgrade_hint = "\n\nSelect \u201cUpgrade This Game\u201d to run the updater against this "
                                     "version of the game.";

    // Nothing installed to apply the updater to: it cannot be installed.
    scan_ends_with({result("samplepatch/update")});
    ASSERT_EQ(m.state, fe::state_scan_offer);
    EXPECT_EQ(text(), "Found a game updater:\nSample Patch; Update\n\nVELMOX could not find any installed games to "
                      "apply to this upgrade to.");
    EXPECT_FALSE(m.install_button.visible);
    EXPECT_EQ(m.message_title.text, "Sample Patch; Update");
    // Icons are compared by bitmap pointer, so asking the manager for the same name has to give
    // the bitmap already on the screen.
    EXPECT_EQ(m.message_icon.bitmap, m.get_icon("samplepatch.png", false));
    m.handle_command(fe::cmd_next);
    EXPECT_EQ(m.scanner, nullptr);

    // Bound to each installed copy it applies to, one offer each, under
    // the copy's icon and name.
    put_floppy(install_root() / "samplequest/floppy");
    put("samplequest", {"QUESTCD.EXE", "CDDA.SOU"}, install_root() / "samplequest/cd");
    scan_ends_with({result("samplepatch/update")});
    ASSERT_EQ(m.state, fe::state_scan_offer);
    // The scan gave one updater; the flow turned it into one result for each installed copy it can
    // be applied to.
    ASSERT_EQ(m.scanner->results.size(), 2u);
    // Collected in a set because the order of the two copies is not fixed.
    std::set<std::string> targets;
    for (int item = 1; item <= 2; ++item) {
        SCOPED_TRACE(item);
        EXPECT_EQ(text(), "ITEM #" + std::to_string(item) + " of 2\n\nFound a game updater:\nSample Patch; Update" +
                              upgrade_hint);
        EXPECT_TRUE(m.install_button.visible);
        EXPECT_EQ(m.install_button.label.text, "*_U_*pgrade This Game");
        EXPECT_EQ(m.install_button.hotkey, uint32_t('u'));
        EXPECT_EQ(m.message_icon.bitmap, m.get_icon("samplequest.png", false));
        targets.insert(m.message_title.text);
        // After the first offer this shows the second; after the second it returns to the list,
        // which now has games.
        m.handle_command(fe::cmd_next);
    }
    EXPECT_EQ(targets, (std::set<std::string>{"Sample Quest; Floppy", "Sample Quest; CD-ROM"}));
    EXPECT_EQ(m.state, fe::state_games);

    // A partial set names the missing program and offers nothing.
    filesystem_scanner_t::possibility_t partial = result("samplequest/floppy", filesystem_scanner_t::missing_executable);
    // A full DOS path, of which the message shows just the file name.
    partial.missing_exe = dospath_t("C:\\QUEST\\QUEST.EXE");
    // An installer shows the game it installs.
    scan_ends_with({partial, result("samplesetup/disk")});
    ASSERT_EQ(m.state, fe::state_scan_offer);
    EXPECT_EQ(text(), "ITEM #1 of 2\n\nFound a partial set of files.\n\nHowever, the required executable file "
                      "\u201cQUEST.EXE\u201d is missing. VELMOX cannot run this game without it.");
    EXPECT_FALSE(m.install_button.visible);
    m.handle_command(fe::cmd_next);
    EXPECT_EQ(text(), "ITEM #2 of 2\n\nFound an exact match.\nAll necessary files are present.\n\nSelect \u201cInstall "
                      "This Game\u201d to run the game\u2019s original installer.");
    // Title and icon are those of the game named by the installer's "installid", not of Sample
    // Setup itself.
    EXPECT_EQ(m.message_title.text, "Sample Quest; Floppy");
    EXPECT_EQ(m.message_icon.bitmap, m.get_icon("samplequest.png", false));
    EXPECT_TRUE(m.install_button.visible);
    EXPECT_EQ(m.install_button.label.text, "*_I_*nstall This Game");
}

TEST_F(flows_test_t, a_copy_found_where_another_is_installed_asks_before_it_replaces_it)
{
    // Answer 0 overwrites the installed copy, answer 1 keeps it. Both rounds start from the same
    // layout, with a game in its place and another copy waiting under ~new.
    for (const int answer_given : {0, 1}) {
        SCOPED_TRACE(answer_given);
        stdfs::remove_all(install_root());
        put_floppy(install_root() / "samplequest/floppy");
        fs_test::write_host_file(install_root() / "samplequest/floppy/SAVE.DAT", "old");
        put_floppy(install_root() / "~new/floppy");
        frontend_t& m = started();
        verification_ends_with({copy_of("samplequest/floppy", install_root() / "~new/floppy",
                                        install_root() / "samplequest/floppy")});
        ASSERT_EQ(box_title(), "OVERWRITE EXISTING GAME?");
        EXPECT_EQ(box_text(), "Another copy of the game:\n\nSample Quest; Floppy\n\nis already installed. Do you wish "
                              "to overwrite it?");
        // The rename waits for the answer on a blank screen, so neither copy has been touched yet.
        EXPECT_EQ(m.state, fe::state_blank);
        answer(answer_given);
        if (answer_given == 0) {
            // Replaced and moved in: the one new game opens.
            EXPECT_FALSE(stdfs::exists(install_root() / "samplequest/floppy/SAVE.DAT"));
            EXPECT_TRUE(stdfs::exists(install_root() / "samplequest/floppy/QUEST.EXE"));
            EXPECT_FALSE(stdfs::exists(install_root() / "~new/floppy"));
            EXPECT_EQ(m.state, fe::state_details);
            EXPECT_EQ(m.selected_variant_ref().key(), "samplequest/floppy");
        } else {
            // Declining leaves both copies where they were, and since none was moved in, the flow
            // reports no new games.
            EXPECT_TRUE(stdfs::exists(install_root() / "samplequest/floppy/SAVE.DAT"));
            EXPECT_TRUE(stdfs::exists(install_root() / "~new/floppy/QUEST.EXE"));
            EXPECT_EQ(m.state, fe::state_verify_result);
            EXPECT_EQ(text(), "No new games were added.");
        }
    }
}

TEST_F(flows_test_t, a_copy_that_cannot_be_moved_is_named_and_the_rest_are_counted)
{
    put_floppy(install_root() / "samplequest/floppy");
    put("samplequest", {"QUESTCD.EXE", "CDDA.SOU"}, install_root() / "samplequest/cd");
    fs_test::write_host_file(install_root() / "~stray/boot/BOOT.IMG", "boot");
    // The target's parent is a file: no folder can be made there.
    fs_test::write_host_file(t / "blocked", "a file");
    fs_test::write_host_file(install_root() / "~old/LEFT.TXT", "x");
    frontend_t& m = started();
    const stdfs::path stray = install_root() / "~stray/boot", blocked = t / "blocked/disk";
    // The failing copy stands between two good ones, which shows that the flow goes on after the
    // error. The second argument lists folders to remove once the copies are dealt with.
    verification_ends_with({copy_of("samplequest/floppy"), copy_of("sampleboot/disk", stray, blocked),
                            copy_of("samplequest/cd")},
                           {(install_root() / "~old").string()});
    ASSERT_EQ(m.state, fe::state_verify_result);
    EXPECT_EQ(text(), "Error renaming path " + stray.string() + " to " + blocked.string());
    m.handle_command(fe::cmd_next);
    EXPECT_EQ(m.state, fe::state_verify_result);
    // Three copies were found and one could not be moved, so two are counted.
    EXPECT_EQ(text(), "Added 2 new games");
    EXPECT_FALSE(stdfs::exists(install_root() / "~old"));
    // A failed move leaves the copy's files at their old place.
    EXPECT_TRUE(stdfs::exists(stray / "BOOT.IMG"));
    m.handle_command(fe::cmd_next);
    // The last game added opens.
    EXPECT_EQ(m.state, fe::state_details);
    EXPECT_EQ(m.selected_variant_ref().key(), "samplequest/cd");
    EXPECT_EQ(m.verifier, nullptr);
}

TEST_F(flows_test_t, reverify_offers_a_duplicate_copy_and_names_a_rename_that_failed)
{
    put_floppy(install_root() / "samplequest/floppy");
    put_floppy(install_root() / "samplequest/cd");  // a second floppy copy under the CD-ROM's name
    frontend_t& m = started();
    // Re-verifies one folder by its key, so the original floppy copy is not itself a candidate for
    // deletion.
    m.reverify_begin({"samplequest/cd"});
    settle();
    ASSERT_EQ(m.state, fe::state_reverify_offer);
    EXPECT_EQ(text(), "The game directory identified as\n\n*[Sample Quest; CD-ROM]*\n\n contains a duplicate copy of "
                      "another game. Do you want to delete this extra copy?");
    EXPECT_EQ(m.message_text.link_targets[0], (install_root() / "samplequest/cd").string());
    EXPECT_EQ(m.message_title.text, "Sample Quest; Floppy");
    key(SDLK_d);
    EXPECT_FALSE(stdfs::exists(install_root() / "samplequest/cd"));
    EXPECT_TRUE(stdfs::exists(install_root() / "samplequest/floppy/QUEST.EXE"));
    settle();
    EXPECT_EQ(m.state, fe::state_games);

    // The copy belongs where a file stands in the way of its folder.
    fs_test::write_host_file(t / "blocked", "a file");
    const stdfs::path folder = install_root() / "samplequest/floppy", blocked = t / "blocked/floppy";
    // Sets by hand what starting a re-verification would set: one folder in the list, none
    // finished, the first one current.
    m.verify_folders = {folder};
    m.verify_index = 0;
    m.verified_count = 0;
    // As the folder's verification leaves it: the move is of the folder it verified.
    m.reverified_folder = folder_state(folder);
    m.verifier = std::make_unique<install_verifier_t>(*host, m.folders, m.log);
    m.verifier->found = {copy_of("samplequest/floppy", folder, blocked)};
    start_scripted(*m.verifier, fe::state_reverifying);
    ASSERT_EQ(m.state, fe::state_reverify_done);
    EXPECT_EQ(text(), "Error renaming path " + folder.string() + " to " + blocked.string());
    // The failed rename ends the run with its message, and the game stays in its old folder.
    EXPECT_TRUE(stdfs::exists(folder / "QUEST.EXE"));
    EXPECT_EQ(m.verifier, nullptr);
    m.handle_command(fe::cmd_next);
    EXPECT_EQ(m.state, fe::state_games);
}

// Two listed dumps of their own size, made to the tables' CRCs: a whole
// control ROM and the PCM ROM in two halves.
TEST_F(flows_test_t, mt32_roms_are_recognised_joined_and_imported_under_their_names)
{
    const std::vector<uint8_t> control = rom_dump(65536, 0x4C91FA96, 1);
    const std::vector<uint8_t> first = rom_dump(262144, 0xDD9DEAC3, 2), second = rom_dump(262144, 0x4EE6506C, 3);
    // A CRC can be continued from one piece to the next, and the result depends just on the CRCs
    // and lengths of the pieces. Two halves forced to their listed values therefore give the
    // listed value of the joined ROM, whatever their other bytes.
    ASSERT_EQ(zul::crc32_final(zul::crc32_update(zul::crc32_update(zul::crc32_initial, first.data(), first.size()),
                                                 second.data(), second.size())),
              0x573E31CCu);
    write_bytes(t / "roms/CM32L_CTRL.BIN", control);
    write_bytes(t / "roms/pcm_b.bin", second);
    write_bytes(t / "roms/pcm_a.bin", first);
    // Neither a power of two nor within the sizes dumps have: never read.
    write_bytes(t / "roms/odd.bin", std::vector<uint8_t>(49152, 1));
    // 2 << 20 is 2097152, a power of two, so it is the size limit that rules this file out; 49152
    // above fails as no power of two.
    write_bytes(t / "roms/big.bin", std::vector<uint8_t>(2 << 20, 1));
    frontend_t& m = started();
    // The second half is dropped before the first, so the join has to follow the recognised
    // contents and not the order of the drop.
    m.drop_files({(t / "roms/odd.bin").string(), (t / "roms/CM32L_CTRL.BIN").string(),
                  (t / "roms/pcm_b.bin").string(), (t / "roms/big.bin").string(), (t / "roms/pcm_a.bin").string()});
    ASSERT_EQ(m.state, fe::state_importing);
    // Five files give two imports: the control ROM, and the two halves as one PCM ROM. The other
    // two are left out.
    ASSERT_EQ(m.import_list.size(), 2u);
    EXPECT_EQ(m.import_list[0].second.text(), "mt32_control.rom");
    EXPECT_EQ(m.import_list[1].second.text(), "mt32_pcm.rom");
    settle();
    EXPECT_EQ(box_title(), "OPERATION SUCCESSFUL");
    EXPECT_TRUE(box_text().starts_with("Successfully imported 2 sound ROMs.\n\n")) << box_text();
    std::vector<uint8_t> pcm = first;
    pcm.insert(pcm.end(), second.begin(), second.end());
    EXPECT_EQ(fs_test::read_host_file(t / "user/sounddata/mt32_control.rom"), std::string(control.begin(), control.end()));
    EXPECT_EQ(fs_test::read_host_file(t / "user/sounddata/mt32_pcm.rom"), std::string(pcm.begin(), pcm.end()));
    answer(0);

    // One half alone imports nothing: the drop is scanned.
    m.drop_files({(t / "roms/pcm_a.bin").string()});
    EXPECT_EQ(m.state, fe::state_scanning);
    settle();
}

TEST_F(flows_test_t, a_failed_rom_import_keeps_what_the_folder_held)
{
    write_bytes(t / "roms/control.bin", rom_dump(65536, 0x4C91FA96, 1));
    // The whole PCM ROM this time: 524288 bytes is twice a half's size, with the CRC that the
    // joined halves have.
    write_bytes(t / "roms/pcm.bin", rom_dump(524288, 0x573E31CC, 4));
    // The control ROM's name is taken by a folder; an older PCM ROM of
    // another size waits behind it.
    stdfs::create_directories(t / "user/sounddata/mt32_control.rom");
    fs_test::write_host_file(t / "user/sounddata/mt32_pcm.rom", "an older dump");
    fs_test::write_host_file(t / "user/sounddata/Music.sf2", "RIFF");
    frontend_t& m = started();
    // The PCM ROM is dropped first here. The error comes from the control ROM, whose target cannot
    // be created while a folder has its name.
    m.drop_files({(t / "roms/pcm.bin").string(), (t / "roms/control.bin").string()});
    ASSERT_EQ(m.state, fe::state_importing);
    settle();
    ASSERT_EQ(m.state, fe::state_import_done);
    EXPECT_TRUE(text().starts_with("Error creating file ")) << text();
    // The failed import has let go of its copier and its drives by the time the message shows.
    EXPECT_EQ(m.copier, nullptr);
    EXPECT_EQ(m.import_drives, nullptr);
    m.handle_command(fe::cmd_next);
    EXPECT_EQ(m.state, fe::state_add_games);
    // The older dump must come through with its contents, neither replaced nor removed when the
    // import fails.
    EXPECT_EQ(fs_test::read_host_file(t / "user/sounddata/mt32_pcm.rom"), "an older dump");
    EXPECT_EQ(fs_test::read_host_file(t / "user/sounddata/Music.sf2"), "RIFF");
}

// A copy whose definition cannot be prepared still shows, with the reason.
TEST_F(flows_test_t, details_of_a_copy_that_cannot_be_prepared_show_the_reason)
{
    // The definition mounts a SUB folder of the installed copy. The test writes A.EXE but no such
    // folder, so the copy is recognised and yet cannot be prepared.
    fs_test::write_host_file(t / "bin/ifs/json/samplebad.json", R"({ "name": "Sample Broken", "configid": "samplebad",
        "osenv": "dos", "rootpath": "C:\\", "launch": "A.EXE", "mount": [ { "vpath": "C:\\", "hostpath": "$(INSTALLPATH)\\SUB" } ],
        "variants": [ { "name": "One", "id": "one", "anchorfiles": [ "A.EXE" ], "files": [ { "name": "A.EXE", "size": 1 } ] } ] })");
    command_line->catalogue = system_desc_collection_t();
    command_line->catalogue.load(command_line->resources, "I:\\json\\*.json");
    fs_test::write_host_file(install_root() / "samplebad/one/A.EXE", "a");
    frontend_t& m = started();
    std::string logged;
    m.log.output = [&logged](const zul::string_t<char>& line) { logged += line.c_str(); };
    m.handle_command(fe::cmd_configure_launch);
    ASSERT_EQ(m.state, fe::state_details);
    // The reason gives the host's path, with the installed folder put in for the variable of the
    // definition.
    const std::string reason = "File/path " + (install_root() / "samplebad/one/SUB").string() + " not found";
    EXPECT_EQ(m.details_note.text, reason);
    EXPECT_TRUE(m.details_note.visible);
    // Configuring needs a prepared copy, so its tab is hidden while the reason is shown.
    EXPECT_FALSE(m.configure_tab.visible);
    EXPECT_EQ(logged, "Cannot prepare samplebad/one: " + reason + "\n");
}

} // namespace
