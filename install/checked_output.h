#pragma once

// A host file created (or truncated) for writing whose every write, flush
// and close is checked: a full disk that only shows when buffered bytes
// reach it must fail the copy rather than leave a cut file behind as done.
// A finished file is on the disk itself, not only in the system's cache: a
// copy may replace the user's installed one as soon as its files are done.

#include <cstdint>
#include <cstdio>
#include <filesystem>

class checked_output_t {
public:
    explicit checked_output_t(const std::filesystem::path& path) : stream(std::fopen(path.c_str(), "wb")) {}
    ~checked_output_t();
    checked_output_t(const checked_output_t&) = delete;
    checked_output_t& operator=(const checked_output_t&) = delete;

    bool is_open() const { return stream != nullptr; }
    // The count written; fewer than asked when the host refused the rest.
    size_t write(const uint8_t* bytes, size_t count);
    // Flushes to the disk and closes; false when either failed or a write
    // fell short.
    bool finish();

private:
    std::FILE* stream;
    bool short_write = false;
};
