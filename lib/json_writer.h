#pragma once

#include "lib/string.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The text as a quoted JSON string. The input is read as UTF-8, all of it: a
// NUL byte is the character U+0000, so a name or value holding one reads back
// whole. The result is pure ASCII: everything outside 20h-7Fh is escaped,
// code points beyond the basic plane as surrogate pairs. A byte that begins
// no well-formed sequence (a stray continuation byte, C0h, C1h, F5h-FFh, a
// sequence cut short, and the overlong, surrogate and past-10FFFFh forms,
// the overlong NULs among them) is written on its own as the lone low
// surrogate DC00h + byte, which json_reader_t reads back as that byte. So
// every text reads back byte for byte, and two texts never write as one.
zul::string_t<char> json_escape(std::string_view text);
// The length of `json_escape(text)`, without building it.
size_t json_escaped_length(std::string_view text);

// Builds indented JSON text in memory: nested objects whose members are
// strings, two blanks per level, one member per line, no trailing commas.
// Write begin_object(nullptr), the members, end_object() for every object
// opened, then finish(); the text then ends with "}" and no line end.
class json_writer_t {
public:
    // A null name writes no name (the top-level object).
    void begin_item(const char* name);
    void begin_item(std::string_view name);
    void begin_object(const char* name);
    void begin_object(std::string_view name);
    void write_item(std::string_view name, std::string_view value);
    void end_object();
    void finish();

    zul::string_t<char> text;
    int32_t indent = 0;

private:
    void append_indent();
    // Drops the ",\n" of the last member so that no list ends in a comma.
    void trim_separators();
};
