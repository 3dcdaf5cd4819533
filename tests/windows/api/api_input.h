#pragma once

// The API fuzzer's input, read through FuzzedDataProvider: the fill of the
// 64 KiB argument region, then up to 64 calls, each a row of the call list
// and per argument word a kind and its payload. The writer builds an input
// as the reader takes it apart, for seeds and the harness test's inputs:
// FuzzedDataProvider takes bytes from the front and numbers from the back,
// most significant byte first.

#include <cstdint>
#include <string>
#include <vector>

namespace windows_api_fuzz {

constexpr uint32_t region_size = 0x10000;
constexpr uint32_t max_calls = 64;

enum class argument_kind : uint8_t {
    edge,       // one of edge_values
    literal,    // a dword of the input
    handle,     // an earlier result, one next to it, or a stock object
    region,     // an offset into the argument region
    special,    // see special_pointer
    procedure,  // see procedure_kind
    count
};

inline constexpr uint32_t edge_values[] = {0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFF, 0x10000, 0xFFFFFFF0};

// The handle payload: the top two bits pick the form, the rest the earlier
// result or stock object.
enum class handle_form : uint8_t { result, next_below, next_above, stock };

enum class special_pointer : uint8_t { null, hole, freed, read_only, first_string };
// The dictionary strings, each in guest memory of its own.
inline const char* const dictionary[] = {
    "C:\\",  "C:\\GAME\\API.EXE", "EDIT", "BUTTON", "STATIC", "%s%n%x%p", "USER32.DLL", "KERNEL32",
    "open",  "SOFTWARE\\Classes", "1",    "#32770", "waveaudio", "",       "MS Sans Serif",
};
constexpr uint8_t special_count = uint8_t(special_pointer::first_string) + sizeof(dictionary) / sizeof(*dictionary);

// DefWindowProcA's stub, the hole (a call there faults), and the spinning
// program's window procedure that reads the dword at its window handle.
enum class procedure_kind : uint8_t { default_window_procedure, faulting, reader, count };

class input_writer_t {
public:
    // Bytes the reader takes from the front.
    void bytes(const std::string& data) { front += data; }
    // A number in [0, range], as ConsumeIntegralInRange with max - min =
    // range over a type of `size` bytes reads it.
    void number(uint64_t value, uint64_t range, unsigned size)
    {
        unsigned count = 0;
        while (count < size && (range >> (8 * count)) > 0)
            ++count;
        for (unsigned i = count; i-- > 0;)
            back.push_back(char(value >> (8 * i)));
    }

    // The region's fill, at its start or ending at its end.
    void fill(const std::string& data, bool at_end = false)
    {
        number(data.size(), 0xFFFF, 2);
        number(at_end, 0xFF, 1);
        bytes(data);
    }
    void call(uint16_t row, uint16_t rows) { number(row, rows - 1, 2); }
    void kind(argument_kind kind) { number(uint8_t(kind), uint8_t(argument_kind::count) - 1, 1); }
    void edge(uint8_t index) { kind(argument_kind::edge), number(index, 7, 1); }
    void literal(uint32_t value) { kind(argument_kind::literal), number(value, 0xFFFFFFFF, 4); }
    void handle(handle_form form, uint8_t index) { kind(argument_kind::handle), number(uint8_t(form) << 6 | index, 0xFF, 1); }
    void region(uint16_t offset) { kind(argument_kind::region), number(offset, 0xFFFF, 2); }
    void special(special_pointer pointer, uint8_t string = 0)
    {
        kind(argument_kind::special), number(uint8_t(pointer) + string, special_count - 1, 1);
    }
    void procedure(procedure_kind procedure)
    {
        kind(argument_kind::procedure), number(uint8_t(procedure), uint8_t(procedure_kind::count) - 1, 1);
    }

    std::string text() const { return front + std::string(back.rbegin(), back.rend()); }

private:
    std::string front;
    std::string back;
};

} // namespace windows_api_fuzz
