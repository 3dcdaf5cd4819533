#pragma once

// SoundFont 2 reader: turns a whole SF2 file held in memory into the
// read-only tables the player works from. Nothing is converted: generator
// amounts, modulator words and sample headers stay as the file holds them,
// and the sample data is a view into the caller's buffer, which must outlive
// the reader.
//
// Not supported: 8-bit and compressed (SF3) sample data.

#include <cstdint>
#include <vector>

#include "audio/soundfont/records.h"
#include "audio/soundfont/soundfont_parse_error.h"
#include "lib/safe_buffer.h"
#include "lib/string.h"

namespace zul::soundfont {

class reader_t {
public:
    struct version_t {
        uint16_t major = 0;
        uint16_t minor = 0;
    };

    // `file` views the whole file with its cursor at 0. Throws
    // `soundfont_parse_error_t`; every bounds violation reads
    // "Read past end of buffer".
    explicit reader_t(safe_buffer_t& file);

    version_t version;        // ifil
    string_t<char> engine;    // isng
    string_t<char> name;      // INAM
    string_t<char> rom_name;  // irom
    version_t rom_version;    // iver
    string_t<char> creation_date;  // ICRD
    string_t<char> engineers;      // IENG
    string_t<char> product;        // IPRD
    string_t<char> rights_notice;  // ICOP
    string_t<char> comments;       // ICMT
    string_t<char> software;       // ISFT
    safe_buffer_t sample_data;     // smpl: signed 16-bit words
    safe_buffer_t sample_data24;   // sm24: the low byte of each word
    internal::prinst_table_t presets;      // phdr, pbag, pgen, pmod
    internal::prinst_table_t instruments;  // inst, ibag, igen, imod
    std::vector<internal::sample_t> samples;  // shdr

private:
    void parse(safe_buffer_t& file);
    void read_riff(safe_buffer_t& file);
    void read_info(safe_buffer_t& list);
    void read_sdta(safe_buffer_t& list);
    void read_pdta(safe_buffer_t& list);

    template <typename T>
    void read_array(safe_buffer_t& chunk, std::vector<T>& items, bool is_preset, int32_t minimum);
};

} // namespace zul::soundfont
