#pragma once

#include <array>
#include <cstdint>
#include <ctime>

#include "lib/string.h"

// A path as the emulated DOS and Windows see it: an optional file-system
// prefix "<id>", an optional drive "X:", components separated by '\'.
// The text is kept normalised (ends trimmed, '/' turned into '\', control
// characters dropped) by every constructor, assignment and text append, so
// two spellings of one path are one value. Comparisons go through the DOS
// folding table: a-z fold to A-Z and '/' equals '\'; accented letters do not
// fold, as in DOS's own upper-casing of code page 437 names.
class dospath_t {
public:
    static constexpr uint8_t ATTRIB_DIRECTORY = 0x10;

    // The byte each character compares as; 0 marks a character that
    // normalisation removes (00h-1Fh, 7Fh, FFh).
    static const std::array<uint8_t, 256> folding_table;
    static uint8_t fold(char c) { return folding_table[static_cast<uint8_t>(c)]; }

    static const dospath_t A_ROOT;
    static const dospath_t C_ROOT;
    static const dospath_t D_ROOT;

    dospath_t() = default;
    dospath_t(const char* text);
    dospath_t(const char16_t* text);
    dospath_t(const dospath_t&) = default;
    dospath_t(dospath_t&&) noexcept = default;
    // The location `path` inside the file system with the given id.
    dospath_t(uint32_t fsid, const dospath_t& path);

    dospath_t& operator=(const char* text);
    dospath_t& operator=(const char16_t* text);
    dospath_t& operator=(const dospath_t&) = default;
    dospath_t& operator=(dospath_t&&) noexcept = default;

    const zul::string_t<char>& text() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    int32_t length() const { return text_.length(); }
    bool empty() const { return text_.empty(); }

    // Appends one component, with a '\' between unless the path is empty or
    // already ends in one; an empty component changes nothing.
    dospath_t& append(const char* component);
    dospath_t& append(const char16_t* component);
    dospath_t& append(const dospath_t& component);

    dospath_t& normalize();

    // Completes a relative or drive-less path against `current` and resolves
    // "..", "." and doubled separators. ".." never climbs above the drive.
    void make_absolute(const dospath_t& current);

    // 0 for A: … 25 for Z:, or `fallback` when the path names no drive.
    int drive(int fallback) const;
    dospath_t root() const;
    dospath_t directory() const;
    dospath_t filename() const;
    int32_t filename_offset() const;
    zul::string_t<char> host_path() const;
    dospath_t strip_fsid() const;

    bool starts_with(const char* text) const;
    bool ends_with(const char* text) const;
    bool contains(const char* text) const;
    // Appends `suffix` as it stands unless the path already ends with it.
    dospath_t& ensure_suffix(const char* suffix);

    // Three-way comparison of at most `count` characters through the folding
    // table. Folded bytes are compared as signed, so 80h-FEh sort before ASCII.
    static int strnicmp(const char* a, const char* b, int count);

    // DOS file-control-block match: both names expanded to 8.3 fields.
    bool matches_fcb(const dospath_t& pattern) const;
    // Windows match: '*' any run, '?' one character, '.' an ordinary one.
    bool matches_wildcard(const dospath_t& pattern) const;

private:
    void assign_utf16(const char16_t* text);
    void append_separator();
    // Whether both paths have their last '\' at the same index and equal
    // (folded) text up to it; `name_offset` receives the index after it.
    bool same_directory(const dospath_t& pattern, int32_t& name_offset) const;

    zul::string_t<char> text_;
};

// Host time of a packed DOS date (high word) and time (low word), read as
// local time.
time_t dos_datetime_to_time_t(uint32_t packed);
time_t dos_time_now();
