#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "lib/exception.h"
#include "lib/file.h"
#include "lib/string.h"

namespace zul {

// Bytes from outside (images, archives, executables, soundfonts, settings)
// read with every access tested against the end: a read that would pass it
// throws `safe_buffer_error_t` before touching memory. A buffer is either a
// view of bytes owned elsewhere or the owner of bytes it loaded.
//
// Every bounds test has the form `n > size || offset > size - n`, which
// cannot wrap whatever offsets a damaged file supplies.
class safe_buffer_t {
public:
    safe_buffer_t() = default;
    // A view; the bytes must outlive the buffer and its sub-ranges.
    safe_buffer_t(const void* data, uint64_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    // Takes ownership of the bytes.
    explicit safe_buffer_t(std::vector<uint8_t> bytes);

    safe_buffer_t(const safe_buffer_t& other);
    safe_buffer_t& operator=(const safe_buffer_t& other);
    safe_buffer_t(safe_buffer_t&& other) noexcept;
    safe_buffer_t& operator=(safe_buffer_t&& other) noexcept;

    const uint8_t* data() const { return data_; }
    uint64_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint64_t position() const { return position_; }
    void set_position(uint64_t position) { position_ = position; }
    // Bytes between the position and the end (0 when past it).
    uint64_t remaining() const { return position_ < size_ ? size_ - position_ : 0; }
    bool big_endian() const { return big_endian_; }
    void set_big_endian(bool big_endian) { big_endian_ = big_endian; }

    // The integer of type T at `offset`, in the buffer's byte order.
    template <typename T>
    requires std::is_integral_v<T>
    T get(uint64_t offset) const
    {
        if (sizeof(T) > size_ || offset > size_ - sizeof(T))
            throw_read_error(sizeof(T), offset, size_);
        return load<T>(data_ + offset);
    }

    // The integer at the position, which moves past it. A failed read still
    // moves the position (saturating, never wrapping).
    template <typename T>
    requires std::is_integral_v<T>
    T read()
    {
        uint64_t at = position_;
        position_ = advanced(at, sizeof(T));
        if (sizeof(T) > size_ || at > size_ - sizeof(T))
            throw_read_error(sizeof(T), at, size_);
        return load<T>(data_ + at);
    }

    // A view of `count` bytes at `offset`, with this buffer's byte order.
    safe_buffer_t subset(uint64_t offset, uint64_t count) const;
    // A view of `count` bytes at the position, which moves past them (also
    // when the range does not fit).
    safe_buffer_t read_subset(uint64_t count);

    // 8-bit characters up to a NUL or `maximum`; the whole range of
    // `maximum` bytes must lie inside the buffer.
    string_t<char>& get_string(uint64_t offset, string_t<char>& text, uint32_t maximum) const;
    // Big-endian 16-bit units (whatever the byte order) up to a 0 unit or
    // `maximum` units; the whole range of 2 x `maximum` bytes must fit.
    string_t<char16_t>& get_ustring(uint64_t offset, string_t<char16_t>& text, uint32_t maximum) const;
    // Up to `count` 8-bit characters, stopping at a NUL; every byte copied is
    // tested, so a count reaching past the end is fine when a NUL comes first.
    string_t<char>& read_string(uint64_t offset, string_t<char>& text, uint32_t count) const;
    // The characters from the position up to a NUL; the position moves past
    // the NUL, which must lie inside the buffer.
    string_t<char>& read_cstring(string_t<char>& text);

    // Replaces the contents with the whole host file; "File '%s' not found"
    // as `file_error_t` when it cannot be opened.
    void load_file(const char* path);
    void load_file(const std::string& path) { load_file(path.c_str()); }
    // Replaces the contents with `length` bytes of the stream from `offset`
    // (negative: from the end), or with the rest of it when `length` is 0.
    // More than 2 GiB raises `file_error_t`. A range past the end is cut there.
    void load_chunk(file_interface_t& stream, int64_t offset, uint64_t length);

    static constexpr uint64_t max_chunk = uint64_t(1) << 31;

private:
    template <typename T>
    T load(const uint8_t* at) const
    {
        using U = std::make_unsigned_t<T>;
        U value;
        std::memcpy(&value, at, sizeof(U));
        if constexpr (sizeof(U) > 1) {
            if (big_endian_ != (std::endian::native == std::endian::big))
                value = byte_swap(value);
        }
        return static_cast<T>(value);
    }

    template <typename U>
    static U byte_swap(U value)
    {
        if constexpr (sizeof(U) == 2)
            return U(__builtin_bswap16(value));
        else if constexpr (sizeof(U) == 4)
            return U(__builtin_bswap32(value));
        else
            return U(__builtin_bswap64(value));
    }

    static uint64_t advanced(uint64_t position, uint64_t count)
    {
        return count > UINT64_MAX - position ? UINT64_MAX : position + count;
    }

    [[noreturn, gnu::cold]] static void throw_read_error(uint64_t count, uint64_t offset, uint64_t size);
    [[noreturn, gnu::cold]] static void throw_subset_error(uint64_t count, uint64_t offset, uint64_t size);

    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    bool big_endian_ = false;
    std::vector<uint8_t> storage;
};

// Up to `count` UTF-16 units at the byte `offset`, in the buffer's byte
// order, ending early at a 0 unit, which is not stored. The whole range must
// fit, and `text` is left alone when it does not. Returns the units.
const char16_t* buffer_read_ustring(const safe_buffer_t& buffer, uint64_t offset, string_t<char16_t>& text,
                                    uint32_t count);

} // namespace zul
