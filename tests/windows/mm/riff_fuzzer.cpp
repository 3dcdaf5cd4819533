// libFuzzer target: the input as C:\FUZZ.WAV, walked by mmio as a game
// walks a RIFF file: its first eight bytes are the walk, a descent (by
// FINDRIFF, FINDLIST, FINDCHUNK or none, for one of four names), a read or
// an ascent each; the rest is the file. Then PlaySoundA plays the file, and
// with SND_MEMORY the input placed to end where the guest's memory ends;
// sndPlaySoundA plays the file once more. Error results and a fatal stop
// are fine; a crash, a sanitizer report or a hang is a fault.

#include "tests/windows/kernel/files_fixture.h"

#include "audio/digital_generator.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace {

constexpr uint32_t mmio_allocbuf = 0x10000;
constexpr uint32_t find_flags[] = {0x20, 0x40, 0x10, 0};  // FINDRIFF, FINDLIST, FINDCHUNK
constexpr uint32_t snd_async = 1, snd_memory = 4;
constexpr uint32_t walk_bytes = 8;

uint32_t fourcc(const char (&id)[5]) { return uint32_t(id[0]) | id[1] << 8 | id[2] << 16 | uint32_t(id[3]) << 24; }

struct world_t : windows_test::files_fixture_t {
    world_t()
    {
        SetUp();
        // The CPU lives in memory the leak checker does not scan.
        memory_interface = machine->cpu->mem_iface;
    }
    void TestBody() override {}

    i386::i386_memory_interface_t* memory_interface = nullptr;

    // MMCKINFO blocks of the open chunks, the outermost first.
    uint32_t chunk_info(unsigned depth) { return at(0x1000 + 0x20 * depth); }

    void walk(uint32_t handle, const uint8_t* steps)
    {
        static const uint32_t names[] = {fourcc("WAVE"), fourcc("fmt "), fourcc("data"), fourcc("INFO")};
        unsigned depth = 0;
        for (uint32_t k = 0; k < walk_bytes; ++k) {
            const uint8_t step = steps[k];
            switch (step & 3) {
            case 0:
            case 1: {
                if (depth == 8)
                    break;
                const uint32_t info = chunk_info(depth), flags = find_flags[step >> 2 & 3];
                const uint32_t name = names[step >> 4 & 3];
                std::memset(host(info), 0, 20);
                put32(info, flags == 0x10 ? name : 0);
                put32(info + 8, flags == 0x10 ? 0 : name);
                const uint32_t parent = depth && (step & 1) ? chunk_info(depth - 1) : 0;
                if (call("mmioDescend", {handle, info, parent, flags}, "winmm.dll").eax == 0)
                    ++depth;
                break;
            }
            case 2:
                call("mmioRead", {handle, at(0x2000), uint32_t(step >> 2) * 37}, "winmm.dll");
                break;
            case 3:
                if (depth)
                    call("mmioAscend", {handle, chunk_info(--depth), 0}, "winmm.dll");
                break;
            }
        }
    }

    void run(const uint8_t* data, size_t size)
    {
        if (size - walk_bytes > memory_size - 0x3000)
            return;
        const std::string file(reinterpret_cast<const char*>(data + walk_bytes), size - walk_bytes);
        write_file("FUZZ.WAV", file);
        const uint32_t name = put(at(0x100), std::string("C:\\FUZZ.WAV"));
        try {
            const uint32_t handle = call("mmioOpenA", {name, 0, mmio_allocbuf}, "winmm.dll").eax;
            if (handle) {
                walk(handle, data);
                call("mmioClose", {handle, 0}, "winmm.dll");
            }
            call("PlaySoundA", {name, 0, 0}, "winmm.dll");
            const uint32_t image = at(memory_size - uint32_t(file.size()));
            std::memcpy(host(image), file.data(), file.size());
            call("PlaySoundA", {image, 0, snd_memory}, "winmm.dll");
            call("sndPlaySoundA", {name, snd_async}, "winmm.dll");
            call("PlaySoundA", {0, 0, 0}, "winmm.dll");
        } catch (const zul::string_exception_t&) {
            space_host.fatal.clear();
        }
        // Nothing takes the generator's events here: they go with the input.
        if (process().playsound_generator) {
            auto& generator = static_cast<digital_generator_t&>(*process().playsound_generator);
            const std::lock_guard<std::recursive_mutex> held(generator.lock);
            generator.events.clear();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < walk_bytes)
        return 0;
    static world_t world;
    world.run(data, size);
    return 0;
}
