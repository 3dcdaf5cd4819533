#pragma once

#include "cpu/registers.h"
#include "fs/filesystem_base.h"
#include "lib/dospath.h"
#include "lib/file.h"
#include "lib/logger.h"
#include "lib/safe_buffer.h"
#include "lib/string.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class system_t;
class filesystem_collection_t;
namespace i386 {
class i386_t;
}

// The DOS kernel of a machine: INT 21h, 2Fh and 67h through the hook
// instruction, the memory control block chain (kept in guest memory only),
// program loading, EXEC and exit, and the one file table of every program.
// Slow host file work runs as a job on a worker thread while the guest stays
// parked on its INT 21h hook.
//
// Threads: everything runs on the emulation thread, apart from the body of
// the one pending job, which owns the file table, the transfer buffer, the
// saved registers and the search state until the emulation thread has taken
// its result.
class dos_t {
public:
    using environment_t = std::map<zul::string_t<char>, zul::string_t<char>>;

    struct file_entry_t {
        dospath_t path;
        std::unique_ptr<zul::file_interface_t> file;
        uint16_t access = 0;       // bit 0 readable, bit 1 writable
        uint16_t device_info = 0;  // 01h console input, 02h console output, 40h not written, 80h device
    };

    // Segments of the chain: its first control block and the end of
    // conventional memory.
    static constexpr uint16_t first_mcb = 0x0800, memory_end = 0xA000;
    static constexpr uint16_t kernel_owner = 0x0008;
    static constexpr uint32_t stub_size = 608;
    static constexpr uint32_t load_limit = 104857600;
    // Offsets in the stub block.
    static constexpr uint16_t int21_entry = 0x110, indos_byte = 0x12F;
    static constexpr uint16_t list_of_lists = 0x1B0;

    explicit dos_t(system_t& machine);
    ~dos_t();
    dos_t(const dos_t&) = delete;
    dos_t& operator=(const dos_t&) = delete;

    // Loads an MZ program as the machine's first (or next) one; loader
    // failures throw.
    uint16_t launch(const dospath_t& program, const zul::string_t<char>& arguments, const dospath_t& directory,
                    const environment_t& environment);
    void int21();
    void int2f();
    void int67();

    // Memory control blocks. `max` 0 means `min`; `largest` receives the
    // biggest free block seen.
    uint16_t allocate_memory(uint16_t min, uint16_t max, uint16_t* largest);
    uint16_t allocate_memory(uint16_t paragraphs, uint16_t* largest) { return allocate_memory(paragraphs, 0, largest); }
    uint16_t allocate_stub_block(const uint8_t* bytes, uint32_t length);
    bool free_memory(uint16_t segment);
    void free_owned_memory(uint16_t owner);
    void merge_free_blocks();
    void check_memory_chain();

    // Loader.
    uint16_t build_environment(const environment_t& variables, const dospath_t& program);
    uint16_t copy_environment(uint16_t segment, const dospath_t& program);
    // Loads `image`, the program at `path`; a damaged image's error names it.
    uint16_t load_exe(const dospath_t& path, const std::vector<uint8_t>& image, const dospath_t& directory,
                      const zul::string_t<char>& tail, uint16_t environment, uint32_t first_fcb,
                      uint32_t second_fcb);
    uint16_t load_image(const std::vector<uint8_t>& image, const dospath_t& directory, const zul::string_t<char>& tail,
                        uint16_t environment, uint32_t first_fcb, uint32_t second_fcb);
    void place_image(const zul::safe_buffer_t& header, const zul::safe_buffer_t& module, uint16_t load_segment,
                     uint16_t relocation_segment);

    // Paths. `read_path` is false for a name without its zero byte in the
    // 64 KiB it may span.
    bool read_path(uint32_t far_pointer, dospath_t& path);
    void resolve_path(dospath_t& path);
    uint32_t change_directory(const dospath_t& path);

    // Files.
    // The first handle without a file, 0 when the table is full.
    uint16_t free_handle() const;
    uint16_t allocate_handle(const dospath_t& path, std::unique_ptr<zul::file_interface_t> file, uint16_t access);
    bool close_handle(uint16_t handle);

    // Guest memory of the CPU's current model; addresses are linear.
    uint8_t peek8(uint32_t linear);
    uint16_t peek16(uint32_t linear);
    void poke8(uint32_t linear, uint8_t value);
    void poke16(uint32_t linear, uint16_t value);
    void poke32(uint32_t linear, uint32_t value);

    // Expanded memory and the BIOS's extended memory are the same RAM above
    // 1 MiB: whichever hands it out first owns it. True when the BIOS may
    // report it (and from then on owns it).
    bool bios_claims_extended_memory();

    // Console.
    void console_output(uint8_t character);
    bool console_input_available();
    uint8_t console_read();

    // Jobs.
    void poll_pending();
    void write_find_result(uint16_t segment, uint16_t offset, const filesystem_base_t::dirent_t& entry);

    system_t& system;
    zul::logger_t* log;
    zul::logger_t* stdout_log;
    zul::logger_t* async_log;
    zul::logger_t* memory_log;
    zul::logger_t* emms_log;
    uint8_t version[2] = {5, 0};
    uint16_t current_psp = kernel_owner;
    uint16_t root_psp = 0;
    uint8_t exit_code = 0;
    std::atomic<uint8_t> stop_waiting{0};
    uint16_t dta[2] = {0, 0};  // segment, offset
    uint8_t break_check = 1;
    uint8_t pending_key = 0;
    bool waiting_for_key = false;
    uint8_t current_drive = 'C';
    std::array<dospath_t, 4> current_directories;
    std::array<file_entry_t, 64> files;
    uint8_t search_exclude = 0;
    uint32_t search_index = 0;
    std::vector<filesystem_base_t::dirent_t> search_entries;
    enum class extended_owner_t : uint8_t { none, ems, bios };
    extended_owner_t extended_owner = extended_owner_t::none;
    uint16_t ems_next_handle = 0x70;
    std::vector<uint16_t> ems_pages;
    uint16_t ems_mapping[4] = {};
    uint16_t ems_saved_mapping[4] = {};
    std::future<bool> pending_job;
    i386::i386_registers_t saved_registers;
    std::vector<uint8_t> transfer_buffer;
    uint16_t stub_block[2] = {0, 0};  // segment, offset

private:
    using service_t = bool (dos_t::*)(i386::i386_t&);

    // A request whose job ended while another INT 21h call (from an
    // interrupt handler) waited: its registers and carry wait for the hook
    // at its own stack.
    struct finished_request_t {
        uint16_t ss, sp;
        i386::i386_registers_t registers;
        bool success;
    };

    // Calls `visit` (segment, signature, next segment) for each control
    // block from the first up to the 'Z' block, or until it returns false;
    // a damaged or endless chain ends the run.
    template <typename visit_t>
    void walk_memory_chain(visit_t&& visit);

    void read_block(uint8_t* destination, uint32_t linear, uint32_t size);
    void write_block(uint32_t linear, const uint8_t* source, uint32_t size);
    // Bytes from segment:offset up to a terminator, the offset wrapping;
    // false when none lies within 65,536 bytes.
    bool read_guest_string(uint16_t segment, uint16_t offset, uint8_t terminator, zul::string_t<char>& text);
    i386::i386_t& cpu();
    filesystem_collection_t& drives();
    bool fmtowns() const;
    void write_carry(bool success, uint16_t frame_offset);
    // The header and load module of an MZ image, checked in the loader's
    // order; a damaged image throws.
    void split_image(const zul::safe_buffer_t& image, zul::safe_buffer_t& header, zul::safe_buffer_t& module,
                     bool& short_file);

    // Jobs: at most one, on the worker thread.
    bool start_job(i386::i386_t& cpu, std::function<bool()> work, std::function<void(bool)> completion = {});
    bool take_pending_result();
    void finish_pending_job();
    void park(i386::i386_t& cpu);
    void run_worker();

    // Dispatch.
    bool dispatch(i386::i386_t& cpu, uint8_t ah, uint8_t al);
    [[noreturn]] void unimplemented(uint8_t ah);
    bool read_path_arg(i386::i386_t& cpu, unsigned segment, unsigned offset_register, dospath_t& path);
    // The argument's path made full by `resolve_path`.
    bool read_full_path_arg(i386::i386_t& cpu, unsigned segment, unsigned offset_register, dospath_t& path);
    uint32_t drive_index(uint8_t number) const;

    // Services.
    bool int21_02_display_output(i386::i386_t& cpu);
    bool int21_06_direct_console_io(i386::i386_t& cpu);
    bool int21_0708_read_input_no_echo(i386::i386_t& cpu, bool check_break);
    bool int21_09_display_string(i386::i386_t& cpu);
    bool int21_0b_check_input_status(i386::i386_t& cpu);
    bool int21_0e_select_drive(i386::i386_t& cpu);
    bool int21_19_get_current_drive(i386::i386_t& cpu);
    bool int21_1a_set_dta(i386::i386_t& cpu);
    bool int21_1b1c_get_allocation_info(i386::i386_t& cpu, uint8_t drive);
    bool int21_1f32_get_drive_parameter_block(i386::i386_t& cpu, uint8_t drive);
    bool int21_25_set_interrupt_vector(i386::i386_t& cpu);
    bool int21_29_parse_filename(i386::i386_t& cpu);
    bool int21_2a_get_date(i386::i386_t& cpu);
    bool int21_2c_get_time(i386::i386_t& cpu);
    bool int21_2f_get_dta(i386::i386_t& cpu);
    bool int21_30_get_version(i386::i386_t& cpu);
    bool int21_33_00_get_break(i386::i386_t& cpu);
    bool int21_33_01_set_break(i386::i386_t& cpu);
    bool int21_33_05_get_boot_drive(i386::i386_t& cpu);
    bool int21_33_06_get_true_version(i386::i386_t& cpu);
    bool int21_34_get_indos_address(i386::i386_t& cpu);
    bool int21_35_get_interrupt_vector(i386::i386_t& cpu);
    bool int21_36_get_free_space(i386::i386_t& cpu);
    bool int21_37_00_get_switch_char(i386::i386_t& cpu);
    bool int21_38_00_get_country_info(i386::i386_t& cpu);
    bool int21_39_make_directory(i386::i386_t& cpu);
    bool int21_3a_remove_directory(i386::i386_t& cpu);
    bool int21_3b_change_directory(i386::i386_t& cpu);
    bool int21_3c_file_create(i386::i386_t& cpu);
    bool int21_3d_file_open(i386::i386_t& cpu);
    bool int21_3e_file_close(i386::i386_t& cpu);
    bool int21_3f_file_read(i386::i386_t& cpu);
    bool int21_40_file_write(i386::i386_t& cpu);
    bool int21_41_file_delete(i386::i386_t& cpu);
    bool int21_42_file_seek(i386::i386_t& cpu);
    bool int21_43_00_file_get_attributes(i386::i386_t& cpu);
    bool int21_43_01_file_set_attributes(i386::i386_t& cpu);
    bool int21_44_ioctl(i386::i386_t& cpu);
    bool int21_47_get_current_directory(i386::i386_t& cpu);
    bool int21_48_allocate_memory(i386::i386_t& cpu);
    bool int21_49_free_memory(i386::i386_t& cpu);
    bool int21_4a_resize_memory(i386::i386_t& cpu);
    bool int21_4b_exec(i386::i386_t& cpu);
    bool int21_4c_exit(i386::i386_t& cpu);
    bool int21_4e_find_first_file(i386::i386_t& cpu);
    bool int21_4f_find_next_file(i386::i386_t& cpu);
    bool int21_52_get_list_of_lists(i386::i386_t& cpu);
    bool int21_55_create_child_psp(i386::i386_t& cpu);
    bool int21_56_file_rename(i386::i386_t& cpu);
    bool int21_57_00_get_file_date_time(i386::i386_t& cpu);
    bool int21_5a_file_create_temporary(i386::i386_t& cpu);
    bool int21_60_canonical_name(i386::i386_t& cpu);
    bool int21_5162_get_psp(i386::i386_t& cpu);
    bool int21_63_get_lead_byte_table(i386::i386_t& cpu);

    // Expanded memory: each returns the status for AH.
    uint8_t int67_40_get_status(i386::i386_t& cpu);
    uint8_t int67_41_get_page_frame(i386::i386_t& cpu);
    uint8_t int67_42_get_page_counts(i386::i386_t& cpu);
    uint8_t int67_43_allocate_pages(i386::i386_t& cpu);
    uint8_t int67_44_map_page(i386::i386_t& cpu);
    uint8_t int67_45_deallocate_pages(i386::i386_t& cpu);
    uint8_t int67_46_get_version(i386::i386_t& cpu);
    uint8_t int67_47_save_page_map(i386::i386_t& cpu);
    uint8_t int67_48_restore_page_map(i386::i386_t& cpu);
    uint8_t int67_4c_get_handle_pages(i386::i386_t& cpu);
    void map_ems_window(uint32_t window, uint32_t page);

    // Helpers of the services.
    // AH=43h's look-up: the attributes, or false with the error code.
    bool attribute_lookup(const dospath_t& path, uint16_t& result);
    bool search_next();
    bool passes_search_filter(uint8_t attributes) const;

    // Where the next carry goes: the INT 21h frame's FLAGS word lies 4 bytes
    // above SS:SP, or 8 after a far call into the guest's Ctrl-C handler.
    uint16_t carry_frame_offset = 4;
    bool carry_skipped = false;
    std::function<void(bool)> pending_completion;
    uint16_t pending_ss = 0, pending_sp = 0;
    std::vector<finished_request_t> finished_requests;

    // The worker and its one-slot hand-off.
    std::thread worker;
    std::mutex worker_lock;
    std::condition_variable worker_wake;
    std::function<void()> worker_task;
    bool worker_quit = false;
};
