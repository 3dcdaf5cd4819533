/*
 * Carries out the console commands that list, print and copy out what the mounted inputs hold. The
 * commands that cover the whole tree share one breadth-first walk: it lists a directory, hands the
 * listing to the command's callback, then queues the subdirectories still in it. Both extraction
 * commands open a file through the collection and stream it in pieces to a host file, and the
 * whole-tree one first passes each host path through a check that it stays under the output
 * folder. Errors detected here are thrown as command_line_t::error_t, so the first one ends the
 * walk.
 */
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "game/file_crc.h"
#include "game/filesystem_load_file.h"
#include "startup/command_line.h"
#include "startup/output_folder.h"

namespace {

using dirent_t = filesystem_base_t::dirent_t;
// Bounds the memory a copy needs whatever the file's size, and keeps each count within 32 bits.
constexpr size_t copy_piece = 1024 * 1024;

std::vector<dirent_t> list_directory(filesystem_collection_t& collection, const dospath_t& directory)
{
    dospath_t pattern = directory;
    pattern.append("*");
    std::vector<dirent_t> entries;
    collection.list(pattern, entries, false);
    return entries;
}

bool is_directory(const dirent_t& entry) { return entry.attributes & filesystem_base_t::ATTRIB_DIRECTORY; }
bool is_label(const dirent_t& entry) { return entry.attributes & filesystem_base_t::ATTRIB_VOLUME; }

// Breadth-first over every directory from the current one; `visit` gets the
// directory and its listing and returns the entries to descend into.
template <typename visit_t>
void walk_directories(filesystem_collection_t& collection, visit_t&& visit)
{
    std::deque<dospath_t> queue{collection.current_directory()};
    while (!queue.empty()) {
        // The callback gets this vector by reference before it is read for subdirectories, so a
        // callback that reorders or removes entries changes the rest of the walk.
        std::vector<dirent_t> entries = list_directory(collection, queue.front());
        visit(queue.front(), entries);
        for (const dirent_t& entry : entries)
            if (is_directory(entry)) {
                // The front path is copied for each child and popped only after the loop;
                // appending to a deque leaves references to its elements valid.
                dospath_t child = queue.front();
                child.append(entry.name);
                queue.push_back(std::move(child));
            }
        queue.pop_front();
    }
}

// Inside a JSON string a backslash has to be escaped, so A\B is printed as A\\B.
zul::string_t<char> double_backslashes(const zul::string_t<char>& text)
{
    zul::string_t<char> doubled;
    for (char c : text) {
        doubled += c;
        if (c == '\\')
            doubled += c;
    }
    return doubled;
}

// Copies the whole file in pieces; false when the output falls short.
// The input failing to deliver its size throws, naming the file inside the
// image or folder that holds it.
bool copy_to_host(zul::file_interface_t& input, std::FILE* output, filesystem_collection_t& collection,
                  const dospath_t& source)
{
    std::vector<uint8_t> piece(copy_piece);
    uint64_t remaining = input.size();
    while (remaining > 0) {
        // The minimum is taken in 64 bits before narrowing, so a file over 4 GiB is not cut short.
        // A file of 2.5 MiB goes out as 1 MiB, 1 MiB and 0.5 MiB; an empty one skips the loop and
        // counts as written.
        uint32_t count = uint32_t(std::min<uint64_t>(remaining, copy_piece));
        if (input.read(piece.data(), count) != count)
            throw command_line_t::error_t("Error reading file %s", collection.describe(source).c_str());
        if (std::fwrite(piece.data(), 1, count, output) != count)
            return false;
        remaining -= count;
    }
    return true;
}

// The copy into `target`; a read that fails leaves no partial file.
bool extract_to_host(zul::file_interface_t& input, std::FILE* output, const std::filesystem::path& target,
                     filesystem_collection_t& collection, const dospath_t& source)
{
    // Only an exception closes the output here, before the removal. On a normal return, true or
    // false, it is still open and the caller must close it.
    try {
        return copy_to_host(input, output, collection, source);
    } catch (...) {
        std::fclose(output);
        // The overload with an error code does not throw for a failed removal, so the read error
        // is the one that reaches the user.
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        throw;
    }
}

void create_folders(const std::filesystem::path& folder)
{
    std::error_code error;
    // A folder that already exists is no error, which lets the walk call this for the output
    // folder again.
    std::filesystem::create_directories(folder, error);
    if (error)
        throw command_line_t::error_t(error.message());
}

} // namespace

std::filesystem::path join_inside_folder(const std::filesystem::path& folder, const zul::string_t<char>& relative)
{
    const std::filesystem::path part(relative.c_str());
    // Appending a path that has a root would discard the folder in front of it, so such a path is
    // refused.
    bool inside = !part.has_root_path();
    // Normalising first lets a/../b pass as b, while a/../../b becomes ../b and is refused.
    for (const std::filesystem::path& component : part.lexically_normal())
        inside = inside && component != "..";
    if (!inside)
        throw command_line_t::error_t("Refusing to write outside the output folder: %s\n", relative.c_str());
    // Joining an empty path would add a trailing separator, so the folder is returned as it is.
    return relative.empty() ? folder : folder / part;
}

void command_line_t::execute_cmd_dir()
{
    std::unique_ptr<filesystem_collection_t> collection = mount_input_paths();
    walk_directories(*collection, [](const dospath_t& directory, const std::vector<dirent_t>& entries) {
        std::printf("\nDirectory \\%s\n", directory.c_str());
        for (const dirent_t& entry : entries) {
            char time_text[100] = {};
            std::time_t time = entry.time;
            // A time that cannot be converted gives null, and the column then prints as blanks.
            if (std::tm* local = std::localtime(&time))
                std::strftime(time_text, sizeof time_text, "%D %T", local);
            if (is_directory(entry))
                std::printf("       <DIR> %10s %s\n", time_text, entry.name.c_str());
            else if (is_label(entry))
                std::printf("     <LABEL> %10s %s\n", time_text, entry.name.c_str());
            else
                std::printf("   %9d %10s %s\n", int32_t(entry.size), time_text, entry.name.c_str());
        }
    });
}

void command_line_t::execute_cmd_dirjson()
{
    std::unique_ptr<filesystem_collection_t> collection = mount_input_paths();
    walk_directories(*collection, [&](const dospath_t& directory, std::vector<dirent_t>& entries) {
        // This sorts the walk's own vector, so subdirectories are also visited in name order.
        std::sort(entries.begin(), entries.end(), [](const dirent_t& a, const dirent_t& b) {
            return dospath_t::strnicmp(a.name.c_str(), b.name.c_str(), 10000) < 0;
        });
        for (const dirent_t& entry : entries) {
            if (is_directory(entry) || is_label(entry) || entry.size == 0)
                continue;
            dospath_t path = directory;
            path.append(entry.name);
            uint32_t crc = game_file_crc(*collection, path);
            string_t name = double_backslashes(path.text());
            name.erase(0, std::min<size_t>(4, name.size()));
            std::printf("    { \"name\": \"%s\", \"size\": %d, \"crc\": \"%08x\" },\n", name.c_str(),
                        int32_t(entry.size), crc);
        }
    });
}

void command_line_t::execute_cmd_type()
{
    std::unique_ptr<filesystem_collection_t> collection = mount_input_paths();
    std::vector<uint8_t> bytes = filesystem_load_file(*collection, file_argument.c_str(), 1024 * 1024);
    // An empty result is the only failure sign looked at, so a file without bytes ends in this
    // error too.
    if (bytes.empty())
        throw error_t("Unable to open file '%s'", file_argument.c_str());
    // Printing stops at the first zero byte; without one, all loaded bytes are written.
    auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    std::fwrite(bytes.data(), 1, size_t(end - bytes.begin()), stdout);
    std::printf("\n");
}

void command_line_t::execute_cmd_extract()
{
    std::unique_ptr<filesystem_collection_t> collection = mount_input_paths();
    std::unique_ptr<zul::file_interface_t> input = collection->open(file_argument.c_str(), 0);
    if (!input)
        throw error_t("Unable to open file '%s'", file_argument.c_str());
    // Only the last component is kept, so the copy lands in the host's current directory whatever
    // folder the argument names.
    string_t output_name = dospath_t(file_argument.c_str()).filename().text();
    std::FILE* output = std::fopen(output_name.c_str(), "wb");
    if (!output)
        throw error_t("Error opening output file");
    const bool written = extract_to_host(*input, output, output_name.c_str(), *collection, file_argument.c_str());
    // Closing comes first in the condition so that it happens even after a short write. It also
    // flushes the buffer, so a full disk may show up only here.
    if (std::fclose(output) != 0 || !written)
        throw error_t("Error writing output file %s\n", output_name.c_str());
}

void command_line_t::execute_cmd_extractall()
{
    std::unique_ptr<filesystem_collection_t> collection = mount_input_paths();
    const std::filesystem::path output_folder(file_argument.c_str());
    create_folders(output_folder);
    walk_directories(*collection, [&](const dospath_t& directory, const std::vector<dirent_t>& entries) {
        // Drops the three-character root: C:\A\B gives A\B in host form, and the root itself gives
        // an empty name, which stands for the output folder.
        string_t relative = directory.text().length() > 3 ? dospath_t(directory.text().substr(3).c_str()).host_path()
                                                          : string_t();
        const std::filesystem::path folder = join_inside_folder(output_folder, relative);
        create_folders(folder);
        for (const dirent_t& entry : entries) {
            if (is_directory(entry) || is_label(entry))
                continue;
            // The entry's own name is checked as well, since it too comes from the input and could
            // hold a parent step.
            const std::filesystem::path target = join_inside_folder(folder, entry.name.host_path());
            dospath_t source = directory;
            source.append(entry.name);
            std::unique_ptr<zul::file_interface_t> input = collection->open(source, 0);
            if (!input)
                throw error_t("Unable to open file '%s'", source.c_str());
            std::FILE* output = std::fopen(target.c_str(), "wb");
            if (!output)
                throw error_t("Error writing output file %s\n", target.c_str());
            const bool written = extract_to_host(*input, output, target, *collection, source);
            if (std::fclose(output) != 0 || !written)
                throw error_t("Error writing output file %s\n", target.c_str());
        }
    });
}
