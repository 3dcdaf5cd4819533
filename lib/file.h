#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zul {

// The one byte-stream interface: host files, in-memory files, slices of disc
// images and every file of an emulated file system. Short reads and writes
// show only in the returned counts; callers compare them with what they
// asked for.
class file_interface_t {
public:
    virtual ~file_interface_t() = default;

    virtual uint64_t size() = 0;
    virtual uint32_t read(uint8_t* buffer, uint32_t count) = 0;
    virtual uint32_t write(const uint8_t* buffer, uint32_t count) = 0;
    // Returns the position after the seek; a refused seek leaves it as it was.
    virtual uint64_t seek(uint64_t position) = 0;
    virtual uint64_t tell() = 0;
    // Brings a stream that holds bytes back in step with its file: what it
    // holds for writing goes out, and what it read ahead is dropped, so the
    // file's other streams and the host see every write made so far and
    // the next read sees theirs. False when held bytes could not be written.
    virtual bool sync() { return true; }
    // `sync`, then, for a file of the host, its data and size on the disk
    // itself rather than in the system's cache: for a writer about to
    // replace a user's file with this one. A file held in memory has no
    // more to do. False when a step failed.
    virtual bool flush_to_disk() { return sync(); }
};

// A host file over a C stream. A failed open leaves the object without a
// stream (`is_open` is false); the creator reports that in its own way.
class file_t : public file_interface_t {
public:
    enum class mode_t : uint8_t {
        read = 0,       // "rb"
        read_write = 1, // "r+b"
        create = 2,     // "wb": created or truncated
    };

    file_t(const char* path, mode_t mode);
    file_t(const std::string& path, mode_t mode) : file_t(path.c_str(), mode) {}
    ~file_t() override;

    file_t(const file_t&) = delete;
    file_t& operator=(const file_t&) = delete;

    bool is_open() const { return stream != nullptr; }
    mode_t mode() const { return mode_; }

    // Exact at every call, what this stream holds for writing included,
    // and cheap enough to ask at every write.
    uint64_t size() override;
    uint32_t read(uint8_t* buffer, uint32_t count) override;
    uint32_t write(const uint8_t* buffer, uint32_t count) override;
    uint64_t seek(uint64_t position) override;
    uint64_t tell() override;
    bool sync() override;
    bool flush_to_disk() override;

private:
    enum class direction_t : uint8_t { none, reading, writing };

    // C streams need a positioning call between a read and a write.
    void turn(direction_t next);
    uint64_t end_by_seeking();
    void written_out(bool flushed);

    std::FILE* stream = nullptr;
    mode_t mode_;
    direction_t last = direction_t::none;
};

// A host file opened for reading; writing to it writes nothing.
class input_file_t : public file_t {
public:
    explicit input_file_t(const char* path) : file_t(path, mode_t::read) {}
    explicit input_file_t(const std::string& path) : file_t(path, mode_t::read) {}

    uint32_t write(const uint8_t*, uint32_t) override { return 0; }
};

// A host file created (or truncated) for writing; reading from it reads nothing.
class output_file_t : public file_t {
public:
    explicit output_file_t(const char* path) : file_t(path, mode_t::create) {}
    explicit output_file_t(const std::string& path) : file_t(path, mode_t::create) {}

    uint32_t read(uint8_t*, uint32_t) override { return 0; }
};

} // namespace zul
