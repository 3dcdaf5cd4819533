#pragma once

// The open/save dialog over a test drive: C:\SAVE holds A.SAV of 1,500,000
// bytes, b.sav, GAME1.SAV and the folder SUB; C:\NOTES.TXT is a file. The
// caller runs GetOpenFileNameA or GetSaveFileNameA over an OPENFILENAMEA in
// guest memory; another thread posts the commands that answer it.

#include "tests/windows/user/dialog_fixture.h"

#include "windows/controls/listview_data.h"
#include "windows/controls/open_save_data.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace windows_test {

constexpr uint32_t id_ok = 1, id_cancel = 2, id_yes = 6, id_no = 7, id_view_folder = 23;
constexpr uint32_t ofn_address = 0x3000, file_buffer = 0x3100, filter_address = 0x3300, initial_dir = 0x3380;

class open_save_fixture_t : public dialog_fixture_t {
protected:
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
    // The same as OPENFILENAMEW, without an initial folder or extension.
    void ofn_wide(const std::u16string& file, uint32_t max_file = 260)
    {
        static const std::u16string filters(u"Saved games\0*.SAV\0", 19);
        uint32_t words[22] = {88};
        words[3] = put(at(filter_address), filters);
        words[7] = put(at(file_buffer), file);
        words[8] = max_file;
        std::memcpy(host(at(ofn_address)), words, sizeof words);
    }
    // The caller in the dialog (or the box over it); its handle.
    uint32_t open(bool save, bool wide = false)
    {
        const uint32_t address = at(ofn_address);
        start(caller, [this, address, save, wide] {
            windows_process_t& p = process();
            if (wide)
                return save ? p.GetSaveFileNameAW<true>(address) : p.GetOpenFileNameAW<true>(address);
            return save ? p.GetSaveFileNameAW<false>(address) : p.GetOpenFileNameAW<false>(address);
        });
        return wait_for_modal(1);
    }
    // The scheduler until the test's condition holds; host jobs (the
    // registry's save, View Folder) end on host threads meanwhile.
    // Without `wait_for_jobs` no host time passes between rounds.
    bool run_until(const std::function<bool()>& done, bool wait_for_jobs = true)
    {
        for (int round = 0; round < 2000 && !done(); ++round) {
            settle(5);
            if (wait_for_jobs && !done())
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

} // namespace windows_test
