#include "machine/mouse.h"

#include "cpu/i386.h"
#include "dos/dos.h"
#include "game/system_desc_values.h"
#include "lib/ascii.h"
#include "lib/exception.h"
#include "board/system.h"
#include "video/video_system.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// Detection reports a motion, then expects the game's variables to move by
// half of it: one pair of motions for the snapshot, one for the scan.
struct motion_t {
    int16_t x, y;
};
constexpr motion_t snapshot_motion{34, 38}, scan_motion{26, 22};

// Bits 0 and 1 of the phase negate the x and y motions.
motion_t in_phase(motion_t motion, uint8_t phase)
{
    return {int16_t(phase & 1 ? -motion.x : motion.x), int16_t(phase & 2 ? -motion.y : motion.y)};
}

motion_t halved(motion_t motion) { return {int16_t(motion.x / 2), int16_t(motion.y / 2)}; }

uint16_t word_at(const std::vector<uint8_t>& bytes, uint32_t offset)
{
    return uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

// The pieces between occurrences of `separator`, empty ones included.
size_t split_on_char(std::string_view text, char separator, std::vector<std::string>& pieces)
{
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        pieces.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return pieces.size();
        start = end + 1;
    }
}

mouse_t::patch_t parse_patch(std::string_view text)
{
    std::vector<std::string> fields;
    if (split_on_char(text, ':', fields) < 2)
        throw zul::string_exception_t("Expected 2 or 3 parameters for each mouse coordinate");
    mouse_t::patch_t patch;
    const std::optional<uint32_t> address = zul::read_c_integer(fields[0]);
    if (!address)
        throw zul::string_exception_t("Expected integer for mouse coordinate address");
    patch.address = *address;
    if (fields[1] != "2" && fields[1] != "4")
        throw zul::string_exception_t("Expected 2 or 4 for mouse coordinate size");
    patch.size = uint16_t(fields[1][0] - '0');
    if (fields.size() >= 3) {
        // An unsigned number whose 8.8 form fits 16 bits: a sign, or a scale
        // of 256 or more, would be stored as some other scale.
        double number;
        if (fields[2].starts_with('-') || !parse_number(fields[2], number, false))
            throw zul::string_exception_t("Expected number for scale factor");
        const float scale = float(number);
        if (!(scale < 256.0f))
            throw zul::string_exception_t("Expected number for scale factor");
        patch.scale = uint16_t(std::trunc(scale * 256.0f));
    }
    return patch;
}

} // namespace

void mouse_t::apply_setting(std::string_view setting)
{
    if (setting == "capture")
        return;
    absolute = true;
    if (setting == "detect")
        return;
    std::vector<std::string> coordinates;
    if (split_on_char(setting, ',', coordinates) != 2)
        throw zul::string_exception_t("Expected two relative mouse coordinates");
    patch_x = parse_patch(coordinates[0]);
    patch_y = parse_patch(coordinates[1]);
}

void mouse_t::write_patch(const patch_t& patch, int32_t value)
{
    if (patch.size == 2)
        system.cpu->memory_write<0, 16>(patch.address, uint32_t(value));
    else
        system.cpu->memory_write<0, 32>(patch.address, uint32_t(value));
}

// The products are formed in 64 bits: a wide range overflows 32. A range
// maximum of 0 gives 0.
void mouse_t::write_patches()
{
    if (!patch_x.address || !patch_y.address) {
        detect_step();
        return;
    }
    int64_t width = 320, height = 200;
    if (!system.hercules) {
        const uint64_t size = system.video->native_size();
        width = int64_t(uint32_t(size));
        height = int64_t(size >> 32);
    }
    const int64_t xv = max_x ? (int64_t(patch_x.scale) * x * width / max_x) >> 8 : 0;
    const int64_t yv = max_y ? (height * y * int64_t(patch_y.scale) / max_y) >> 8 : 0;
    write_patch(patch_x, int32_t(xv));
    write_patch(patch_y, int32_t(yv));
}

// One step a call: the game is fed a motion, then another, and the words of
// its memory that moved by half of each are its coordinates. The search
// covers the program segment to the end of RAM; with nothing there it
// reports no motion and keeps no copy.
void mouse_t::detect_step()
{
    const uint32_t ram_end = system.cpu->ram_size;
    const uint32_t base = system.dos ? uint32_t(system.dos->current_psp) * 16 : ram_end;
    if (base >= ram_end) {
        report_motion(0, 0);
        return;
    }
    const uint32_t size = ram_end - base;
    switch (detect_state) {
    case 0: detect_snapshot(base, size); break;
    case 1: detect_scan(base, size); break;
    default: detect_verify(base, size); break;
    }
}

void mouse_t::detect_snapshot(uint32_t base, uint32_t size)
{
    const motion_t motion = in_phase(snapshot_motion, detect_phase);
    report_motion(motion.x, motion.y);
    snapshot_a.resize(size);
    snapshot_b.resize(size);
    system.cpu->memory_read_block(snapshot_a.data(), base, size, true);
    detect_state = 1;
}

void mouse_t::detect_scan(uint32_t base, uint32_t size)
{
    // A program started since the snapshot moves the program segment; the
    // copies follow its size.
    snapshot_a.resize(size);
    snapshot_b.resize(size);
    system.cpu->memory_read_block(snapshot_b.data(), base, size, true);
    candidates_x.clear();
    candidates_y.clear();
    const motion_t want = halved(in_phase(snapshot_motion, detect_phase));
    for (uint32_t i = 0; i + 1 < size; ++i) {
        if (snapshot_a[i] == snapshot_b[i] && snapshot_a[i + 1] == snapshot_b[i + 1])
            continue;
        const int16_t d = int16_t(word_at(snapshot_b, i) - word_at(snapshot_a, i));
        if (d == want.x)
            candidates_x.push_back(i);
        else if (d == want.y)
            candidates_y.push_back(i);
    }
    const motion_t motion = in_phase(scan_motion, detect_phase);
    report_motion(motion.x, motion.y);
    detect_state = 2;
}

void mouse_t::detect_verify(uint32_t base, uint32_t size)
{
    i386::i386_t& cpu = *system.cpu;
    auto keep_followers = [&](std::vector<uint32_t>& candidates, int16_t want) {
        for (size_t k = candidates.size(); k-- > 0;) {
            const uint32_t i = candidates[k];
            const uint16_t v = uint16_t(cpu.memory_read<0, 16>(base + i));
            if (int16_t(v - word_at(snapshot_b, i)) != want)
                candidates.erase(candidates.begin() + std::ptrdiff_t(k));
            snapshot_b[i] = uint8_t(v);
            snapshot_b[i + 1] = uint8_t(v >> 8);
        }
    };
    const motion_t want = halved(in_phase(scan_motion, detect_phase));
    keep_followers(candidates_x, want.x);
    keep_followers(candidates_y, want.y);
    if (candidates_x.size() == 1 && candidates_y.size() == 1) {
        patch_x = {base + candidates_x[0], 2, 0x0100};
        patch_y = {base + candidates_y[0], 2, 0x0100};
        snapshot_a = {};
        snapshot_b = {};
        candidates_x = {};
        candidates_y = {};
        detect_state = 0;
        report_motion(0, 0);
        return;
    }
    detect_phase = (detect_phase + 1) & 3;
    detect_snapshot(base, size);
}
