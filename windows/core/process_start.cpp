// Process creation and start: an executable on the emulated drives becomes
// a process on a CPU of its own (flat for 32-bit programs, paged for 16-bit
// ones), with its process object, its setup, the loaded image, the process
// heap, the main thread, the command line and the environment.
//
// While the start runs the new process is the running one, so that its
// guest blocks, handles and CPU are in force; the caller's process is
// running again afterwards, also after a failure.

#include "windows/core/heap.h"
#include "windows/core/module.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/kernel/windows_image.h"

#include "cpu/i386.h"
#include "fs/filesystem_collection.h"
#include "game/filesystem_load_file.h"
#include "game/system_config.h"
#include "lib/exception.h"
#include "lib/utf.h"
#include "board/system.h"

#include <algorithm>

namespace windows {

namespace {

// The bytes the image tests read at most.
constexpr uint64_t image_head = 4096;
constexpr uint32_t attach_process_flags = 0xC0000000;
constexpr uint32_t smallest_process_heap = 0x100000;
// The CPU's debug-mode bit of stepping with a callback.
constexpr uint32_t debug_step_mode = 16;

// The debugging the machine's CPU does, so that a trace follows the game
// into its process.
void copy_debug_modes(const i386::i386_t& from, i386::i386_t& to)
{
    if (from.debug_mode & debug_step_mode)
        to.set_step_count(true, 0);
    if (!from.visited.empty())
        to.set_visited_mode(true);
    const size_t eips = from.history_eips.size();
    const size_t snapshots = from.history_snapshots.size();
    if (eips + snapshots != 0)
        to.set_history_mode(uint32_t(eips + snapshots), snapshots > eips);
}

} // namespace

uint32_t windows_t::create_process(const dospath_t& program, const zul::string_t<char16_t>& arguments,
                                   const dospath_t& directory, const environment_t& environment, uint32_t flags)
{
    if (scheduler_timer == timers_t::none)
        system_init();
    const live_handle_t<process_t> caller = running_process;
    i386::i386_t* made_cpu = nullptr;
    live_handle_t<process_t> made;
    try {
        const std::vector<uint8_t> head = filesystem_load_file(*system->config->filesystems, program, image_head);
        const bool sixteen_bit = is_ne_image(zul::safe_buffer_t(head.data(), head.size()));
        made_cpu = i386::i386_t::create(system, 0, !sixteen_bit);
        copy_debug_modes(*system->cpu, *made_cpu);
        auto emulated = std::make_unique<windows_process_t>(*this, *made_cpu, sixteen_bit);
        const uint16_t id = take_process_id();
        if (id != 0)
            made = create_process_object(id, flags, running_process, std::move(emulated));
        if (!made)
            throw zul::string_exception_t("Failed to create process");
        set_running_process(made);
        const live_handle_t<thread_t> main = made->process->start(program, arguments, directory, environment);
        set_running_process(caller);
        if (!main)
            throw zul::string_exception_t("Failed to create process");
        {
            // The host thread's statistics walk the list.
            const std::lock_guard<std::recursive_mutex> held(lock);
            processes.push_back(made);
        }
        return made.handle();
    } catch (...) {
        set_running_process(caller);
        if (made) {
            // The object's end deletes the half-built process and its CPU.
            made->release(made.handle());
        } else if (made_cpu && made_cpu != system->cpu) {
            i386::i386_t::destroy(made_cpu);
        }
        if (processes.size() >= 2)
            return 0;
        throw;
    }
}

live_handle_t<thread_t> windows_process_t::start(const dospath_t& program, const zul::string_t<char16_t>& arguments,
                                                 const dospath_t& directory, const environment_map_t& variables)
{
    try {
        setup();
        current_directory = directory;
        filesystem_collection_t& drives = *machine->config->filesystems;
        drives.set_current_directory("C:\\");
        module_t* const image = is_16bit ? ne_load(program, 0) : pe_load(program, 0);
        if (!image)
            return {};
        main_module = image->base();
        // The NE loader keeps the path as given; the PE loader's is absolute.
        dospath_t loaded_path = image->path;
        loaded_path.make_absolute(current_directory);
        dospath_t own_ddraw_path = loaded_path.directory();
        own_ddraw_path.append("ddraw.dll");
        own_ddraw = drives.exists(own_ddraw_path) ? 1 : 0;

        const uint32_t heap = HeapCreate(0, std::max(image->heap_size, smallest_process_heap), smallest_process_heap);
        handle_base_t* const heap_object = handles->lookup(heap);
        if (heap_object && heap_object->type == heap_t::handle_type)
            process_heap = {heap, static_cast<heap_t*>(heap_object)};

        const uint32_t thread = CreateThread(0, image->stack_size, image->entry_point, 0, attach_process_flags, 0);
        handle_base_t* const thread_object = handles->lookup(thread);
        if (thread_object && thread_object->type == thread_t::handle_type)
            main_thread = {thread, static_cast<thread_t*>(thread_object)};
        quiet_call = 0;
        set_command_line(program.text(), arguments);
        for (const auto& [name, value] : variables) {
            zul::string_t<char16_t> wide_name, wide_value;
            zul::utf8_to_utf16(wide_name, name.c_str());
            zul::utf8_to_utf16(wide_value, value.c_str());
            // The launcher's environment, or one a parent could pass, is
            // taken whole.
            set_environment_variable(wide_name, wide_value, UINT64_MAX);
        }
        if (main_thread) {
            static_cast<i386::i386_registers_t&>(*cpu) = main_thread->saved_registers;
            cpu->select_handler_table();
        }
        return main_thread;
    } catch (...) {
        if (owner->processes.size() >= 2)
            return {};
        throw;
    }
}

} // namespace windows
