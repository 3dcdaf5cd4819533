/*
 * Takes a scan from host paths to a ranked list. Each folder becomes a source of its own and loose
 * files share one; a source is indexed, matched against the catalogue's variants and reduced,
 * folder by folder, to its complete results or its best incomplete one. The steps share `index`,
 * which is set only while a source is being matched, and `results`, which grows across sources.
 * The list is then flagged, sorted and pruned in that order, because the sort takes the installed
 * flag into account and the pruning keeps whichever entry stands earlier.
 */
#include "install/filesystem_scanner.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "game/game_folders.h"
#include "lib/variables.h"

// The worker gets its own copy of the paths, but the catalogue is kept only as a pointer and must
// outlive the scan.
void filesystem_scanner_t::begin_scan(const std::vector<std::filesystem::path>& paths,
                                      const system_desc_collection_t& scan_catalogue)
{
    catalogue = &scan_catalogue;
    begin_async("Scanning directories…", "", [this, paths] { return scan(paths); });
}

bool filesystem_scanner_t::scan(std::vector<std::filesystem::path> paths)
{
    results.clear();
    std::vector<std::filesystem::path> folder_paths;
    std::vector<std::filesystem::path> file_paths;
    for (const std::filesystem::path& path : paths) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        if (error)
            continue;
        (std::filesystem::is_directory(status) ? folder_paths : file_paths).push_back(path);
    }

    for (const std::filesystem::path& folder : folder_paths) {
        std::vector<std::filesystem::path> one{folder};
        add_source(one, true);
    }
    if (!file_paths.empty())
        add_source(file_paths, true);
    if (has_messages())
        return false;

    // The size is read again on each pass, so a source appended while another is scanned gets its
    // turn, and growth of the vector invalidates no iterator here.
    for (size_t i = 0; i < sources.size(); ++i)
        scan_source(sources[i].get());
    // With no result so far, two or more folders are tried together as one source. The size
    // comparison tells whether one was really added; otherwise back() would name a source already
    // scanned.
    if (results.empty() && folder_paths.size() >= 2) {
        const size_t before = sources.size();
        add_source(folder_paths, false);
        if (sources.size() > before)
            scan_source(sources.back().get());
    }

    for (possibility_t& result : results)
        result.installed = game_install_exists(folders, result.variant);
    std::sort(results.begin(), results.end(), possibility_less);
    remove_nested_and_repeated();
    return false;
}

// Needs `results` sorted. The inner loops run backwards so that an erase shifts only entries
// already compared: with three results and i = 0, j takes 2, then 1, and erasing either skips
// nothing.
void filesystem_scanner_t::remove_nested_and_repeated()
{
    // By text, not by component: Z:\GAMES counts as under Z:\GAME. Only
    // incomplete results go.
    for (size_t i = 0; i < results.size(); ++i) {
        for (size_t j = results.size() - 1; j > i; --j) {
            const possibility_t& inner = results[j];
            if (inner.status == complete || inner.source != results[i].source ||
                !inner.root.starts_with(results[i].root.c_str()))
                continue;
            std::printf("Eliminating %s because it's under %s\n", inner.root.c_str(), results[i].root.c_str());
            results.erase(results.begin() + std::ptrdiff_t(j));
        }
    }
    std::fflush(stdout);
    for (size_t i = 0; i < results.size(); ++i)
        for (size_t j = results.size() - 1; j > i; --j)
            if (results[j].variant == results[i].variant)
                results.erase(results.begin() + std::ptrdiff_t(j));
}

void filesystem_scanner_t::scan_source(extended_fscollection_t* source)
{
    // The index lives only while its source is matched, also when the
    // matching throws.
    struct index_holder_t {
        std::unique_ptr<source_index_t>& slot;
        ~index_holder_t() { slot.reset(); }
    } holder{index};

    set_title("Scanning directories…");
    // Filled as a local and moved into `index` only when whole, so the member never holds a
    // half-built index.
    auto built = std::make_unique<source_index_t>(*source);
    built->index_directory(source->current_directory(), *this, 0);
    built->add_cd_audio();
    index = std::move(built);

    set_title("Matching files…");
    set_detail("");
    std::vector<variant_location_t> locations;
    for (const std::unique_ptr<const system_desc_t>& desc : catalogue->descs()) {
        set_detail(zul::expand_variables(desc->name, desc->vars).c_str());
        pulse();
        check_cancel();
        for (const system_variant_t& variant : desc->variants)
            if (!catalogue->replaced(*desc, variant))
                locate_variant(locations, {desc.get(), &variant, 0});
    }

    set_title("Verifying files…");
    for (source_index_t::dir_entry_t& directory : index->dir_records) {
        std::vector<possibility_t> found;
        // Compared by address, so the directory records must stay where they are from the locating
        // step to the end of this loop.
        for (const variant_location_t& location : locations)
            if (location.root == &directory)
                assemble_possibility(found, location);
        if (found.empty()) {
            if (directory.has_image)
                add_folder_images(directory.path);
            continue;
        }
        bool any_complete = false;
        for (possibility_t& result : found) {
            if (result.status == complete) {
                results.push_back(std::move(result));
                any_complete = true;
            }
        }
        if (!any_complete) {
            // Without a complete result just one entry survives, the one with the most located
            // files. max_element returns the first of equals, so counts of 3, 7 and 7 yield the
            // second entry.
            auto best = std::max_element(found.begin(), found.end(), [](const possibility_t& a, const possibility_t& b) {
                return a.located < b.located;
            });
            results.push_back(std::move(*best));
        }
    }
    for (const uint32_t i : index->damaged_files) {
        const std::string image = source->filesystem_name(index->file_records[i].fsid).c_str();
        if (std::find(damaged_images.begin(), damaged_images.end(), image) == damaged_images.end())
            damaged_images.push_back(image);
    }
}
