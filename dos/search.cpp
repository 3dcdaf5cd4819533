// Directory search: find first lists the whole directory once, in a job;
// find next hands out the kept entries one per call.

#include "dos/dos.h"

#include "cpu/i386.h"
#include "dos/guest_registers.h"
#include "dos/packed_time.h"
#include "fs/filesystem_collection.h"
#include "board/system.h"

#include <ctime>

using namespace dos_registers;

// An entry is dropped if it has an attribute the caller did not ask for. The value 16h arises when
// the volume label bit is requested without hidden, system or directory; then only labels pass.
bool dos_t::passes_search_filter(uint8_t attributes) const
{
    if (search_exclude == 0x16)
        return attributes & 0x08;
    return (attributes & search_exclude) == 0;
}

// The index is moved past an entry before the entry is tested, so after true the match is at
// search_index - 1, which is where both callers read it.
bool dos_t::search_next()
{
    while (search_index < search_entries.size())
        if (passes_search_filter(search_entries[search_index++].attributes))
            return true;
    return false;
}

void dos_t::write_find_result(uint16_t segment, uint16_t offset, const filesystem_base_t::dirent_t& entry)
{
    const uint32_t base = segment * 16u;
    poke8(base + uint16_t(offset + 0x15), entry.attributes);
    // Stored with its low half first, the packed value puts the time word at 16h and the date word
    // at 18h.
    poke32(base + uint16_t(offset + 0x16), dos_packed_time(entry.time));
    poke32(base + uint16_t(offset + 0x1A), entry.size);
    const zul::string_t<char>& name = entry.name.text();
    bool ended = false;
    // All 13 bytes are written, room for eight, a dot, three and the zero; after the name's end
    // the rest is zeroed, so nothing of an earlier, longer name remains.
    for (unsigned k = 0; k < 13; ++k) {
        char c = !ended && k < name.size() ? name[k] : 0;
        ended = c == 0;
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        poke8(base + uint16_t(offset + 0x1E + k), uint8_t(c));
    }
}

bool dos_t::int21_4e_find_first_file(i386::i386_t& cpu)
{
    dospath_t pattern;
    if (!read_full_path_arg(cpu, i386::DS, i386::EDX, pattern))
        return false;
    search_index = 0;
    // Keeps the hidden, system, label and directory bits missing from CL: 10h gives 0Eh, so
    // directories pass and the other three kinds do not. Read-only and archive never exclude an
    // entry.
    search_exclude = uint8_t(~low(cpu, i386::ECX) & 0x1E);
    search_entries.clear();
    // The DTA is noted at the call, so the result goes there even if the pointer has changed by
    // the time the job completes.
    const uint16_t segment = dta[0], offset = dta[1];
    return start_job(
        cpu,
        [this, pattern] {
            const dospath_t directory = pattern.directory();
            if (!drives().is_directory(directory)) {
                set_word(saved_registers, i386::EAX, 3);
                return false;
            }
            if (!directory.empty()) {
                dospath_t dot = directory;
                dot.append(".");
                for (const char* name : {".", ".."}) {
                    // The two dot entries are made here if the pattern matches them; as
                    // directories they still have to pass the filter.
                    if (dot.matches_fcb(pattern))
                        search_entries.push_back({0, uint32_t(time(nullptr)), 0x30, 0, name});
                    dot = (dot.text() + ".").c_str();
                }
            }
            drives().list(pattern, search_entries, true);
            if (search_next())
                return true;
            // Error 2 means that nothing matched the pattern, 12h that there were matches but the
            // filter dropped them all.
            set_word(saved_registers, i386::EAX, search_entries.empty() ? 2 : 0x12);
            return false;
        },
        [this, segment, offset](bool found) {
            if (found)
                write_find_result(segment, offset, search_entries[search_index - 1]);
        });
}

// The entries are already in memory, so no job is needed. The result goes to the DTA current now,
// which may differ from the one find first used.
bool dos_t::int21_4f_find_next_file(i386::i386_t& cpu)
{
    if (search_next()) {
        write_find_result(dta[0], dta[1], search_entries[search_index - 1]);
        return true;
    }
    return fail(cpu, 0x12);
}
