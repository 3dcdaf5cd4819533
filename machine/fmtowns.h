#pragma once

#include "dos/dos.h"
#include "lib/dospath.h"
#include "lib/string.h"
#include "machine/fmtowns_keyboard.h"
#include "machine/fmtowns_mouse.h"
#include "machine/fmtowns_sound.h"
#include "machine/fmtowns_video.h"
#include "video/video_device.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>

class system_t;
namespace i386 {
class i386_t;
}
namespace zul {
struct logger_t;
class file_interface_t;
}

// The FM Towns that its games expect, on top of the PC machine. There is no
// FM Towns ROM: the game's own DOS extender runs on the DOS kernel, and every
// BIOS service is native code behind the hook operands 0E00h-0FFFh, reached
// through a stub block in DOS memory whose address the CMOS publishes.
class fmtowns_t : public video_device_t {
public:
    using environment_t = dos_t::environment_t;
    static constexpr uint16_t first_bios_operation = 0x0E00, last_bios_operation = 0x0FFF;
    static constexpr uint32_t stub_block_size = 0x3000;

    // Writes the RAM size, makes the first megabyte RAM, allocates and fills
    // the stub block, redirects the BIOS vectors into it and sets up the
    // interrupt controllers and the DOS version. Throws when DOS has no room
    // for the stub block.
    explicit fmtowns_t(system_t& machine);
    ~fmtowns_t() override;

    void install_io(i386::i386_t& cpu);
    bool render(video_frame_t& frame) override;
    void vsync(int on) override;

    // The BIOS entry of hook operands 0E00h-0FFFh.
    void bios_call(uint16_t operation);
    // Starts the program under the RUN386.EXE found beside it, one folder up
    // or in the host folder above its drive.
    uint16_t launch_program(const dospath_t& program, const zul::string_t<char>& arguments,
                            const dospath_t& directory, const environment_t& environment);

    // INT 97h AH=01h: the 10-byte date and time record of a local time.
    static std::array<uint8_t, 10> date_record(const std::tm& local);

    uint8_t read_zero(uint32_t port);
    uint8_t read_ff(uint32_t port);
    uint8_t read_dma_target(uint32_t port);
    void write_ignored(uint32_t port, uint8_t value);
    uint8_t read_cmos(uint32_t port);
    void write_cmos(uint32_t port, uint8_t value);
    uint8_t read_cd_status(uint32_t port);
    void write_cd_command(uint32_t port, uint8_t value);
    void write_cd_parameter(uint32_t port, uint8_t value);

    system_t& system;
    zul::logger_t* log;
    std::array<uint8_t, 4096> cmos{};
    // Per interrupt line, the real-mode far pointer of its data entry:
    // segment in bits 0-15, offset in bits 16-31.
    std::array<uint32_t, 16> irq_handlers{};
    uint32_t stub_base = 0;
    fmtowns_video_t display;
    fmtowns_sound_t sound{system};
    // The CD controller, as far as start-up code probes it.
    static constexpr size_t most_cd_parameters = 8;
    std::deque<uint8_t> cd_parameters;
    uint8_t cd_status = 0x03;
    // The CD audio range last played, in logical sectors; a pause keeps the
    // position reached in `cdda_start`.
    uint32_t cdda_start = 0;
    uint32_t cdda_end = 0;
    // The data-track file of the last sector read, kept open between reads.
    std::unique_ptr<zul::file_interface_t> cd_file;
    dospath_t cd_file_path;
    fmtowns_keyboard_t keyboard;
    fmtowns_mouse_t mouse;

private:
    void write_stub_block(uint16_t segment);
    void redirect_vectors(uint16_t segment);
    void irq_service(uint8_t line);
    void int8e();
    void int97();
    void intae();
    void intaf();
    void int93();
    void read_sectors();
    void cdda_status();
    void read_toc();
    uint32_t real_address(uint32_t offset);
};
