#pragma once

#include "windows/core/handle_base.h"
#include "windows/core/local_heap16.h"
#include "windows/core/module.h"
#include "windows/core/range_allocator.h"

#include "lib/string.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class system_t;
namespace i386 {
class i386_t;
}

namespace windows {

class windows_t;
class handle_table_t;
class heap_t;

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
    ~windows_process_t();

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

    // Text between guest memory and the host's UTF-16: `wide` false for
    // Windows-1252 bytes, true for 16-bit units copied as they are. A
    // negative length reads up to the terminator. Guest memory goes through
    // the CPU's checked routines: a bad pointer raises the guest's #PF.
    //
    // 1-FFFFh is a resource number, not a pointer, and reads as "#n".
    template <bool wide>
    zul::string_t<char16_t> get_ustring(uint32_t address, int32_t length);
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

    windows_t* const owner;
    system_t* const machine;
    // The process's own CPU, except for the first process, which runs on the
    // machine's.
    i386::i386_t* const cpu;
    const uint8_t is_16bit;
    // Set when the process starts to shut down: it then gives no memory back.
    uint8_t stopping = 0;
    // The address space: granules of the host's pages, [100000h, 80000000h).
    range_allocator_t va;
    handle_table_t* const handles;
    live_handle_t<heap_t> process_heap;
    // Loaded and emulated modules by module handle; ascending handles are
    // the search order of exports.
    std::map<uint32_t, std::unique_ptr<module_t>> modules;
    // 64 KiB each, made by process set-up: room for texts the environment
    // places in guest memory, and for code.
    std::unique_ptr<local_heap16_t> data_arena;
    std::unique_ptr<local_heap16_t> code_arena;

private:
    heap_t* heap_of(uint32_t heap_handle) const;
    // Guest bytes through the CPU's checked routines.
    void probe_pages(uint32_t address, uint32_t size, bool write);
    void read_guest(uint32_t address, void* destination, uint32_t size);
    void write_guest(uint32_t address, const void* source, uint32_t size);
    // The raw bytes of whole `unit`-byte characters from `address`
    // (advanced past what was read): up to a terminator, not included, for
    // a negative length, else `length` characters.
    std::string read_characters(uint32_t& address, int64_t length, uint32_t unit);

    // The host memory of each reservation, by its guest address.
    std::map<uint32_t, uint8_t*> reservation_hosts;
};

} // namespace windows
