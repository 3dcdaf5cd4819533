#include "lib/safe_buffer.h"

#include <utility>

namespace zul {

// Offsets come from damaged files as often as from good ones, so the numbers
// are printed at their full width.
void safe_buffer_t::throw_read_error(uint64_t count, uint64_t offset, uint64_t size)
{
    throw safe_buffer_error_t("Out of bounds reading size %llu from offset %llu/%llu", (unsigned long long)count,
                              (unsigned long long)offset, (unsigned long long)size);
}

void safe_buffer_t::throw_subset_error(uint64_t count, uint64_t offset, uint64_t size)
{
    throw safe_buffer_error_t("Out of bounds subsetting size %llu from offset %llu/%llu", (unsigned long long)count,
                              (unsigned long long)offset, (unsigned long long)size);
}

safe_buffer_t::safe_buffer_t(std::vector<uint8_t> bytes) : storage(std::move(bytes))
{
    data_ = storage.empty() ? nullptr : storage.data();
    size_ = storage.size();
}

safe_buffer_t::safe_buffer_t(const safe_buffer_t& other)
    : data_(other.data_), size_(other.size_), position_(other.position_), big_endian_(other.big_endian_),
      storage(other.storage)
{
    if (!storage.empty())
        data_ = storage.data();
}

safe_buffer_t& safe_buffer_t::operator=(const safe_buffer_t& other)
{
    if (this != &other)
        *this = safe_buffer_t(other);
    return *this;
}

safe_buffer_t::safe_buffer_t(safe_buffer_t&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      position_(std::exchange(other.position_, 0)), big_endian_(other.big_endian_), storage(std::move(other.storage))
{
    other.storage.clear();
}

safe_buffer_t& safe_buffer_t::operator=(safe_buffer_t&& other) noexcept
{
    if (this != &other) {
        storage = std::move(other.storage);
        other.storage.clear();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        position_ = std::exchange(other.position_, 0);
        big_endian_ = other.big_endian_;
    }
    return *this;
}

safe_buffer_t safe_buffer_t::subset(uint64_t offset, uint64_t count) const
{
    if (count > size_ || offset > size_ - count)
        throw_subset_error(count, offset, size_);
    safe_buffer_t view(data_ ? data_ + offset : nullptr, count);
    view.big_endian_ = big_endian_;
    return view;
}

safe_buffer_t safe_buffer_t::read_subset(uint64_t count)
{
    uint64_t at = position_;
    position_ = advanced(at, count);
    return subset(at, count);
}

string_t<char>& safe_buffer_t::get_string(uint64_t offset, string_t<char>& text, uint32_t maximum) const
{
    if (maximum > size_ || offset > size_ - maximum)
        throw_subset_error(maximum, offset, size_);
    const char* first = reinterpret_cast<const char*>(data_ + offset);
    text.assign(first, strnlen(first, maximum));
    return text;
}

string_t<char16_t>& safe_buffer_t::get_ustring(uint64_t offset, string_t<char16_t>& text, uint32_t maximum) const
{
    uint64_t bytes = 2 * uint64_t(maximum);
    if (bytes > size_ || offset > size_ - bytes)
        throw_subset_error(bytes, offset, size_);
    text.clear();
    const uint8_t* at = data_ + offset;
    for (uint32_t i = 0; i < maximum; ++i, at += 2) {
        char16_t unit = char16_t(at[0] << 8 | at[1]);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

string_t<char>& safe_buffer_t::read_string(uint64_t offset, string_t<char>& text, uint32_t count) const
{
    text.clear();
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t at = offset + i;
        if (at < offset || at >= size_)
            throw_read_error(1, at, size_);
        char c = char(data_[at]);
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

string_t<char>& safe_buffer_t::read_cstring(string_t<char>& text)
{
    uint64_t start = position_ < size_ ? position_ : size_;
    const char* first = reinterpret_cast<const char*>(data_ + start);
    uint64_t length = data_ ? strnlen(first, size_ - start) : 0;
    text.assign(first, length);
    if (start + length >= size_) {
        uint64_t after = advanced(start, length + 1);
        throw safe_buffer_error_t("Out of bounds (%llu is past %llu)", (unsigned long long)after,
                                  (unsigned long long)size_);
    }
    position_ = start + length + 1;
    return text;
}

void safe_buffer_t::load_file(const char* path)
{
    input_file_t file(path);
    if (!file.is_open())
        throw file_error_t("File '%s' not found", path);
    load_chunk(file, 0, 0);
}

void safe_buffer_t::load_chunk(file_interface_t& stream, int64_t offset, uint64_t length)
{
    uint64_t file_size = stream.size();
    uint64_t start;
    if (offset >= 0)
        start = uint64_t(offset);
    else
        start = uint64_t(-(offset + 1)) + 1 > file_size ? 0 : file_size - (uint64_t(-(offset + 1)) + 1);
    // Starting past the end gives an empty buffer.
    uint64_t available = start < file_size ? file_size - start : 0;
    uint64_t requested = length ? length : available;
    if (requested > max_chunk)
        throw file_error_t("Unable to map such a large file chunk (%lld bytes)", (long long)requested);
    uint64_t count = length && length <= available ? length : available;

    std::vector<uint8_t> bytes(count);
    if (count) {
        stream.seek(start);
        stream.read(bytes.data(), uint32_t(count));
    }
    storage = std::move(bytes);
    data_ = count ? storage.data() : nullptr;
    size_ = count;
    position_ = 0;
}

const char16_t* buffer_read_ustring(const safe_buffer_t& buffer, uint64_t offset, string_t<char16_t>& text,
                                    uint32_t count)
{
    safe_buffer_t units = buffer.subset(offset, 2 * uint64_t(count));
    text.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const char16_t unit = char16_t(units.get<uint16_t>(2 * uint64_t(i)));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text.c_str();
}

} // namespace zul
