#pragma once

#include "lib/parse_buffer.h"
#include "lib/string.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The kind of the item a `json_reader_t` step has read.
enum class json_item_t : uint8_t {
    none = 0,         // set at the start of every step
    end = 1,          // the end of the text
    object_begin = 2, // "{"
    object_end = 3,   // "}"
    array_begin = 4,  // "["
    array_end = 5,    // "]"
    number = 6,       // in `number`
    string = 7,       // in `text`
    boolean = 8,      // "true" (`number` 1.0) or "false" (0.0)
    null = 9,
};

// A pull tokenizer for JSON text: each step reads one item, whose kind, name
// and value the caller then takes from the public fields. Errors are
// `zul::parse_error_t` naming line and column.
//
// A lone low surrogate DC80h-DCFFh (\udc80-\udcff not after a high one)
// stands for the byte 80h-FFh, as json_escape writes bytes that are no part
// of well-formed UTF-8; every other lone surrogate is appended as UTF-8.
//
// Lenient on purpose: trailing commas before "]" or "}", raw control
// characters inside strings and leading zeros in numbers are accepted.
// Strict on purpose: the document must be an object, and every member of an
// object needs a quoted name.
class json_reader_t : public zul::parse_buffer_t<char> {
public:
    // The bytes must outlive the reader.
    json_reader_t(const char* data, size_t length);

    // Requires the top-level object, opens it and reads its first item.
    json_item_t begin_document();
    json_item_t next();

    // Whether the current item is the member named `wanted` (exact); always
    // true for null. At the end of the text: "Unexpected end of data".
    bool is_item(const char* wanted);
    // The scalar value of the named item as text ("%f" for numbers), then the
    // next item with `advance_after`. False when the current item is another one.
    bool read_value_text(const char* wanted, zul::string_t<char>& output, bool advance_after);
    // Requires the named item to be an object begin, then the next item with
    // `advance_after`. False when the current item is another one.
    bool expect_object(const char* wanted, bool advance_after);

    // A string body after its opening quotation mark, up to and past the
    // closing one.
    void read_string(zul::string_t<char>& output);
    double read_number();

    json_item_t type = json_item_t::none;
    double number = 0.0; // also 1.0 or 0.0 for a boolean
    zul::string_t<char> name;
    zul::string_t<char> text;

private:
    enum container_t : uint8_t { object_container = 1, array_container = 2 };

    // Moves the cursor forward over characters that end no line.
    void skip_to(const char* stop);
    void skip_blanks();
    bool match_word(const char* word);
    void read_escape(zul::string_t<char>& output);
    uint32_t read_hex4();
    void close_container(container_t container, const char* after_name, const char* unopened);
    void pass_delimiter();

    std::vector<uint8_t> containers;
};
