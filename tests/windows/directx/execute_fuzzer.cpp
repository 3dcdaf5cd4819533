// libFuzzer target: the input as an execute buffer of a Direct3D device on
// the recorder, with one render thread. Through the buffer's vtable it is
// locked, the input after its first 16 bytes copied in and unlocked; those
// 16 bytes are the vertex offset and count and the instruction offset and
// length given to SetExecuteData; then the device executes it. Error
// results and the fatal stop of an operation not taken are fine; a crash, a
// sanitizer report or a hang is a fault.

#include "tests/windows/directx/d3d_fixture.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace windows_test;

constexpr uint32_t buffer_bytes = 0x10000;
constexpr uint32_t desc_at = 0x500, data_at = 0x540, buffer_out = 0x520;

struct world_t : d3d_fixture_t {
    world_t()
    {
        SetUp();
        // The CPU lives in memory the leak checker does not scan.
        memory_interface = machine->cpu->mem_iface;
        make_device(1, "IDirect3DDevice", 1);
        viewport = make_viewport();
        const uint32_t desc[5] = {20, 0, 0, buffer_bytes, 0};
        std::memcpy(host(at(desc_at)), desc, sizeof desc);
        draw(draw_slot::create_execute_buffer, {at(desc_at), at(buffer_out), 0});
        buffer = get32(at(buffer_out));
    }
    void TestBody() override {}

    void run(const uint8_t* data, size_t size)
    {
        report.clear();
        std::memset(host(at(desc_at)), 0, 20);
        put32(at(desc_at), 20);
        if (call_method(buffer, draw_slot::eb_lock, {at(desc_at)}) != 0)
            return;
        const uint32_t guest = get32(at(desc_at) + 16);
        const size_t length = std::min<size_t>(size - 16, buffer_bytes);
        process().cpu->memory_write_block(guest, data + 16, uint32_t(length), false);
        call_method(buffer, draw_slot::eb_unlock, {});
        uint32_t execute_data[7] = {28, 0, 0, 0, 0, 0, 0};
        std::memcpy(execute_data + 1, data, 16);
        std::memcpy(host(at(data_at)), execute_data, sizeof execute_data);
        call_method(buffer, draw_slot::eb_set_execute_data, {at(data_at)});
        if (!renderer().scene_open)
            begin();
        draw(draw_slot::execute, {buffer, viewport, 1});
        finish();
        primitive_recorder_t::instance().clear();
        report.clear();
        // A fatal stop's text goes with the input, out of the CPU's memory,
        // which the leak checker does not scan.
        const zul::string_t<char> stopped = std::move(cpu().error_text);
    }

    i386::i386_memory_interface_t* memory_interface = nullptr;
    uint32_t viewport = 0;
    uint32_t buffer = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 16)
        return 0;
    // Never destroyed at exit, when the CPUs' registry may have gone first.
    static world_t* world = new world_t;
    world->run(data, size);
    return 0;
}
