// GetOpenFileName and GetSaveFileName run modally on the caller over a test
// drive, answered by commands and keys that a second thread posts: the
// list and its selection, OK over a file that vanished, the overwrite
// question, View Folder on a host folder, an image and a file, and the
// name remembered per extension.

#include "tests/fs/fake_layer.h"
#include "tests/windows/user/dialog_fixture.h"

#include "windows/controls/listview_data.h"
#include "windows/controls/open_save_data.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace windows_test {
namespace {

constexpr uint32_t id_ok = 1, id_cancel = 2, id_yes = 6, id_no = 7, id_view_folder = 23;
constexpr uint32_t ofn_address = 0x3000, file_buffer = 0x3100, filter_address = 0x3300, initial_dir = 0x3380;

struct open_save : dialog_fixture_t {
    void SetUp() override
    {
        dialog_fixture_t::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        windows::wndclass_record_t record;
        record.style = 0x8B;
        record.window_extra = 80;
        record.wndproc = process().get_proc_address("user32.dll", "__ListviewWndProc");
        process().class_handles.push_back(
            process().new_window_class(*process().handles, record, zul::string_t<char16_t>(u"SysListView32")));
        std::filesystem::create_directories(save_folder / "SUB");
        write(save_folder / "A.SAV", 1500000);
        write(save_folder / "b.sav", 10);
        write(save_folder / "GAME1.SAV", 3000);
        write(folder / "c" / "NOTES.TXT", 1);
    }
    static void write(const std::filesystem::path& path, size_t size)
    {
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    }
    // An OPENFILENAMEA of 88 bytes: filter, file text and its buffer size,
    // initial folder, default extension.
    void ofn(const std::string& file, uint32_t max_file = 260, const std::string& folder_text = "",
             const std::string& default_ext = "")
    {
        static const std::string filters("Saved games\0*.SAV\0All\0*.*\0", 26);
        uint32_t words[22] = {88};
        words[3] = put(at(filter_address), filters);
        words[7] = put(at(file_buffer), file);
        words[8] = max_file;
        words[11] = folder_text.empty() ? 0 : put(at(initial_dir), folder_text);
        words[15] = default_ext.empty() ? 0 : put(at(initial_dir + 0x40), default_ext);
        std::memcpy(host(at(ofn_address)), words, sizeof words);
    }
    // The caller in the dialog (or the box over it); its handle.
    uint32_t open(bool save)
    {
        const uint32_t address = at(ofn_address);
        start(caller, [this, address, save] {
            return save ? process().GetSaveFileNameAW<false>(address) : process().GetOpenFileNameAW<false>(address);
        });
        return wait_for_modal(1);
    }
    // The scheduler until the test's condition holds; host jobs (the
    // registry's save, View Folder) end on host threads meanwhile.
    bool run_until(const std::function<bool()>& done)
    {
        for (int round = 0; round < 2000 && !done(); ++round) {
            settle(5);
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    uint32_t wait_for_modal(size_t depth)
    {
        run_until([&] { return caller->modal_dialogs.size() == depth; });
        return caller->modal_dialogs.size() == depth ? caller->modal_dialogs.back().handle() : 0;
    }
    // A message posted by another thread.
    void post(uint32_t hwnd, uint32_t msg, uint32_t wparam)
    {
        const live_handle_t<thread_t> other = make_thread();
        start(other, [this, hwnd, msg, wparam] { return process().PostMessageAW<false>(hwnd, msg, wparam, 0); });
        settle(20);
    }
    // The dialog's result once a posted command ended it.
    uint32_t finish(uint32_t dialog, uint32_t command)
    {
        post(dialog, wm_command, command);
        EXPECT_TRUE(run_until([&] { return ended.size() == scripts.size(); }));
        return results.count(caller.object()) ? result(caller) : 0xDEAD;
    }
    open_save_data_t& state(uint32_t dialog) { return *dynamic_cast<open_save_data_t*>(data(dialog)->owned_object.get()); }
    const windows::listview_data_t& list(uint32_t dialog)
    {
        return *dynamic_cast<const windows::listview_data_t*>(state(dialog).list_view->extra.get());
    }
    std::vector<std::string> names(uint32_t dialog)
    {
        std::vector<std::string> found;
        for (const auto& item : list(dialog).items)
            found.emplace_back(item.texts[0].begin(), item.texts[0].end());
        return found;
    }
    std::string file_text() const { return reinterpret_cast<const char*>(host(at(file_buffer))); }
    uint16_t word_at(uint32_t offset) const
    {
        uint16_t value;
        std::memcpy(&value, host(at(ofn_address + offset)), 2);
        return value;
    }

    const std::filesystem::path save_folder = folder / "c" / "SAVE";
};

TEST_F(open_save, the_list_selects_the_name_case_blind_and_ok_returns_the_path)
{
    ofn("game1.sav");
    const uint32_t dialog = open(false);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(wnd(dialog)->text, u"Open File");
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
    EXPECT_EQ(wnd(box)->text, u"File Not Found");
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
    EXPECT_EQ(wnd(dialog)->text, u"Save File");
    EXPECT_EQ(state(dialog).edit->text, u"A");
    post(dialog, wm_command, id_ok);
    uint32_t box = wait_for_modal(2);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(wnd(box)->text, u"Save As");
    post(box, wm_command, id_no);
    ASSERT_EQ(wait_for_modal(1), dialog);
    post(dialog, wm_command, id_ok);
    box = wait_for_modal(2);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(finish(box, id_yes), 1u);
    EXPECT_EQ(file_text(), "C:\\SAVE\\A.sav");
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
    ASSERT_EQ(space_host.opened_folders.size(), 1u);
    EXPECT_EQ(std::filesystem::canonical(space_host.opened_folders[0]), std::filesystem::canonical(save_folder));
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
    EXPECT_EQ(space_host.opened_folders.size(), 1u);
}

} // namespace
} // namespace windows_test
