/*
 * Copies files out of a mounted collection into a host folder as a background task. Each entry
 * point hands `start` a body that first adds up sizes for the progress display and then writes a
 * whole tree, a list of name pairs, or a scan result whose pieces are also joined into rebuilt
 * files. Plain files pass through `copy_file`, which falls back to CD audio or a compressed twin.
 * Failures leave the body as exceptions; success is followed by a flush of the folders.
 */
#include "install/filesystem_copier.h"

#include <algorithm>
#include <cstdlib>

#include "game/filesystem_load_file.h"
#include "install/checked_output.h"
#include "install/relative_name.h"
#include "install/szdd.h"
#include "lib/disk_flush.h"
#include "lib/exception.h"

namespace {

// A mount whose files a tree copy leaves out.
constexpr uint32_t mount_not_copied = 0x8;

// The name under which SZDD-compressed files are stored.
dospath_t compressed_name(const dospath_t& path)
{
    // Only the last character changes, so SETUP.EXE becomes SETUP.EX_; an empty path stays empty.
    zul::string_t<char> text = path.text();
    if (!text.empty())
        text[text.length() - 1] = '_';
    return dospath_t(text.c_str());
}

std::string last_component(const dospath_t& path) { return path.filename().c_str(); }

} // namespace

filesystem_copier_t::filesystem_copier_t(os_interface_t& os, const user_folders_t& folders, zul::logger_t& log)
    : asynchronous_task_t(os, folders, log), buffer(buffer_size, 0)
{
}

// Clears what an earlier copy left behind before starting the task. The collections are kept as
// plain pointers, so they must outlive it.
void filesystem_copier_t::start(const std::filesystem::path& to, const std::filesystem::path& shown,
                                filesystem_collection_t& from, extended_fscollection_t* cdda,
                                std::function<bool()> body)
{
    source = &from;
    cdda_source = cdda;
    target = to;
    shown_target = shown.empty() ? to : shown;
    directories.clear();
    bytes_done = 0;
    bytes_total = 0;
    // Must be taken before the body creates folders: afterwards they would no longer be missing,
    // and the flush could not tell which parents are new.
    made_from = zul::outermost_missing_folder(to);
    begin_async("Identifying directories…", "", [this, body = std::move(body)] { return body() && flush_folders(); });
}

bool filesystem_copier_t::flush_folders()
{
    // An empty source tree creates no folder, so a missing target is not an error.
    std::error_code error;
    if (!std::filesystem::exists(target, error))
        return true;
    if (!zul::flush_folders_to_disk(target) || !zul::flush_made_folders_to_disk(target, made_from))
        throw zul::string_exception_t("Error writing output file %s. Check available disk space.",
                                      shown_target.c_str());
    return true;
}

void filesystem_copier_t::begin_copy(const std::filesystem::path& to, filesystem_collection_t& from,
                                     const dospath_t& root)
{
    start(to, {}, from, nullptr, [this, root] {
        identify_directories(root);
        set_title("Copying files…");
        for (const directory_t& directory : directories)
            copy_directory(root, directory);
        set_title("Copying complete.");
        return true;
    });
}

void filesystem_copier_t::begin_copy(const std::filesystem::path& to, filesystem_collection_t& from,
                                     const file_pairs_t& files)
{
    // The body holds its own copy of the pairs. Sizing them all first means that a file found
    // under neither name throws before anything is written.
    start(to, {}, from, nullptr, [this, files] {
        for (const auto& pair : files)
            bytes_total += source_file_size(pair.first);
        set_title("Copying files…");
        copy_pairs(files);
        set_title("Copying complete.");
        return true;
    });
}

void filesystem_copier_t::begin_copy(const std::filesystem::path& to, const filesystem_scanner_t::possibility_t& result,
                                     const std::filesystem::path& shown)
{
    // `result` is captured by reference, unlike the pairs in the overload above, so the caller
    // must keep it alive and unchanged until the task ends.
    start(to, shown, *result.source, result.source, [this, &result] {
        for (const auto& pair : result.copies)
            bytes_total += source_file_size(pair.first);
        for (const auto& piece : result.recon_pieces)
            bytes_total += std::min(source_file_size(piece.path), max_piece);
        set_title("Copying files…");
        copy_pairs(result.copies);
        rebuild_pieces(result);
        set_title("Copying complete.");
        return true;
    });
}

// Walks the tree breadth first, with the list serving as its own queue: a root holding A and B,
// where A holds C, is visited as root, A, B, C. Paths stay relative to `root`, so they fit the
// target as well.
void filesystem_copier_t::identify_directories(const dospath_t& root)
{
    directories.push_back({});
    for (size_t i = 0; i < directories.size(); ++i) {
        set_detail(last_component(directories[i].path));
        std::vector<filesystem_base_t::dirent_t> entries;
        source->list(dospath_t(root).append(directories[i].path).append("*"), entries, false);
        std::erase_if(entries, [this](const filesystem_base_t::dirent_t& entry) {
            return (source->mount_flags(entry.fsid) & mount_not_copied) != 0;
        });
        for (const filesystem_base_t::dirent_t& entry : entries) {
            if (entry.attributes & filesystem_base_t::ATTRIB_DIRECTORY)
                directories.push_back({dospath_t(directories[i].path).append(entry.name), {}});
            else
                bytes_total += entry.size;
        }
        // Stored by index after the loop, because the push_back above can reallocate `directories`
        // and would leave a reference to the element dangling.
        directories[i].entries = std::move(entries);
    }
}

void filesystem_copier_t::copy_directory(const dospath_t& root, const directory_t& directory)
{
    // An empty source folder is not created in the target; one that holds only subfolders is.
    if (directory.entries.empty())
        return;
    const dospath_t folder = dospath_t(root).append(directory.path);
    const std::filesystem::path host_folder = directory.path.empty() ? target : target_path_of(directory.path);
    std::error_code ignored;  // shows up as "Error creating file" at the first file
    std::filesystem::create_directories(host_folder, ignored);
    for (const filesystem_base_t::dirent_t& entry : directory.entries)
        if (!(entry.attributes & filesystem_base_t::ATTRIB_DIRECTORY))
            copy_file(host_folder / entry.name.host_path().c_str(), dospath_t(folder).append(entry.name));
}

void filesystem_copier_t::copy_pairs(const file_pairs_t& files)
{
    for (const auto& [from, to] : files) {
        const std::filesystem::path path = target_path_of(to);
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        copy_file(path, from);
    }
}

void filesystem_copier_t::rebuild_pieces(const filesystem_scanner_t::possibility_t& result)
{
    std::vector<uint8_t> pieces;
    const auto& list = result.recon_pieces;
    for (size_t i = 0; i < list.size(); ++i) {
        // Neighbours with equal crc make one file: with crcs 5, 5, 9 the first two pieces are
        // joined and handed on at the second, the third alone. Pieces of one file must therefore
        // stand together and in order.
        const bool last = i + 1 == list.size() || list[i + 1].crc != list[i].crc;
        std::vector<uint8_t> bytes = filesystem_load_file(*source, list[i].path, max_piece);
        if (bytes.empty())
            throw zul::string_exception_t("Error loading file “%s”", list[i].path.c_str());
        pieces.insert(pieces.end(), bytes.begin(), bytes.end());
        add_done(bytes.size());
        if (last) {
            reconstruct_file(*result.variant.variant, zul::safe_buffer_t(pieces.data(), pieces.size()), list[i].crc);
            pieces.clear();
        }
    }
}

void filesystem_copier_t::add_done(uint64_t count)
{
    bytes_done += count;
    // A zero total would divide by zero, and the cap holds the progress at full if more bytes
    // arrive than were counted.
    set_progress(bytes_total == 0 ? 0.0f : std::min(1.0f, float(bytes_done) / float(bytes_total)));
}

std::filesystem::path filesystem_copier_t::target_path_of(const dospath_t& name) const
{
    if (leaves_folder(name.c_str()))
        throw zul::string_exception_t("Refusing to write outside the target folder: %s", name.c_str());
    return target / name.host_path().c_str();
}

// Gives messages the shown place instead of the folder being written: with target /g/new shown as
// /g/old, /g/new/a/b is reported as /g/old/a/b.
std::string filesystem_copier_t::shown_path(const std::filesystem::path& path) const
{
    return (shown_target / path.lexically_relative(target)).string();
}

uint64_t filesystem_copier_t::source_file_size(const dospath_t& path)
{
    // The file system id is read from the digits after the path's first character; without an
    // audio record for it, the ordinary listing decides.
    if (cdda_source && path.ends_with("CDDA.SOU"))
        if (const auto* audio = cdda_source->find_cd_audio(uint16_t(std::atoi(path.c_str() + 1))))
            return audio->audio_bytes();
    std::vector<filesystem_base_t::dirent_t> entries;
    source->list(path, entries, false);
    // For a compressed file this yields the packed size, which is also what
    // `expand_compressed_file` adds to the progress.
    if (entries.empty())
        source->list(compressed_name(path), entries, false);
    if (entries.empty())
        throw zul::string_exception_t("Couldn’t locate file “%s”", path.c_str());
    return entries.front().size;
}

// Tries the plain name first, so a real CDDA.SOU wins over one built from the disc's tracks, and
// the compressed name last. An empty source still leaves an empty file.
void filesystem_copier_t::copy_file(const std::filesystem::path& target_path, const dospath_t& path)
{
    set_detail(last_component(path));
    std::unique_ptr<zul::file_interface_t> input = source->open(path, 0);
    if (!input) {
        if (cdda_source && path.ends_with("CDDA.SOU"))
            return build_cdda_sou(target_path, path);
        const dospath_t compressed = compressed_name(path);
        if (source->exists(compressed))
            return expand_compressed_file(target_path, compressed);
        throw zul::string_exception_t("Error opening file %s", source->describe(path).c_str());
    }
    checked_output_t output(target_path);
    if (!output.is_open())
        throw zul::string_exception_t("Error creating file %s", shown_path(target_path).c_str());
    const auto writing_failed = [&] {
        return zul::string_exception_t("Error writing output file %s. Check available disk space.",
                                       shown_path(target_path).c_str());
    };
    for (uint64_t remaining = input->size(); remaining != 0;) {
        // The minimum is taken in 64 bits, so a file of 4 GiB or more is not cut short by the
        // cast.
        const uint32_t n = input->read(buffer.data(), uint32_t(std::min<uint64_t>(remaining, buffer.size())));
        // A source that ends before the size it gave would otherwise spin.
        if (n == 0)
            throw zul::string_exception_t("Error reading file %s", source->describe(path).c_str());
        const size_t w = output.write(buffer.data(), n);
        check_cancel();
        if (w != n)
            throw writing_failed();
        remaining -= n;
        add_done(w);
    }
    // The file counts as copied only once `finish` agrees, even when each write took its full
    // count.
    if (!output.finish())
        throw writing_failed();
}

void filesystem_copier_t::expand_compressed_file(const std::filesystem::path& target_path, const dospath_t& path)
{
    const std::vector<uint8_t> packed = filesystem_load_file(*source, path, max_compressed);
    if (packed.empty())
        throw zul::string_exception_t("Error reading file %s", source->describe(path).c_str());
    check_cancel();
    const std::optional<szdd_header_t> header = read_szdd_header(packed.data(), packed.size());
    // Compares the size stated in the header with the packed size before expanding, so a damaged
    // header is refused before `szdd_expand` is given its number.
    if (header && header->expanded_size > max_expansion * packed.size())
        throw zul::string_exception_t("Error reading file %s", source->describe(path).c_str());
    const std::vector<uint8_t> bytes =
        szdd_expand(packed.data(), packed.size(), header ? header->expanded_size : 0);
    if (!write_file(target_path, bytes))
        throw zul::string_exception_t("Error writing file %s", shown_path(target_path).c_str());
    add_done(packed.size());
    check_cancel();
}

// Leaves the wording of the error to the caller, who cannot tell a failed creation from a failed
// finish.
bool filesystem_copier_t::write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    checked_output_t output(path);
    if (!output.is_open())
        return false;
    output.write(bytes.data(), bytes.size());
    return output.finish();
}
