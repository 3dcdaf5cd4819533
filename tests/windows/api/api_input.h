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
// The most words a call made from inside a procedure takes.
constexpr uint32_t nested_words = 24;

enum class argument_kind : uint8_t {
    edge,       // one of edge_values
    literal,    // a dword of the input
    handle,     // see handle_form
    region,     // an offset into the argument region
    special,    // see special_pointer
    procedure,  // see procedure_kind
    written,    // the dword at an offset of the region, as earlier calls left it
    com_object, // a forged COM object of an interface, its handle as a handle payload
    count
};

inline constexpr uint32_t edge_values[] = {0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFF, 0x10000, 0xFFFFFFF0};

// The handle payload: the top three bits pick the form, the rest the
// earlier result, stock object or prepared handle.
enum class handle_form : uint8_t {
    result,
    next_below,
    next_above,
    stock,
    // A handle of an object closed before the calls: an event, a window, a
    // brush (the 16-bit fuzzer: a brush, a global block).
    closed,
    // A live handle of some type: an event, the desktop window, the
    // screen's DC, a heap, a brush (the 16-bit fuzzer: the screen's DC, a
    // brush, a global block, the task).
    other_type,
    // An earlier result with the creating process's bits one more or less.
    process_above,
    process_below,
};
constexpr uint32_t process_bits_step = 0x100000;

enum class special_pointer : uint8_t { null, hole, freed, read_only, first_string };
// The dictionary strings, each in guest memory of its own.
inline const char* const dictionary[] = {
    "C:\\",  "C:\\GAME\\API.EXE", "EDIT", "BUTTON", "STATIC", "%s%n%x%p", "USER32.DLL", "KERNEL32",
    "open",  "SOFTWARE\\Classes", "1",    "#32770", "waveaudio", "",       "MS Sans Serif",
};
constexpr uint8_t special_count = uint8_t(special_pointer::first_string) + sizeof(dictionary) / sizeof(*dictionary);

// DefWindowProcA's stub, the hole (a call there faults), and the spinning
// program's procedures: a window procedure that reads the dword at its
// window handle, a dialog procedure that ends the dialog at WM_INITDIALOG,
// a hook passing on, an enumeration callback stopping after a few items, a
// thread and a timer procedure returning at once, and a window procedure
// that makes the input's next call from inside the call that calls it.
enum class procedure_kind : uint8_t {
    default_window_procedure,
    faulting,
    reader,
    dialog,
    hook,
    enumerator,
    thread,
    timer,
    reentrant,
    count
};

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
    // A dword, or a word in the 16-bit fuzzer's input.
    void literal(uint32_t value, bool word = false)
    {
        kind(argument_kind::literal), word ? number(value, 0xFFFF, 2) : number(value, 0xFFFFFFFF, 4);
    }
    void handle_payload(handle_form form, uint8_t index) { number(uint8_t(form) << 5 | (index & 31), 0xFF, 1); }
    void handle(handle_form form, uint8_t index) { kind(argument_kind::handle), handle_payload(form, index); }
    void region(uint16_t offset) { kind(argument_kind::region), number(offset, 0xFFFF, 2); }
    void written(uint16_t offset) { kind(argument_kind::written), number(offset, 0xFFFF, 2); }
    void special(special_pointer pointer, uint8_t string = 0)
    {
        kind(argument_kind::special), number(uint8_t(pointer) + string, special_count - 1, 1);
    }
    void procedure(procedure_kind procedure)
    {
        kind(argument_kind::procedure), number(uint8_t(procedure), uint8_t(procedure_kind::count) - 1, 1);
    }
    void com_object(uint8_t number_of_interface, uint8_t interfaces, handle_form form, uint8_t index)
    {
        kind(argument_kind::com_object), number(number_of_interface, interfaces - 1, 1);
        handle_payload(form, index);
    }

    std::string text() const { return front + std::string(back.rbegin(), back.rend()); }

private:
    std::string front;
    std::string back;
};

} // namespace windows_api_fuzz
