// System initialisation, process creation and setup, the internal threads
// and the interrupt hooks, on a win32 machine in the test's own process.

#include "tests/fs/fs_test_support.h"
#include "tests/machine/machine_fixture.h"
#include "tests/windows/core/reserving_host.h"

#include "cpu/i386.h"
#include "board/keyboard.h"
#include "windows/core/event.h"
#include "windows/core/handle_table.h"
#include "windows/core/mm_timer.h"
#include "windows/core/module.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/bitmap.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/font.h"
#include "windows/gdi/icon.h"
#include "windows/gdi/palette.h"
#include "windows/gdi/pen.h"
#include "windows/user/stock_cursors.h"
#include "windows/user/window.h"
#include "windows/user/window_class.h"

#include <cstring>
#include <strings.h>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace windows_test {
namespace {

using windows::live_handle_t;
using windows::process_t;
using windows::windows_process_t;

constexpr uint32_t tables = 0x100000;

class system_start_test : public machine_test::machine_fixture_t {
protected:
    ~system_start_test() override
    {
        if (machine && !machine->windows->processes.empty())
            machine->windows->set_running_process(machine->windows->processes[0]);
        machine.reset();
    }

    void SetUp() override
    {
        config.host = &space_host;
        start(osenv_t::win32);
        drives.make_directory("C:\\GAME");
        put("C:\\GAME\\GAME.EXE", fs_test::read_host_file(std::string(VELMOX_PE_FIXTURES) + "/console.exe"));
    }

    void put(const char* path, const std::string& bytes)
    {
        auto file = drives.open(path, 2);
        ASSERT_TRUE(file) << path;
        if (!bytes.empty())
            file->write(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    }

    windows::windows_t& environment() { return *machine->windows; }

    // As the launcher starts a program: relative to the drives' directory,
    // which every start sets to C:\ again.
    uint32_t create(const char* program = "GAME.EXE", uint32_t flags = 0)
    {
        drives.set_current_directory("C:\\GAME");
        return environment().create_process(program, u"alpha", "C:\\GAME", {{"Path", "C:\\"}}, flags);
    }
    process_t& process_of(uint32_t handle)
    {
        return static_cast<process_t&>(*environment().handle_table->lookup(handle));
    }
    // A started game process made the running one, as while its threads
    // run; the fixture's end goes back to the system process.
    windows_process_t& running_game()
    {
        const uint32_t handle = create();
        EXPECT_NE(handle, 0u);
        process_t& game = process_of(handle);
        environment().set_running_process({handle, &game});
        return *game.process;
    }

    // The slots of the timers with the name, among the slots below the
    // lowest free one.
    std::vector<timers_t::id_t> timers_named(const char* name)
    {
        const timers_t::id_t free = machine->timers.add_timer("probe", [](timers_t::id_t, uint64_t) {});
        machine->timers.remove_timer(free);
        std::vector<timers_t::id_t> found;
        for (timers_t::id_t id = 0; id < free; ++id)
            if (const char* named = machine->timers.name_of(id); named && std::strcmp(named, name) == 0)
                found.push_back(id);
        return found;
    }
    // The guest dword at `address` of the process.
    uint32_t read32(windows_process_t& process, uint32_t address)
    {
        const windows_process_t::span_t span = process.guest_span(address, 4);
        EXPECT_NE(span.host, nullptr) << std::hex << address;
        uint32_t value = 0;
        if (span.host)
            std::memcpy(&value, span.host, 4);
        return value;
    }

    // The desktop thread has made the idle thread, the screen and its
    // window, and gone back to its normal priority for its message loop.
    bool desktop_thread_waits()
    {
        const windows::handle_table_t& table = *environment().handle_table;
        return table.idle_thread && table.desktop_bitmap && table.desktop_thread->relative_priority == 0;
    }

    reserving_host_t space_host;
};

// Setup copies the program's own WAV images whole into the process; a
// missing or empty file leaves its sound 0. The game's drives stand in for
// the resource drives, relative to the folder the start begins in.
TEST_F(system_start_test, setup_copies_the_system_sounds_into_the_process)
{
    windows_process_t& without = running_game();
    EXPECT_EQ(without.ding_sound, 0u);
    EXPECT_EQ(without.chord_sound, 0u);

    space_host.resources = &drives;
    drives.make_directory("C:\\GAME\\WAV");
    const std::string image = "RIFF\x24\x00\x00\x00WAVEfmt ";
    put("C:\\GAME\\WAV\\DING.WAV", image);
    put("C:\\GAME\\WAV\\CHORD.WAV", "");
    windows_process_t& game = running_game();
    ASSERT_NE(game.ding_sound, 0u);
    const windows_process_t::span_t span = game.guest_span(game.ding_sound, uint32_t(image.size()));
    ASSERT_NE(span.host, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(span.host), image.size()), image);
    EXPECT_EQ(game.chord_sound, 0u);
}

TEST_F(system_start_test, the_first_start_initialises_the_system_once)
{
    const uint32_t first = create();
    ASSERT_NE(first, 0u);
    const uint32_t second = create();
    ASSERT_NE(second, 0u);
    windows::windows_t& w = environment();
    ASSERT_EQ(w.processes.size(), 3u);
    EXPECT_EQ(w.processes[0]->id, 1);
    EXPECT_EQ(process_of(first).id, 2);
    EXPECT_EQ(process_of(second).id, 3);
    EXPECT_EQ(process_of(first).creator.object(), w.processes[0].object());
    // The caller's process runs again: the system process, on the machine's
    // CPU, with its handle base.
    EXPECT_EQ(w.running_process.object(), w.processes[0].object());
    EXPECT_EQ(machine->cpu, w.processes[0]->process->cpu);
    EXPECT_EQ(w.handle_table->base, 1u << 20);
    EXPECT_EQ(w.running_thread.object(), w.handle_table->desktop_thread.object());
    EXPECT_EQ(w.current_thread.object(), w.handle_table->desktop_thread.object());

    // The fake host counts nanoseconds.
    const std::vector<timers_t::id_t> scheduler = timers_named("scheduler"), audio = timers_named("audio");
    ASSERT_EQ(scheduler.size(), 1u);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(machine->timers.period_of(scheduler[0]), 10000000u);
    EXPECT_EQ(machine->timers.period_of(audio[0]), 20000000u);
}

// The brushes, pens and palette are permanent; slot 9 stays empty.
TEST_F(system_start_test, stock_objects_fill_their_slots_once)
{
    ASSERT_NE(create(), 0u);
    windows::handle_table_t& table = *environment().handle_table;
    const uint32_t white = table.stock_object(0).handle();
    ASSERT_NE(create(), 0u);
    EXPECT_EQ(table.stock_object(0).handle(), white);
    const auto brush = [&table](uint32_t index) { return static_cast<windows::brush_t*>(table.stock_object(index).object()); };
    const auto pen = [&table](uint32_t index) { return static_cast<windows::pen_t*>(table.stock_object(index).object()); };
    ASSERT_NE(brush(1), nullptr);
    EXPECT_EQ(brush(1)->colour, 0xD4D0C8u);
    EXPECT_EQ(brush(5)->style, 1u);
    EXPECT_EQ(pen(8)->style, 5u);
    EXPECT_EQ(pen(19)->colour, 0u);
    EXPECT_EQ(brush(18)->colour, 0xFFFFFFu);
    EXPECT_EQ(table.stock_object(0)->ref_count, windows::handle_base_t::closing_mark);
    EXPECT_FALSE(table.stock_object(9));
    EXPECT_FALSE(table.stock_object(20));
    const auto* palette = static_cast<windows::palette_t*>(table.stock_object(15).object());
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->entries.size(), 256u);
    // Entry 9 is LTGRAY_BRUSH's colour as a COLORREF, 255 white.
    EXPECT_EQ(palette->entries[9], 0xC8D0D4u);
    EXPECT_EQ(palette->entries[255], 0xFFFFFFu);
}

// A game asks for the stock fonts by index: each is a permanent font bound
// to the built-in face of its name, two indexes share a font each, and the
// window manager's Tahoma fonts live beside them.
TEST_F(system_start_test, the_stock_fonts_exist_after_the_first_start)
{
    windows_process_t& game = running_game();
    windows::handle_table_t& table = *environment().handle_table;
    const struct {
        uint32_t index;
        const char* face;
        uint16_t weight;
    } rows[] = {{10, "courier", 400}, {11, "courier", 400}, {12, "ms sans serif", 400}, {13, "system", 700},
                {14, "system", 700},  {16, "fixedsys", 400}, {17, "ms shell dlg", 400}};
    std::vector<uint32_t> handles;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        const uint32_t handle = game.GetStockObject(row.index);
        ASSERT_NE(handle, 0u);
        const windows::handle_base_t* object = table.lookup(handle);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->type, windows::font_t::handle_type);
        const auto& font = static_cast<const windows::font_t&>(*object);
        EXPECT_EQ(strcasecmp(font.logfont.lfFaceName, row.face), 0) << font.logfont.lfFaceName;
        EXPECT_TRUE(font.description->min_weight <= row.weight && row.weight <= font.description->max_weight);
        EXPECT_EQ(object->ref_count, windows::handle_base_t::closing_mark);
        handles.push_back(handle);
    }
    EXPECT_EQ(handles[1], handles[0]);
    EXPECT_EQ(handles[4], handles[3]);
    EXPECT_EQ(std::set<uint32_t>(handles.begin(), handles.end()).size(), 5u);
    ASSERT_TRUE(table.ui_font_bold && table.ui_font);
    EXPECT_STREQ(table.ui_font_bold->logfont.lfFaceName, "Tahoma");
    EXPECT_GT(table.ui_font_bold->logfont.lfWeight, table.ui_font->logfont.lfWeight);
    EXPECT_EQ(table.ui_font->ref_count, windows::handle_base_t::closing_mark);
    // A second start makes none again.
    ASSERT_NE(create(), 0u);
    EXPECT_EQ(game.GetStockObject(13), handles[3]);
    EXPECT_EQ(game.GetStockObject(9), 0u);
}

// Every process gets its own fourteen stock cursors under their IDC_
// numbers, drawn as the table's masks say, in pixels of its own memory; only
// the map keeps each one, and a guest close finds nothing to end.
TEST_F(system_start_test, setup_makes_the_stock_cursors_of_each_process)
{
    windows_process_t& game = running_game();
    windows_process_t& system = *environment().processes[0]->process;
    windows::handle_table_t& table = *environment().handle_table;
    ASSERT_EQ(game.cursors.size(), windows::stock_cursor_rows.size());
    for (const windows::stock_cursor_t& row : windows::stock_cursor_rows) {
        SCOPED_TRACE(row.id);
        ASSERT_EQ(game.cursors.count(row.id), 1u);
        const live_handle_t<windows::icon_t>& cursor = game.cursors.at(row.id);
        ASSERT_TRUE(cursor);
        EXPECT_EQ(table.lookup(cursor.handle()), cursor.object());
        EXPECT_EQ(cursor->type, windows::icon_t::handle_type);
        EXPECT_EQ(cursor->ref_count, 0);
        EXPECT_EQ(cursor->live_count, 1u);
        EXPECT_EQ(cursor->shared, 1);
        EXPECT_EQ(cursor->hotspot, (wintypes::point_t{10, 10}));
        ASSERT_NE(cursor->mask.object(), nullptr);
        EXPECT_EQ(cursor->mask.object()->bits.owner_handle, environment().running_process.handle());
        EXPECT_NE(cursor->mask.object()->bits.guest_address, 0u);
        const zul::argb_bitmap_t image = cursor->make_image();
        ASSERT_EQ(image.width, 32u);
        ASSERT_EQ(image.height, 32u);
        int wrong = 0;
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x) {
                const uint8_t bit = uint8_t(0x80 >> (x & 7));
                const bool keeps = row.and_mask[y * 4 + x / 8] & bit, flips = row.xor_mask[y * 4 + x / 8] & bit;
                wrong += image.row(y)[x] != ((keeps ? 0u : 0xFF000000u) | (flips ? 0xFFFFFFu : 0u));
            }
        EXPECT_EQ(wrong, 0);
        ASSERT_EQ(system.cursors.count(row.id), 1u);
        EXPECT_NE(system.cursors.at(row.id).handle(), cursor.handle());
    }
    EXPECT_EQ(game.system16_module, game.find_loaded_module(dospath_t("SYSTEM16.DLL"))->base());
}

// The standard classes: the menu, desktop and dialog classes under their
// numbers, the controls by names in the data arena, each with user32.dll's
// procedure and a stock cursor; the arrow is the process's cursor.
TEST_F(system_start_test, setup_registers_the_standard_classes_and_the_arrow)
{
    windows_process_t& game = running_game();
    const struct {
        const char* name;
        uint32_t style;
        int32_t extra;
        uint32_t cursor, number;
        const char* procedure;
    } rows[] = {
        {"#32768", 0x808, 8, 32512, 0x8000, "__MenuWndProc"},
        {"#32769", 0x8, 0, 32512, 0x8001, "__DesktopWndProc"},
        {"#32770", 0x808, 30, 32512, 0x8002, "DefDlgProcA"},
        {"Button", 0x8B, 8, 32512, 0, "__ButtonWndProc"},
        {"Static", 0x88, 8, 32512, 0, "__StaticWndProc"},
        {"Edit", 0x88, 8, 32513, 0, "__EditWndProc"},
        {"ListBox", 0x88, 8, 32512, 0, "__ListboxWndProc"},
        {"ScrollBar", 0x8B, 80, 32512, 0, "__ScrollbarWndProc"},
        {"ComboBox", 0x8B, 8, 32512, 0, "__ComboboxWndProc"},
        {"ComboLBox", 0x808, 8, 32512, 0, "__ComboLboxWndProc"},
        {"msctls_progress32", 0x4003, 24, 32512, 0, "__ProgressWndProc"},
        {"SysAnimate32", 0x4003, 24, 32512, 0, "__AnimateWndProc"},
        {"msctls_trackbar32", 0x8B, 80, 32512, 0, "__TrackbarWndProc"},
        {"SysTabControl32", 0x400B, 4, 32512, 0, "__TabWndProc"},
        {"SysListView32", 0x8B, 80, 32512, 0, "__ListviewWndProc"},
    };
    ASSERT_EQ(game.class_handles.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        const live_handle_t<windows::windowclass_t>& made = game.class_handles[i];
        ASSERT_TRUE(made);
        EXPECT_EQ(made->style, row.style);
        EXPECT_EQ(made->window_extra, row.extra);
        EXPECT_EQ(made->class_extra, 0);
        EXPECT_EQ(made->instance | made->icon | made->background | made->menu_name | made->menu, 0u);
        EXPECT_EQ(made->unicode, 0);
        EXPECT_EQ(made->cursor, game.cursors.at(row.cursor).handle());
        const uint32_t procedure = game.get_proc_address("user32.dll", row.procedure);
        EXPECT_NE(procedure, 0u);
        EXPECT_EQ(made->wndproc, procedure);
        EXPECT_EQ(made->name, zul::string_t<char16_t>(std::u16string(row.name, row.name + std::strlen(row.name)).c_str()));
        if (row.number)
            EXPECT_EQ(made->class_name, row.number);
        else
            EXPECT_EQ(game.get_string(made->class_name, -1), row.name);
        EXPECT_EQ(game.find_class_by_name(made->name).handle(), made.handle());
    }
    EXPECT_EQ(game.button_class.handle(), game.class_handles[3].handle());
    EXPECT_EQ(game.dialog_class.handle(), game.class_handles[2].handle());
    EXPECT_EQ(game.find_class<false>(0x8002).handle(), game.dialog_class.handle());
    EXPECT_EQ(game.cursor, game.cursors.at(32512).handle());
    // LoadCursor(0, IDC_ARROW) is that one cursor each time.
    const uint32_t first = game.LoadCursorAW<false>(0, 32512);
    EXPECT_EQ(first, game.cursor);
    EXPECT_EQ(game.LoadCursorAW<true>(0, 32512), first);
}

TEST_F(system_start_test, keys_queue_as_presses_and_releases_until_shutting_down)
{
    ASSERT_NE(create(), 0u);
    windows::windows_t& w = environment();
    keyboard_t& keyboard = *machine->keyboard;
    keyboard.key_down(0x1C);
    keyboard.key_up(0x1C);
    {
        const std::lock_guard<std::recursive_mutex> held(keyboard.lock);
        keyboard.insert_delay();
    }
    EXPECT_EQ(std::vector<uint16_t>(w.key_queue.begin(), w.key_queue.end()), (std::vector<uint16_t>{0x11C, 0x1C, 0x1FF}));
    w.shutting_down = 1;
    keyboard.key_down(0x1E);
    w.shutting_down = 0;
    EXPECT_EQ(w.key_queue.size(), 3u);
    // The retrace takes them once there is a screen; with no window to get
    // them they are gone.
    w.vsync(1);
    EXPECT_EQ(w.key_queue.size(), 3u);
    w.handle_table->set_desktop_bitmap(
        windows::bitmap_t::create(*w.handle_table, 640, 480, 32, windows::guest_block_t(), false));
    w.vsync(1);
    EXPECT_TRUE(w.key_queue.empty());
}

// An executable that cannot start leaves the caller's process, CPU and
// handle base in force and nothing of itself behind; the first game's
// failure is an error, a later one the result 0.
TEST_F(system_start_test, a_start_that_fails_leaves_the_caller_as_it_was)
{
    std::string not_ne(0x100, '\0');
    not_ne[0] = 'M';
    not_ne[1] = 'Z';
    not_ne[60] = char(0x80);
    not_ne.replace(0x80, 2, "NE");
    put("C:\\GAME\\EMPTY.EXE", "");
    put("C:\\GAME\\NOTNE.EXE", not_ne);
    put("C:\\GAME\\MISSING.DLL.EXE", "MZ");
    struct {
        const char* program;
        const char* error;
    } rows[] = {
        {"EMPTY.EXE", "Out of bounds reading size 2 from offset 0/0"},
        // The relocation offset is not 40h: no NE image, so the PE loader's.
        {"NOTNE.EXE", "Invalid file"},
    };
    windows::windows_t& w = environment();
    i386::i386_t* const cpu = machine->cpu;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.program);
        try {
            create(row.program);
            ADD_FAILURE() << "started";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), row.error);
        }
        ASSERT_EQ(w.processes.size(), 1u);
        EXPECT_EQ(w.running_process.object(), w.processes[0].object());
        EXPECT_EQ(machine->cpu, cpu);
        EXPECT_EQ(w.handle_table->base, 1u << 20);
    }
    ASSERT_NE(create(), 0u);
    for (const auto& row : rows) {
        EXPECT_EQ(create(row.program), 0u) << row.program;
        EXPECT_EQ(w.processes.size(), 2u);
        EXPECT_EQ(machine->cpu, cpu);
    }
}

// Setup builds guest blocks before the process is listed: they belong to the
// process object from its creation on.
TEST_F(system_start_test, setup_lays_out_the_descriptor_tables_and_system_blocks)
{
    const uint32_t handle = create();
    ASSERT_NE(handle, 0u);
    windows_process_t& p = *process_of(handle).process;
    ASSERT_EQ(p.descriptor_tables_base, tables);
    // GDT: the TSS, the LDT, ring-0 code, ring-3 code and data.
    EXPECT_EQ(read32(p, tables + 8), 0x08400064u);
    EXPECT_EQ(read32(p, tables + 12), 0x00408911u);
    EXPECT_EQ(read32(p, tables + 16), 0x00400000u);
    EXPECT_EQ(read32(p, tables + 20), 0x00418210u);
    EXPECT_EQ(read32(p, tables + 0x18 + 4), 0x00CF9B00u);
    EXPECT_EQ(read32(p, tables + 0x28 + 4), 0x00CFFB00u);
    EXPECT_EQ(read32(p, tables + 0x30 + 4), 0x00CFF300u);
    // IDT gates: ring 3 may raise only vectors 3 and 68h.
    for (uint32_t vector : {0u, 3u, 13u, 0x21u, 0x68u, 0xFFu}) {
        SCOPED_TRACE(vector);
        const uint32_t stub = tables + 0x108AC + 5 * vector;
        EXPECT_EQ(read32(p, tables + 0x10040 + 8 * vector), 0x00180000u | (stub & 0xFFFF));
        EXPECT_EQ(read32(p, tables + 0x10044 + 8 * vector),
                  (stub & 0xFFFF0000) | (vector == 3 || vector == 0x68 ? 0xEE00u : 0x8E00u));
        EXPECT_EQ(read32(p, stub), 0xFF000B0Fu | (vector << 16));
        EXPECT_EQ(p.guest_span(stub + 4, 1).host[0], 0xCF);
    }
    // TSS: the ring-0 stack at the block's end, no I/O map.
    EXPECT_EQ(read32(p, tables + 0x10844), tables + 0x11DAC);
    EXPECT_EQ(read32(p, tables + 0x10848), 0x20u);
    EXPECT_EQ(read32(p, tables + 0x10840 + 0x64) >> 16, 0x1000u);
    // The shared page, zero-filled.
    EXPECT_EQ(read32(p, 0x7FFE0000), 0u);
    EXPECT_EQ(read32(p, 0x7FFFFFFC), 0u);

    // SYSTEM16.DLL: its first resource's header at 8 and data at 16, the
    // small icon's at 4,462 and 4,470, and the block ends behind it.
    const windows::module_t* system16 = p.find_loaded_module("SYSTEM16.DLL");
    ASSERT_NE(system16, nullptr);
    const uint32_t base = system16->base();
    EXPECT_EQ(p.system16_module, base);
    EXPECT_EQ(system16->image.size, 4766u);
    EXPECT_EQ(system16->find_resource_entry(u"\\#14\\#101", 0), 8u);
    EXPECT_EQ(read32(p, base + 8), 16u);
    EXPECT_EQ(read32(p, base + 12), 34u);
    EXPECT_EQ(system16->find_resource_entry(u"\\#3\\#100", 0), 4462u);
    EXPECT_EQ(read32(p, base + 4462), 4470u);
    EXPECT_EQ(read32(p, base + 4466) + 4470, 4766u);
    EXPECT_EQ(read32(p, base + 4470), 40u);  // the icon's BITMAPINFOHEADER
    EXPECT_EQ(p.instance_map16.at(uint16_t(base >> 12)), base);

    EXPECT_NE(p.vblank_event, 0u);
    EXPECT_TRUE(p.std_input && p.std_output && p.std_error);
    EXPECT_EQ(p.main_module, 0x400000u);
    EXPECT_TRUE(p.process_heap);
    EXPECT_EQ(p.environment.size(), 1u);
}

// Every 32-bit thread starts from a fresh block over its own process's
// tables, whatever the CPU held before.
TEST_F(system_start_test, threads_start_in_user_mode_over_the_process_tables)
{
    const uint32_t handle = create();
    ASSERT_NE(handle, 0u);
    windows_process_t& p = *process_of(handle).process;
    ASSERT_TRUE(p.main_thread);
    const i386::i386_registers_t& r = p.main_thread->saved_registers;
    EXPECT_EQ(r.gdt_base, tables);
    EXPECT_EQ(r.gdt_limit, 0x3F);
    EXPECT_EQ(r.idt_base, tables + 0x10040);
    EXPECT_EQ(r.idt_limit, 0x7FF);
    EXPECT_EQ(r.seg[i386::CS].selector, 0x2B);
    EXPECT_EQ(r.seg[i386::SS].selector, 0x33);
    EXPECT_EQ(r.seg[i386::DS].selector, 0x33);
    EXPECT_EQ(r.seg[i386::FS].selector, 0x3B);
    EXPECT_EQ(r.seg[i386::TR].selector, 0x08);
    EXPECT_EQ(r.seg[i386::LDTR].selector, 0x10);
    EXPECT_EQ(r.cr[0], 1u);
    EXPECT_EQ(r.get_eflags() & 0x3200, 0x3200u);
    EXPECT_EQ(r.eip, p.thread_start_code);
    EXPECT_EQ(r.regs[i386::EBX], p.find_module(p.main_module, 0)->entry_point);
    EXPECT_EQ(r.regs[i386::EBP], 0xC0000000u);
    // The new process's CPU holds the main thread when its start ends.
    EXPECT_EQ(p.cpu->seg[i386::CS].selector, 0x2B);
    EXPECT_EQ(p.cpu->eip, p.thread_start_code);
}

// The start's working directory is C:\ by the time it looks for the game's
// own DirectDraw: the module's own folder is asked.
TEST_F(system_start_test, a_ddraw_dll_beside_the_game_is_found)
{
    const uint32_t plain = create();
    ASSERT_NE(plain, 0u);
    EXPECT_EQ(process_of(plain).process->own_ddraw, 0);
    put("C:\\GAME\\DDRAW.DLL", "MZ");
    const uint32_t with_ddraw = create();
    ASSERT_NE(with_ddraw, 0u);
    EXPECT_EQ(process_of(with_ddraw).process->own_ddraw, 1);
}

TEST_F(system_start_test, the_desktop_thread_makes_the_idle_thread_at_the_lowest_level)
{
    ASSERT_NE(create(), 0u);
    windows::windows_t& w = environment();
    // The desktop thread's start code, its body up to its wait, and the
    // scheduler's turn to the idle thread, all in the system process.
    for (int slice = 0; slice < 100 && !desktop_thread_waits(); ++slice)
        machine->cpu->run(1000);
    ASSERT_TRUE(w.handle_table->idle_thread);
    EXPECT_EQ(w.handle_table->idle_thread->level, 1);
    EXPECT_EQ(w.handle_table->idle_thread->ref_count, windows::handle_base_t::closing_mark);
    EXPECT_EQ(w.handle_table->desktop_thread->relative_priority, 0);
}

// The machine stops while the game sleeps in its Sleep(50), with calls
// suspended on every thread: its teardown leaves nothing behind, which the
// sanitizer tree checks.
TEST_F(system_start_test, a_game_ended_while_it_waits_leaves_nothing_behind)
{
    const uint32_t handle = create();
    ASSERT_NE(handle, 0u);
    const timers_t::id_t deadline =
        machine->timers.add_timer("deadline", [this](timers_t::id_t, uint64_t) { machine->state = 2; });
    machine->timers.set_timer(deadline, space_host.time + machine_test::fake_host_t::tps / 50, 0);
    machine->run();
    windows::windows_t& w = environment();
    ASSERT_EQ(w.processes.size(), 2u);
    const live_handle_t<windows::thread_t>& main = process_of(handle).process->main_thread;
    ASSERT_TRUE(main);
    EXPECT_NE(main->wait_word.load(), 0u);
    EXPECT_FALSE(main->call_stack.empty());
    EXPECT_TRUE(w.handle_table->idle_thread);
    machine.reset();
}

// The same while a DLL's process attach sleeps: the thread's start goes
// with its suspended calls, which hold nothing of their own.
TEST_F(system_start_test, a_game_ended_in_a_dll_attach_leaves_nothing_behind)
{
    const std::string fixtures = VELMOX_PE_FIXTURES;
    put("C:\\GAME\\WAITGAME.EXE", fs_test::read_host_file(fixtures + "/waitgame.exe"));
    put("C:\\GAME\\WAITDLL.DLL", fs_test::read_host_file(fixtures + "/waitdll.dll"));
    const uint32_t handle = create("WAITGAME.EXE");
    ASSERT_NE(handle, 0u);
    const timers_t::id_t deadline =
        machine->timers.add_timer("deadline", [this](timers_t::id_t, uint64_t) { machine->state = 2; });
    machine->timers.set_timer(deadline, space_host.time + machine_test::fake_host_t::tps / 50, 0);
    machine->run();
    const live_handle_t<windows::thread_t>& main = process_of(handle).process->main_thread;
    ASSERT_TRUE(main);
    // DllMain's Sleep inside __InternalThreadAttach.
    EXPECT_EQ(main->call_stack.size(), 2u);
    machine.reset();
}

// One pass fires each due timer once; records that are not periodic go, and
// the record after a removed one fires in the same pass.
TEST_F(system_start_test, the_timer_thread_fires_each_due_timer_once_a_pass)
{
    windows::windows_t& w = environment();
    windows_process_t& p = running_game();
    const uint32_t once = p.CreateEventAW<false>(0, 1, 0, 0);
    const uint32_t periodic = p.CreateEventAW<false>(0, 1, 0, 0);
    const uint32_t pulsed = p.CreateEventAW<false>(0, 1, 0, 0);
    const auto add = [&](uint32_t event, uint32_t flags, uint32_t pending) {
        auto timer = std::make_unique<windows::mm_timer_t>(machine.get(), windows::mm_timer_t::no_timer);
        timer->callback = event;
        timer->flags = flags;
        timer->periodic = flags & windows::mm_timer_t::periodic_flag;
        timer->pending = pending;
        p.mm_timers.push_back(std::move(timer));
    };
    add(once, windows::mm_timer_t::event_set_flag, 1);
    add(periodic, windows::mm_timer_t::event_set_flag | windows::mm_timer_t::periodic_flag, 3);
    add(pulsed, windows::mm_timer_t::event_pulse_flag | windows::mm_timer_t::periodic_flag, 1);
    const auto signalled = [&](uint32_t event) {
        return static_cast<windows::event_t&>(*w.handle_table->lookup(event)).is_signaled();
    };

    EXPECT_TRUE(p.serve_timers());
    EXPECT_TRUE(signalled(once));
    EXPECT_TRUE(signalled(periodic));
    EXPECT_FALSE(signalled(pulsed));
    ASSERT_EQ(p.mm_timers.size(), 2u);
    EXPECT_EQ(p.mm_timers[0]->pending, 2u);
    EXPECT_EQ(p.mm_timers[1]->pending, 0u);
    EXPECT_TRUE(p.serve_timers());
    EXPECT_TRUE(p.serve_timers());
    EXPECT_EQ(p.mm_timers[0]->pending, 0u);
    EXPECT_FALSE(p.serve_timers());

    // The thread that runs these passes, and its machine timer's wake-up.
    p.timer_thread_init();
    ASSERT_TRUE(p.timer_thread);
    EXPECT_EQ(p.timer_thread->level, 15);
    ASSERT_NE(p.mm_timer_id, windows::mm_timer_t::no_timer);
    EXPECT_STREQ(machine->timers.name_of(p.mm_timer_id), "mmtimer");
    p.timer_thread->set_wait(0xFFFFFFFF);
    p.wake_timer_thread();
    EXPECT_EQ(p.timer_thread->wait_word.load(), 0u);
}

// The interrupt hooks with a frame on the ring-0 stack: the faults without
// a Windows meaning end the game, and so does an exception whose frame does
// not fit below the interrupted stack.
TEST_F(system_start_test, undeliverable_faults_end_the_game_with_their_text)
{
    windows::windows_t& w = environment();
    windows_process_t& p = running_game();
    i386::i386_t& cpu = *machine->cpu;
    ASSERT_EQ(&cpu, p.cpu);
    const uint32_t entry = p.find_module(p.main_module, 0)->entry_point;
    const windows_process_t::span_t code = p.guest_span(entry, 4);
    ASSERT_NE(code.host, nullptr);
    char bytes[16];
    std::snprintf(bytes, sizeof bytes, "%02X %02X %02X %02X", code.host[0], code.host[1], code.host[2], code.host[3]);
    struct {
        uint8_t vector;
        uint32_t interrupted_esp;
        std::string report;
    } rows[] = {
        {5, 0x300000, "Unhandled interrupt 5"},
        {6, 0x300000, zul::string_t<char>().format("Illegal instruction @ %08X: %s\n", entry, bytes).c_str()},
        {0, 0x1F000100,
         zul::string_t<char>()
             .format("Exception C0000094h at %08Xh cannot be delivered: stack at 1EFFFFC4h is not writable", entry)
             .c_str()},
    };
    const uint32_t ring0_stack = tables + 0x11DAC - 20;
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.vector));
        const uint32_t frame[5] = {entry, 0x2B, 0x3202, row.interrupted_esp, 0x33};
        std::memcpy(p.guest_span(ring0_stack, 20).host, frame, sizeof frame);
        cpu.regs[i386::ESP] = ring0_stack;
        EXPECT_THROW(w.handle_interrupt(row.vector), zul::string_exception_t);
        ASSERT_FALSE(space_host.reports.empty());
        EXPECT_EQ(space_host.reports.back(), row.report);
    }
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

// The desktop thread's screen at the display mode's size and the desktop
// window covering it, owned by that thread and waiting in its loop.
TEST_F(system_start_test, the_desktop_thread_makes_the_screen_and_the_desktop_window)
{
    ASSERT_NE(create(), 0u);
    windows::windows_t& w = environment();
    for (int slice = 0; slice < 100 && !desktop_thread_waits(); ++slice)
        machine->cpu->run(1000);
    ASSERT_TRUE(desktop_thread_waits());
    const windows::bitmap_t& screen = *w.handle_table->desktop_bitmap.object();
    EXPECT_EQ(screen.header.biWidth, 640);
    EXPECT_EQ(std::abs(screen.header.biHeight), 480);
    EXPECT_EQ(screen.header.biBitCount, 32);
    const live_handle_t<windows::wnd_t>& desktop = w.handle_table->desktop_window;
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->style(), 0x96000000u);
    EXPECT_EQ(desktop->text(), u"Desktop");
    EXPECT_EQ(desktop->thread.object(), w.handle_table->desktop_thread.object());
    EXPECT_EQ(desktop->rect[2], 640);
    EXPECT_EQ(desktop->rect[3], 480);
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

// A WM_QUIT ends the desktop's GetMessage loop, which starts again on a
// fresh message block at the same stack depth and serves on.
TEST_F(system_start_test, the_desktop_loop_starts_again_after_a_quit)
{
    ASSERT_NE(create(), 0u);
    windows::windows_t& w = environment();
    for (int slice = 0; slice < 100 && !desktop_thread_waits(); ++slice)
        machine->cpu->run(1000);
    ASSERT_TRUE(desktop_thread_waits());
    const live_handle_t<windows::thread_t> desktop = w.handle_table->desktop_thread;
    windows_process_t& system = *w.processes[0]->process;
    const uint32_t depth = desktop->saved_registers.regs[i386::ESP];
    for (const uint32_t message : {0x12u, 0x400u, 0x12u}) {
        SCOPED_TRACE(message);
        system.post_to_thread(desktop.handle(), 0, 0, message, 0, 0, 0);
        const auto served = [&desktop] { return desktop->posted_queue.empty() && desktop->wait_word.load() != 0; };
        for (int slice = 0; slice < 100 && !served(); ++slice)
            machine->cpu->run(1000);
        EXPECT_TRUE(desktop->posted_queue.empty());
        EXPECT_NE(desktop->wait_word.load(), 0u);
        EXPECT_EQ(desktop->saved_registers.regs[i386::ESP], depth);
    }
}

} // namespace
} // namespace windows_test
