// usrflood.exe asks the window manager for more than the host can give,
// one way per row: sends to a thread that does not read, window texts,
// list box and combo box strings, menu items, window properties, registered
// message names, timers, window class names, deferred moves and the ends
// of windows that are no dialogs. The program gets the error
// returns Windows gives and goes on, and the test process's peak resident
// size stays within a bound while it runs.

#include "tests/windows/host_memory.h"
#include "tests/windows/user/program_fixture.h"

#include "windows/controls/edit_data.h"
#include "windows/controls/listbox_data.h"
#include "windows/controls/listview_data.h"
#include "windows/user/menu.h"
#include "windows/user/property_list.h"
#include "windows/user/window.h"

#include <malloc.h>

#include <cstdio>
#include <string>

namespace windows_test {
namespace {

#if __has_feature(address_sanitizer)
// The sanitizer holds freed blocks back for reuse, 256 MiB by default; the
// peaks measured here are to be the window manager's, so it holds few.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif

// The most the host may grow above its size when the program starts,
// besides what the bound itself lets the window manager hold.
constexpr uint64_t growth_limit = 128ull << 20;

struct flood_program_test : program_fixture_t {
    flood_program_test() : program_fixture_t(VELMOX_USER_PROGRAMS) {}

    // The report of a run, after the machine and its windows have gone and
    // given back what they held. Each run starts from a fresh machine and a
    // trimmed heap: what rows before it freed would otherwise take its
    // growth, out of sight of the peak.
    std::string run(const std::string& argument, uint64_t held = 0)
    {
        machine.reset();
        malloc_trim(0);
        const uint64_t growth = host_memory::peak_growth(
            [&] { EXPECT_EQ(run_program(("D:\\USRFLOOD.EXE " + argument).c_str()), ""); });
        EXPECT_LT(growth, growth_limit + held) << growth / (1 << 20) << " MiB";
        machine.reset();
        EXPECT_EQ(windows::wnd_t::text_bytes(), 0u);
        EXPECT_EQ(windows::property_list_t::held(), 0u);
        const auto report = output / "USRFLOOD.TXT";
        return std::filesystem::exists(report) ? fs_test::read_host_file(report) : "<missing>";
    }
};

struct flood_row_t {
    const char* argument;
    const char* report;
};

struct flood_rows_test : flood_program_test, ::testing::WithParamInterface<flood_row_t> {};

// 2^25 EndDialog calls queue 150 MiB without the single entry; the sanitizer
// tree's unoptimised interpreter runs them a hundred times slower, so it makes
// 2^20 of them, and the release tree shows the growth. Both see the window
// ended once: a second end would fail on the window gone, leaving its error
// after the peek.
#if __has_feature(address_sanitizer)
constexpr flood_row_t end_dialogs{"enddialog 20", " made=00100000 error=00000000 window=00000000\r\n"};
#else
constexpr flood_row_t end_dialogs{"enddialog 25", " made=02000000 error=00000000 window=00000000\r\n"};
#endif

TEST_P(flood_rows_test, the_guest_gets_its_error_returns_and_the_host_stays_bounded)
{
    EXPECT_EQ(run(GetParam().argument), GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    rows, flood_rows_test,
    ::testing::Values(
        // ERROR_NOT_ENOUGH_QUOTA past the receiver's 10,000, which its posts
        // share; every send taken is delivered.
        flood_row_t{"notify", " sent=00002710 error=00000718 post=00000000 posterror=00000718 delivered=00002710"
                              " again=00000001\r\n"},
        flood_row_t{"callback", " sent=00002710 error=00000718 post=00000000 posterror=00000718 delivered=00002710"
                                " answered=00002710 again=00000001\r\n"},
        // The entries stop at the atom table's 16,384 with
        // ERROR_NOT_ENOUGH_MEMORY; names past 255 characters are refused
        // with ERROR_INVALID_PARAMETER.
        flood_row_t{"props", " made=00004000 error=00000008 replaced=00000001 value=0000004d removed=00000002"
                             " longest=00000001 read=00000005 toolong=00000000 toolongerror=00000057"
                             " toolongread=00000000 huge=0000012c\r\n"},
        // The numbers end at FFFFh.
        flood_row_t{"messages", " first=0000c000 longest=0000c001 toolong=00000000 toolongerror=00000057"
                                " made=00003ffe last=0000ffff error=00000008 again=0000c000 huge=0000012c\r\n"},
        // A process's timers stop at 10,000 with ERROR_NOT_ENOUGH_MEMORY; a
        // killed one makes room.
        flood_row_t{"settimer", " made=00002710 error=00000008 killed=00000001 again=00000001\r\n"},
        // Class names are held to the atoms' 255 characters.
        flood_row_t{"registerclass", " longest=00000001 toolong=00000000 toolongerror=00000057 huge=0000012c\r\n"},
        // A list takes 1,024 moves, past which DeferWindowPos answers 0 with
        // ERROR_NOT_ENOUGH_MEMORY; the list keeps what it took, and carries
        // it out.
        flood_row_t{"deferpos", " made=00000400 error=00000008 ended=00000001 left=000003ff again=00000001\r\n"},
        // Every EndDialog succeeds, and the window is queued for its end
        // once, which the peek brings with no error.
        flood_row_t{end_dialogs.argument, end_dialogs.report}),
    [](const ::testing::TestParamInfo<flood_row_t>& row) {
        const std::string argument = row.param.argument;
        return argument.substr(0, argument.find(' '));
    });

// The texts stop at their budget with ERROR_NOT_ENOUGH_MEMORY, the refused
// window keeping its own; a destroyed window gives its bytes back. An edit
// control's text costs more, since the control lays it out in rows. The
// strings of list and combo boxes share the budget, past which they are
// answered LB_ERRSPACE and CB_ERRSPACE, and an emptied list gives its
// bytes back. List view items and columns and tabs count in it too, past
// which their inserts answer -1 and a new item text is refused.
TEST_F(flood_program_test, window_texts_stop_at_their_budget)
{
    struct row_t {
        const char* argument;
        uint64_t each;
        const char* rest;
    };
    const row_t rows[] = {
        {"text", ((4u << 20) - 1) * sizeof(char16_t),
         "error=00000008 kept=00000000 message=00000000 messageerror=00000008 create=00000000 createerror=00000008"
         " again=00000001 length=00000001"},
        {"edits", ((256u << 10) - 1) * windows::edit_data_t::text_cost,
         "error=00000008 kept=00000000 replaced=00000000 replaceerror=00000008"},
        {"lists", windows::keyed_item_bytes<windows::listbox_item_t>((64u << 10) - 1),
         "answer=fffffffe combo=fffffffe again=00000000"},
        // A list view item holds its text and its sort key.
        {"views",
         sizeof(windows::listview_data_t::item_t) + sizeof(zul::string_t<char16_t>) + ((1u << 20) - 1) * 4,
         "answer=ffffffff subitem=00000000 column=ffffffff tab=ffffffff again=00000000"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.argument);
        const std::string report = run(row.argument, windows::wnd_t::text_budget);
        uint32_t made = 0;
        char rest[256] = {};
        ASSERT_EQ(std::sscanf(report.c_str(), " made=%x %255[^\r]", &made, rest), 2) << report;
        EXPECT_EQ(std::string(rest), row.rest);
        EXPECT_LE(made * row.each, windows::wnd_t::text_budget);
        EXPECT_GT((made + 1) * row.each, windows::wnd_t::text_budget - (64u << 10));
    }
}

// Menu items share the window texts' budget, long texts and many short
// ones alike, past which AppendMenu fails with ERROR_NOT_ENOUGH_MEMORY and
// a template makes nothing; a destroyed menu gives its bytes back.
TEST_F(flood_program_test, menu_items_stop_at_the_window_texts_budget)
{
    const std::string report = run("appends", windows::wnd_t::text_budget);
    uint32_t made = 0, items = 0;
    char rest[256] = {};
    ASSERT_EQ(std::sscanf(report.c_str(), " made=%x error=00000008 items=%x %255[^\r]", &made, &items, rest), 3)
        << report;
    EXPECT_EQ(std::string(rest), "itemerror=00000008 template=00000000 templateerror=00000008 again=00000001");
    const uint64_t budget = windows::wnd_t::text_budget, slack = 64u << 10;
    for (const auto& [count, each] : {std::pair{made, windows::menu_item_bytes((1u << 20) - 1)},
                                      std::pair{items, windows::menu_item_bytes(8)}}) {
        EXPECT_LE(count * each, budget);
        EXPECT_GT((count + 1) * each, budget - slack);
    }
}

} // namespace
} // namespace windows_test
