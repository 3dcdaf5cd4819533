// Writes the resource fuzzer's seeds into the corpus folder: the mode byte
// and three argument bytes, then
// - a menu template of each layout, a dialog template, an icon directory
//   and a BITMAPINFO for the modes over guest memory;
// - every resource of the Windows fixtures in the folder the build names,
//   read from their resource trees, for the modes that load its kind; the
//   images serve the 16-bit modes too, whose layouts they share;
// - a string block, a menu template, a dialog template and an accelerator
//   table in the 16-bit layouts.

#include "tests/windows/user/resources_modes.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace windows_test::resources_fuzz;

struct bytes_t {
    bytes_t& u8(uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    bytes_t& u16(uint16_t value) { return u8(uint8_t(value)).u8(uint8_t(value >> 8)); }
    bytes_t& u32(uint32_t value) { return u16(uint16_t(value)).u16(uint16_t(value >> 16)); }
    bytes_t& text(const char* value)
    {
        for (; *value; ++value)
            u8(uint8_t(*value));
        return u8(0);
    }
    bytes_t& raw(const std::vector<uint8_t>& value)
    {
        bytes.insert(bytes.end(), value.begin(), value.end());
        return *this;
    }
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> seed(uint8_t mode, uint8_t first, uint8_t second, uint8_t third, const std::vector<uint8_t>& layout)
{
    return bytes_t().u8(mode).u8(first).u8(second).u8(third).raw(layout).bytes;
}

// A trusted fixture's resources by type, read from its PE resource tree.
struct pe_resource_t {
    uint32_t type;
    std::vector<uint8_t> bytes;
};

struct pe_file_t {
    std::vector<uint8_t> file;

    uint32_t u16(uint64_t at) const { return at + 2 <= file.size() ? file[at] | file[at + 1] << 8 : 0; }
    uint32_t u32(uint64_t at) const { return u16(at) | u16(at + 2) << 16; }

    // The file offset of an address relative to the image, 0 outside every
    // section.
    uint64_t offset_of(uint32_t rva) const
    {
        const uint64_t pe = u32(0x3C), sections = pe + 24 + u16(pe + 20);
        for (uint32_t k = 0; k < u16(pe + 6); ++k) {
            const uint64_t section = sections + 40 * uint64_t(k);
            const uint32_t address = u32(section + 12), size = u32(section + 16);
            if (rva >= address && rva < address + size)
                return u32(section + 20) + (rva - address);
        }
        return 0;
    }

    std::vector<pe_resource_t> resources() const
    {
        std::vector<pe_resource_t> found;
        if (u16(0) != 0x5A4D || u32(u32(0x3C)) != 0x4550)
            return found;
        const uint64_t tree = offset_of(u32(u32(0x3C) + 24 + 96 + 2 * 8));
        if (tree == 0)
            return found;
        walk(tree, tree, 0, 0, found);
        return found;
    }

    void walk(uint64_t tree, uint64_t directory, uint32_t depth, uint32_t type, std::vector<pe_resource_t>& found) const
    {
        const uint32_t count = u16(directory + 12) + u16(directory + 14);
        for (uint32_t k = 0; k < count && depth < 3; ++k) {
            const uint64_t entry = directory + 16 + 8 * uint64_t(k);
            const uint32_t name = u32(entry), target = u32(entry + 4);
            if (target & 0x80000000) {
                walk(tree, tree + (target & 0x7FFFFFFF), depth + 1, depth == 0 ? name : type, found);
                continue;
            }
            const uint64_t data = tree + target, at = offset_of(u32(data)), size = u32(data + 4);
            if (at != 0 && at + size <= file.size())
                found.push_back({type, std::vector<uint8_t>(file.begin() + int64_t(at), file.begin() + int64_t(at + size))});
        }
    }
};

// The modes that load a resource of that type, each with its arguments.
std::vector<std::vector<uint8_t>> resource_seeds(const pe_resource_t& resource)
{
    const std::vector<uint8_t>& bytes = resource.bytes;
    switch (resource.type) {
    case 1:
        return {seed(load_cursor_a, 3, 2, 0, bytes), seed(load_image_a, 0, 0, 2, bytes),
                seed(load_cursor16, 3, 2, 0, bytes)};
    case 2:
        return {seed(load_bitmap_a, 1, 1, 8, bytes), seed(load_image_a, 1, 1, 4 * 6, bytes),
                seed(load_bitmap16, 1, 1, 8, bytes)};
    case 3:
        return {seed(load_icon_a, 3, 2, 0, bytes), seed(load_image_a, 3, 2, 1, bytes), seed(load_icon16, 3, 2, 0, bytes)};
    case 4:
        return {seed(load_menu_a, 0, 0, 0, bytes), seed(load_menu_w, 0, 0, 0, bytes)};
    case 5:
        return {seed(create_dialog_a, 0, 0, 0, bytes)};
    case 6:
        return {seed(load_string_a, 2, 1, 0, bytes), seed(load_string_w, 0, 0, 0, bytes)};
    case 9:
        return {seed(load_accelerators_a, 0, 0x74, 0, bytes)};
    case 12:
        return {seed(load_cursor_a, 3, 2, input_is_directory, bytes), seed(load_cursor16, 0, 0, input_is_directory, bytes)};
    case 14:
        return {seed(load_icon_a, 3, 2, input_is_directory, bytes), seed(load_icon16, 0, 0, input_is_directory, bytes),
                seed(icon_directory, 1, 0, 0, bytes)};
    }
    return {};
}

std::vector<std::vector<uint8_t>> layout_seeds()
{
    const uint16_t mf_popup = 0x10, mf_end = 0x80;
    return {
        bytes_t().u32(menu_indirect_a).u16(0).u16(0).u16(mf_popup | mf_end).u8('P').u8(0).u16(mf_end).u16(42).u8('x')
            .u8(0).bytes,
        bytes_t().u32(menu_indirect_w).u16(0).u16(0).u16(mf_popup | mf_end).u16('P').u16(0).u16(mf_end).u16(42)
            .u16('x').u16(0).bytes,
        // A popup dialog with one button.
        bytes_t().u32(dialog_indirect_a).u32(0x80C00000).u32(0).u16(1).u16(0).u16(0).u16(100).u16(50).u16(0).u16(0)
            .u16('T').u16(0).u16(0).u32(0x50010000).u32(0).u16(5).u16(5).u16(40).u16(14).u16(1).u16(0xFFFF)
            .u16(0x0080).u16('O').u16('K').u16(0).u16(0).bytes,
        bytes_t().u8(icon_directory).u8(1).u16(0).u16(0).u16(1).u16(1).u8(16).u8(16).u8(0).u8(0).u16(1).u16(32)
            .u32(1128).u16(12).bytes,
        bytes_t().u8(icon_directory_ex).u8(0x41).u8(32).u8(32).u16(0).u16(1).u16(1).u8(32).u8(32).u8(0).u8(0).u16(1)
            .u16(8).u32(2216).u16(13).bytes,
        bytes_t().u8(dib_section).u8(0).u8(3).u8(4).u32(40).u32(8).u32(8).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0)
            .u32(0).u32(0).bytes,
        bytes_t().u8(dib_section).u8(0).u8(0xF0).u8(2).u32(40).u32(16).u32(-16).u16(1).u16(8).u32(0).u32(0).u32(0)
            .u32(0).u32(2).u32(0).u32(0x00FF0000).u32(0x0000FF00).bytes,
    };
}

// The ANSI layouts of a 16-bit program's resources.
std::vector<std::vector<uint8_t>> layout16_seeds()
{
    const uint8_t mf_popup = 0x10, mf_end = 0x80;
    return {
        // Entries 0 to 2 of the block: ids 16 to 18.
        seed(load_string16, 2, 1, 0, bytes_t().u8(3).text("One").u8(5).text("Seven").u8(0).bytes),
        seed(load_string16, 0, 0, 0, bytes_t().u8(4).text("\x80uro").bytes),
        seed(load_menu16, 0, 0, 0,
             bytes_t().u16(0).u16(0).u16(mf_popup).text("&File").u16(0).u16(101).text("&Open").u16(mf_end).u16(102)
                 .text("E\x92xit").u16(mf_end).u16(103).text("&Help").bytes),
        // A popup with a caption and an OK button.
        seed(create_dialog16, 0, 0, 0,
             bytes_t().u32(0x90C00000).u8(1).u16(10).u16(10).u16(120).u16(60).text("").text("").text("Dialog16")
                 .u16(30).u16(30).u16(50).u16(14).u16(100).u32(0x50010001).u8(0x80).text("OK").u8(0).bytes),
        seed(load_accelerators16, 0, 0x4F, 0x04,
             bytes_t().u8(0x09).u16(0x4F).u16(101).u8(0x81).u16(0x74).u16(102).bytes),
    };
}

void write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

int main(int count, char** arguments)
{
    if (count < 2)
        return 1;
    const std::string folder = arguments[1];
    size_t index = 0;
    for (const auto& layout : layout_seeds())
        write(folder, "seed" + std::to_string(index++), layout);
    for (const auto& layout : layout16_seeds())
        write(folder, "seed" + std::to_string(index++), layout);
    for (const auto& entry : std::filesystem::directory_iterator(VELMOX_USER_PROGRAMS)) {
        if (entry.path().extension() != ".exe")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const pe_file_t pe{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
        for (const pe_resource_t& resource : pe.resources())
            for (const auto& made : resource_seeds(resource))
                if (made.size() - header_size <= room_size)
                    write(folder, entry.path().stem().string() + "_" + std::to_string(index++), made);
    }
    return index > 0 ? 0 : 1;
}
