// Drives, current directories and the completion of guest file names.

#include "dos/dos.h"

#include "cpu/i386.h"
#include "dos/guest_registers.h"
#include "dos/shift_jis.h"
#include "fs/filesystem_collection.h"
#include "board/system.h"

#include <algorithm>
#include <bit>

using namespace dos_registers;

namespace {

bool has_drive(const dospath_t& path) { return path.length() >= 2 && path.text()[1] == ':'; }

} // namespace

// The segment is in the low half of far_pointer and the offset in the high half: 12340800h means
// 0800h:1234h.
bool dos_t::read_path(uint32_t far_pointer, dospath_t& path)
{
    zul::string_t<char> text;
    if (!read_guest_string(uint16_t(far_pointer), uint16_t(far_pointer >> 16), 0, text))
        return false;
    // Trailing dots are dropped, so "README." becomes "README". A name that starts with a dot is
    // left whole, which keeps "." and ".." intact.
    while (!text.empty() && text[0] != '.' && text.back() == '.')
        text.pop_back();
    // FM Towns names are Shift_JIS; they become UTF-8 before anything looks
    // for separators or "..", so a trail byte 5Ch or the pair 815Fh cannot
    // turn into a separator after the path has been checked.
    path = fmtowns() ? shift_jis_to_utf8(text).c_str() : text.c_str();
    // "1:" or "::" names no drive: such a name is no path at all, rather
    // than one of a drive past the table of current directories.
    if (has_drive(path)) {
        const char letter = path.text()[0];
        if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
            return false;
    }
    return true;
}

// Leaves the path as the guest wrote it and reports a bad one as error 3. Changing directory uses
// this form because change_directory resolves the path itself.
bool dos_t::read_path_arg(i386::i386_t& cpu, unsigned segment_index, unsigned offset_register, dospath_t& path)
{
    if (read_path(far_pointer(cpu, segment_index, offset_register), path))
        return true;
    return fail(cpu, 3);
}

bool dos_t::read_full_path_arg(i386::i386_t& cpu, unsigned segment_index, unsigned offset_register, dospath_t& path)
{
    if (!read_path_arg(cpu, segment_index, offset_register, path))
        return false;
    resolve_path(path);
    return true;
}

// Every name comes out as a full path: drives above D: keep no current
// directory and complete against their root, so nothing relative reaches the
// drive collection, which would complete it against a directory of its own.
void dos_t::resolve_path(dospath_t& path)
{
    // The drive is read before the prefix is cut off, or "B:FOO" would lose it. That name becomes
    // "FOO" and is completed against the directory of B:, while "B:\FOO" already starts at the
    // root and keeps its prefix. The length test lets a bare "B:" through without looking at a
    // third character.
    const int drive = path.drive(current_drive - 'A');
    if (has_drive(path) && (path.length() < 3 || path.text()[2] != '\\'))
        path = path.text().substr(2).c_str();
    if (drive < 4) {
        path.make_absolute(current_directories[size_t(drive)]);
    } else {
        const char root[] = {char('A' + drive), ':', '\\', 0};
        path.make_absolute(dospath_t(root));
    }
}

// Sets the directory of the drive the path names, without making that drive current. If the path
// is no directory, nothing changes and FFFFFFFFh comes back. A drive above D: is accepted, but its
// directory is not stored.
uint32_t dos_t::change_directory(const dospath_t& path)
{
    dospath_t full = path;
    resolve_path(full);
    if (!drives().is_directory(full))
        return 0xFFFFFFFF;
    const int drive = full.drive(current_drive - 'A');
    if (drive < 4)
        current_directories[size_t(drive)] = full;
    return uint32_t(drive);
}

// Guest numbers start at 1 for A:, with 0 for the current drive: 3 gives index 2, which is C:. The
// result can lie past the last drive, so callers that index a table or shift by it check the range
// first.
uint32_t dos_t::drive_index(uint8_t number) const { return number ? number - 1u : uint32_t(current_drive - 'A'); }

bool dos_t::int21_0e_select_drive(i386::i386_t& cpu)
{
    const uint32_t mask = drives().drive_mask();
    const uint8_t drive = low(cpu, i386::EDX);
    // DL counts from 0 for A: here, unlike the numbers drive_index takes. The bound comes before
    // the shift, which would be undefined from 32 up. An absent drive leaves the current one
    // selected, without an error.
    if (drive < 26 && (mask >> drive & 1))
        current_drive = uint8_t('A' + drive);
    // This is the highest drive's position plus one, not the number of drives: with A:, C: and D:
    // the mask is 1101b and AL is 4.
    set_low(cpu, i386::EAX, uint8_t(std::bit_width(mask)));
    return true;
}

bool dos_t::int21_19_get_current_drive(i386::i386_t& cpu)
{
    set_low(cpu, i386::EAX, uint8_t(current_drive - 'A'));
    return true;
}

bool dos_t::int21_1b1c_get_allocation_info(i386::i386_t& cpu, uint8_t number)
{
    // The answers are fixed by drive: A: is the floppy, D: the CD-ROM and any other index the
    // fixed disk, whether or not it is present. The media column is an offset into the stub block,
    // returned as DS:BX. The floppy comes to 2 * 512 * 355 = 363,520 bytes.
    static constexpr struct {
        uint8_t sectors;
        uint16_t bytes, clusters, media;
    } floppy{2, 512, 355, 0x19D}, cdrom{16, 2048, 21362, 0x190}, fixed{4, 512, 42536, 0x198};
    const uint32_t drive = drive_index(number);
    const auto& answer = drive == 0 ? floppy : drive == 3 ? cdrom : fixed;
    set_low(cpu, i386::EAX, answer.sectors);
    set_word(cpu, i386::ECX, answer.bytes);
    set_word(cpu, i386::EDX, answer.clusters);
    set_word(cpu, i386::EBX, uint16_t(stub_block[1] + answer.media));
    cpu.seg[i386::DS].load_real(stub_block[0]);
    return true;
}

bool dos_t::int21_1f32_get_drive_parameter_block(i386::i386_t& cpu, uint8_t number)
{
    const uint32_t drive = drive_index(number);
    // The stub block has parameter blocks for just A: and C:, at 220h and 240h. Other drives get
    // FFh in AL and the carry set.
    if (drive != 0 && drive != 2) {
        set_low(cpu, i386::EAX, 0xFF);
        return false;
    }
    set_word(cpu, i386::EBX, uint16_t(stub_block[1] + (drive == 0 ? 0x220 : 0x240)));
    cpu.seg[i386::DS].load_real(stub_block[0]);
    set_low(cpu, i386::EAX, 0);
    return true;
}

bool dos_t::int21_36_get_free_space(i386::i386_t& cpu)
{
    const uint32_t drive = drive_index(low(cpu, i386::EDX));
    if (drive >= 26 || !(drives().drive_mask() >> drive & 1))
        return fail(cpu, 0xFFFF);
    // A fixed answer for any present drive: 8 sectors of 512 bytes make a 4,096-byte cluster, so
    // 30,000 free clusters are 122,880,000 bytes out of 134,217,728.
    set_word(cpu, i386::EAX, 8);
    set_word(cpu, i386::EBX, 30000);
    set_word(cpu, i386::ECX, 512);
    set_word(cpu, i386::EDX, 32768);
    return true;
}

bool dos_t::int21_39_make_directory(i386::i386_t& cpu)
{
    dospath_t path;
    if (!read_full_path_arg(cpu, i386::DS, i386::EDX, path))
        return false;
    uint16_t result;
    // The parent is tested first, so a missing one gives error 3 and an existing target gives 5.
    // The value 1 marks success and also goes to AX.
    if (!drives().is_directory(path.directory()))
        result = 3;
    else if (drives().is_directory(path))
        result = 5;
    else
        result = drives().make_directory(path) ? 1 : 5;
    set_word(cpu, i386::EAX, result);
    return result == 1;
}

bool dos_t::int21_3a_remove_directory(i386::i386_t& cpu)
{
    dospath_t path;
    if (!read_full_path_arg(cpu, i386::DS, i386::EDX, path))
        return false;
    const int drive = path.drive(current_drive - 'A');
    uint16_t result = 1;
    if (!drives().is_directory(path)) {
        // A drive's current directory cannot be removed and gives 10h, which keeps the stored path
        // from naming a missing directory. The comparison ignores case.
        result = 3;
    } else if (drive < 4 && dospath_t::strnicmp(path.c_str(), current_directories[size_t(drive)].c_str(), 10000) == 0) {
        result = 0x10;
    } else {
        std::vector<filesystem_base_t::dirent_t> entries;
        dospath_t pattern = path;
        drives().list(pattern.append("*"), entries, true);
        // An empty directory may list nothing, or "." and "..". With both, the count drops from 2
        // to 1 and the remaining "." makes it empty; with one more file it drops from 3 to 2 and
        // the result is 5.
        size_t count = entries.size();
        if (count >= 2 && dospath_t::strnicmp(entries[1].name.c_str(), "..", 10000) == 0)
            --count;
        const bool empty =
            count == 0 || (count == 1 && dospath_t::strnicmp(entries[0].name.c_str(), ".", 10000) == 0);
        result = !empty ? 5 : drives().remove_directory(path) ? 1 : 5;
    }
    set_word(cpu, i386::EAX, result);
    return result == 1;
}

bool dos_t::int21_3b_change_directory(i386::i386_t& cpu)
{
    dospath_t path;
    if (!read_path_arg(cpu, i386::DS, i386::EDX, path))
        return false;
    const bool changed = change_directory(path) != 0xFFFFFFFF;
    set_word(cpu, i386::EAX, changed ? 1 : 3);
    return changed;
}

// The caller's buffer is 64 bytes: at most 63 characters and the zero.
bool dos_t::int21_47_get_current_directory(i386::i386_t& cpu)
{
    const uint32_t drive = drive_index(low(cpu, i386::EDX));
    if (drive >= 4)
        return fail(cpu, 0x0F);
    // Stored paths are full, so the first three characters are the drive and root: "C:\GAMES"
    // gives "GAMES", and the root itself gives an empty string. The conversion comes before the
    // length limit, which therefore counts guest bytes.
    const zul::string_t<char> stored = current_directories[drive].text().substr(3);
    const zul::string_t<char> text = fmtowns() ? utf8_to_shift_jis(stored) : stored;
    const uint32_t base = segment(cpu, i386::DS) * 16u;
    const uint16_t offset = word(cpu, i386::ESI);
    const size_t length = std::min<size_t>(text.size(), 63);
    for (size_t k = 0; k < length; ++k)
        poke8(base + uint16_t(offset + k), uint8_t(text[k]));
    poke8(base + uint16_t(offset + length), 0);
    return true;
}

bool dos_t::int21_60_canonical_name(i386::i386_t& cpu)
{
    dospath_t path;
    if (!read_full_path_arg(cpu, i386::DS, i386::ESI, path))
        return false;
    zul::string_t<char> text = path.text();
    // Just a to z are changed, so the bytes of multi-byte UTF-8 characters pass through untouched.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    // Upper-cased before the way back: a Shift_JIS trail byte may be a letter.
    if (fmtowns())
        text = utf8_to_shift_jis(text);
    // 127 characters and the zero keep the answer within 128 bytes.
    text.resize(std::min<size_t>(text.size(), 127));
    text.push_back('\0');
    write_block(segment(cpu, i386::ES) * 16u + word(cpu, i386::EDI), reinterpret_cast<const uint8_t*>(text.data()),
                uint32_t(text.size()));
    return true;
}
