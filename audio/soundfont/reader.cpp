/*
 * Parses an SF2 image by nested chunk walks and fills the reader's public fields. The constructor
 * runs the whole job: the RIFF header is checked, LIST chunks are handed on by type to the info,
 * sample or record readers, and pdta arrays go through one shared template. Headers and zones
 * store only a first index, so their counts are worked out from the record that follows. Range
 * validation comes last, once the tables are complete, because it compares headers, zones,
 * generators and modulators with each other.
 */
#include "audio/soundfont/reader.h"

#include "audio/soundfont/generator_info.h"

namespace zul::soundfont {

using namespace internal;

namespace {

// A chunk identifier as the buffer reads its four bytes, so that the
// comparison follows the buffer's byte order.
uint32_t tag(const safe_buffer_t& buffer, const char* text)
{
    safe_buffer_t view(text, 4);
    view.set_big_endian(buffer.big_endian());
    return view.get<uint32_t>(0);
}

// Visits the chunks of `view` from its cursor to its end. No pad byte is
// skipped after an odd size: the next header follows the data directly.
template <typename F>
void walk_chunks(safe_buffer_t& view, F&& visit)
{
    // Taking the subset moves this cursor past the data, and the visitor reads through the
    // subset's own cursor. A visitor may therefore ignore a chunk or read only part of it without
    // upsetting the walk. A size that runs past the view throws.
    while (view.position() < view.size()) {
        uint32_t id = view.read<uint32_t>();
        uint32_t size = view.read<uint32_t>();
        safe_buffer_t data = view.read_subset(size);
        visit(id, data);
    }
}

// Declared without a general body: only types with a specialisation below have counts to fill in.
template <typename T>
void set_count(T& previous, const T& item, int32_t index);

template <>
void set_count(prinst_t& previous, const prinst_t& item, int32_t index)
{
    // First zones 3 and then 7 give the earlier header 4 zones. Subtracting as signed 32-bit keeps
    // a decreasing index visible as a negative count instead of wrapping; equal indices are valid
    // and mean no zones.
    int32_t count = int32_t(item.first_zone) - int32_t(previous.first_zone);
    if (count < 0) {
        // An index of -1 marks the terminal record, which has no item number to report.
        if (index < 0)
            throw soundfont_parse_error_t("Invalid index found in terminating item");
        throw soundfont_parse_error_t("Invalid index found in item %d", index);
    }
    previous.zone_count = static_cast<uint16_t>(count);
}

template <>
void set_count(zone_t& previous, const zone_t& item, int32_t index)
{
    // One zone record closes two counts, and both differences are checked before either is stored.
    int32_t generators = int32_t(item.first_generator) - int32_t(previous.first_generator);
    int32_t modulators = int32_t(item.first_modulator) - int32_t(previous.first_modulator);
    if (generators < 0 || modulators < 0) {
        if (index < 0)
            throw soundfont_parse_error_t("Invalid index found in terminating item");
        throw soundfont_parse_error_t("Invalid index found in item %d", index);
    }
    previous.generator_count = static_cast<uint16_t>(generators);
    previous.modulator_count = static_cast<uint16_t>(modulators);
}

template <typename T>
constexpr bool has_counts = std::is_same_v<T, prinst_t> || std::is_same_v<T, zone_t>;

} // namespace

reader_t::reader_t(safe_buffer_t& file)
{
    parse(file);
}

void reader_t::parse(safe_buffer_t& file)
{
    // Bounds errors are translated here so that callers meet one exception type; parse errors
    // thrown further down pass through unchanged.
    try {
        read_riff(file);
    } catch (const safe_buffer_error_t&) {
        throw soundfont_parse_error_t("Read past end of buffer");
    }
    // The terminal generator differs by level: a preset zone ends by naming an instrument, an
    // instrument zone by naming a sample.
    presets.validate(gen::instrument);
    instruments.validate(gen::sampleID);
}

void reader_t::read_riff(safe_buffer_t& file)
{
    if (file.read<uint32_t>() != tag(file, "RIFF"))
        throw soundfont_parse_error_t("Missing initial RIFF tag");
    file.read<uint32_t>();  // the RIFF size is not trusted: chunks run to the buffer's end
    if (file.read<uint32_t>() != tag(file, "sfbk"))
        throw soundfont_parse_error_t("Missing 'sfbk' RIFF chunk");

    walk_chunks(file, [&](uint32_t id, safe_buffer_t& chunk) {
        if (id != tag(file, "LIST"))
            return;
        // Reading the type leaves the cursor on the list's first sub-chunk, which is where the
        // nested walk starts. Lists of other types are skipped.
        uint32_t type = chunk.read<uint32_t>();
        if (type == tag(file, "INFO"))
            read_info(chunk);
        else if (type == tag(file, "sdta"))
            read_sdta(chunk);
        else if (type == tag(file, "pdta"))
            read_pdta(chunk);
    });
}

void reader_t::read_info(safe_buffer_t& list)
{
    walk_chunks(list, [&](uint32_t id, safe_buffer_t& chunk) {
        auto version_of = [&](version_t& out) {
            out.major = chunk.read<uint16_t>();
            out.minor = chunk.read<uint16_t>();
        };
        struct text_tag_t {
            const char* tag;
            string_t<char>* text;
        };
        // The text fields differ only in tag and destination, so a table pairs them; an id found
        // nowhere in it is ignored.
        const text_tag_t texts[] = {
            {"isng", &engine},    {"INAM", &name},     {"irom", &rom_name},      {"ICRD", &creation_date},
            {"IENG", &engineers}, {"IPRD", &product},  {"ICOP", &rights_notice}, {"ICMT", &comments},
            {"ISFT", &software},
        };
        if (id == tag(list, "ifil"))
            return version_of(version);
        if (id == tag(list, "iver"))
            return version_of(rom_version);
        for (const text_tag_t& text : texts) {
            if (id == tag(list, text.tag)) {
                chunk.read_cstring(*text.text);
                return;
            }
        }
    });
}

void reader_t::read_sdta(safe_buffer_t& list)
{
    walk_chunks(list, [&](uint32_t id, safe_buffer_t& chunk) {
        if (id == tag(list, "smpl"))
            sample_data = chunk;
        else if (id == tag(list, "sm24"))
            sample_data24 = chunk;
    });
}

void reader_t::read_pdta(safe_buffer_t& list)
{
    // The minimum counts records besides the terminal one. Modulators may be absent, hence 0; the
    // other arrays need at least one real record.
    walk_chunks(list, [&](uint32_t id, safe_buffer_t& chunk) {
        if (id == tag(list, "phdr"))
            read_array(chunk, presets.items, true, 1);
        else if (id == tag(list, "pbag"))
            read_array(chunk, presets.zones, true, 1);
        else if (id == tag(list, "pmod"))
            read_array(chunk, presets.modulators, true, 0);
        else if (id == tag(list, "pgen"))
            read_array(chunk, presets.generators, true, 1);
        else if (id == tag(list, "inst"))
            read_array(chunk, instruments.items, false, 1);
        else if (id == tag(list, "ibag"))
            read_array(chunk, instruments.zones, false, 1);
        else if (id == tag(list, "imod"))
            read_array(chunk, instruments.modulators, false, 0);
        else if (id == tag(list, "igen"))
            read_array(chunk, instruments.generators, false, 1);
        else if (id == tag(list, "shdr"))
            read_array(chunk, samples, false, 1);
    });
}

// The last record of every pdta array is a terminal record: it only closes
// the counts of the item before it.
template <typename T>
void reader_t::read_array(safe_buffer_t& chunk, std::vector<T>& items, bool is_preset, int32_t minimum)
{
    // A trial read measures the record, since a header takes 38 bytes in a preset and 22 in an
    // instrument. It relies on the chunk's cursor starting at 0, and a chunk too short for one
    // record throws here.
    T scratch;
    scratch.read(chunk, is_preset);
    const uint64_t record_size = chunk.position();
    if (chunk.size() % record_size != 0)
        throw soundfont_parse_error_t("RIFF chunk length (%d) not an even multiple of record size (%d)",
                                      int32_t(chunk.size()), int32_t(record_size));
    // A 114-byte phdr chunk holds 114 / 38 = 3 records, so 2 presets and the terminal.
    const int32_t count = static_cast<int32_t>(chunk.size() / record_size) - 1;
    if (count < minimum)
        throw soundfont_parse_error_t("Expected minimum of %d items, only found %d", minimum, count);

    items.resize(count);
    // Rewinds over the trial read so that the first record is parsed into the table.
    chunk.set_position(0);
    for (int32_t i = 0; i < count; ++i) {
        if (!items[i].read(chunk, is_preset))
            throw soundfont_parse_error_t("Failed to parse array item %d", i);
        // An item's count is known only when its successor has been read, so each pass completes
        // the item before it. The compile-time test keeps set_count from being instantiated for
        // types that lack a specialisation.
        if constexpr (has_counts<T>) {
            if (i >= 1)
                set_count(items[i - 1], items[i], i);
        }
    }
    T terminal;
    terminal.read(chunk, is_preset);
    if constexpr (has_counts<T>) {
        // The last real item takes its count from the terminal record, which is then dropped.
        if (count >= 1)
            set_count(items[count - 1], terminal, -1);
    }
}

} // namespace zul::soundfont
