#pragma once

// A RAM tree whose files can misbehave: reads or writes that come up one
// byte short, opens that throw, reads that wait until the test releases
// them, and a log of the read sizes asked for.

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "fs/filesystem_ramfiles.h"

namespace fs_test {

class fake_layer_t : public filesystem_ramfiles_t {
public:
    bool short_reads = false;
    bool short_writes = false;
    bool throw_on_open = false;
    std::vector<uint32_t> read_sizes;

    // While held, a read waits (on its own thread) until `release_reads`;
    // `reads_waiting` counts the reads that have begun to wait.
    void hold_reads() {
        std::lock_guard lock(gate);
        held = true;
    }
    void release_reads() {
        {
            std::lock_guard lock(gate);
            held = false;
        }
        gate_open.notify_all();
    }
    int reads_waiting() {
        std::lock_guard lock(gate);
        return waiting;
    }

    fake_layer_t() : filesystem_ramfiles_t("fake") {}

    std::unique_ptr<zul::file_interface_t> open(const dospath_t& path, int mode) override {
        if (throw_on_open)
            throw std::runtime_error("damaged");
        auto file = filesystem_ramfiles_t::open(path, mode);
        return file ? std::make_unique<probe_file_t>(*this, std::move(file)) : nullptr;
    }

private:
    std::mutex gate;
    std::condition_variable gate_open;
    bool held = false;
    int waiting = 0;

    class probe_file_t : public zul::file_interface_t {
    public:
        probe_file_t(fake_layer_t& layer, std::unique_ptr<zul::file_interface_t> inner)
            : layer(layer), inner(std::move(inner)) {}
        uint64_t size() override { return inner->size(); }
        uint32_t read(uint8_t* buffer, uint32_t count) override {
            {
                std::unique_lock lock(layer.gate);
                layer.read_sizes.push_back(count);
                ++layer.waiting;
                layer.gate_open.wait(lock, [this] { return !layer.held; });
                --layer.waiting;
            }
            return inner->read(buffer, layer.short_reads && count > 0 ? count - 1 : count);
        }
        uint32_t write(const uint8_t* buffer, uint32_t count) override {
            return inner->write(buffer, layer.short_writes && count > 0 ? count - 1 : count);
        }
        uint64_t seek(uint64_t position) override { return inner->seek(position); }
        uint64_t tell() override { return inner->tell(); }

    private:
        fake_layer_t& layer;
        std::unique_ptr<zul::file_interface_t> inner;
    };
};

}  // namespace fs_test
