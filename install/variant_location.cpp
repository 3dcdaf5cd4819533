// Where a variant lies in the source being matched: the folders under which
// its required files are present, found through its anchor files.

#include <algorithm>
#include <cstring>

#include "install/filesystem_scanner.h"

namespace {

bool ends_with_exact(const zul::string_t<char>& text, const dospath_t& tail)
{
    const size_t count = size_t(tail.length());
    return count <= text.size() && std::memcmp(text.data() + text.size() - count, tail.c_str(), count) == 0;
}

} // namespace

dospath_t reconstruction_data_name(const reconstruction_desc_t& reconstruction)
{
    zul::string_t<char> name;
    name.format("%08x", reconstruction.crc);
    for (const file_desc_t& file : reconstruction.files)
        name.append_format("_%08x", file.crc);
    name += ".bin";
    return dospath_t("recon").append(name.c_str());
}

bool filesystem_scanner_t::reconstruction_available(const reconstruction_desc_t& reconstruction)
{
    // Without source bytes nothing can be rebuilt, whatever the data file says.
    if (reconstruction.files.empty())
        return false;
    for (const file_desc_t& file : reconstruction.files)
        if (!index->has_size_crc(file.size, file.crc, nullptr))
            return false;
    if (reconstruction.files.size() == 1 && reconstruction.files[0].crc == reconstruction.crc)
        return true;
    return folders.resources.exists(reconstruction_data_name(reconstruction));
}

void filesystem_scanner_t::locate_variant(std::vector<variant_location_t>& locations, const variant_ref_t& ref)
{
    check_cancel();
    const system_variant_t& variant = *ref.variant;

    if (variant.files.size() == 1) {
        const file_desc_t& only = variant.files[0];
        const std::vector<source_index_t::file_entry_t*> found =
            index->find_by_size_crc(only.size, only.crc, nullptr);
        if (!found.empty()) {
            locations.push_back({ref, &index->dir_records[found[0]->directory]});
            return;
        }
        if (!ref.desc->installid.empty() || !ref.desc->upgradeid.empty())
            return;
    }
    // Nothing names a first anchor to look for.
    if (variant.anchorfiles.empty())
        return;

    const dospath_t anchor(variant.anchorfiles[0].c_str());
    const dospath_t anchor_name = anchor.filename();
    const std::vector<source_index_t::file_entry_t*> candidates = index->find_by_name(anchor_name, nullptr);
    if (candidates.empty())
        return;
    std::vector<source_index_t::dir_entry_t*> roots;
    for (const source_index_t::file_entry_t* c : candidates)
        if (c->path.ends_with(anchor.c_str()))
            if (source_index_t::dir_entry_t* root = index->root_for(*c, anchor.c_str()))
                roots.push_back(root);

    if (roots.empty() && anchor.text().find('\\') >= 0) {
        for (const file_desc_t& file : variant.files) {
            if (!ends_with_exact(file.name, anchor_name))
                continue;
            const dospath_t name(file.name.c_str());
            for (const source_index_t::file_entry_t* c : candidates)
                if (c->path.ends_with(name.c_str()))
                    if (source_index_t::dir_entry_t* root = index->root_for(*c, name.c_str()))
                        roots.push_back(root);
        }
    }

    if (!roots.empty()) {
        for (size_t a = 1; a < variant.anchorfiles.size(); ++a) {
            std::erase_if(roots, [&](const source_index_t::dir_entry_t* root) {
                return !index->has_path(dospath_t(root->path).append(variant.anchorfiles[a].c_str()));
            });
        }
    }

    for (source_index_t::dir_entry_t* root : roots) {
        bool tolerated_exe = false;
        bool present = true;
        for (const file_desc_t& file : variant.files) {
            if (file.optional)
                continue;
            const dospath_t name(file.name.c_str());
            if (index->has_name(name.filename(), root) ||
                (file.crc && index->has_size_crc(file.size, file.crc, root)) ||
                std::any_of(variant.reconstructions.begin(), variant.reconstructions.end(),
                            [&](const reconstruction_desc_t& r) { return r.crc == file.crc && reconstruction_available(r); }))
                continue;
            if (!tolerated_exe && name.ends_with(".exe")) {
                tolerated_exe = true;
                continue;
            }
            present = false;
            break;
        }
        if (present)
            locations.push_back({ref, root});
    }
}
