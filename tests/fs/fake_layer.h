#pragma once

// A RAM tree whose files can misbehave: reads or writes that come up one
// byte short, opens that throw, renames that fail, flushes to the disk that
// fail, opens, reads, writes or a file's first flush to the disk that wait
// until the test releases them, and a log of the read sizes asked for.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "fs/filesystem_collection.h"
#include "fs/filesystem_ramfiles.h"

namespace fs_test {

class fake_layer_t : public filesystem_ramfiles_t {
    struct latch_t {
        bool held = false;
        int waiting = 0;
    };

public:
    bool short_reads = false;
    bool short_writes = false;
    bool throw_on_open = false;
    bool fail_renames = false;
    bool fail_flushes = false;
    std::vector<uint32_t> read_sizes;

    // While held, an open (read, write) waits on its own thread until
    // released; `opens_waiting` (`reads_waiting`, `writes_waiting`) counts
    // those that have begun to wait.
    void hold_opens() { hold(opens); }
    void release_opens() { release(opens); }
    int opens_waiting() { return waiting(opens); }
    void hold_reads() { hold(reads); }
    void release_reads() { release(reads); }
    int reads_waiting() { return waiting(reads); }
    void hold_writes() { hold(writes); }
    void release_writes() { release(writes); }
    int writes_waiting() { return waiting(writes); }
    // While held, the first flush of a file to the disk waits; those after
    // it go through.
    void hold_first_flush() {
        hold(flushes);
        std::lock_guard lock(gate);
        first_flush_taken = false;
    }
    void release_flushes() { release(flushes); }
    int flushes_waiting() { return waiting(flushes); }
    // Waits until `count` writes (first flushes) wait, for a minute at
    // most: false when they do not by then, so that a test fails rather
    // than hang.
    bool writes_reach(int count) { return reach(writes, count); }
    bool flushes_reach(int count) { return reach(flushes, count); }

    fake_layer_t() : filesystem_ramfiles_t("fake") {}

    std::unique_ptr<zul::file_interface_t> open(const dospath_t& path, int mode) override {
        pass(opens);
        if (throw_on_open)
            throw std::runtime_error("damaged");
        auto file = filesystem_ramfiles_t::open(path, mode);
        return file ? std::make_unique<probe_file_t>(*this, std::move(file)) : nullptr;
    }
    bool rename(const dospath_t& new_path, const dospath_t& existing_path) override {
        return !fail_renames && filesystem_ramfiles_t::rename(new_path, existing_path);
    }

private:
    std::mutex gate;
    std::condition_variable gate_open;
    latch_t opens;
    latch_t reads;
    latch_t writes;
    latch_t flushes;
    bool first_flush_taken = false;

    void hold(latch_t& latch) {
        std::lock_guard lock(gate);
        latch.held = true;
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
        ++latch.waiting;
        // For those that wait for it to wait.
        gate_open.notify_all();
        gate_open.wait(lock, [&latch] { return !latch.held; });
        --latch.waiting;
    }

    class probe_file_t : public zul::file_interface_t {
    public:
        probe_file_t(fake_layer_t& layer, std::unique_ptr<zul::file_interface_t> inner)
            : layer(layer), inner(std::move(inner)) {}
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
            return inner->write(buffer, layer.short_writes && count > 0 ? count - 1 : count);
        }
        uint64_t seek(uint64_t position) override { return inner->seek(position); }
        uint64_t tell() override { return inner->tell(); }
        bool flush_to_disk() override {
            bool first = false;
            {
                std::lock_guard lock(layer.gate);
                first = layer.flushes.held && !std::exchange(layer.first_flush_taken, true);
            }
            if (first)
                layer.pass(layer.flushes);
            return !layer.fail_flushes && inner->flush_to_disk();
        }

    private:
        fake_layer_t& layer;
        std::unique_ptr<zul::file_interface_t> inner;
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
