/*
 * Finds which catalogue variants a host folder tree holds and works out where each copy belongs.
 * Each variant is searched for separately, and the hits are then merged so that a folder keeps
 * only its best-fitting variant. The merged hits are compared with their install folders and
 * become `found`, while `cleanup` collects the folders left for the owner. The searches share
 * `file_cache`, so a file that several variants name is opened and read once per run.
 */
#include "install/install_verifier.h"

#include <algorithm>

#include "game/game_folders.h"
#include "install/relative_name.h"
#include "lib/crc32.h"
#include "lib/dospath.h"
#include "lib/file.h"

namespace stdfs = std::filesystem;

namespace {

// The most that is read of a file for its CRC or signature: a file of 5 MiB contributes only its
// first 2,097,152 bytes.
constexpr uint64_t crc_bytes = 2ull << 20;

} // namespace

// Compares normalised text and never touches the disk. Whole components must match, so /games/ab
// is not within /games/a, while a path equal to the root is.
bool path_within(const stdfs::path& path, const stdfs::path& root)
{
    const stdfs::path a = path.lexically_normal(), b = root.lexically_normal();
    auto i = a.begin();
    for (auto j = b.begin(); j != b.end(); ++j, ++i) {
        // A root such as /games/a/ ends in an empty component, which would otherwise fail to match
        // the path's next real one.
        if (j->empty() && std::next(j) == b.end())
            break;  // a trailing separator
        if (i == a.end() || *i != *j)
            return false;
    }
    return true;
}

// Clears what an earlier run left, including the cache, so files changed since then are read
// afresh. The paths are copied into the task, but the catalogue is held by pointer and must
// outlive it.
void install_verifier_t::begin_verify(const stdfs::path& folder, const system_desc_collection_t& descs,
                                      bool include_installers, const stdfs::path& extra_cleanup)
{
    catalogue = &descs;
    found.clear();
    cleanup.clear();
    file_cache.clear();
    std::string text = "Verifying Installation…";
    // A batch position shows only when it makes sense: index 2 with total 5 gives "(2 of 5)",
    // while a total of 0 keeps the plain title.
    if (total != 0 && index <= total)
        text = "Verifying Installation (" + std::to_string(index) + " of " + std::to_string(total) + ")…";
    begin_async(text.c_str(), "", [this, folder, include_installers, extra_cleanup] {
        return verify_body(folder, include_installers, extra_cleanup);
    });
}

bool install_verifier_t::verify_body(const stdfs::path& folder, bool include_installers,
                                     const stdfs::path& extra_cleanup)
{
    std::vector<location_t> locations;
    for (const auto& desc : catalogue->descs()) {
        if (!include_installers && (!desc->installid.empty() || !desc->upgradeid.empty()))
            continue;
        for (const system_variant_t& variant : desc->variants) {
            if (catalogue->replaced(*desc, variant))
                continue;
            location_t location = locate_variant(folder, {desc.get(), &variant, 0});
            if (!location.folder.empty())
                locations.push_back(std::move(location));
        }
    }

    bool in_place = false;
    for (size_t i = 0; i < locations.size(); ++i) {
        location_t& best = locations[i];
        // Folds later hits in the same folder into entry i. Fewest bad files wins and a tie keeps
        // the earlier variant: bad counts of 2, 0 and 0 select the second. Erasing at j > i leaves
        // the reference `best` valid, and j stays put because the next entry has moved into its
        // place.
        for (size_t j = i + 1; j < locations.size();) {
            if (stdfs::path(locations[j].folder) != stdfs::path(best.folder)) {
                ++j;
                continue;
            }
            if (locations[j].bad < best.bad) {
                best.variant = locations[j].variant;
                best.bad = locations[j].bad;
            }
            locations.erase(locations.begin() + ptrdiff_t(j));
        }
        // Computed only after the merge, since the install path depends on the variant that won.
        const stdfs::path target = game_install_path(folders, best.variant);
        found_t copy{best.variant, {}, {}};
        if (target.lexically_normal() != stdfs::path(best.folder).lexically_normal()) {
            copy.current_path = best.folder;
            copy.target_path = target.string();
        } else {
            // One copy already in place is enough to keep the verified folder out of `cleanup`
            // below.
            in_place = true;
        }
        found.push_back(std::move(copy));
    }

    // A misplaced copy inside another misplaced one moves with it.
    std::vector<std::string> roots;
    // The roots are string copies because erase_if moves the elements of `found` while the
    // predicate runs. With misplaced copies at /old and /old/sub, only /old remains; the
    // inequality test keeps an entry from matching itself.
    for (const found_t& copy : found)
        if (!copy.current_path.empty())
            roots.push_back(copy.current_path);
    std::erase_if(found, [&](const found_t& copy) {
        if (copy.current_path.empty())
            return false;
        return std::any_of(roots.begin(), roots.end(), [&](const std::string& root) {
            return root != copy.current_path && path_within(copy.current_path, root);
        });
    });

    // Must come before the next test: posting this message also stops the folder from being listed
    // for cleanup when nothing was recognised in it.
    if (found.empty() && !has_messages())
        post_message("Unable to locate any known games in target directory.");
    if (!has_messages() && !in_place)
        cleanup.push_back(folder.string());
    if (!extra_cleanup.empty())
        cleanup.push_back(extra_cleanup.string());
    return true;
}

install_verifier_t::location_t install_verifier_t::locate_variant(const stdfs::path& folder, const variant_ref_t& ref)
{
    std::vector<stdfs::path> walk;
    return search(folder, ref, walk);
}

// Tries `folder` itself first and descends at the first required file that is missing, dropping
// the counts made so far. `walk` holds the resolved folders from the top down to the current one,
// not every folder visited. An empty `folder` in the result means not found.
install_verifier_t::location_t install_verifier_t::search(const stdfs::path& folder, const variant_ref_t& ref,
                                                          std::vector<stdfs::path>& walk)
{
    pulse();
    check_cancel();
    location_t result{folder.string(), ref, 0, 0};
    uint32_t differing = 0;
    for (const file_desc_t& file : ref.variant->files) {
        if (file.optional)
            continue;
        file_info_t info;
        const std::string name = file.name.c_str();
        // A name that would leave the folder is never opened, so `info.present` stays false and
        // the file is handled as missing.
        const bool passed = !leaves_folder(name) &&
                            check_file(folder / dospath_t(name.c_str()).host_path().c_str(), file, info);
        // A file listed as empty is here once it opens; any other needs bytes.
        if (!info.present || (info.size == 0 && file.size != 0)) {
            // Not here: the first subfolder, depth first, that holds it. A
            // folder already on the walk (a link back up) is not entered
            // again, nor one deeper than the bound.
            if (walk.size() == search_depth_bound)
                return {{}, ref, 0, 0};
            std::error_code error;
            // Resolved through symbolic links, so that a folder reached under two names compares
            // equal in the walk.
            const stdfs::path here = stdfs::weakly_canonical(folder, error);
            walk.push_back(here);
            // A folder that cannot be opened for listing yields an end iterator and so counts as
            // having no subfolders.
            for (const stdfs::directory_entry& entry : stdfs::directory_iterator(folder, error)) {
                if (!entry.is_directory())
                    continue;
                std::error_code ignored;
                const stdfs::path real = stdfs::weakly_canonical(entry.path(), ignored);
                if (std::find(walk.begin(), walk.end(), real) != walk.end())
                    continue;
                location_t inner = search(entry.path(), ref, walk);
                if (!inner.folder.empty()) {
                    walk.pop_back();
                    return inner;
                }
            }
            walk.pop_back();
            return {{}, ref, 0, 0};
        }
        if (passed) {
            ++result.good;
        } else {
            ++result.bad;
            // Sums the CRCs actually read, not the listed ones, so the tag reflects the altered
            // contents. The sum wraps at 32 bits: ffffffff and 2 give 1. Files listed without a
            // CRC add nothing.
            if (file.crc != 0)
                differing += info.crc;
        }
    }
    if (result.bad != 0)
        result.variant.copy_tag = differing;
    return result;
}

// The cache is keyed by path and holds facts about the file alone; the comparisons with `file` are
// made anew for each call, since variants may list different values for one path.
bool install_verifier_t::check_file(const stdfs::path& path, const file_desc_t& file, file_info_t& info)
{
    const auto cached = file_cache.find(path);
    cdda_signature_t signature;
    bool fresh = false;
    bool readable_signature = true;
    if (cached != file_cache.end()) {
        info = cached->second;
    } else {
        zul::input_file_t input(path.string());
        if (input.is_open()) {
            fresh = true;
            pulse();
            set_detail(path.filename().string());
            const uint64_t length = input.size();
            input.seek(0);
            std::vector<uint8_t> bytes(size_t(std::min(length, crc_bytes)), 0);
            size_t done = 0;
            // A single read may return fewer bytes than asked for, so reading goes on until the
            // buffer is full or nothing more comes.
            while (done < bytes.size()) {
                const uint32_t got = input.read(bytes.data() + done, uint32_t(bytes.size() - done));
                if (got == 0)
                    break;
                done += got;
            }
            info.present = true;
            info.size = uint32_t(length);
            // CD-audio containers are judged by the signature in their header, and their `crc`
            // stays 0.
            if (dospath_t(path.filename().c_str()).ends_with("CDDA.SOU")) {
                try {
                    signature = cdda_signature_t::from_sou_header(zul::safe_buffer_t(bytes.data(), bytes.size()));
                } catch (const zul::safe_buffer_error_t&) {
                    // Too short for its header: only this file fails.
                    readable_signature = false;
                }
            } else if (!bytes.empty()) {
                info.crc = zul::crc32(bytes.data(), bytes.size());
            }
        }
        // Stored even when the file did not open, so an absent file is not tried again for every
        // variant that names it.
        file_cache[path] = info;
    }
    // Only a shorter file fails here: with 1000 bytes listed, 999 fails, while 1001 goes on to the
    // CRC test.
    if (file.size != file_desc_t::no_size && info.size < file.size)
        return false;
    // A listed CRC of 0 means there is none to compare.
    if (file.crc != 0 && file.crc != info.crc)
        return false;
    if (fresh && !file.cdda.empty() && (!readable_signature || !signature.matches(file.cdda)))
        return false;
    return true;
}
