// MZ program loading, the environment block and the PSP.

#include "dos/dos.h"

#include "cpu/i386.h"
#include "dos/guest_registers.h"
#include "dos/shift_jis.h"
#include "fs/filesystem_collection.h"
#include "game/filesystem_load_file.h"
#include "game/system_config.h"
#include "lib/exception.h"
#include "board/system.h"

#include <algorithm>

using namespace dos_registers;

// Reads the whole file, builds the environment block and hands both to load_exe; the result is the
// new program's PSP segment, and failures are thrown. Finishing the pending job first means that
// none is left open when the registers are replaced. The two zeros passed at the end are FCB
// addresses, which load_image turns into blank FCBs.
uint16_t dos_t::launch(const dospath_t& program, const zul::string_t<char>& arguments, const dospath_t& directory,
                       const environment_t& environment)
{
    finish_pending_job();
    // Completed against the start directory, which is the drive collection's
    // own current directory, so the file is the one the launcher named.
    dospath_t path = fmtowns() ? dospath_t(shift_jis_to_utf8(program.text()).c_str()) : program;
    // Only a directory with a drive and a root, such as C:\GAMES, completes the path; with a
    // shorter or relative one the path is used as it stands.
    if (directory.length() >= 3 && directory.text()[1] == ':' && directory.text()[2] == '\\')
        path.make_absolute(directory);
    const std::vector<uint8_t> image = filesystem_load_file(drives(), path, load_limit);
    if (image.empty())
        throw zul::file_error_t("Failed to open EXE file %s", program.c_str());
    // The environment must be allocated before the program: an image whose header asks for the
    // maximum takes the whole free block it lands in and could leave no room. The block stores the
    // name as it was passed in, not the completed path.
    const uint16_t env = build_environment(environment, program);
    return load_exe(path, image, directory, arguments, env, 0, 0);
}

uint16_t dos_t::build_environment(const environment_t& variables, const dospath_t& program)
{
    // The block needs 4 bytes beyond the strings and the name. Counting 22 leaves 18 spare, so the
    // division by 16 below can round down and still fit: a name of 9 characters and no variables
    // gives 31, hence one paragraph, for 13 bytes.
    uint32_t total = 22 + uint32_t(program.length());
    for (const auto& [name, value] : variables)
        total += uint32_t(name.size() + value.size() + 2);
    const uint16_t segment = allocate_memory(uint16_t(std::min<uint32_t>(total / 16, 0xFFFF)), 0, nullptr);
    if (!segment)
        throw zul::file_error_t("Out of memory attempting to allocate %Xh bytes", total & ~15u);
    std::vector<uint8_t> block;
    for (const auto& [name, value] : variables) {
        block.insert(block.end(), name.begin(), name.end());
        block.push_back('=');
        block.insert(block.end(), value.begin(), value.end());
        block.push_back(0);
    }
    block.push_back(0);
    // The word 1 after the empty string counts the strings that follow it, here just the program's
    // name.
    block.push_back(1);
    block.push_back(0);
    block.insert(block.end(), program.text().begin(), program.text().end());
    block.push_back(0);
    write_block(segment * 16u, block.data(), uint32_t(block.size()));
    return segment;
}

// The block's strings up to the empty one; a string that the end of the
// segment cuts off is dropped rather than read round into its start.
uint16_t dos_t::copy_environment(uint16_t segment, const dospath_t& program)
{
    environment_t variables;
    const uint32_t base = segment * 16u;
    zul::string_t<char> text;
    for (uint32_t offset = 0; offset < 0x10000; ++offset) {
        const uint8_t byte = peek8(base + offset);
        if (byte != 0) {
            text += char(byte);
            continue;
        }
        if (text.empty())
            break;
        // A string without an equals sign is left out, and when a name occurs twice the later
        // value wins.
        const size_t equals = text.find('=');
        if (equals != zul::string_t<char>::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        text.clear();
    }
    // The block is rebuilt rather than copied byte for byte, so that it ends in the new program's
    // name instead of the old one's.
    return build_environment(variables, program);
}

void dos_t::split_image(const zul::safe_buffer_t& image, zul::safe_buffer_t& header, zul::safe_buffer_t& module,
                        bool& short_file)
{
    const uint16_t paragraphs = image.get<uint16_t>(8);
    header = image.subset(0, paragraphs * 16u);
    const uint16_t pages = header.get<uint16_t>(4), last_page = header.get<uint16_t>(2);
    // The header counts 512-byte pages, the last one partly used unless its byte count is 0. With
    // 3 pages and 50h bytes in the last, the end is 2 * 512 + 80 = 1104; with 0 it is 1536. Bytes
    // in the file past that end stay out of the module.
    const uint32_t end = last_page == 0 ? pages * 512u : uint32_t(pages - 1) * 512u + last_page;
    short_file = image.size() < end;
    // For a short file the module is left unset, so the caller has to test short_file before it
    // uses the module.
    if (!short_file)
        module = image.subset(header.size(), uint32_t(end - uint32_t(header.size())));
}

uint16_t dos_t::load_exe(const dospath_t& path, const std::vector<uint8_t>& image, const dospath_t& directory,
                         const zul::string_t<char>& tail, uint16_t environment, uint32_t first_fcb,
                         uint32_t second_fcb)
{
    // The loader's own texts name no file: a damaged program is named first.
    try {
        return load_image(image, directory, tail, environment, first_fcb, second_fcb);
    } catch (const zul::safe_buffer_error_t& error) {
        throw zul::safe_buffer_error_t("Cannot load %s: %s", path.c_str(), error.what());
    } catch (const zul::file_error_t& error) {
        throw zul::file_error_t("Cannot load %s: %s", path.c_str(), error.what());
    }
}

// Makes the directory current, checks and splits the image, allocates one block for PSP and
// module, places the module, then sets up the registers and fills in the PSP. The directory and
// drive are changed before the image is checked, so they stay changed when a bad file is refused.
uint16_t dos_t::load_image(const std::vector<uint8_t>& bytes, const dospath_t& directory,
                           const zul::string_t<char>& tail, uint16_t environment, uint32_t first_fcb,
                           uint32_t second_fcb)
{
    const uint32_t drive = change_directory(directory);
    if (drive == 0xFFFFFFFF)
        throw zul::file_error_t("Invalid current directory");
    current_drive = uint8_t('A' + drive);

    const zul::safe_buffer_t image(bytes.data(), bytes.size());
    if (image.get<uint16_t>(0) != 0x5A4D)
        throw zul::file_error_t("Invalid file");
    zul::safe_buffer_t header, module;
    bool short_file = false;
    split_image(image, header, module, short_file);
    if (short_file)
        throw zul::file_error_t("Corrupt file");

    // The module is rounded up to paragraphs and 10h more are added for the PSP in front of it:
    // 1072 bytes make 67 + 16 = 83 paragraphs. The header's minimum and maximum extra are added to
    // that and capped at FFFFh, since the sums can pass 16 bits.
    const uint32_t needed = uint32_t((module.size() + 15) / 16) + 0x10;
    const uint16_t min = uint16_t(std::min<uint32_t>(needed + header.get<uint16_t>(0x0A), 0xFFFF));
    const uint16_t max = uint16_t(std::min<uint32_t>(needed + header.get<uint16_t>(0x0C), 0xFFFF));
    const uint16_t psp = allocate_memory(min, max, nullptr);
    if (!psp)
        throw zul::file_error_t("Out of memory attempting to allocate 0x%X bytes", min * 16u);
    const uint16_t parent = current_psp;
    current_psp = psp;
    const uint16_t load = uint16_t(psp + 0x10);
    place_image(header, module, load, load);

    i386::i386_t& cpu = this->cpu();
    const uint16_t code = header.get<uint16_t>(0x16);
    // The caller's CS:IP has to be read before the new entry point replaces it; it goes into the
    // PSP at 0Ah as the return address.
    const uint16_t caller_ip = uint16_t(cpu.eip), caller_cs = cpu.seg[i386::CS].selector;
    cpu.seg[i386::CS].load_real(uint16_t(load + code));
    cpu.eip = header.get<uint16_t>(0x14);
    cpu.seg[i386::SS].load_real(uint16_t(load + header.get<uint16_t>(0x0E)));
    set_word(cpu, i386::ESP, header.get<uint16_t>(0x10));
    set_word(cpu, i386::EAX, 0xFF00);
    // DOS starts every program with interrupts enabled: one that never
    // executes STI still gets its timer and keyboard interrupts.
    cpu.set_flags16(0x0202);

    const uint32_t base = psp * 16u;
    // The PSP is cleared first, so every field not written below reads as zero.
    cpu.memory_fill(base, 0, 256, false);
    poke16(base, 0x20CD);
    // The first segment past the program's block, from the size in the control block just before
    // the PSP: a PSP at 0800h with 9800h paragraphs gives A000h.
    poke16(base + 0x02, uint16_t(psp + peek16((psp - 1u) * 16 + 3)));
    poke16(base + 0x0A, caller_ip);
    poke16(base + 0x0C, caller_cs);
    poke16(base + 0x2C, environment);
    poke16(base + 0x3A, parent);
    // The bytes CD 21 CB are INT 21h and RETF, so a program can reach DOS with a far call to
    // offset 50h of its PSP.
    poke8(base + 0x50, 0xCD);
    poke8(base + 0x51, 0x21);
    poke8(base + 0x52, 0xCB);
    const struct {
        uint32_t address;
        uint16_t offset, size;
    } fcbs[2] = {{first_fcb, 0x5C, 16}, {second_fcb, 0x6C, 20}};
    for (const auto& fcb : fcbs) {
        // The segment is in the low word and the offset in the high word: 00051234h means
        // 1234h:0005h, linear 12345h.
        const uint32_t linear = (fcb.address & 0xFFFF) * 16u + (fcb.address >> 16);
        if (linear != 0) {
            uint8_t copy[20];
            read_block(copy, linear, fcb.size);
            write_block(base + fcb.offset, copy, fcb.size);
        } else {
            // With no FCB given, the eleven name and extension characters become spaces and the
            // drive byte keeps the zero from the fill.
            cpu.memory_fill(base + fcb.offset + 1, ' ', 11, false);
        }
    }
    // The default DTA is PSP:80h, the same bytes as the command tail, so a search made before the
    // program sets its own DTA overwrites the tail.
    dta[0] = psp;
    dta[1] = 0x80;
    const size_t zero = tail.find('\0');
    // The tail stops at its first zero byte and at 126 characters: with the length byte at 80h,
    // the carriage return then lands at FFh at the latest, the last byte of the PSP.
    const uint8_t length = uint8_t(std::min<size_t>(zero == zul::string_t<char>::npos ? tail.size() : zero, 126));
    poke8(base + 0x80, length);
    write_block(base + 0x81, reinterpret_cast<const uint8_t*>(tail.data()), length);
    poke8(base + 0x81 + length, 0x0D);
    cpu.seg[i386::DS].load_real(psp);
    cpu.seg[i386::ES].load_real(psp);
    cpu.select_handler_table();
    return psp;
}

// Copies the module to its segment and then relocates it in guest memory. Where the bytes go and
// what is added to the relocated words are separate arguments; load_image passes the same segment
// for both.
void dos_t::place_image(const zul::safe_buffer_t& header, const zul::safe_buffer_t& module, uint16_t load_segment,
                        uint16_t relocation_segment)
{
    const uint32_t base = load_segment * 16u;
    if (module.size() + base > 0xA0000)
        throw zul::file_error_t("Image too big (0x%X) to fit in memory at 0x%04X:0000", uint32_t(module.size()),
                                unsigned(load_segment));
    write_block(base, module.data(), uint32_t(module.size()));
    const uint16_t count = header.get<uint16_t>(6);
    const uint16_t table = header.get<uint16_t>(0x18);
    for (uint32_t k = 0; k < count; ++k) {
        // Each table entry is an offset word and a segment word, relative to the start of the
        // module. The word found there is a segment as linked for base 0: with a relocation
        // segment of 1010h, 0020h becomes 1030h.
        const uint32_t entry = table + 4 * k;
        const uint16_t offset = header.get<uint16_t>(entry), segment = header.get<uint16_t>(entry + 2);
        const uint32_t at = segment * 16u + offset;
        // Only a word wholly inside the module: one at its last byte would
        // change the byte after it, which can be the next control block.
        if (at + 2 <= module.size())
            poke16(base + at, uint16_t(peek16(base + at) + relocation_segment));
    }
}

bool dos_t::int21_52_get_list_of_lists(i386::i386_t& cpu)
{
    cpu.seg[i386::ES].load_real(stub_block[0]);
    set_word(cpu, i386::EBX, uint16_t(stub_block[1] + list_of_lists));
    check_memory_chain();
    return true;
}

bool dos_t::int21_55_create_child_psp(i386::i386_t& cpu)
{
    const uint32_t base = word(cpu, i386::EDX) * 16u;
    poke16(base + 0x02, word(cpu, i386::ESI));
    poke16(base + 0x16, current_psp);
    return true;
}
