// The window classes every process has before its program runs: the menu,
// desktop and dialog classes, under their numbers, and the controls. Their
// procedures are the emulated user32.dll's exports (USER.EXE's, in capitals,
// for a 16-bit process); the names live in the data arena.

#include "lib/exception.h"
#include "windows/core/handle_table.h"
#include "windows/core/local_heap16.h"
#include "windows/core/windows_process.h"
#include "windows/user/window.h"
#include "windows/user/window_class.h"

#include <cstring>

namespace windows {

namespace {

// Builds the window classes a process starts with by walking a constant table. For each row that
// suits the process it resolves the window procedure and the cursor, settles how the guest refers
// to the class, by number or by a string in guest memory, and passes the record to
// new_window_class, which creates the object in the handle table. The handles are kept in
// class_handles, and two of them are also remembered on their own. The handle table and the data
// arena must exist before create_standard_classes runs.
struct standard_class_t {
    uint32_t style;
    // Extra bytes per window beyond the standard longs: wnd_t turns 8 into (8 + 27) / 4 = 8 longs,
    // six standard and two extra.
    int32_t window_extra;
    uint32_t cursor;
    // The class's number, or 0 for a class known by its name.
    uint32_t number;
    const char* name;
    const char* procedure;
    bool only_32bit;
};

constexpr standard_class_t standard_classes[] = {
    {0x808, 8, 0x7F00, 0x8000, "#32768", "__MenuWndProc", false},
    {0x8, 0, 0x7F00, 0x8001, "#32769", "__DesktopWndProc", true},
    {0x808, 30, 0x7F00, 0x8002, "#32770", "DefDlgProcA", false},
    {0x8B, 8, 0x7F00, 0, "Button", "__ButtonWndProc", false},
    {0x88, 8, 0x7F00, 0, "Static", "__StaticWndProc", false},
    {0x88, 8, 0x7F01, 0, "Edit", "__EditWndProc", false},
    {0x88, 8, 0x7F00, 0, "ListBox", "__ListboxWndProc", false},
    {0x8B, 80, 0x7F00, 0, "ScrollBar", "__ScrollbarWndProc", false},
    {0x8B, 8, 0x7F00, 0, "ComboBox", "__ComboboxWndProc", true},
    {0x808, 8, 0x7F00, 0, "ComboLBox", "__ComboLboxWndProc", true},
    {0x4003, 24, 0x7F00, 0, "msctls_progress32", "__ProgressWndProc", true},
    {0x4003, 24, 0x7F00, 0, "SysAnimate32", "__AnimateWndProc", true},
    {0x8B, 80, 0x7F00, 0, "msctls_trackbar32", "__TrackbarWndProc", true},
    {0x400B, 4, 0x7F00, 0, "SysTabControl32", "__TabWndProc", true},
    {0x8B, 80, 0x7F00, 0, "SysListView32", "__ListviewWndProc", false},
};

// Changes only ASCII a to z, whatever the locale: "__ButtonWndProc" becomes "__BUTTONWNDPROC".
zul::string_t<char> upper(const char* text)
{
    zul::string_t<char> result;
    for (; *text; ++text)
        result.push_back(*text >= 'a' && *text <= 'z' ? char(*text - 'a' + 'A') : *text);
    return result;
}

} // namespace

live_handle_t<windowclass_t> windows_process_t::new_window_class(handle_table_t& table, const wndclass_record_t& record,
                                                                 const zul::string_t<char16_t>& name)
{
    return table.create<windowclass_t>(record, name, 0u, uint8_t(0));
}

void windows_process_t::create_standard_classes()
{
    for (const standard_class_t& row : standard_classes) {
        // Seven of the fifteen rows are skipped here, so a 16-bit process gets eight classes.
        if (is_16bit && row.only_32bit)
            continue;
        wndclass_record_t record;
        record.style = row.style;
        record.window_extra = row.window_extra;
        record.wndproc = is_16bit ? get_proc_address("USER.EXE", upper(row.procedure))
                                  : get_proc_address("user32.dll", row.procedure);
        record.cursor = LoadCursorAW<false>(0, row.cursor);
        record.class_name = row.number;
        if (record.class_name == 0) {
            // Counts the terminating zero too, 7 bytes for "Button", so the copy in the arena is a
            // complete C string.
            const uint32_t length = uint32_t(std::strlen(row.name)) + 1;
            const uint32_t address = data_arena->allocator.allocate(length);
            if (address == 0)
                throw zul::string_exception_t("Failed to allocate memory");
            std::memcpy(data_arena->allocator.host_pointer(address), row.name, length);
            // A 16-bit process needs a far pointer, the selector in the high word and the offset
            // from the arena's segment base in the low one: selector 0x1F7 and offset 0x20 give
            // 0x01F70020.
            record.class_name = is_16bit ? uint32_t(data_arena->selector) << 16 | (address - data_arena->segment_base)
                                         : address;
        }
        // The table's names are plain ASCII, so widening each byte gives correct UTF-16.
        zul::string_t<char16_t> name;
        for (const char* c = row.name; *c; ++c)
            name.push_back(char16_t(*c));
        const live_handle_t<windowclass_t> made = new_window_class(*handles, record, name);
        class_handles.push_back(made);
        if (std::strcmp(row.name, "Button") == 0)
            button_class = made;
        else if (std::strcmp(row.name, "#32770") == 0)
            dialog_class = made;
    }
}

} // namespace windows
