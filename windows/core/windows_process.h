#pragma once

// The door: the only headers of the upper Windows rooms that windows/core
// includes. `windows_process_t` is the hub of the wing: every API body is
// one of its member functions, so it takes each room's declarations, and a
// few of core's own files reach a room's type. Nothing else of core looks up.
//   windows/directx/d3d_draw_plan.h windows/directx/d3d_draw_scratch.h
//     windows/thunks/structures16.h: members of the process (the draw plan
//     and scratch of Direct3D, the 16-bit structure buffers), held by value
//   every room's *_services.inc: the declarations of its API bodies, which
//     are members of the process:
//   windows/kernel/c_runtime.inc windows/kernel/registry_api.inc windows/kernel/kernel_services.inc
//   windows/kernel/file_services.inc windows/kernel/system_services.inc windows/thunks/memory16.inc
//   windows/thunks/task16.inc windows/thunks/kernel16.inc windows/thunks/user16.inc
//   windows/thunks/message16.inc windows/thunks/gdi16.inc windows/thunks/wing16.inc
//   windows/thunks/mmsystem16.inc windows/thunks/window16.inc windows/thunks/paint16.inc
//   windows/user/user_services.inc windows/user/keyboard_services.inc windows/user/metrics_services.inc
//   windows/user/resource_services.inc windows/user/defproc_services.inc windows/user/menu_services.inc
//   windows/user/dialog_services.inc windows/gdi/gdi_services.inc windows/directx/directdraw_services.inc
//   windows/directx/renderer_services.inc windows/directx/d3d_services.inc
//   windows/directx/d3d_draw_services.inc windows/mm/mm_services.inc windows/screen/screen_services.inc
//   windows/user/hook_services.inc windows/user/image_list_services.inc windows/user/notify_services.inc
//   windows/controls/control_services.inc windows/controls/listview_services.inc
//   windows/thunks/controls16.inc windows/user/property_sheet_services.inc windows/thunks/dialogs16.inc
//   windows/controls/open_save_services.inc windows/shell/shell_services.inc windows/thunks/commdlg16.inc
//   windows/thunks/call16.h windows/thunks/call32.h: export_tables.cpp binds
//     each export row to its thunk
//   windows/gdi/bitmap.h windows/gdi/icon.h windows/user/stock_cursors.h:
//     system16.cpp builds SYSTEM16.DLL's bitmaps, icons and cursors;
//     guest_calls.cpp passes a bitmap to the guest
//   windows/user/window.h: threads (thread.cpp, thread_cleanup.cpp) own and
//     close their windows; host_requests.cpp finds the window a host close
//     request goes to
//   windows/kernel/windows_image.h: process_start.cpp maps the program image
//   windows/kernel/registry.h: the environment (windows.h) owns the registry
//   windows/directx/renderer.h windows/mm/mci_device.h
//     windows/thunks/global16.h: the process (windows_process.cpp) owns its
//     renderer, MCI devices and 16-bit global heap

#include "windows/core/environment_map.h"
#include "windows/core/export_tables.h"
#include "windows/core/guid.h"
#include "windows/core/handle_base.h"
#include "windows/core/local_heap16.h"
#include "windows/core/mm_timer.h"
#include "windows/core/module.h"
#include "windows/core/range_allocator.h"
#include "windows/core/ustring.h"
#include "windows/core/trace_value.h"
#include "windows/directx/d3d_draw_plan.h"
#include "windows/directx/d3d_draw_scratch.h"
#include "windows/thunks/structures16.h"

#include "lib/dospath.h"
#include "lib/exception.h"
#include "lib/logger.h"
#include "lib/safe_buffer.h"
#include "lib/shared_budget.h"
#include "lib/string.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class system_t;
class audio_generator_t;
class open_save_data_t;
struct input_state_t;
namespace wintypes {
struct rect_t;
}
namespace i386 {
class i386_t;
struct i386_registers_t;
}

namespace windows {

class windows_t;
class windows_process_t;
class call_record_t;
struct code_patch_t;
class handle_table_t;
class heap_t;
class file_t;
class resource_t;
class thread_t;
class process_t;
class mci_device_t;
class mci_cdaudio_t;
class mci_sequencer_file_t;
class di_device_t;
class syncobj_t;
class global16_t;
class wnd_t;
class windowclass_t;
struct wndclass_record_t;
struct message_t;
class directdraw_t;
class dd_surface_t;
struct dd_surface_desc_t;
struct dd_rect_t;
namespace win3d {
class d3_renderer_t;
}
class direct3d_t;
class d3_device_t;
// The Direct3D objects the drawing bodies take.
class d3_execbuffer_t;
class d3_vertexbuf_t;
// A surface whose texture handle the game took, held for `scenes_left`
// more EndScenes.
struct texture_keepalive_t {
    uint32_t scenes_left;
    live_handle_t<dd_surface_t> surface;
};
class waveout_t;
class directsound_t;
class dc_t;
class rgn_t;
class brush_t;
class icon_t;
class menu_t;
struct menu_item_t;
struct menu_template_item_t;
struct dialog_template_t;
struct dialog_data_t;
class imagelist_t;
class font_t;

// a + b, or FFFFFFFFh when the sum does not fit: deadlines and timer times.
constexpr uint32_t saturating_add32(uint32_t a, uint32_t b)
{
    return uint64_t(a) + b > 0xFFFFFFFF ? 0xFFFFFFFF : a + b;
}

// The body of a 32-bit API row taking N argument dwords.
template <size_t>
using argument_dword_t = uint32_t;
template <class>
struct body32_of;
template <size_t... I>
struct body32_of<std::index_sequence<I...>> {
    using type = uint32_t (windows_process_t::*)(argument_dword_t<I>...);
};
template <size_t N>
using body32_t = typename body32_of<std::make_index_sequence<N>>::type;

// The body of a 16-bit API row taking N argument words.
template <size_t>
using argument_word_t = uint16_t;
template <class>
struct body16_of;
template <size_t... I>
struct body16_of<std::index_sequence<I...>> {
    using type = uint32_t (windows_process_t::*)(argument_word_t<I>...);
};
template <size_t N>
using body16_t = typename body16_of<std::make_index_sequence<N>>::type;

// The emulated Windows process: every Windows API body is one of its
// members, and it owns what a running program has besides its threads' CPU
// time. A process is 32-bit or 16-bit for its whole life.
class windows_process_t {
public:
    // HeapAlloc and HeapReAlloc flags.
    static constexpr uint32_t heap_zero_memory = 8;
    static constexpr uint32_t heap_realloc_in_place_only = 0x10;

    struct reservation_t {
        uint32_t address = 0;
        uint32_t end = 0;
        uint8_t* host = nullptr;
    };
    // Host access to guest bytes inside one reservation; empty (null, 0)
    // when the range is not wholly inside one.
    struct span_t {
        uint8_t* host = nullptr;
        uint64_t length = 0;
    };

    windows_process_t(windows_t& environment, i386::i386_t& processor, bool sixteen_bit);
    windows_process_t(const windows_process_t&) = delete;
    windows_process_t& operator=(const windows_process_t&) = delete;
    virtual ~windows_process_t();

    // Stops the process for good: from then on no guest code is called and
    // nothing yields. Only the first call does anything.
    void shutdown();
    // Loads a segment register's cache in `registers` from the process's
    // descriptor tables: the LDT for a selector with bit 2 set, else the GDT.
    void load_segment(i386::i386_registers_t& registers, uint8_t index, uint16_t selector) const;

    // Process setup: what every program finds before its first instruction
    // (descriptor tables with interrupt stubs, arenas, the emulated DLLs and
    // internal code, SYSTEM16.DLL, the shared page, the standard window
    // classes, the vertical-blank event, the standard handles and the arrow
    // as the cursor). Throws what its guest blocks and stub builders throw.
    void setup();
    // The GDT, LDT, IDT, TSS, interrupt stubs and ring-0 stack in one block,
    // the first reservation of the address space.
    void create_descriptor_tables();
    // A new 32-bit thread's descriptor-table, segment and control registers
    // over the process's tables; IF and IOPL 3 are set.
    void init_thread_registers(i386::i386_registers_t& registers) const;
    // Runs on the new process while it is the running one: setup, the
    // executable, heap, main thread, command line and environment, the main
    // thread's registers loaded into the CPU. Empty when the executable
    // does not load, and when a start fails while a game runs already.
    live_handle_t<thread_t> start(const dospath_t& program, const zul::string_t<char16_t>& arguments,
                                  const dospath_t& directory, const environment_map_t& variables);
    // The system process's first thread, made once by system
    // initialisation: setup, its heap, and the thread in the CPU.
    live_handle_t<thread_t> create_desktop_thread();
    // Delivers a structured exception to the thread whose interrupt frame is
    // on the ring-0 stack: an exception frame below its stack pointer, and
    // the interrupt's return sent to the first SEH handler or the top-level
    // filter. Fatal when the frame cannot be written.
    void raise_exception(uint32_t code, uint32_t flags, uint32_t count, const uint32_t* parameters);
    // SYSTEM16.DLL, the module of the system's own icons.
    void build_system16();
    // Records SYSTEM16.DLL as the system's module and fills `cursors` with
    // the stock cursors, which LoadCursor finds for instance 0.
    void create_stock_cursors();
    // The standard window classes, each also in `class_handles`; a 16-bit
    // process leaves out the 32-bit-only ones (standard_classes.cpp).
    void create_standard_classes();
    // A class of the record and name, with no menu and registered ANSI.
    live_handle_t<windowclass_t> new_window_class(handle_table_t& table, const wndclass_record_t& record,
                                                  const zul::string_t<char16_t>& name);
    // A WAV image of the program's own resource files, copied whole into
    // the process; 0 when it is missing or empty or finds no room.
    uint32_t load_system_sound(const char* path);
    // The process's multimedia timer thread and its machine timer; a thread
    // made before is replaced.
    void timer_thread_init();
    // Ends the timer thread's wait and asks for it.
    void wake_timer_thread();
    // One pass of the timer thread over the due multimedia timers: true when
    // it delivered something.
    bool serve_timers();

    // The internal threads' bodies ("**internal.dll"), which never return
    // (internal_threads.cpp), and the return of every exception handler
    // (interrupts.cpp).
    uint32_t __InternalIdleThread();
    uint32_t __InternalTimerThread();
    uint32_t __InternalDesktopThread();
    uint32_t __InternalExceptionFilterReturn();

    // The emulated DLLs: the stub block of the process's export table and
    // one module per header row. Throws when the block cannot be had.
    void create_api_stubs();
    // The COM interfaces' stubs and vtables, for 32-bit processes.
    void create_com_stubs();
    // Thread start, the callback-return and debug-break stubs and the guest
    // qsort, which also becomes msvcrt.dll's qsort.
    void create_internal_code();
    // The export's address (a guest address, a 16:16 far pointer or a
    // constant), 0 when there is none. The module name matches the end of a
    // module's path without regard to case; the export name exactly.
    uint32_t get_proc_address(const zul::string_t<char>& module_name, const zul::string_t<char>& export_name) const;

    // A page-aligned range of the address space (at `address`, or anywhere
    // for 0) mapped into the CPU; all zeros when it cannot be had.
    reservation_t reserve_virtual(uint32_t size, uint32_t address);
    // 1 when a reservation started at the address and was released.
    uint32_t free_virtual(uint32_t address);
    // A size of 0 reaches to the end of the reservation.
    span_t guest_span(uint32_t address, uint32_t size) const;

    // Zero-filled bytes of the process heap; throws when it is full.
    std::pair<uint32_t, uint8_t*> process_heap_alloc(uint32_t size);
    void process_heap_free(uint32_t address);
    // HeapAlloc, HeapFree and HeapReAlloc: 0 for a handle that names no
    // heap and for what the heap refuses.
    uint32_t heap_alloc(uint32_t heap_handle, uint32_t flags, uint32_t size);
    uint32_t heap_free(uint32_t heap_handle, uint32_t flags, uint32_t address);
    uint32_t heap_realloc(uint32_t heap_handle, uint32_t flags, uint32_t address, uint32_t size);

    // LoadLibraryEx flags that load a file only for its resources.
    static constexpr uint32_t load_as_data_file = 0x62;
    // Largest part of an image file that is read.
    static constexpr uint64_t image_file_limit = 104857600;

    // Loads a PE32 i386 executable or DLL from the machine's drives (the
    // path made absolute against the current directory) into a module of
    // the process: mapped, relocated, its exports read and its imports
    // bound, DLLs it imports loaded first. A data-file load reads only the
    // resources. Throws the loader's errors; a failed load leaves no module
    // and no mapping behind, also of the DLLs it loaded.
    module_t* pe_load(const dospath_t& path, uint32_t flags);
    // The steps of a load over one data directory of the copied image.
    void pe_relocate(module_t& module, uint32_t delta, zul::safe_buffer_t span);
    void pe_read_exports(module_t& module, zul::safe_buffer_t span);
    // Writes every slot of the import address tables; one exception names
    // all imports that could not be resolved.
    void pe_bind_imports(module_t& module, zul::safe_buffer_t span);
    // The rows (up to a null module) that match the module's file name and
    // bytes replace their routines' starts; only on a flat CPU.
    void install_code_patches(module_t& module, const code_patch_t* rows);

    // Loads a 16-bit NE executable or DLL from the machine's drives (the
    // path made absolute against the current directory, kept as given in
    // the module): the file copied into one range, a data selector per
    // segment, its tables read, the modules it references loaded and its
    // segments relocated. A data-file load reads only the resources. Throws
    // the loader's errors; a failed load leaves no module, range, selector
    // or instance behind, also of the modules it loaded.
    module_t* ne_load(const dospath_t& path, uint32_t flags);
    // The readers of a loaded NE image's tables, each over a view of the
    // table's bytes in the file.
    void ne_read_resources(module_t& module, zul::safe_buffer_t span);
    // Ordinals to 16:16 addresses; a library's exported entries start
    // MOV AX, data selector afterwards (0: no patch).
    void ne_read_entry_table(module_t& module, zul::safe_buffer_t span, uint16_t data_selector);
    void ne_read_names(module_t& module, zul::safe_buffer_t span);
    // Applies the relocation records of segment `segment` (its index in the
    // section list) against the referenced modules (index = reference
    // number, 0 null); one exception names all imports left missing.
    void ne_relocate_segment(module_t& module, const std::vector<module_t*>& references, uint32_t segment,
                             zul::safe_buffer_t records, zul::safe_buffer_t imported_names);
    // A 16:16 far pointer of a 16-bit process as a linear address, through
    // the descriptor of its selector (LDT for TI set, else GDT); values
    // below 10000h, and every value of a 32-bit process, are linear already.
    uint32_t far_to_linear(uint32_t far_pointer) const;
    uint32_t far_to_linear(uint16_t selector, uint16_t offset) const
    {
        return far_to_linear(uint32_t(selector) << 16 | offset);
    }

    // Flattens a PE resource directory into the module's resource map.
    void read_resource_tree(module_t& module, zul::safe_buffer_t directory) const;
    // The resource by module handle (bits 0-1 ignored), type, name and
    // language (0 for the first); type and name below 10000h are numbers.
    // One resource object per resource, kept by the process.
    template <bool wide>
    live_handle_t<resource_t> find_resource(uint32_t module_handle, uint32_t type, uint32_t name, uint32_t language);
    // The module of the handle (bits 0-1 ignored), or of `fallback` for 0.
    module_t* find_module(uint32_t module_handle, uint32_t fallback) const;

    // Text between guest memory and the host's UTF-16: `wide` false for
    // Windows-1252 bytes, true for 16-bit units copied as they are. A
    // negative length reads up to the terminator. Guest memory goes through
    // the CPU's checked routines: a bad pointer raises the guest's #PF.
    //
    // 1-FFFFh is a resource number, not a pointer, and reads as "#n".
    template <bool wide>
    zul::string_t<char16_t> get_ustring(uint32_t address, int32_t length);
    // get_ustring's text up to its terminator when it has at most `most`
    // characters; false when it has more, found without reading more than
    // `most` + 1 of them.
    template <bool wide>
    bool get_ustring_within(uint32_t address, size_t most, zul::string_t<char16_t>& text);
    // get_ustring's length to the terminator, the text left where it is.
    template <bool wide>
    uint64_t ustring_length(uint32_t address);
    // Ordinal comparison of two texts in place, to their first difference:
    // negative, 0 or positive, the shorter first where one begins the
    // other; `fold` folds A-Z to a-z. Lengths as for get_ustring.
    template <bool wide>
    int32_t compare_ustrings(uint32_t first, int32_t first_length, uint32_t second, int32_t second_length, bool fold);
    // The bytes as they stand, without the "#n" form.
    zul::string_t<char> get_string(uint32_t address, int32_t length);
    // n when the text and its terminator fit in `size` characters; n + 1
    // (the size needed) otherwise, after writing as much as fits with a
    // terminator. Nothing is written unless the whole destination is
    // writable.
    template <bool wide>
    uint32_t put_ustring(uint32_t address, uint32_t size, const zul::string_t<char16_t>& text);
    template <bool wide>
    int32_t get_char(uint32_t& address);
    template <bool wide>
    void put_char(uint32_t& address, uint32_t character);
    // A double-terminated list, up to its empty string.
    template <bool wide>
    std::vector<zul::string_t<char16_t>> get_ustring_list(uint32_t address);
    // The characters written before the final terminator; a list that does
    // not fit is cut so that exactly `size` characters are used.
    template <bool wide>
    uint32_t put_ustring_list(uint32_t address, uint32_t size, const std::vector<zul::string_t<char16_t>>& list);

#include "windows/kernel/c_runtime.inc"
#include "windows/kernel/registry_api.inc"
#include "windows/kernel/kernel_services.inc"
#include "windows/kernel/file_services.inc"
#include "windows/kernel/system_services.inc"
#include "windows/thunks/memory16.inc"
#include "windows/thunks/task16.inc"
#include "windows/thunks/kernel16.inc"
#include "windows/thunks/user16.inc"
#include "windows/thunks/message16.inc"
#include "windows/thunks/gdi16.inc"
#include "windows/thunks/wing16.inc"
#include "windows/thunks/mmsystem16.inc"
#include "windows/thunks/window16.inc"
#include "windows/thunks/paint16.inc"
#include "windows/user/user_services.inc"
#include "windows/user/keyboard_services.inc"
#include "windows/user/metrics_services.inc"
#include "windows/user/resource_services.inc"
#include "windows/user/defproc_services.inc"
#include "windows/user/menu_services.inc"
#include "windows/user/dialog_services.inc"
#include "windows/gdi/gdi_services.inc"
#include "windows/core/com_objects.inc"
#include "windows/directx/directdraw_services.inc"
#include "windows/directx/renderer_services.inc"
#include "windows/directx/d3d_services.inc"
#include "windows/directx/d3d_draw_services.inc"
#include "windows/mm/mm_services.inc"
#include "windows/screen/screen_services.inc"
#include "windows/user/hook_services.inc"
#include "windows/user/image_list_services.inc"
#include "windows/user/notify_services.inc"
#include "windows/controls/control_services.inc"
#include "windows/controls/listview_services.inc"
#include "windows/thunks/controls16.inc"
#include "windows/user/property_sheet_services.inc"
#include "windows/thunks/dialogs16.inc"
#include "windows/controls/open_save_services.inc"
#include "windows/shell/shell_services.inc"
#include "windows/thunks/commdlg16.inc"

    // The hook operands of the process's stubs and of its callback return
    // (below FF00h): a row's handler runs on a pooled call record, or a
    // suspended call resumes.
    void dispatch_custom_op(uint16_t operation);
    // F000h + row: the native routine of a code-patch row runs in place of
    // the guest routine, on the emulation thread, and its cycles are charged.
    // A row beyond the table (up to a null module) is fatal.
    void run_code_patch(const code_patch_t* rows, uint16_t operation);
    // Runs the row's handler on a call record taken from the pool; the
    // record goes back once the handler has returned and stays taken while
    // it is suspended. What the handler failed with is raised here.
    void run_row(const api_table_entry_t& row);
    // On the call's cothread: the handler with the row, its result in EAX.
    void run_api_call(call_record_t& record, const api_table_entry_t& row);
    // The thunk of a 32-bit row: N dwords from the guest stack, the trace
    // line, the body.
    template <size_t N, body32_t<N> body>
    uint32_t call32(const api_table_entry_t& row);
    // The thunk of a 16-bit row: N words from SS:SP + 4 (the last argument
    // lowest), the trace line, the body; the result's high word goes to DX.
    template <size_t N, body16_t<N> body>
    uint32_t call16(const api_table_entry_t& row);

    // The API trace: whether the line is due is decided by the channel's
    // level, the quiet flag of the running row, the CPU's step mode and the
    // thread that runs; a due line goes to the environment's trace sink.
    // The values are taken by their types (trace_value_t).
    template <class... Values>
    void log(zul::logger_t* channel, const char* format, const Values&... values)
    {
        if (channel->level < 2) [[likely]]
            return;
        if (trace_due(*channel))
            write_trace(format, {trace_value_t(values)...});
    }

    // Stores the calling thread's last error; the value.
    uint32_t set_last_error(uint32_t code, uint32_t value);

    // The process half of a thread switch: the calling thread, and FS
    // (GDT entry 7, selector 3Bh) over its information block.
    void set_current_thread(const live_handle_t<thread_t>& thread);
    // Blocks the calling thread until the wait it has set up ends, letting
    // other threads run; the result. An object acquired is charged one
    // quantum unit when `charge` is set.
    uint32_t wait_core(const char* reason, bool charge);
    // Boosts the first unfinished waiter of a signalled object; its wait
    // ends only when the scheduler next polls it.
    void wake_first_waiter(syncobj_t& object);
    // Ends the calling thread: its windows destroyed, finished, its
    // suspended calls unwound, off the thread and ready lists, its own
    // reference given back. 0.
    uint32_t thread_cleanup();
    // Destroys the ending thread's windows, closing without messages those
    // that cannot be destroyed.
    void close_thread_windows(const live_handle_t<thread_t>& ending);
    // Unwinds the ending thread's suspended calls, all but the running one;
    // `own` when the CPU holds the ending thread's registers.
    void drop_suspended_calls(const live_handle_t<thread_t>& ending, bool own);
    // Whether a thread of the program's own is left; a process without one
    // has ended.
    bool has_program_threads() const;

    // Code that can be suspended below (waits, yields, guest calls, host
    // jobs) may hold host objects across the switch: a dying thread's calls
    // are unwound from their suspension point by `call_dropped_t`.
    //
    // A stdcall guest function with the return stub as its return address;
    // its EAX. The callee removes the arguments.
    uint32_t call_guest32(uint32_t address, const uint32_t* arguments, uint32_t count);
    // A 16-bit far procedure: the words pushed first to last, a far return
    // to the stub; DX:AX. Only SP moves.
    uint32_t call_guest16(uint32_t far_address, const uint16_t* arguments, uint32_t count);
    // Whether a procedure value a guest handed over (a callback, a window or
    // timer procedure) is 16:16 code: one with bit 31 set in a 16-bit
    // process, whose selectors are 8007h and up. In a 32-bit process it is
    // a flat address like any other, called as such.
    bool is_far_procedure(uint32_t value) const { return is_16bit && (value & 0x80000000); }
    // Parks the calling API call on the return stub until its thread runs
    // again. Requests as `windows_t::switch_thread`, 0 keeping the thread; a
    // non-zero boost becomes the thread's boost.
    void yield(const char* reason, uint32_t request, uint32_t boost);
    // The entry points of the loaded DLLs (never the main image) with the
    // reason; DisableThreadLibraryCalls modules are skipped for reasons 2
    // and above. EAX after the last call.
    uint32_t run_dll_entry_points(uint32_t reason);
    // Runs blocking host work on a host thread of its own while the calling
    // thread is parked as in an infinite wait; the job's result, or its
    // exception raised here.
    uint32_t async_run(const char* job_name, std::function<uint32_t()> job);
    // Busy-wait detection hook of the polling APIs; nothing yet.
    void on_poll() {}
    // The "audio" tick's share of the process: its waveOut devices, then its
    // DirectSound objects, at the host time given.
    void update_sound(uint64_t now);
    // Shutdown's end of the sound devices: each entry's object closed
    // whatever its open count, then let go.
    template <class T>
    void close_for_good(std::vector<live_handle_t<T>>& list);

    // kernel32.dll
    uint32_t GetLastError();
    uint32_t GetTickCount();
    uint32_t GetVersion();
    uint32_t MulDiv(uint32_t number, uint32_t numerator, uint32_t denominator);
    uint32_t SetLastError(uint32_t code);
    // Ends another thread (or the caller) with the exit code; 0 for a handle
    // that names no thread.
    uint32_t TerminateThread(uint32_t thread_handle, uint32_t exit_code);

    windows_t* const owner;
    system_t* const machine;
    // The process object that owns this process, set when it takes it: the
    // process's guest blocks belong to it from then on, also while the
    // process is still starting and not yet in the environment's list.
    process_t* object = nullptr;
    // The process's own CPU, except for the system process, which runs on
    // the machine's.
    i386::i386_t* const cpu;
    const uint8_t is_16bit;
    // Set when the process starts to shut down: no guest code is called,
    // nothing yields, and no memory is given back from then on.
    uint8_t stopping = 0;
    // The quiet flag of the row whose handler runs now.
    uint8_t quiet_call = 0;
    uint8_t message_loop_seen = 0;
    // An exception caught in an API handler, raised again on the emulation
    // thread after the call.
    zul::string_t<char> error_text;
    // The address space: granules of the host's pages, [100000h, 80000000h).
    range_allocator_t va;
    handle_table_t* const handles;
    uint32_t dll_row_count = 0;
    uint32_t com_row_count = 0;
    // Addresses in the internal code page (far pointers in a 16-bit
    // process).
    uint32_t thread_start_code = 0;
    uint32_t callback_return_stub = 0;
    uint32_t debug_break_stub = 0;
    uint32_t qsort_code = 0;
    // Interface name -> guest address of its vtable.
    std::map<zul::string_t<char>, uint32_t> com_classes;
    uint32_t system16_module = 0;
    // The standard window classes, in the order setup made them.
    std::vector<live_handle_t<windowclass_t>> class_handles;
    uint32_t main_module = 0;
    // GDT, LDT, IDT, TSS and interrupt stubs in one guest block.
    uint8_t* descriptor_tables = nullptr;
    uint32_t descriptor_tables_base = 0;
    // The thread that runs or ran last: the calling thread of API bodies.
    live_handle_t<thread_t> calling_thread;
    live_handle_t<thread_t> main_thread;
    // 16-bit instance number (module handle >> 12) -> module handle.
    std::map<uint16_t, uint32_t> instance_map16;
    // 64 KiB each, made by process set-up: room for texts the environment
    // places in guest memory, and for code.
    std::unique_ptr<local_heap16_t> data_arena;
    std::unique_ptr<local_heap16_t> code_arena;
    // 16-bit global blocks by the handle (first selector) they got at
    // allocation, and LOCALINIT's heaps by segment selector.
    std::map<uint16_t, std::unique_ptr<global16_t>> global16_blocks;
    std::map<uint16_t, std::unique_ptr<local_heap16_t>> local_heaps;
    // The task's PSP and DOS environment; the environment selector is 0
    // until the first thread attach has made both.
    uint16_t psp_selector = 0;
    uint16_t environment_selector = 0;
    uint32_t wing_state = 0;
    uint32_t command_line_a = 0;
    uint32_t command_line_w = 0;
    dospath_t current_directory;
    std::map<zul::string_t<char16_t>, zul::string_t<char16_t>, ustring_nocase_less_t> environment;
    // What the variables set through set_environment_variable take in a
    // block, its last NUL aside.
    uint64_t environment_characters = 0;
    live_handle_t<file_t> std_input;
    live_handle_t<file_t> std_output;
    live_handle_t<file_t> std_error;
    // Also the C runtime's heap.
    live_handle_t<heap_t> process_heap;
    zul::string_t<char16_t> image_path;
    // The top-level exception filter: kernel32.dll's UnhandledExceptionFilter
    // stub until the program sets its own.
    uint32_t exception_filter = 0;
    // CreateThread adds 4 and gives the sum to the new thread.
    uint32_t next_thread_id = 0x1001;
    uint32_t next_tls_index = 12;
    std::vector<live_handle_t<thread_t>> threads;
    // Loaded and emulated modules by module handle; ascending handles are
    // the search order of exports.
    std::map<uint32_t, std::unique_ptr<module_t>> modules;
    // Bits 0-1 Shift, 2-3 Ctrl, 4-5 Alt.
    uint8_t modifier_keys = 0;
    std::array<uint8_t, 256> key_changes{};
    std::array<uint8_t, 256> async_key_state{};
    std::array<uint8_t, 256> key_state{};
    // GetSysColorBrush's brushes by COLOR_ index, each made on first request.
    std::array<live_handle_t<brush_t>, 29> sys_color_brushes;
    int32_t cursor_pos[2] = {0, 0};
    uint8_t first_activation = 1;
    // 64 bits, so that no run of ShowCursor or HideCaret calls wraps them;
    // ShowCursor answers the low 32 bits, as the int Windows counts in.
    int64_t cursor_show_count = 0;
    int64_t caret_hide_count = 0;
    // Left, top, right, bottom.
    int32_t cursor_clip[4] = {0, 0, 640, 480};
    uint32_t input_filter_state = 0;
    // What find_resource handed out, by resource.
    std::map<uint32_t, live_handle_t<resource_t>> resources;
    uint32_t vblank_event = 0;
    uint8_t own_ddraw = 0;
    uint32_t ddraw_enum_data = 0;
    // DDSCL_FPUPRESERVE of the last SetCooperativeLevel.
    uint32_t fpu_preserve = 0;
    // The 3D renderer, made with the first Direct3D device. Its workers
    // release the emulated thread parked in `render_waiter`; `render_wakes`
    // counts the releases under way, which a finishing waiter waits out.
    std::unique_ptr<win3d::d3_renderer_t> renderer;
    std::atomic<thread_t*> render_waiter{nullptr};
    std::atomic<uint32_t> render_wakes{0};
    // Direct3D: the driver description block (0 until an enumeration or
    // GetCaps builds it) and the device GUID it names, all zero before; the
    // number of the last scene; the surfaces whose texture handle the game
    // took, each held for a few more EndScenes.
    uint32_t d3d_driver_block = 0;
    std::array<uint8_t, 16> d3d_device_guid{};
    uint32_t scene_count = 0;
    std::vector<texture_keepalive_t> texture_keepalive;
    // The drawing calls' slot stamps, index copies and local vertex.
    win3d::draw_scratch_t draw_scratch;
    uint32_t dsound_enum_data = 0;
    uint32_t ding_sound = 0;
    uint32_t chord_sound = 0;
    // MCI devices by id, and every name they answer to. Ids start at 1000
    // and are never reused.
    std::map<uint16_t, std::unique_ptr<mci_device_t>> mci_devices;
    std::map<zul::string_t<char16_t>, uint16_t, ustring_nocase_less_t> mci_names;
    uint32_t mci_next_id = 1000;
    uint32_t aux_volume = 0xFFFFFFFF;
    // CD audio levels, 256 for unity.
    uint16_t cd_volume_left = 256;
    uint16_t cd_volume_right = 256;
    // The machine timer of the multimedia timer thread; 255 for none.
    uint8_t mm_timer_id = 255;
    live_handle_t<thread_t> timer_thread;
    std::vector<std::unique_ptr<mm_timer_t>> mm_timers;
    // Open waveOut devices and listed DirectSound objects, in the order the
    // audio tick serves them; the generator of PlaySound.
    std::vector<live_handle_t<waveout_t>> waveouts;
    std::vector<live_handle_t<directsound_t>> directsounds;
    std::unique_ptr<audio_generator_t> playsound_generator;
    // The trace channels: API calls, messages, memory, sound, long calls,
    // render timing and native code patches.
    zul::logger_t* const log_api;
    zul::logger_t* const log_msg;
    zul::logger_t* const log_memory;
    zul::logger_t* const log_sound;
    zul::logger_t* const log_longcall;
    zul::logger_t* const log_rendertiming;
    zul::logger_t* const log_patches;

private:
    // The rest of `log`'s tests, past the level.
    bool trace_due(const zul::logger_t& channel) const;
    void write_trace(const char* format, std::initializer_list<trace_value_t> values) const;
    // Steps 5-7 of a call: run or resume the record, pool it when finished,
    // raise the handler's error.
    void resume_call(call_record_t* record);
    // Switches to the root until the call is resumed; throws
    // `call_dropped_t` when it is resumed only to be unwound.
    void suspend_call();
    // The return address on top of the guest stack as a linear address;
    // false when it cannot be read.
    bool read_return_address(uint32_t& address);
    // EIP (CS:IP as a far pointer in a 16-bit process) and its restore;
    // CS is reloaded through its descriptor for a value with bit 31 set.
    uint32_t resume_point() const;
    void set_code_position(uint32_t position);
    // The file name of the module whose image holds the address.
    zul::string_t<char> module_name_at(uint32_t address) const;

    // The handle of this process's own process object, which owns its guest
    // blocks.
    uint32_t own_handle() const;
    // One page for an emulated module, or the internal code.
    uint32_t host_page_size() const;
    // A reservation of `size` bytes or the exception with `message`.
    reservation_t reserve_or_throw(uint32_t size, const char* message);
    heap_t* heap_of(uint32_t heap_handle) const;
    // Guest bytes through the CPU's checked routines.
    void probe_pages(uint32_t address, uint32_t size, bool write);
    void read_guest(uint32_t address, void* destination, uint32_t size);
    void write_guest(uint32_t address, const void* source, uint32_t size);
    // The whole `unit`-byte characters from `address` up to a terminator,
    // not counted, or `most` when there are more; found in place, without
    // a host copy of the text.
    uint64_t count_characters(uint32_t address, uint32_t unit, uint64_t most = UINT64_MAX);
    // Raises the fault of the first missing byte of the range, if any.
    void touch_pages(uint32_t address, uint64_t size);
    // The raw bytes of `count` characters, and their host text, each read
    // into one buffer of its size.
    std::string read_characters(uint32_t address, uint64_t count, uint32_t unit);
    template <bool wide>
    zul::string_t<char16_t> read_text(uint32_t address, uint64_t count);

    // One load and the loads its imports make: the handles of the modules
    // they registered, which are removed again when it fails, and how deep
    // they nest. Each DLL an import makes load nests one more load on the
    // calling thread's host stack (about 1.5 KiB, 3.6 KiB in the sanitizer
    // build), and a call runs on 64 KiB: a chain of a game's own DLLs deeper
    // than `image_nesting_bound` fails as a DLL that cannot be loaded.
    struct load_journal_t {
        std::vector<uint32_t> handles;
        uint32_t nesting = 0;
    };
    static constexpr uint32_t image_nesting_bound = 8;
    // A load past `image_nesting_bound`: passed up through the loads that
    // wait for it, where another failure of a DLL is taken for a missing one.
    class image_nesting_error_t : public zul::string_exception_t {
    public:
        using string_exception_t::string_exception_t;
    };
    // Counts one load in the journal's nesting while it lasts; past the
    // bound the load fails with `image_nesting_error_t`, naming the path.
    class nested_load_t {
    public:
        nested_load_t(load_journal_t& journal, const dospath_t& path);
        nested_load_t(const nested_load_t&) = delete;
        nested_load_t& operator=(const nested_load_t&) = delete;
        ~nested_load_t() { --nesting; }

    private:
        uint32_t& nesting;
    };
    // `missing` is the error of a file that cannot be read, naming the path.
    module_t* ne_load(const dospath_t& path, uint32_t flags, load_journal_t& journal, const char* missing);
    module_t* ne_map(const dospath_t& path, uint32_t flags, load_journal_t& journal, const char* missing);
    // The referenced modules, found by name or loaded; index 0 is null so
    // that the index is the reference number.
    std::vector<module_t*> ne_resolve_module_refs(zul::safe_buffer_t references, zul::safe_buffer_t imported_names,
                                                  load_journal_t& journal);
    // Takes a rolled-back NE module out: its selectors, its instance key
    // and the module with its range.
    void ne_unload(uint32_t handle);
    module_t* pe_load(const dospath_t& path, uint32_t flags, load_journal_t& journal);
    module_t* pe_map(const dospath_t& path, uint32_t flags, load_journal_t& journal);
    void bind_imports(module_t& module, zul::safe_buffer_t span, load_journal_t& journal);
    // The module whose path ends with the name, loaded when there is none;
    // null when that load fails.
    module_t* find_or_load_dll(const dospath_t& name, load_journal_t& journal);
    // An export's address with its forwarders followed; 0 for a forwarder
    // that leads nowhere.
    uint32_t follow_forwarders(const module_t* exporter, uint32_t address, load_journal_t& journal);

    // The host memory of each reservation, by its guest address.
    std::map<uint32_t, uint8_t*> reservation_hosts;
};

} // namespace windows
