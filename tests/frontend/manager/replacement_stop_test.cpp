// The game manager's reinstall of an installed copy, killed (SIGKILL) at
// each instant of the replacement, or with its failed new copy unable to
// move away: the next manager lists exactly one whole copy (the old one
// until the new one passed its verification) with nothing beside it, and once the user uninstalls it, the one
// after lists nothing.

#include "tests/frontend/manager/fixture.h"

#include <sys/wait.h>

#include <set>

#include "tests/install/install_test_support.h"
#include "tests/install/kill_points.h"
#include "tests/install/replacement_stops.h"

namespace {

using namespace frontend_test;
using fe = frontend_t;
using contents_t = std::map<std::string, std::pair<size_t, uint32_t>>;

class replacement_stop_test_t : public fixture_t {
protected:
    // The reinstall from the dropped folder in a child, which the row's
    // stop may kill, with the renames it refuses failing; its wait status,
    // which exits with 2 when the manager says it kept the old copy.
    int reinstall(const install_test::replacement_stop_t& row)
    {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            kill_points::after_rename = row.stop;
            kill_points::refuse_rename = row.refuse;
            frontend_t& m = make_manager();
            m.activate();
            m.drop_files({(t / "drop").string()});
            settle();
            m.handle_command(fe::cmd_install);
            answer(0);
            settle();
            std::fflush(nullptr);
            if (m.message_text.text.find(old_copy_kept_note) != std::string::npos)
                _exit(2);
            _exit(m.state == fe::state_details ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
    // The keys of the copies the manager lists.
    std::vector<std::string> listed() const
    {
        std::vector<std::string> keys;
        for (const game_group_t& group : manager->games)
            for (const game_entry_t& entry : group.entries)
                keys.push_back(entry.ref.key());
        return keys;
    }

    const stdfs::path game = install_root() / "samplequest";
    const stdfs::path copy = game / "floppy";
};

TEST_F(replacement_stop_test_t, a_kill_at_any_instant_leaves_one_whole_copy_for_the_next_manager)
{
    put_floppy(t / "drop");
    put_floppy(copy);
    ASSERT_EQ(reinstall({"unstopped", {}, true}), 0);
    const contents_t fresh = install_test::folder_contents(copy);
    for (const install_test::replacement_stop_t& row : install_test::replacement_stops(copy)) {
        SCOPED_TRACE(row.instant);
        stdfs::remove_all(install_root());
        put_floppy(copy);
        fs_test::write_host_file(copy / "SAVE.DAT", "old");
        const contents_t old = install_test::folder_contents(copy);

        const int status = reinstall(row);
        if (row.refuse)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_NE(install_test::names_in(game), std::set<std::string>{"floppy"}) << "the kill left nothing to mend";

        frontend_t& m = make_manager();
        m.activate();
        EXPECT_EQ(listed(), std::vector<std::string>{"samplequest/floppy"});
        EXPECT_EQ(install_test::names_in(game), std::set<std::string>{"floppy"});
        EXPECT_EQ(install_test::folder_contents(copy), row.new_copy_stays ? fresh : old);

        m.handle_command(fe::cmd_configure_launch);
        ASSERT_EQ(m.state, fe::state_details);
        m.handle_command(fe::cmd_uninstall);
        answer(0);
        make_manager().activate();
        EXPECT_EQ(listed(), std::vector<std::string>{});
        EXPECT_EQ(install_test::names_in(game), std::set<std::string>{});
    }
}

} // namespace
