// GetOpenFileName and GetSaveFileName run modally on the caller over a test
// drive, answered by commands and keys that a second thread posts: the
// list and its selection, OK over a file that vanished, the overwrite
// question, View Folder on a host folder, an image and a file, and the
// name remembered per extension.

#include "tests/fs/fake_layer.h"
#include "tests/windows/controls/open_save_fixture.h"

namespace windows_test {
namespace {

struct open_save : open_save_fixture_t {};

TEST_F(open_save, the_list_selects_the_name_case_blind_and_ok_returns_the_path)
{
    ofn("game1.sav");
    const uint32_t dialog = open(false);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(wnd(dialog)->text(), u"Open File");
    // Both patterns match the files, each listed once; the folder is not.
    EXPECT_EQ(names(dialog), (std::vector<std::string>{"A.SAV", "b.sav", "GAME1.SAV"}));
    const windows::listview_data_t& items = list(dialog);
    EXPECT_EQ(items.items[0].texts[1], u"1.5 MB");
    EXPECT_EQ(items.items[1].texts[1], u"10 bytes");
    EXPECT_EQ(items.items[2].state() & 2, 2u);
    EXPECT_EQ(items.items[0].state() & 2, 0u);
    EXPECT_EQ(finish(dialog, id_ok), 1u);
    EXPECT_EQ(file_text(), "C:\\SAVE\\GAME1.SAV");
    EXPECT_EQ(word_at(56), 8);
    EXPECT_EQ(word_at(58), 14);
    EXPECT_FALSE(wnd(dialog));

    // The next dialog for .SAV starts with the remembered name.
    ofn("");
    const uint32_t again = open(false);
    ASSERT_NE(again, 0u);
    EXPECT_EQ(state(again).file_name, u"GAME1.SAV");
    EXPECT_EQ(list(again).items[2].state() & 2, 2u);
    EXPECT_EQ(finish(again, id_cancel), 0u);
}

TEST_F(open_save, a_file_that_vanished_is_refused_and_the_list_rebuilt)
{
    ofn("B.SAV");
    const uint32_t dialog = open(false);
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(std::filesystem::remove(save_folder / "b.sav"));
    ASSERT_FALSE(std::filesystem::exists(save_folder / "b.sav"));
    post(dialog, wm_command, id_ok);
    const uint32_t box = wait_for_modal(2);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(wnd(box)->text(), u"File Not Found");
    post(box, wm_command, id_ok);
    ASSERT_EQ(wait_for_modal(1), dialog);
    // The rebuild runs guest code (the notifications through the dialog's
    // procedure) before it is done.
    const std::vector<std::string> left{"A.SAV", "GAME1.SAV"};
    EXPECT_TRUE(run_until([&] { return names(dialog) == left; }));
    // Cancel leaves the caller's buffer alone.
    EXPECT_EQ(finish(dialog, id_cancel), 0u);
    EXPECT_EQ(file_text(), "B.SAV");
}

TEST_F(open_save, overwrite_no_keeps_the_dialog_and_yes_accepts)
{
    ofn("A", 260, "", "sav");
    const uint32_t dialog = open(true);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(wnd(dialog)->text(), u"Save File");
    EXPECT_EQ(state(dialog).edit->text(), u"A");
    post(dialog, wm_command, id_ok);
    uint32_t box = wait_for_modal(2);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(wnd(box)->text(), u"Save As");
    post(box, wm_command, id_no);
    ASSERT_EQ(wait_for_modal(1), dialog);
    post(dialog, wm_command, id_ok);
    box = wait_for_modal(2);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(finish(box, id_yes), 1u);
    EXPECT_EQ(file_text(), "C:\\SAVE\\A.sav");
}

TEST_F(open_save, the_wide_form_writes_utf16)
{
    ofn_wide(u"NEW", 40);
    const uint32_t dialog = open(true, true);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(state(dialog).default_ext, u".SAV");
    EXPECT_EQ(finish(dialog, id_ok), 1u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(host(at(file_buffer)))), u"C:\\SAVE\\NEW.SAV");
    EXPECT_EQ(word_at(56), 8);
    EXPECT_EQ(word_at(58), 12);
}

TEST_F(open_save, a_path_longer_than_the_buffer_is_refused)
{
    ofn("GAME1.SAV", 10);
    const uint32_t dialog = open(false);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(finish(dialog, id_ok), 0u);
    EXPECT_EQ(file_text(), "GAME1.SAV");
    EXPECT_EQ(caller->last_error, 122u);
}

TEST_F(open_save, view_folder_shows_only_a_host_folder)
{
    ofn("");
    uint32_t dialog = open(false);
    ASSERT_NE(dialog, 0u);
    post(dialog, wm_command, id_view_folder);
    ASSERT_TRUE(run_until([&] { return !caller->host_job; }));
    ASSERT_EQ(space_host.opened.size(), 1u);
    EXPECT_EQ(std::filesystem::canonical(space_host.opened[0]), std::filesystem::canonical(save_folder));
    EXPECT_EQ(finish(dialog, id_cancel), 0u);

    // A folder named after a file, and a folder on an image.
    fs_test::mount_fake_layer(drives, "D:");
    for (const char* place : {"C:\\NOTES.TXT", "D:\\"}) {
        ofn("", 260, place);
        dialog = open(false);
        ASSERT_NE(dialog, 0u) << place;
        post(dialog, wm_command, id_view_folder);
        EXPECT_EQ(finish(dialog, id_cancel), 0u);
    }
    EXPECT_EQ(space_host.opened.size(), 1u);
}

} // namespace
} // namespace windows_test
