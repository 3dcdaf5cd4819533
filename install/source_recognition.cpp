// What a dropped or named host path is, and the sources made of them.

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "fs/filesystem_diskpath.h"
#include "fs/filesystem_zip.h"
#include "install/filesystem_scanner.h"
#include "lib/exception.h"

namespace {

std::string lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(uint8_t(c)));
    return text;
}

std::string lower_extension(const std::filesystem::path& path)
{
    return lower(path.extension().string());
}

bool has_image_extension(const std::string& extension)
{
    static const char* const extensions[] = {".img", ".ima", ".vfd", ".cue", ".ins",
                                             ".mds", ".ccd", ".iso", ".zip", ".ifs"};
    return std::find(std::begin(extensions), std::end(extensions), extension) != std::end(extensions);
}

bool host_path_exists(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return std::filesystem::status_known(status) && status.type() != std::filesystem::file_type::not_found;
}

// Whether the BIN or MDF at `i` is stood for by a descriptor of the list:
// one of its own name, or for a BIN a CUE sheet that names it early on.
bool has_listed_descriptor(const std::vector<std::filesystem::path>& paths, size_t i, const std::string& extension,
                           const std::string& companion)
{
    std::filesystem::path wanted = paths[i];
    wanted.replace_extension(companion);
    const std::string wanted_text = lower(wanted.string());
    const std::string own_name = lower(paths[i].filename().string());
    for (const std::filesystem::path& other : paths) {
        if (lower_extension(other) != companion)
            continue;
        if (lower(other.string()) == wanted_text)
            return true;
        if (extension == ".bin") {
            const std::vector<uint8_t> head = read_file_contents(other, 1024);
            if (lower(std::string(head.begin(), head.end())).find(own_name) != std::string::npos)
                return true;
        }
    }
    return false;
}

// The descriptor of the same name beside a BIN or MDF. Host names may be
// case-sensitive, so the companion extension is also tried upper-cased
// (GAME.BIN beside GAME.CUE), in the case of the data file's first.
std::optional<std::filesystem::path> descriptor_beside(const std::filesystem::path& path, const std::string& companion)
{
    std::string upper_companion = companion;
    for (char& c : upper_companion)
        c = char(std::toupper(uint8_t(c)));
    const std::string extension = path.extension().string();
    const bool upper_first = extension != lower(extension);
    for (const std::string& candidate : upper_first ? std::vector{upper_companion, companion}
                                                    : std::vector{companion, upper_companion}) {
        std::filesystem::path beside = path;
        beside.replace_extension(candidate);
        if (host_path_exists(beside))
            return beside;
    }
    return std::nullopt;
}

// A BIN or MDF goes through its descriptor: dropped with it, or lying beside it.
void pair_with_descriptors(std::vector<std::filesystem::path>& paths)
{
    for (size_t i = 0; i < paths.size();) {
        const std::string extension = lower_extension(paths[i]);
        const char* companion = extension == ".bin" ? ".cue" : extension == ".mdf" ? ".mds" : nullptr;
        if (!companion) {
            ++i;
            continue;
        }
        if (has_listed_descriptor(paths, i, extension, companion)) {
            paths.erase(paths.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (std::optional<std::filesystem::path> beside = descriptor_beside(paths[i], companion))
            paths[i] = *beside;
        ++i;
    }
}

uint64_t file_size_or_max(const std::filesystem::path& path)
{
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    return error ? UINT64_MAX : size;
}

} // namespace

bool may_be_image_file(const std::filesystem::path& name)
{
    const std::string extension = lower_extension(name);
    return has_image_extension(extension) || extension == ".exe";
}

bool is_image_file(const std::filesystem::path& path)
{
    const std::string extension = lower_extension(path);
    if (extension != ".exe")
        return has_image_extension(extension);
    try {
        return filesystem_zip_t::is_zip_archive(path);
    } catch (const zul::string_exception_t&) {
        return false;
    }
}

void filesystem_scanner_t::add_source(std::vector<std::filesystem::path>& paths, bool report)
{
    pair_with_descriptors(paths);
    auto source = std::make_unique<extended_fscollection_t>(os);
    const dospath_t z_root("Z:\\");
    for (const std::filesystem::path& path : paths) {
        const std::string name = path.filename().string();
        set_detail(name);
        try {
            int32_t id = source->mount_with_cdda(z_root, path, dospath_t(), filesystem_collection_t::MOUNT_READ_ONLY,
                                                 true, [this] { check_cancel(); });
            const std::string extension = lower_extension(path);
            if (id < 0 && extension == ".exe" && file_size_or_max(path) < max_plain_executable)
                id = source->mount_file(z_root, path, filesystem_collection_t::MOUNT_READ_ONLY, true);
            if (id < 0) {
                if (extension == ".bin")
                    throw zul::string_exception_t("%s is not a recognized image file or directory.\n\nIf you are "
                                                  "trying to use CUE/BIN images, please only drop the CUE file here.",
                                                  name.c_str());
                throw zul::string_exception_t("%s is not a recognized image file or directory", name.c_str());
            }
        } catch (const zul::string_exception_t& error) {
            // A mount given up for the cancel says only that.
            check_cancel();
            if (report)
                post_message(error.what());
        }
        check_cancel();
    }
    if (source->drive_mask() != 0)
        sources.push_back(std::move(source));
}

void filesystem_scanner_t::add_folder_images(const dospath_t& directory)
{
    extended_fscollection_t& source = *index->source;
    std::filesystem::path host_folder;
    for (const filesystem_collection_t::location_t& location : source.resolve_all(directory, false)) {
        if (!source.is_host_folder(location.fsid))
            continue;
        auto* folder = static_cast<filesystem_diskpath_t*>(source.find_filesystem(location.fsid));
        host_folder = folder->root() / std::string(location.path.host_path().c_str());
        break;
    }
    if (host_folder.empty())
        return;

    std::vector<std::filesystem::path> images;
    std::error_code error;
    for (std::filesystem::directory_iterator it(host_folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code type_error;
        if (!it->is_directory(type_error) && is_image_file(it->path()))
            images.push_back(it->path());
    }
    if (!images.empty())
        add_source(images, false);
}
