// The 16-bit rows with a handler in the export rows (224) are all bound but
// those whose 32-bit body has not landed yet; each of those names what it
// waits on, and leaves this list when it is bound.

#include "windows/core/export_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace windows_test {
namespace {

constexpr size_t handler_rows16 = 224;

// Row names of USER.EXE and COMMDLG.DLL.
const std::set<std::string> waiting = {
    // Controls: the open/save dialog; menus, dialogs and message boxes.
    "__MENUWNDPROC", "__MESSAGEBOXDIALOGPROC", "__OPENSAVEDIALOGPROC",
    // Dialogs and message boxes.
    "DEFDLGPROCA", "MESSAGEBOX", "DIALOGBOX", "ENDDIALOG", "CREATEDIALOG", "GETDLGITEM", "GETDLGCTRLID", "WINHELP",
    // The open and save dialogs.
    "GETOPENFILENAME", "GETSAVEFILENAME", "GETFILETITLE",
};

TEST(bound_rows16, every_handler_row_is_bound_but_the_waiting_ones)
{
    size_t bound = 0;
    std::set<std::string> unbound_waiting;
    for (const windows::api_table_entry_t* row = windows::api_table16; row->name; ++row) {
        if (row->ordinal == 0xFFFF)
            continue;
        if (row->handler) {
            ++bound;
            EXPECT_FALSE(waiting.contains(row->name)) << row->name << " is bound: take it off the waiting list";
        } else if (waiting.contains(row->name)) {
            unbound_waiting.insert(row->name);
        }
    }
    EXPECT_EQ(unbound_waiting, waiting);
    EXPECT_EQ(bound + waiting.size(), handler_rows16);
}

} // namespace
} // namespace windows_test
