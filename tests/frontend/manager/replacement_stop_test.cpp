// The game manager's reinstall of an installed copy, killed (SIGKILL) at
// each instant of the replacement: the next manager lists exactly one whole
// copy with nothing beside it, and once the user uninstalls it, the one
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
    // The reinstall from the dropped folder in a child, which `stop` may
    // kill; its wait status.
    int reinstall(std::function<int(std::string_view, std::string_view)> stop)
    {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            kill_points::after_rename = std::move(stop);
            frontend_t& m = make_manager();
            m.activate();
            m.drop_files({(t / "drop").string()});
            settle();
            m.handle_command(fe::cmd_install);
            answer(0);
            settle();
            std::fflush(nullptr);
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
    ASSERT_EQ(reinstall({}), 0);
    const contents_t fresh = install_test::folder_contents(copy);
    for (const install_test::replacement_stop_t& row : install_test::replacement_stops(copy)) {
        SCOPED_TRACE(row.instant);
        stdfs::remove_all(install_root());
        put_floppy(copy);
        fs_test::write_host_file(copy / "SAVE.DAT", "old");
        const contents_t old = install_test::folder_contents(copy);

        const int status = reinstall(row.stop);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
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
