// The disk a power cut leaves at instants during and after the built
// program's saves: the user folder and a Windows game's folder on an ext4
// image whose every cut is a reflink clone of the image file, taken without a
// sync, so nothing the ext4 still holds in memory is in it. Each cut is then
// mounted (its journal replays) and the game started once on it; every saved
// state must be the old or the new one, whole, and the new one once the
// program said it was done: the installed copy of a game of 300 MB (first
// install and reinstall), config.json (rewritten at every game start, once
// from the backup a save cut short left, that start held at the new file's
// flush) and the game's registry file (rewritten after the value the game
// stores). The system writes file data back long after the renames that
// list it, so a save that does not flush leaves named but empty files.
// Runs as root with loop devices, mkfs.ext4 and mkfs.xfs (the image file
// lies on a loop-mounted XFS for its reflinks); skips otherwise. Once with
// ext4's defaults, and once with noauto_da_alloc, as file systems without
// ext4's flush at a rename over a file behave.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lib/config_file.h"
#include "tests/fs/fs_test_support.h"
#include "tests/game/sample_game_files.h"
#include "tests/install/definition_builder.h"
#include "tests/install/install_test_support.h"
#include "tests/install/replacement_stops.h"
#include "tests/startup/program_runner.h"

namespace {

namespace stdfs = std::filesystem;
using contents_t = std::map<std::string, std::pair<size_t, uint32_t>>;
using clock_type = std::chrono::steady_clock;

std::string quoted(const stdfs::path& path) { return "'" + path.string() + "'"; }

// The command's exit code, its output dropped.
int shell(const std::string& command)
{
    const int status = std::system(("(" + command + ") >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An image file mounted through a loop device; unmounted at the end, lazily
// when still busy, and its loop device detached.
class mount_t {
public:
    mount_t(const stdfs::path& image, const stdfs::path& point, const std::string& options) : image(image), point(point)
    {
        stdfs::create_directories(point);
        mounted = shell("mount -o loop" + options + " " + quoted(image) + " " + quoted(point)) == 0;
    }
    ~mount_t()
    {
        if (mounted && shell("umount " + quoted(point)) != 0)
            shell("umount -l " + quoted(point));
        shell("for device in $(losetup -n -O NAME -j " + quoted(image) + "); do losetup -d $device; done");
    }
    mount_t(const mount_t&) = delete;
    mount_t& operator=(const mount_t&) = delete;

    const stdfs::path image;
    const stdfs::path point;
    bool mounted = false;
};

// An ext4 of 2 GiB in an image file on an XFS of 4 GiB with reflinks, both
// on sparse image files in `folder`. `why_not` names what the machine lacks
// for it, empty when the disk is ready.
class cut_disk_t {
public:
    cut_disk_t(const stdfs::path& folder, const std::string& options) : folder(folder), options(options)
    {
        if (shell("truncate -s 4G " + quoted(folder / "xfs.img") + " && mkfs.xfs -q -m reflink=1 " +
                  quoted(folder / "xfs.img")) != 0) {
            why_not = "needs mkfs.xfs that makes an XFS with reflinks (-m reflink=1 failed)";
            return;
        }
        xfs.emplace(folder / "xfs.img", folder / "xfs", "");
        if (!xfs->mounted) {
            why_not = "needs a free loop device and the kernel's XFS (the XFS image does not mount)";
            return;
        }
        if (shell("truncate -s 2G " + quoted(image()) + " && mkfs.ext4 -q -F " + quoted(image())) != 0) {
            why_not = "needs mkfs.ext4 that makes an image file (it failed)";
            return;
        }
        if (shell("cp --reflink=always " + quoted(image()) + " " + quoted(folder / "xfs/probe.img")) != 0) {
            why_not = "needs reflink clones on XFS (cp --reflink=always failed)";
            return;
        }
        stdfs::remove(folder / "xfs/probe.img");
        ext4.emplace(image(), root(), options);
        if (!ext4->mounted)
            why_not = "needs the kernel's ext4 and a second loop device (the ext4 image does not mount)";
    }

    stdfs::path image() const { return folder / "xfs/disk.img"; }
    stdfs::path root() const { return folder / "disk"; }
    // What the disk holds now, as a power cut would leave it.
    void cut(const std::string& name) const
    {
        ASSERT_EQ(shell("cp --reflink=always " + quoted(image()) + " " + quoted(folder / ("xfs/" + name + ".img"))), 0);
    }
    // Everything written so far, on the disk.
    void sync() const { ASSERT_EQ(shell("sync -f " + quoted(root())), 0); }
    // The cut `name`, mounted (its journal replayed) while `check` looks at it.
    void with_cut(const std::string& name, const std::function<void(const stdfs::path&)>& check) const
    {
        const stdfs::path cut_image = folder / ("xfs/" + name + ".img");
        {
            const mount_t cut(cut_image, folder / "cut", options);
            ASSERT_TRUE(cut.mounted) << name << " does not mount";
            check(cut.point);
        }
        stdfs::remove(cut_image);
    }

    std::string why_not;

private:
    const stdfs::path folder;
    const std::string options;
    std::optional<mount_t> xfs;
    std::optional<mount_t> ext4;
};

// The game copied in: a program and six data files of 50 MiB whose bytes
// nothing can skip writing (no zeros, no repeats).
constexpr int data_files = 6;
constexpr size_t data_size = 50 << 20;

class power_cut_test_t : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root, for loop devices and mounts";
        if (shell("command -v mkfs.ext4 && command -v mkfs.xfs && command -v losetup") != 0)
            GTEST_SKIP() << "needs mkfs.ext4, mkfs.xfs and losetup on the path (packages e2fsprogs, xfsprogs, mount)";
        disk.emplace(folder.root, GetParam());
        if (!disk->why_not.empty())
            GTEST_SKIP() << disk->why_not;

        stdfs::create_directories(folder / "bin");
        stdfs::create_symlink(VELMOX_PROGRAM, folder / "bin/velmox");
        stdfs::create_directories(folder / "home");
        stdfs::copy(stdfs::path(VELMOX_SOURCE_DIR) / "ifs", folder / "bin/ifs", stdfs::copy_options::recursive);
        write_installed_game();
        fs_test::write_host_file(disk->root() / "game/GAME.EXE", fs_test::read_host_file(VELMOX_SETTING_PROGRAM));
        ASSERT_EQ(shell("sync -f " + quoted(folder.root)), 0);
    }

    void write_installed_game()
    {
        std::vector<std::string> files;
        const auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
            const std::string text(bytes.begin(), bytes.end());
            fs_test::write_host_file(folder / "source" / name, text);
            // A definition's CRC is that of the file's first 2 MiB.
            const std::string head = text.substr(0, 2 << 20);
            files.push_back("{ \"name\": \"" + name + "\", \"size\": " + std::to_string(text.size()) +
                            ", \"crc\": \"" + install_test::hex(install_test::crc_of(head)) + "\" }");
            fresh[name] = {text.size(), install_test::crc_of(text)};
        };
        add("GO.EXE", sample_games::generated_bytes("powercut/GO.EXE", 4096));
        for (int i = 1; i <= data_files; ++i) {
            const std::string name = "DATA" + std::to_string(i) + ".DAT";
            add(name, sample_games::generated_bytes("powercut/" + name, data_size));
        }
        fs_test::write_host_file(folder / "bin/ifs/json/powercut.json",
                                 R"json({ "name": "Power Cut", "configid": "powercut", "osenv": "dos",
            "rootpath": "C:\\", "launch": "GO.EXE", "mount": [ { "vpath": "C:\\", "hostpath": "$(INSTALLPATH)" } ],
            "variants": [ { "name": "Disk", "id": "disk", "anchorfiles": [ "GO.EXE" ],
                "files": [ )json" + install_test::joined(files) + " ] } ] }");
    }

    // The built program's -install of the game, every question answered yes,
    // with its user folder on the disk.
    program_runner::outcome_t install()
    {
        fs_test::write_host_file(folder / "answers.txt", "y\ny\n");
        return program_runner::run_in_folder(folder.root, "bin/velmox -userpath " + quoted(disk->root() / "user") +
                                                              " -install source <answers.txt");
    }
    // The Windows game in `disk_root`/game started with `argument`, its user
    // folder beside it: a digit stores that setting, "read" reports it. Its
    // option group is set at every start, so config.json is rewritten.
    // `environment` goes before the program.
    program_runner::outcome_t start_game(const stdfs::path& disk_root, const std::string& argument,
                                         const std::string& environment = "")
    {
        const std::string program = fs_test::read_host_file(VELMOX_SETTING_PROGRAM);
        fs_test::write_host_file(folder / "bin/ifs/json/setting.json",
                                 R"json({ "name": "Setting", "configid": "setting", "osenv": "win32",
            "rootpath": "C:\\", "launch": "GAME.EXE )json" + argument + R"json(",
            "mount": [ { "vpath": "C:\\", "hostpath": "$(INSTALLPATH)", "writable": true } ],
            "config": [ { "title": "Detail", "id": "detail", "options": [ { "name": "High", "id": "high" } ] } ],
            "variants": [ { "name": "Retail", "id": "retail", "anchorfiles": [ "GAME.EXE" ], "files": [ )json" +
                                     install_test::file_json("GAME.EXE", program) + " ] } ] }");
        return program_runner::run_in_folder(folder.root, environment +
                                                              " SDL_RENDER_DRIVER=software bin/velmox -userpath " +
                                                              quoted(disk_root / "user") + " " +
                                                              quoted(disk_root / "game") + " </dev/null");
    }
    std::string settings_uid(const stdfs::path& disk_root)
    {
        config_file_t settings;
        if (!settings.load((disk_root / "user/config.json").c_str()))
            return "(config.json does not load)";
        return settings.get_string("global", "uid", "(no uid)");
    }

    // One cut: its name, and the states of the game's copy it may hold
    // (see `copy_state`).
    struct cut_t {
        std::string name;
        std::set<std::string> copies;
    };
    void cut(const std::string& name, const std::set<std::string>& copies)
    {
        disk->cut(name);
        cuts.push_back({name, copies});
    }
    void cut_at(clock_type::time_point from, int seconds, const char* after, const std::set<std::string>& copies)
    {
        std::this_thread::sleep_until(from + std::chrono::seconds(seconds));
        cut(std::string(after) + "+" + std::to_string(seconds) + "s", copies);
    }

    // A start whose first save comes after a save cut short (config.json
    // damaged, "~config.json" whole), held at that save's flush of the new
    // file and cut at instants of the hold: the system commits its journal
    // every 5 s, with the renames and removals made so far, while the new
    // file's bytes wait in memory.
    void cut_while_a_recovering_save_is_held()
    {
        const stdfs::path user = disk->root() / "user";
        stdfs::copy_file(user / "config.json", user / "~config.json");
        fs_test::write_host_file(user / "config.json", "{\"global\": {\"vers");
        disk->sync();
        const stdfs::path fifo = folder / "hold";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::future<program_runner::outcome_t> start = std::async(std::launch::async, [&] {
            return start_game(disk->root(), "1",
                              "LD_PRELOAD=" + quoted(VELMOX_HOLD_AT_FLUSH) +
                                  " VELMOX_TEST_HOLD_AT=/user/~config.json. VELMOX_TEST_HOLD_FIFO=" + quoted(fifo));
        });
        // The flush waits while this end is open; it opens once the flush
        // waits.
        struct hold_t {
            int end = -1;
            ~hold_t() { close(end); }
        } hold;
        while ((hold.end = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
               start.wait_for(std::chrono::milliseconds(10)) == std::future_status::timeout) {
        }
        ASSERT_GE(hold.end, 0) << "the start never flushed config.json: " << start.get().err;
        const clock_type::time_point holding = clock_type::now();
        for (const int seconds : {0, 6, 12})
            cut_at(holding, seconds, "the save after a recovery, held at its flush", {"none"});
        close(hold.end);
        hold.end = -1;
        const program_runner::outcome_t outcome = start.get();
        ASSERT_EQ(outcome.code, 0) << outcome.err;
    }

    // Which copy `copy` holds: "new", "old", "none", or what is partial.
    std::string copy_state(const stdfs::path& copy) const
    {
        const std::set<std::string> names = install_test::names_in(copy.parent_path());
        if (names.empty())
            return "none";
        if (names != std::set<std::string>{"disk"})
            return "beside the copy: " + install_test::joined({names.begin(), names.end()});
        const contents_t contents = install_test::folder_contents(copy);
        if (contents == fresh)
            return "new";
        if (contents == old)
            return "old";
        std::string partial = "partial:";
        for (const auto& [name, file] : contents)
            partial += " " + name + " " + std::to_string(file.first) + " " + install_test::hex(file.second);
        return partial;
    }

    fs_test::temp_folder_t folder;
    std::optional<cut_disk_t> disk;
    contents_t fresh;
    contents_t old;
    std::vector<cut_t> cuts;
};

TEST_P(power_cut_test_t, every_cut_after_a_save_leaves_the_old_or_the_new_state_whole)
{
    // Setting 1 and the first config.json, on the disk.
    ASSERT_EQ(start_game(disk->root(), "1").code, 0);
    disk->sync();
    const std::string uid = settings_uid(disk->root());
    ASSERT_EQ(uid.find('('), std::string::npos) << uid;
    ASSERT_NO_FATAL_FAILURE(cut_while_a_recovering_save_is_held());
    disk->sync();

    const stdfs::path copy = disk->root() / "user/install/powercut/disk";
    program_runner::outcome_t outcome = install();
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    // Once the program said it was done, the copy is on the disk.
    const clock_type::time_point installed = clock_type::now();
    cut("first install+0s", {"new"});
    ASSERT_EQ(install_test::folder_contents(copy), fresh);
    for (const int seconds : {5, 10, 20})
        cut_at(installed, seconds, "first install", {"new"});

    disk->sync();
    fs_test::write_host_file(copy / "SAVE.DAT", "old");
    old = install_test::folder_contents(copy);
    disk->sync();

    // The reinstall, cut every half second while it runs; then setting 2 is
    // stored at once, and the cuts go on.
    const clock_type::time_point begun = clock_type::now();
    std::future<program_runner::outcome_t> reinstall = std::async(std::launch::async, [this] { return install(); });
    for (int n = 1; reinstall.wait_until(begun + std::chrono::milliseconds(500 * n)) == std::future_status::timeout; ++n)
        cut("reinstall at " + std::to_string(n * 500) + " ms", {"old", "new"});
    outcome = reinstall.get();
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    const clock_type::time_point reinstalled = clock_type::now();
    cut("reinstall+0s", {"new"});
    ASSERT_EQ(install_test::folder_contents(copy), fresh);
    ASSERT_EQ(start_game(disk->root(), "2").code, 0);
    for (const int seconds : {2, 5, 10, 15, 20, 30})
        cut_at(reinstalled, seconds, "reinstall and setting 2", {"new"});

    for (const cut_t& each : cuts)
        disk->with_cut(each.name, [&](const stdfs::path& root) {
            SCOPED_TRACE(each.name);
            std::filesystem::remove(root / "game/SETTING.TXT");
            const program_runner::outcome_t start = start_game(root, "read");
            EXPECT_EQ(start.code, 0) << start.err;
            const std::string state = copy_state(root / "user/install/powercut/disk");
            EXPECT_TRUE(each.copies.contains(state)) << "installed copy " << state;
            EXPECT_EQ(settings_uid(root), uid) << "config.json";
            const std::string setting = fs_test::read_host_file(root / "game/SETTING.TXT");
            EXPECT_TRUE(setting == " setting=00000001\r\n" || setting == " setting=00000002\r\n")
                << "registry " << setting;
        });
}

INSTANTIATE_TEST_SUITE_P(mounts, power_cut_test_t, testing::Values("", ",noauto_da_alloc"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).empty() ? "defaults" : "noauto_da_alloc";
                         });

} // namespace
