#pragma once

// A RAM tree whose files can misbehave: reads or writes that come up one
// byte short, opens that throw, renames that fail, flushes to the disk that
// fail, opens, reads, writes, the first read or the first flush to the disk
// that wait until the test releases them, a log of the read sizes asked
// for, and a log of the files made, written, flushed and renamed, in the
// order the disk would see them.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fs/filesystem_collection.h"
#include "fs/filesystem_ramfiles.h"

namespace fs_test {

class fake_layer_t : public filesystem_ramfiles_t {
    struct latch_t {
        bool held = false;
        int waiting = 0;
        // Held for its first pass only, which has been taken.
        bool first_only = false;
        bool first_taken = false;
    };

public:
    bool short_reads = false;
    bool short_writes = false;
    bool throw_on_open = false;
    bool fail_renames = false;
    bool fail_flushes = false;
    std::vector<uint32_t> read_sizes;
    // "create PATH", "write PATH", "flush PATH" and "rename NEW <- OLD".
    std::vector<std::string> events;

    // While held, an open (read, write) waits on its own thread until
    // released; `opens_waiting` (`reads_waiting`, `writes_waiting`) counts
    // those that have begun to wait.
    void hold_opens() { hold(opens); }
    void release_opens() { release(opens); }
    int opens_waiting() { return waiting(opens); }
    void hold_reads() { hold(reads); }
    // While held, the first read waits; those after it go through.
    void hold_first_read() { hold_first(reads); }
    void release_reads() { release(reads); }
    int reads_waiting() { return waiting(reads); }
    void hold_writes() { hold(writes); }
    void release_writes() { release(writes); }
    int writes_waiting() { return waiting(writes); }
    // While held, the first flush of a file to the disk waits; those after
    // it go through.
    void hold_first_flush() { hold_first(flushes); }
    void release_flushes() { release(flushes); }
    int flushes_waiting() { return waiting(flushes); }
    // Waits until `count` writes (reads, first flushes) wait, for a minute at
    // most: false when they do not by then, so that a test fails rather
    // than hang.
    bool writes_reach(int count) { return reach(writes, count); }
    bool reads_reach(int count) { return reach(reads, count); }
    bool flushes_reach(int count) { return reach(flushes, count); }

    fake_layer_t() : filesystem_ramfiles_t("fake") {}

    std::unique_ptr<zul::file_interface_t> open(const dospath_t& path, int mode) override {
        pass(opens);
        if (throw_on_open)
            throw std::runtime_error("damaged");
        const bool made = mode == 2 && !exists(path);
        auto file = filesystem_ramfiles_t::open(path, mode);
        if (file && made)
            log("create " + std::string(path.c_str()));
        return file ? std::make_unique<probe_file_t>(*this, std::move(file), path.c_str()) : nullptr;
    }
    bool rename(const dospath_t& new_path, const dospath_t& existing_path) override {
        if (fail_renames || !filesystem_ramfiles_t::rename(new_path, existing_path))
            return false;
        log("rename " + std::string(new_path.c_str()) + " <- " + existing_path.c_str());
        return true;
    }

private:
    std::mutex gate;
    std::condition_variable gate_open;
    latch_t opens;
    latch_t reads;
    latch_t writes;
    latch_t flushes;

    void log(std::string event) {
        std::lock_guard lock(gate);
        events.push_back(std::move(event));
    }
    void hold(latch_t& latch) {
        std::lock_guard lock(gate);
        latch.held = true;
        latch.first_only = false;
    }
    void hold_first(latch_t& latch) {
        std::lock_guard lock(gate);
        latch.held = latch.first_only = true;
        latch.first_taken = false;
    }
    void release(latch_t& latch) {
        {
            std::lock_guard lock(gate);
            latch.held = false;
        }
        gate_open.notify_all();
    }
    int waiting(latch_t& latch) {
        std::lock_guard lock(gate);
        return latch.waiting;
    }
    bool reach(latch_t& latch, int count) {
        std::unique_lock lock(gate);
        return gate_open.wait_for(lock, std::chrono::minutes(1), [&] { return latch.waiting >= count; });
    }
    void pass(latch_t& latch) {
        std::unique_lock lock(gate);
        if (latch.first_only && std::exchange(latch.first_taken, true))
            return;
        ++latch.waiting;
        // For those that wait for it to wait.
        gate_open.notify_all();
        gate_open.wait(lock, [&latch] { return !latch.held; });
        --latch.waiting;
    }

    class probe_file_t : public zul::file_interface_t {
    public:
        probe_file_t(fake_layer_t& layer, std::unique_ptr<zul::file_interface_t> inner, std::string path)
            : layer(layer), inner(std::move(inner)), path(std::move(path)) {}
        uint64_t size() override { return inner->size(); }
        uint32_t read(uint8_t* buffer, uint32_t count) override {
            {
                std::lock_guard lock(layer.gate);
                layer.read_sizes.push_back(count);
            }
            layer.pass(layer.reads);
            return inner->read(buffer, layer.short_reads && count > 0 ? count - 1 : count);
        }
        uint32_t write(const uint8_t* buffer, uint32_t count) override {
            layer.pass(layer.writes);
            layer.log("write " + path);
            return inner->write(buffer, layer.short_writes && count > 0 ? count - 1 : count);
        }
        uint64_t seek(uint64_t position) override { return inner->seek(position); }
        uint64_t tell() override { return inner->tell(); }
        bool flush_to_disk() override {
            layer.pass(layer.flushes);
            if (layer.fail_flushes || !inner->flush_to_disk())
                return false;
            layer.log("flush " + path);
            return true;
        }

    private:
        fake_layer_t& layer;
        std::unique_ptr<zul::file_interface_t> inner;
        const std::string path;
    };
};

// Mounts a new fake layer at `mount_point` behind the other mounts; the
// collection owns it, and the pointer lets the test steer it.
inline fake_layer_t* mount_fake_layer(filesystem_collection_t& drives, const dospath_t& mount_point, uint32_t flags = 0)
{
    auto layer = std::make_unique<fake_layer_t>();
    fake_layer_t* const steered = layer.get();
    drives.add_mount(mount_point, std::move(layer), flags, true);
    return steered;
}

}  // namespace fs_test
