#pragma once

#include <cstdint>
#include <vector>

namespace i386 {
class i386_t;
}
namespace zul {
struct logger_t;
}
class video_system_t;

// One register of an index/data register file.
struct indexed_register_t {
    uint8_t value = 0;
    uint8_t write_mask = 0xFF;  // bits that writes may change
    uint8_t notify_mask = 0;    // bits whose change calls `on_write`
    uint8_t read_hook = 0;      // non-zero: reads go through `on_read`
};
static_assert(sizeof(indexed_register_t) == 4);

// An index port selecting one of `registers`, read and written through a
// data port. Derived files set per register which bits the guest may change,
// which changes they hear about and which reads they compute.
class indexed_registers_t {
public:
    indexed_registers_t(video_system_t& video, int count, const char* name, zul::logger_t* logger);
    indexed_registers_t(const indexed_registers_t&) = delete;
    indexed_registers_t& operator=(const indexed_registers_t&) = delete;
    virtual ~indexed_registers_t() = default;

    // Requests a redraw: every notified change may show.
    virtual void on_write(uint8_t index);
    virtual uint8_t on_read(uint8_t index, uint8_t value);

    // The device's own access; `index` must be below the register count.
    uint8_t read(uint8_t index)
    {
        const indexed_register_t& r = registers[index];
        return r.read_hook ? on_read(index, r.value) : r.value;
    }
    void write(uint8_t index, uint8_t value)
    {
        indexed_register_t& r = registers[index];
        const uint8_t old = r.value;
        r.value = uint8_t(old ^ ((value ^ old) & r.write_mask));
        if ((r.value ^ old) & r.notify_mask)
            on_write(index);
    }

    // The guest's access through the ports.
    void write_index(uint8_t value) { index = value; }
    void write_data(uint8_t value)
    {
        if (index < registers.size())
            write(index, value);
    }
    uint8_t read_data() { return index < registers.size() ? read(index) : 0xFF; }
    void write_index_data(uint16_t value)
    {
        index = uint8_t(value);
        write_data(uint8_t(value >> 8));
    }

    // Binds the index and data ports through two handler records.
    void install_io(i386::i386_t& cpu, uint16_t index_port, uint16_t data_port);

    video_system_t& video;
    zul::logger_t* logger;
    const char* name;
    uint8_t index = 0;
    std::vector<indexed_register_t> registers;

private:
    void port_write_index(uint32_t, uint8_t value) { write_index(value); }
    void port_write_index_data(uint32_t, uint16_t value) { write_index_data(value); }
    uint8_t port_read_data(uint32_t) { return read_data(); }
    void port_write_data(uint32_t, uint8_t value) { write_data(value); }
};
