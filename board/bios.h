#pragma once

#include <cstdint>
#include <optional>

class system_t;
namespace zul {
struct logger_t;
}

// The PC BIOS. It has no machine code: every vector points at a five-byte
// hook stub in the ROM page at F0000h, and the stub's hook hands the
// interrupt to one of the native services below. The data area at 0040:0000
// lives in guest memory only, so a guest that changes it is seen at once.
class bios_t {
public:
    explicit bios_t(system_t& machine);
    bios_t(const bios_t&) = delete;
    bios_t& operator=(const bios_t&) = delete;

    // Timer ticks of a local time of day, as the data area counts them.
    static uint32_t ticks_of_day(int hours, int minutes, int seconds);

    uint16_t bda_read16(uint32_t offset);
    void bda_write16(uint32_t offset, uint16_t value);
    uint8_t bda_read8(uint32_t offset);
    void bda_write8(uint32_t offset, uint8_t value);

    uint8_t rom_read(uint32_t address);
    void rom_nop(uint32_t address, uint8_t value);

    // Keyboard services.
    void int09();
    void int16();
    bool key_available();
    // The next key word, or 0 with an empty buffer.
    uint16_t key_read(bool remove);
    bool key_store(uint16_t key);

    // System services.
    void tick();
    void int11();
    void int15();
    void int1a();
    void int25();

    system_t& system;
    zul::logger_t* log;
    zul::logger_t* keyboard_log;
    uint8_t* rom;

private:
    void write_stub(uint32_t offset, uint8_t vector);
    void set_vector(uint8_t vector, uint16_t segment, uint16_t offset);
    // INT 09h's key-word store: drops words with an FFh byte unless forced.
    void store_translated(uint16_t key, bool check);
    // The keyboard buffer's ring, within the bounds at 0480h and 0482h.
    uint16_t ring_next(uint16_t offset);
    uint32_t ring_slots();
    // The next key word in the form of an 84-key AT keyboard, for INT 16h
    // AH=00h and 01h; none when the buffer holds no such word.
    std::optional<uint16_t> standard_key_read(bool remove);
    // The FLAGS word the interrupt pushed, under the stub's IRET.
    uint32_t frame_flags_address();
    void set_frame_flag(uint16_t mask, bool set);
};
