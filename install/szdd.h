#pragma once

// Files stored by the MS-DOS COMPRESS tool (format SZDD, mode 'A'): a
// 14-byte header, then LZSS data over a 4 KiB window that starts filled
// with blanks, written from offset 0FF0h.
//
//   0-7   53h 5Ah 44h 44h 88h F0h 27h 33h ("SZDD" and its tail)
//   8     mode, 'A'
//   9     the last character of the expanded file's name
//   10-13 expanded size, u32 little-endian
//   14-   flag bytes, each for eight items from bit 0 up: 1 a literal byte,
//         0 a reference b0 b1 to offset b0 | (b1 & F0h) << 4 of length
//         (b1 & 0Fh) + 3

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct szdd_header_t {
    static constexpr size_t size = 14;

    char last_character = 0;
    uint32_t expanded_size = 0;
};

// The header of an SZDD mode 'A' stream, or none.
std::optional<szdd_header_t> read_szdd_header(const uint8_t* data, size_t length);

// Whether the tool's header byte 9 can stand as a name's last character:
// not 0 or another control character (some compressors leave 0 there), not
// a blank, and nothing that would change the path.
bool is_szdd_name_character(char c);

// The expanded bytes, at most `maximum` of them; zeros where the stream ends
// early, and nothing for a stream that is no SZDD mode 'A'. A reference cut
// after its first byte throws zul::safe_buffer_error_t.
std::vector<uint8_t> szdd_expand(const uint8_t* data, size_t length, uint32_t maximum);
