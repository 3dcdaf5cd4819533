// One scan result from one location of a variant: where each of its files
// comes from, how complete the copy is, and definition-style lines for the
// files that the source holds with other contents.

#include <string>

#include "install/filesystem_scanner.h"

namespace {

using file_entry_t = source_index_t::file_entry_t;

// The definition's own spelling, as a JSON string body: only '\' needs
// escaping in DOS names.
std::string escaped_name(const dospath_t& name)
{
    // A backslash is appended as an ordinary character and then once more, so DATA\A.EXE becomes
    // DATA\\A.EXE.
    std::string text;
    for (const char c : std::string_view(name.c_str())) {
        text += c;
        if (c == '\\')
            text += '\\';
    }
    return text;
}

// The unsigned subtraction is read as signed, so 100 and 130 give -30 and then 30. The result is
// the true distance for sizes less than 2 GiB apart. Negating in unsigned arithmetic avoids the
// overflow that the lowest int32_t would cause.
uint32_t size_distance(uint32_t a, uint32_t b)
{
    const int32_t difference = int32_t(a - b);
    return difference < 0 ? uint32_t(0) - uint32_t(difference) : uint32_t(difference);
}

} // namespace

// Tries four sources for a file, from best to worst: a fitting file of the same name, a file of
// the same size and CRC under another name, a reconstruction from pieces, and last the closest
// file of the same name. The first three count as located.
void filesystem_scanner_t::assemble_possibility(std::vector<possibility_t>& directory_results,
                                                const variant_location_t& location)
{
    check_cancel();
    // This reference points into the vector, so nothing may be added to directory_results until
    // the function is done.
    possibility_t& result = directory_results.emplace_back();
    result.variant = {location.variant.desc, location.variant.variant, 0};
    result.source = index->source;
    result.root = location.root->path;

    for (const file_desc_t& file : location.variant.variant->files) {
        set_detail(file.name);
        pulse();
        check_cancel();
        const dospath_t name(file.name.c_str());

        // The lookup uses the last name component, so a file in another subfolder of the root
        // still counts; the copy goes to the definition's full name.
        const std::vector<file_entry_t*> candidates = index->find_by_name(name.filename(), location.root);
        // A file with neither CRC nor signature accepts the first candidate. Testing for zero
        // first spares reading contents that nothing will be compared with.
        const auto fits = [&](file_entry_t* c) {
            return (file.crc == 0 || index->file_crc(*c) == file.crc) &&
                   (file.cdda.empty() || file.cdda.matches(index->file_cdda_signature(*c)));
        };
        if (auto found = std::find_if(candidates.begin(), candidates.end(), fits); found != candidates.end()) {
            result.copies.emplace_back((*found)->path, name);
            ++result.located;
            continue;
        }
        // CRC 0 must not be searched for: file_crc returns 0 for contents it could not read, and
        // those would match.
        if (file.crc) {
            const std::vector<file_entry_t*> same = index->find_by_size_crc(file.size, file.crc, location.root);
            if (!same.empty()) {
                result.copies.emplace_back(same[0]->path, name);
                ++result.located;
                continue;
            }
        }
        // This comes before the search for the closest file, so a file that can be rebuilt is not
        // reported as differing.
        if (!location.variant.variant->reconstructions.empty() && assign_reconstruction(result, file))
            continue;
        // The first damaged name is kept, and the file still goes on to the closest candidate
        // below.
        if (result.damaged_file.empty())
            if (const file_entry_t* cut = index->find_damaged(name.filename(), location.root)) {
                result.damaged_file = cut->path;
                result.damaged_image = index->source->filesystem_name(cut->fsid).c_str();
            }

        // Candidates left here share the name but not the contents, which implies that the
        // definition gives a CRC or a signature.
        if (!candidates.empty()) {
            file_entry_t* closest = candidates[0];
            zul::string_t<char> line;
            if (file.cdda.empty()) {
                // With 1000 bytes wanted, candidates of 900 and 1050 are 100 and 50 away, so the
                // second wins; on a tie the earlier one stays.
                for (file_entry_t* c : candidates)
                    if (size_distance(c->size, file.size) < size_distance(closest->size, file.size))
                        closest = c;
                line.format("                { \"name\": \"%s\", \"size\": %d, \"crc\": \"%08x\" },\n",
                            escaped_name(name).c_str(), int(closest->size), index->file_crc(*closest));
            } else {
                uint32_t best = file.cdda.distance(index->file_cdda_signature(*closest));
                for (file_entry_t* c : candidates) {
                    const uint32_t distance = file.cdda.distance(index->file_cdda_signature(*c));
                    if (distance < best)
                        best = distance, closest = c;
                }
                line.format("                { \"name\": \"%s\", \"size\": 0, \"cdda\": \"%s\" },\n",
                            escaped_name(name).c_str(), index->file_cdda_signature(*closest).to_string().c_str());
            }
            result.differing_json += line;
            // The differing file is still copied, but located does not grow, which ranks the
            // result lower in possibility_less.
            result.copies.emplace_back(closest->path, name);
            if (!file.optional && (file.crc || !file.cdda.empty())) {
                // Optional files leave the tag alone, so a copy whose required files all match
                // keeps 0.
                result.variant.copy_tag += index->file_crc(*closest);
                // Only complete is lowered, so a missing executable noted earlier stays visible.
                if (result.status == complete)
                    result.status = differing;
            }
            continue;
        }
        // Other missing files show only in a lower located count.
        if (!file.optional && name.ends_with(".exe")) {
            result.status = missing_executable;
            result.missing_exe = name;
        }
    }
    // Set after the loop so that damage outranks whatever status the files left.
    if (!result.damaged_file.empty())
        result.status = damaged_image;
}

// Takes the first reconstruction for the file's CRC whose pieces are all present. The null folder
// widens the search from the variant's root to the whole source.
bool filesystem_scanner_t::assign_reconstruction(possibility_t& result, const file_desc_t& file)
{
    for (const reconstruction_desc_t& reconstruction : result.variant.variant->reconstructions) {
        if (reconstruction.crc != file.crc || reconstruction.files.empty())
            continue;
        std::vector<dospath_t> pieces;
        for (const file_desc_t& piece : reconstruction.files) {
            const std::vector<file_entry_t*> found = index->find_by_size_crc(piece.size, piece.crc, nullptr);
            if (found.empty())
                break;
            pieces.push_back(found[0]->path);
        }
        // A piece that was not found ended the loop early, which leaves the list short.
        if (pieces.size() != reconstruction.files.size())
            continue;
        // A single piece with the target's own CRC already is the file, so a plain copy does and
        // no instruction data is needed.
        if (pieces.size() == 1 && reconstruction.files[0].crc == reconstruction.crc) {
            result.copies.emplace_back(pieces[0], dospath_t(file.name.c_str()));
        } else if (folders.resources.exists(reconstruction_data_name(reconstruction))) {
            // Pieces keep the definition's order and carry the target's CRC, which ties them to
            // their reconstruction.
            for (dospath_t& path : pieces)
                result.recon_pieces.push_back({reconstruction.crc, std::move(path)});
        } else {
            continue;
        }
        ++result.located;
        return true;
    }
    return false;
}
