// libFuzzer target: each line of the input as an MCI command string, sent
// by mciSendStringA and, widened, by mciSendStringW, with a reply buffer.
// C:\GAME holds SONG.MID and SOUND.WAV to open. Error results and a fatal
// stop for a token the strings do not take are fine; a crash, a sanitizer
// report or a hang is a fault.

#include "tests/lib/midi/smf_writer.h"
#include "tests/windows/kernel/files_fixture.h"
#include "tests/windows/mm/wav_image.h"

#include "audio/devices/midi.h"

#include <cstdint>
#include <string>

namespace {

constexpr uint32_t reply_size = 256;
constexpr size_t most_lines = 16;

struct world_t : windows_test::files_fixture_t {
    world_t()
    {
        SetUp();
        // The CPU lives in memory the leak checker does not scan.
        memory_interface = machine->cpu->mem_iface;
        machine->midi = new midi_t(*machine, false);
        const smf_writer::bytes_t song = smf_writer::single_track({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0});
        write_file("GAME\\SONG.MID", std::string(song.begin(), song.end()));
        const std::vector<uint8_t> sound = windows_test::wav_file(1, 11025, 8, {0x80, 0x90, 0x70});
        write_file("GAME\\SOUND.WAV", std::string(sound.begin(), sound.end()));
    }
    void TestBody() override {}

    i386::i386_memory_interface_t* memory_interface = nullptr;

    // False when the call still waits after two seconds of ticks ("play
    // ... wait" of a long song): the world is then made anew.
    bool send(const std::string& line, bool wide)
    {
        const uint32_t command = wide ? put(at(0x200), std::u16string(line.begin(), line.end()))
                                      : put(at(0x200), line);
        try {
            start_call(caller, row(wide ? "mciSendStringW" : "mciSendStringA", "winmm.dll"),
                       {command, at(0x4000), reply_size, 0});
            for (int slice = 0; suspended() && slice < 20'000; ++slice) {
                if (running() != caller.object() && caller->wait_word.load() == 0)
                    environment().switch_thread(caller.handle());
                run(10);
                if (slice % 100 == 99) {
                    tick();
                    machine->timers.fire(space_host.time);
                }
            }
        } catch (const zul::string_exception_t&) {
            space_host.fatal.clear();
        }
        return !suspended();
    }

    bool run_lines(const uint8_t* data, size_t size)
    {
        const std::string text(reinterpret_cast<const char*>(data), size);
        size_t start = 0;
        for (size_t line = 0; line < most_lines && start <= text.size(); ++line) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            // A zero ends the command where the guest's text would end.
            const std::string command = text.substr(start, end - start).c_str();
            if (command.size() < 0x1000 && (!send(command, false) || !send(command, true)))
                return false;
            start = end + 1;
        }
        return send("close all", false);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Never destroyed at exit, when the CPUs' registry may have gone first.
    static world_t* world = nullptr;
    if (!world)
        world = new world_t;
    if (!world->run_lines(data, size)) {
        delete world;
        world = nullptr;
    }
    return 0;
}
