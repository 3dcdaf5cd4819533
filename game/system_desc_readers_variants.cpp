// The "filegroups" and "variants" sections with their "files" and
// "reconstructions", and the merging of shared files into each variant.

#include <unordered_set>
#include <utility>

#include "game/system_desc_readers.h"
#include "game/system_desc_values.h"
#include "lib/exception.h"

namespace {

// Appends to `texts`, so a member given twice in one variant adds up instead of replacing the
// first list.
bool read_text_list(json_reader_t& reader, const char* wanted, std::vector<zul::string_t<char>>& texts)
{
    if (!expect_array(reader, wanted, true))
        return false;
    read_text_array(reader, texts);
    return true;
}

// Shared by variants, file groups and reconstructions, so the rules in read_files for sizes and
// flags hold for all three.
bool read_files_member(json_reader_t& reader, std::vector<file_desc_t>& files)
{
    if (!expect_array(reader, "files", true))
        return false;
    read_files(reader, files);
    return true;
}

bool read_size(json_reader_t& reader, uint32_t& size)
{
    if (!reader.is_item("size"))
        return false;
    // Going through 64 bits keeps sizes from 2 GiB up to just below 4 GiB intact, which
    // truncate_i32 would turn into INT32_MIN. A size of -1 becomes 0xFFFFFFFF, equal to no_size,
    // and so counts as not given.
    size = uint32_t(truncate_i64(read_scalar_number(reader, "size")));
    // read_scalar_number leaves the reader on the item, so the step to the next member is made
    // here.
    reader.next();
    return true;
}

bool read_cdda(json_reader_t& reader, cdda_signature_t& cdda)
{
    zul::string_t<char> text;
    if (!reader.read_value_text("cdda", text, true))
        return false;
    // Without a "cdda" member the signature keeps its default state.
    cdda = cdda_signature_t::from_string(text);
    return true;
}

// The C library's lower-case mapping in the "C" locale, which the program
// never leaves: A-Z only.
zul::string_t<char> folded(const zul::string_t<char>& name)
{
    // Works on a copy: the folded form serves only for comparing names, and the file entry keeps
    // its spelling.
    zul::string_t<char> result = name;
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return result;
}

} // namespace

void read_files(json_reader_t& reader, std::vector<file_desc_t>& files)
{
    for_each_element(reader, [&] {
        file_desc_t file;
        for_each_member(reader, "file", [&] {
            return reader.read_value_text("name", file.name, true) || skip_scalar(reader, "comment") ||
                   read_size(reader, file.size) || read_hex(reader, "crc", file.crc, true) ||
                   read_cdda(reader, file.cdda) || read_bool(reader, "optional", file.optional, true) ||
                   read_bool(reader, "remove", file.remove, true);
        });
        // Must come before the size check below. An entry such as a name with "remove" set needs
        // no size and gets 0, while a plain file without one is an error.
        if (file.size == file_desc_t::no_size && (file.optional || file.remove))
            file.size = 0;
        if (file.name.empty())
            throw zul::parse_error_t(reader, "Expected 'name' for files entry");
        if (file.size == file_desc_t::no_size)
            throw zul::parse_error_t(reader, "Expected 'size' for files entry");
        files.push_back(std::move(file));
    });
}

void read_reconstructions(json_reader_t& reader, std::vector<reconstruction_desc_t>& reconstructions)
{
    for_each_element(reader, [&] {
        reconstruction_desc_t reconstruction;
        for_each_member(reader, "reconstructions", [&] {
            return read_hex(reader, "crc", reconstruction.crc, true) || skip_scalar(reader, "comment") ||
                   read_files_member(reader, reconstruction.files);
        });
        // Zero doubles as "not given", so a checksum of 0 cannot be expressed. Text that starts
        // with no hexadecimal digit also reads as 0 and is reported here.
        if (reconstruction.crc == 0)
            throw zul::parse_error_t(reader, "Expected 'crc' for reconstructions entry");
        reconstructions.push_back(std::move(reconstruction));
    });
}

void read_filegroups(system_desc_t& desc, json_reader_t& reader)
{
    for_each_element(reader, [&] {
        filegroup_desc_t group;
        for_each_member(reader, "filegroups", [&] {
            return reader.read_value_text("name", group.name, true) || skip_scalar(reader, "comment") ||
                   read_files_member(reader, group.files);
        });
        if (group.name.empty())
            throw zul::parse_error_t(reader, "Expected 'name' for filegroups entry");
        // complete_variants takes the first group with a matching name, so a second one of that
        // name could never be reached.
        for (const filegroup_desc_t& other : desc.filegroups)
            if (other.name == group.name)
                throw zul::parse_error_t(reader, "Duplicate name found for filegroup");
        desc.filegroups.push_back(std::move(group));
    });
}

void read_variants(system_desc_t& desc, json_reader_t& reader)
{
    for_each_element(reader, [&] {
        system_variant_t variant;
        bool test = false;
        for_each_member(reader, "variants", [&] {
            // Objects and arrays are entered first and then handed to their own reader, which
            // leaves the reader behind their end.
            if (reader.expect_object("vars", true)) {
                read_vars(reader, variant.vars);
                return true;
            }
            if (expect_array(reader, "reconstructions", true)) {
                read_reconstructions(reader, variant.reconstructions);
                return true;
            }
            return reader.read_value_text("name", variant.name, true) || read_bool(reader, "test", test, true) ||
                   skip_scalar(reader, "comment") || reader.read_value_text("id", variant.id, true) ||
                   reader.read_value_text("installid", variant.installid, true) ||
                   reader.read_value_text("message", variant.message, true) ||
                   read_text_list(reader, "upgradeids", variant.upgradeids) ||
                   read_text_list(reader, "anchorfiles", variant.anchorfiles) ||
                   read_text_list(reader, "filegroups", variant.filegroups) ||
                   read_files_member(reader, variant.files);
        });
        if (variant.name.empty())
            throw zul::parse_error_t(reader, "Expected 'name' for variants entry");
        if (variant.id.empty())
            throw zul::parse_error_t(reader, "Expected 'id' for variants entry");
        // The id names the variant's install folder.
        if (!is_safe_id(variant.id))
            throw zul::parse_error_t(reader, "Invalid id '%s' for variants entry", variant.id.c_str());
        // Anchor files may be left out when file groups are named, because one of those names can
        // be another variant that supplies them. complete_variants makes the final check.
        if (variant.anchorfiles.empty() && variant.filegroups.empty())
            throw zul::parse_error_t(reader, "Expected 'anchorfiles' for variants entry");
        for (const system_variant_t& other : desc.variants)
            if (other.id == variant.id)
                throw zul::parse_error_t(reader, "Duplicate id found for variant");
        // A test variant passes through all checks and is then dropped. It is thus no source for
        // another variant's "filegroups", and its id stays free for a later variant.
        if (!test)
            desc.variants.push_back(std::move(variant));
    });
}

// Needs both sections fully read, as names are resolved against them. Variants are completed in
// list order: naming an earlier variant brings in its merged files, naming a later one only the
// files it lists itself. The reader serves only to give errors a position.
void complete_variants(system_desc_t& desc, json_reader_t& reader)
{
    for (system_variant_t& variant : desc.variants) {
        if (!variant.filegroups.empty()) {
            std::unordered_set<zul::string_t<char>> names;
            names.reserve(variant.files.size() * 2);
            // The variant's own files enter the set first, so they win over shared files of the
            // same name, whatever the case of the letters. Entries marked "remove" enter too,
            // which is how they block a shared file.
            for (const file_desc_t& file : variant.files)
                names.insert(folded(file.name));

            for (const zul::string_t<char>& group_name : variant.filegroups) {
                const std::vector<file_desc_t>* files = nullptr;
                const system_variant_t* source_variant = nullptr;
                // Groups are searched before variants, so a group hides a variant whose id equals
                // its name.
                for (const filegroup_desc_t& group : desc.filegroups) {
                    if (group.name == group_name) {
                        files = &group.files;
                        break;
                    }
                }
                if (!files) {
                    for (const system_variant_t& other : desc.variants) {
                        if (other.id == group_name) {
                            source_variant = &other;
                            files = &other.files;
                            break;
                        }
                    }
                }
                if (!files)
                    throw zul::parse_error_t(reader, "Unknown filegroup '%s'", group_name.c_str());
                // A variant naming itself has every name in the set already.
                if (source_variant == &variant)
                    continue;

                // The list walked here is never variant.files, which push_back may reallocate. If
                // two groups hold the same name, the group named first supplies the file.
                for (const file_desc_t& file : *files)
                    if (names.insert(folded(file.name)).second)
                        variant.files.push_back(file);
                if (source_variant) {
                    // Only variants carry reconstructions and anchor files; a plain group adds
                    // files alone. The inserted range must lie in another vector, which the self
                    // check above ensures.
                    variant.reconstructions.insert(variant.reconstructions.end(),
                                                   source_variant->reconstructions.begin(),
                                                   source_variant->reconstructions.end());
                    // The first named variant that has anchor files supplies them, and a variant's
                    // own list is never extended.
                    if (variant.anchorfiles.empty())
                        variant.anchorfiles = source_variant->anchorfiles;
                }
            }
        }
        // Must follow the merge. With "SOUND.DRV" marked "remove" and "sound.drv" in a group, the
        // marker first keeps the group's file out and is then erased, so neither remains.
        std::erase_if(variant.files, [](const file_desc_t& file) { return file.remove; });
        if (variant.anchorfiles.empty())
            throw zul::parse_error_t(reader, "No inherited 'anchorfiles' found for variant '%s'",
                                     variant.id.c_str());
    }
}
