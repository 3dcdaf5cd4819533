// COMMDLG.DLL and the open/save dialog's USER.EXE entry in a hand-built
// 16-bit process: OPENFILENAME widened, GETFILETITLE's titles and sizes
// through far pointers, and the list view's notices reaching the built-in
// dialog's procedure past the 16-bit thunk, which would drop WM_NOTIFY.

#include "tests/windows/thunks/bodies16_fixture.h"

#include "windows/controls/open_save_data.h"
#include "windows/thunks/commdlg16.h"
#include "windows/thunks/structures16.h"
#include "windows/user/dialog_data.h"
#include "windows/user/window.h"
#include "windows/user/window_class.h"

#include <algorithm>

namespace windows_test {
namespace {

using windows::live_handle_t;
using windows::wnd_t;

constexpr uint32_t wm_command = 0x111;
constexpr uint32_t id_cancel = 2;

struct commdlg16_test : bodies16_fixture_t {
    // A dialog of the process's dialog class whose procedure is `procedure`,
    // holding the open/save dialog's state.
    uint32_t dialog_with(uint32_t procedure)
    {
        windows::handle_table_t& table = *p().handles;
        if (!p().dialog_class) {
            windows::wndclass_record_t record;
            record.window_extra = 30;
            p().dialog_class = table.create<windows::windowclass_t>(record, zul::string_t<char16_t>(u"#32770"), 0u,
                                                                    uint8_t(0));
        }
        const live_handle_t<wnd_t> dialog = table.create<wnd_t>(0x400000u, live_handle_t<windows::thread_t>(),
                                                               p().dialog_class.handle(), zul::string_t<char16_t>());
        *dialog->long_entry(windows::dwl_dlgproc) = procedure;
        auto data = std::make_unique<windows::dialog_data_t>();
        data->owned_object = std::make_unique<open_save_data_t>();
        dialog->extra = std::move(data);
        kept.push_back(dialog);
        return dialog.handle();
    }
    std::vector<live_handle_t<wnd_t>> kept;
};

TEST_F(commdlg16_test, file_titles)
{
    const struct {
        const char* path;
        uint16_t size;
        uint32_t result;
        const char* title;
    } cases[] = {
        {"C:\\SAVE\\GAME1.SAV", 20, 0, "GAME1.SAV"},
        {"A:README", 20, 0, "README"},
        {"GAMES/DATA/LEVEL.DAT", 20, 0, "LEVEL.DAT"},
        {"NAME", 5, 0, "NAME"},
        // Too small a buffer: the size the title needs, with its NUL.
        {"C:\\SAVE\\GAME1.SAV", 5, 10, nullptr},
    };
    for (const auto& c : cases) {
        put(0, c.path, std::strlen(c.path) + 1);
        put(0x100, std::string(32, '\x5A').data(), 32);
        EXPECT_EQ(call("GETFILETITLE", {data, 0, data, 0x100, c.size}), c.result) << c.path;
        EXPECT_EQ(dx(), 0u);
        if (c.title)
            EXPECT_EQ(bytes(0x100, std::strlen(c.title) + 2), std::string(c.title) + '\0' + '\x5A') << c.path;
    }
}

TEST(commdlg16, openfilename_widened)
{
    windows::openfilename16_t narrow{};
    const struct {
        size_t offset;
        uint32_t value;
    } fields[] = {{0, 72}, {8, 0}, {16, 7}, {20, 2}, {24, 0x80070010}, {28, 260}, {40, 0x800F0000}, {48, 0x1004},
                  {52, 0x000E0008}, {60, 5}, {64, 0x80171234}, {68, 0x00000064}};
    for (const auto& f : fields)
        windows::set_field<uint32_t>(narrow, f.offset, f.value);
    windows::set_field<uint16_t>(narrow, 4, 0xFFFE);
    // Selector:offset made linear as selector + offset above 1 MiB.
    const windows::openfilename32_t wide = windows::widen_openfilename(
        narrow, 0x400000, [](uint32_t far) { return 0x100000 + (far >> 16) + (far & 0xFFFF); });
    const struct {
        size_t offset;
        uint32_t value;
    } expected[] = {
        {0, 88}, {4, 0xFFFE}, {8, 0x400000}, {12, 0},
        // The counts and Flags copied, the pointers resolved.
        {20, 7}, {24, 2}, {28, 0x108017}, {32, 260}, {44, 0x10800F}, {52, 0x1004},
        // nFileOffset 8 and nFileExtension 14.
        {56, 0x000E0008},
        // lCustData below 80000000h and a resource number stay; the hook
        // stays the program's 16:16 address.
        {64, 5}, {68, 0x80171234}, {72, 0x64}, {76, 0}, {80, 0}, {84, 0},
    };
    for (const auto& e : expected)
        EXPECT_EQ(windows::field<uint32_t>(wide, e.offset), e.value) << e.offset;
}

TEST_F(commdlg16_test, list_view_sends_reach_the_open_save_procedure_directly)
{
    const uint32_t entry = p().get_proc_address("USER.EXE", "__OPENSAVEDIALOGPROC");
    ASSERT_NE(entry, 0u);
    // Cancel ends the dialog: with no modal loop running the window waits
    // for destruction.
    const uint32_t dialog = dialog_with(entry);
    EXPECT_EQ(p().listview_send(dialog, wm_command, id_cancel, 0), 1u);
    EXPECT_NE(std::find(p().deferred_destroys.begin(), p().deferred_destroys.end(), dialog),
              p().deferred_destroys.end());

    // Another dialog procedure is sent to as usual.
    const uint32_t other = dialog_with(0);
    EXPECT_EQ(p().listview_send(other, wm_command, id_cancel, 0), 0u);
    EXPECT_EQ(std::find(p().deferred_destroys.begin(), p().deferred_destroys.end(), other),
              p().deferred_destroys.end());
}

TEST_F(commdlg16_test, the_dialog_entry_reaches_the_procedure)
{
    const uint32_t dialog = dialog_with(p().get_proc_address("USER.EXE", "__OPENSAVEDIALOGPROC"));
    EXPECT_EQ(call("__OPENSAVEDIALOGPROC", {uint16_t(dialog), wm_command, id_cancel, 0, 0}), 1u);
    // A handle that is no dialog of its own is not answered.
    EXPECT_EQ(call("__OPENSAVEDIALOGPROC", {0x1234, wm_command, id_cancel, 0, 0}), 0u);
}

} // namespace
} // namespace windows_test
