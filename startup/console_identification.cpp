#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "fs/filesystem_cdrom.h"
#include "game/file_crc.h"
#include "startup/command_line.h"
#include "startup/console_stop.h"
#include "startup/start_up.h"

namespace {

using string_t = zul::string_t<char>;
using dirent_t = filesystem_base_t::dirent_t;

int name_order(const char* a, const char* b) { return dospath_t::strnicmp(a, b, 10000); }

struct name_less {
    bool operator()(const string_t& a, const string_t& b) const { return name_order(a.c_str(), b.c_str()) < 0; }
};

// One copy of a file: a layer whose CRC differs from every other layer's at
// its path. The layers of one path follow one another, the first of them
// naming the path, its `slot`.
struct file_t {
    size_t name = 0;  // in `gathered_t::text`
    uint32_t folder = 0;
    uint32_t slot = 0;
    uint32_t listed = 0;  // its place in its folder's listing
    uint32_t size = 0;
    uint32_t crc = 0;
    uint16_t fsid = 0;
};

// A folder keeps its own name, not its whole path, so the walk holds no more
// names than the inputs list, however deep they nest. Its subfolders follow
// one another as its listing met them, its files by name, and its whole
// subtree is one run of `preorder`.
struct folder_t {
    size_t name = 0;  // in `gathered_t::text`; the top's is empty
    uint32_t parent = 0;
    uint32_t first_child = 0;
    uint32_t end_child = 0;
    uint32_t first_file = 0;
    uint32_t end_file = 0;
    uint32_t first_below = 0;
    uint32_t end_below = 0;
    // Where a walk breadth first, top folders before deeper ones, lists it:
    // the order in which folders are compared and files met.
    uint32_t rank = 0;
};

struct gathered_t {
    // Every name once, each ending in a NUL.
    std::string text = std::string(1, '\0');
    // A folder that several inputs share is one folder.
    std::vector<folder_t> folders;
    // At [first_child, end_child) the folder's subfolders by name.
    std::vector<uint32_t> children;
    std::vector<file_t> files;
    std::vector<uint32_t> preorder;
    // Files by name, then by where their folder lies in `preorder`: a search
    // by name below a folder is one run.
    std::vector<uint32_t> names;
    std::vector<cdda_signature_t> discs;

    const char* name_of(size_t offset) const { return text.data() + offset; }
    size_t add_name(const string_t& name)
    {
        const size_t offset = text.size();
        text.append(name).push_back('\0');
        return offset;
    }
    // Whether file `a` was met before file `b`, breadth first.
    bool met_before(uint32_t a, uint32_t b) const
    {
        const uint32_t rank_a = folders[files[a].folder].rank, rank_b = folders[files[b].folder].rank;
        return rank_a != rank_b ? rank_a < rank_b : files[files[a].slot].listed < files[files[b].slot].listed;
    }
};

bool path_less(const string_t& a, const string_t& b)
{
    dospath_t pa(a.c_str()), pb(b.c_str());
    int order = name_order(pa.directory().c_str(), pb.directory().c_str());
    if (order == 0)
        order = name_order(pa.filename().c_str(), pb.filename().c_str());
    return order < 0;
}

string_t double_backslashes(std::string_view text)
{
    string_t doubled;
    for (char c : text) {
        doubled += c;
        if (c == '\\')
            doubled += c;
    }
    return doubled;
}

// The non-empty components of a name from a definition.
std::vector<string_t> components(const string_t& name)
{
    std::vector<string_t> parts;
    const string_t text = dospath_t(name.c_str()).text();
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\\'), rest.size());
        if (end > 0)
            parts.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return parts;
}

// The path of a file from the folder `top` down, as a report names it.
string_t path_below(const gathered_t& gathered, uint32_t top, const file_t& file)
{
    std::vector<const char*> names{gathered.name_of(file.name)};
    for (uint32_t folder = file.folder; folder != top; folder = gathered.folders[folder].parent)
        names.push_back(gathered.name_of(gathered.folders[folder].name));
    string_t path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty())
            path += '\\';
        path += *it;
    }
    return path;
}

// Track starts of a disc image, when it has audio tracks beside its data.
bool disc_signature(filesystem_base_t* filesystem, cdda_signature_t& signature)
{
    auto* cdrom = dynamic_cast<filesystem_cdrom_t*>(filesystem);
    if (!cdrom || cdrom->tracks.size() < 3)
        return false;
    std::vector<uint32_t> starts;
    for (const filesystem_cdrom_t::track_t& track : cdrom->tracks)
        starts.push_back(track.start);
    signature = cdda_signature_t::from_toc(starts);
    return true;
}

// One folder's listing, every layer of it: its subfolders by their own
// names, so that a folder that several inputs share is walked once, and its
// files with their CRCs.
void list_folder(filesystem_collection_t& collection, gathered_t& out, uint32_t f, const dospath_t& directory,
                 std::set<uint16_t>& fsids)
{
    std::vector<dirent_t> entries;
    collection.list_all(dospath_t(directory).append(dospath_t("*")), entries, false);
    std::set<string_t, name_less> subfolders;
    std::map<string_t, std::vector<uint32_t>, name_less> layers;
    const uint32_t first_child = uint32_t(out.folders.size());
    const uint32_t first_file = uint32_t(out.files.size());
    for (uint32_t listed = 0; listed < entries.size(); ++listed) {
        const dirent_t& entry = entries[listed];
        fsids.insert(entry.fsid);
        const string_t name = dospath_t(entry.name.c_str()).text();
        if (name.empty())
            continue;
        if (entry.attributes & filesystem_base_t::ATTRIB_DIRECTORY) {
            if (name_order(name.c_str(), "DIRECTX") != 0 && subfolders.insert(name).second)
                out.folders.push_back({.name = out.add_name(name), .parent = f});
            continue;
        }
        const uint32_t crc =
            game_file_crc(collection, dospath_t(entry.fsid, dospath_t(directory).append(name.c_str())));
        std::vector<uint32_t>& same = layers[name];
        if (std::any_of(same.begin(), same.end(), [&](uint32_t i) { return out.files[i].crc == crc; }))
            continue;
        same.push_back(uint32_t(out.files.size()));
        out.files.push_back({.name = same.size() == 1 ? out.add_name(name) : out.files[same[0]].name,
                             .folder = f, .listed = listed, .size = entry.size, .crc = crc, .fsid = entry.fsid});
    }
    folder_t& folder = out.folders[f];
    folder.first_child = first_child;
    folder.end_child = uint32_t(out.folders.size());
    out.children.resize(out.folders.size());
    std::iota(out.children.begin() + first_child, out.children.end(), first_child);
    std::sort(out.children.begin() + first_child, out.children.end(), [&](uint32_t a, uint32_t b) {
        return name_order(out.name_of(out.folders[a].name), out.name_of(out.folders[b].name)) < 0;
    });
    folder.first_file = first_file;
    folder.end_file = uint32_t(out.files.size());
    std::stable_sort(out.files.begin() + first_file, out.files.end(), [&](const file_t& a, const file_t& b) {
        return name_order(out.name_of(a.name), out.name_of(b.name)) < 0;
    });
    for (uint32_t i = first_file; i < folder.end_file; ++i)
        out.files[i].slot = i > first_file && out.files[i].name == out.files[i - 1].name ? out.files[i - 1].slot : i;
}

// Depth first, so that each level's path is its parent's with its own name
// appended, never read again from the top; what is compared and met breadth
// first follows from the ranks.
void gather_files(filesystem_collection_t& collection, gathered_t& out)
{
    std::set<uint16_t> fsids;
    struct level_t {
        uint32_t folder;
        uint32_t next_child;
        dospath_t path;
    };
    std::vector<level_t> levels;
    const auto enter = [&](uint32_t f, dospath_t path) {
        out.folders[f].first_below = uint32_t(out.preorder.size());
        out.preorder.push_back(f);
        list_folder(collection, out, f, path, fsids);
        levels.push_back({f, out.folders[f].first_child, std::move(path)});
    };
    out.folders.emplace_back();
    out.children.emplace_back();
    enter(0, dospath_t());
    while (!levels.empty()) {
        level_t& level = levels.back();
        folder_t& folder = out.folders[level.folder];
        if (level.next_child == folder.end_child) {
            folder.end_below = uint32_t(out.preorder.size());
            levels.pop_back();
            continue;
        }
        const uint32_t child = level.next_child++;
        enter(child, dospath_t(level.path).append(dospath_t(out.name_of(out.folders[child].name))));
    }

    std::vector<uint32_t> breadth_first{0};
    for (uint32_t i = 0; i < breadth_first.size(); ++i) {
        folder_t& folder = out.folders[breadth_first[i]];
        folder.rank = i;
        for (uint32_t child = folder.first_child; child < folder.end_child; ++child)
            breadth_first.push_back(child);
    }
    out.names.resize(out.files.size());
    std::iota(out.names.begin(), out.names.end(), 0u);
    std::sort(out.names.begin(), out.names.end(), [&](uint32_t a, uint32_t b) {
        const int order = name_order(out.name_of(out.files[a].name), out.name_of(out.files[b].name));
        if (order != 0)
            return order < 0;
        return out.folders[out.files[a].folder].first_below < out.folders[out.files[b].folder].first_below;
    });

    for (uint16_t fsid : fsids) {
        cdda_signature_t signature;
        if (disc_signature(collection.find_filesystem(fsid), signature))
            out.discs.push_back(signature);
    }
}

// The subfolder of `folder` named `name`.
std::optional<uint32_t> child_named(const gathered_t& gathered, uint32_t folder, const string_t& name)
{
    const folder_t& parent = gathered.folders[folder];
    const auto first = gathered.children.begin() + parent.first_child;
    const auto last = gathered.children.begin() + parent.end_child;
    const auto found = std::lower_bound(first, last, name, [&](uint32_t child, const string_t& key) {
        return name_order(gathered.name_of(gathered.folders[child].name), key.c_str()) < 0;
    });
    if (found == last || name_order(gathered.name_of(gathered.folders[*found].name), name.c_str()) != 0)
        return std::nullopt;
    return *found;
}

// The first layer of the file that `parts` name below `folder`.
std::optional<uint32_t> file_named(const gathered_t& gathered, uint32_t folder, const std::vector<string_t>& parts)
{
    for (size_t p = 0; p + 1 < parts.size(); ++p) {
        const std::optional<uint32_t> child = child_named(gathered, folder, parts[p]);
        if (!child)
            return std::nullopt;
        folder = *child;
    }
    const folder_t& holder = gathered.folders[folder];
    const auto first = gathered.files.begin() + holder.first_file;
    const auto last = gathered.files.begin() + holder.end_file;
    const auto found = std::lower_bound(first, last, parts.back(), [&](const file_t& file, const string_t& key) {
        return name_order(gathered.name_of(file.name), key.c_str()) < 0;
    });
    if (found == last || name_order(gathered.name_of(found->name), parts.back().c_str()) != 0)
        return std::nullopt;
    return uint32_t(found - gathered.files.begin());
}

// The files named `name` anywhere below `folder`, the folder's own included.
std::pair<std::vector<uint32_t>::const_iterator, std::vector<uint32_t>::const_iterator>
named_below(const gathered_t& gathered, const string_t& name, const folder_t& folder)
{
    const auto key_less = [&](uint32_t file, uint32_t below) {
        const int order = name_order(gathered.name_of(gathered.files[file].name), name.c_str());
        return order != 0 ? order < 0 : gathered.folders[gathered.files[file].folder].first_below < below;
    };
    const auto first = std::lower_bound(gathered.names.begin(), gathered.names.end(), folder.first_below, key_less);
    return {first, std::lower_bound(first, gathered.names.end(), folder.end_below, key_less)};
}

// The folders in which some anchor file of the variant lies, in walk order.
std::vector<uint32_t> anchored_folders(const gathered_t& gathered, const system_variant_t& variant)
{
    std::vector<uint32_t> found;
    for (const string_t& anchor : variant.anchorfiles) {
        const std::vector<string_t> parts = components(anchor);
        if (parts.empty())
            continue;
        const auto [first, last] = named_below(gathered, parts.back(), gathered.folders[0]);
        for (auto it = first; it != last; ++it) {
            uint32_t folder = gathered.files[*it].folder;
            bool placed = true;
            for (size_t p = parts.size() - 1; p-- > 0 && placed;) {
                const folder_t& holder = gathered.folders[folder];
                placed = folder != 0 && name_order(gathered.name_of(holder.name), parts[p].c_str()) == 0;
                folder = holder.parent;
            }
            if (placed)
                found.push_back(folder);
        }
    }
    std::sort(found.begin(), found.end(),
              [&](uint32_t a, uint32_t b) { return gathered.folders[a].rank < gathered.folders[b].rank; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Of the layers of the path whose first layer is `slot`: the first met, or
// the last of them with the expected CRC.
void choose(const gathered_t& gathered, uint32_t slot, uint32_t expected, std::optional<uint32_t>& chosen)
{
    const uint32_t end = gathered.folders[gathered.files[slot].folder].end_file;
    for (uint32_t i = slot; i < end && gathered.files[i].slot == slot; ++i)
        if (!chosen || gathered.files[i].crc == expected)
            chosen = i;
}

void print_file_line(const string_t& relative, const file_t& file)
{
    std::printf("    { \"name\": \"%s\", \"size\": %d, \"crc\": \"%08x\" },\n", double_backslashes(relative).c_str(),
                int32_t(file.size), file.crc);
}

void compare_variant(uint32_t top, const gathered_t& gathered, const variant_ref_t& game)
{
    const system_variant_t& variant = *game.variant;
    const std::vector<file_t>& files = gathered.files;
    std::map<uint32_t, uint16_t> found;  // slot, file system
    std::set<uint32_t> matched_crcs;
    std::vector<std::pair<string_t, uint32_t>> mismatches, extras;
    std::vector<const file_desc_t*> missing, missing_optional;
    std::vector<bool> marks(gathered.discs.size(), false);

    for (const file_desc_t& record : variant.files) {
        if (!record.cdda.empty() && !gathered.discs.empty()) {
            bool satisfied = false;
            for (size_t k = 0; k < gathered.discs.size() && !satisfied; ++k) {
                marks[k] = true;
                satisfied = record.cdda.matches(gathered.discs[k]);
            }
            if (satisfied)
                continue;
        }
        std::optional<uint32_t> chosen;
        const std::vector<string_t> parts = components(record.name);
        if (!parts.empty()) {
            if (const std::optional<uint32_t> slot = file_named(gathered, top, parts))
                choose(gathered, *slot, record.crc, chosen);
            if (!chosen) {
                // Anywhere below, in the order the walk met them.
                const auto [first, last] = named_below(gathered, parts.back(), gathered.folders[top]);
                std::vector<uint32_t> below(first, last);
                std::sort(below.begin(), below.end(),
                          [&](uint32_t a, uint32_t b) { return gathered.met_before(a, b); });
                for (const uint32_t file : below)
                    choose(gathered, files[file].slot, record.crc, chosen);
            }
        }
        if (!chosen) {
            (record.optional ? missing_optional : missing).push_back(&record);
            continue;
        }
        const file_t& file = files[*chosen];
        found[file.slot] = file.fsid;
        matched_crcs.insert(file.crc);
        if (record.crc != 0 && record.crc != file.crc)
            mismatches.emplace_back(path_below(gathered, top, file), file.slot);
    }

    const folder_t& dir = gathered.folders[top];
    for (uint32_t p = dir.first_below; p < dir.end_below; ++p) {
        const folder_t& folder = gathered.folders[gathered.preorder[p]];
        for (uint32_t i = folder.first_file; i < folder.end_file; ++i) {
            auto was_found = found.find(files[i].slot);
            if ((was_found != found.end() && was_found->second == files[i].fsid) || matched_crcs.count(files[i].crc))
                continue;
            extras.emplace_back(path_below(gathered, top, files[i]), i);
        }
    }
    const auto by_path = [](const auto& a, const auto& b) { return path_less(a.first, b.first); };
    std::stable_sort(extras.begin(), extras.end(), by_path);
    std::stable_sort(mismatches.begin(), mismatches.end(), by_path);
    std::sort(missing.begin(), missing.end(), [](const file_desc_t* a, const file_desc_t* b) {
        return path_less(dospath_t(a->name.c_str()).text(), dospath_t(b->name.c_str()).text());
    });

    std::printf("\n\nComparing variant %s....\n", game.display_name("; ").c_str());
    std::printf("  %d mismatches:\n", int(mismatches.size()));
    for (const auto& [path, file] : mismatches)
        print_file_line(path, files[file]);
    std::printf("  %d missing:\n", int(missing.size()));
    for (const file_desc_t* record : missing)
        std::printf("    { \"name\": \"%s\", \"remove\": true },\n", double_backslashes(record->name).c_str());
    for (bool mark : marks)
        if (!mark)
            std::printf("    { \"name\": \"CDDA.SOU\", \"remove\": true },\n");
    std::printf("  %d missing optional:\n", int(missing_optional.size()));
    for (const file_desc_t* record : missing_optional)
        std::printf("    { \"name\": \"%s\", \"remove\": true },\n", double_backslashes(record->name).c_str());
    std::printf("  %d extra:\n", int(extras.size()));
    for (const auto& [path, file] : extras)
        print_file_line(path, files[file]);
}

} // namespace

void command_line_t::execute_cmd_id()
{
    load_user_config(*this);
    init_host(*this);
    // From the host's start, whose SDL would take a signal for a quit event
    // that no loop here reads, a stop ends the process: the mount and the
    // walk only read, and nothing waits for them. An archive looks for the
    // stop between the members it indexes.
    const console_stop_t stop_requests;
    std::unique_ptr<filesystem_collection_t> collection = mount_input_paths(end_if_console_stop);

    gathered_t gathered;
    std::future<void> walk = std::async(std::launch::async, [&] { gather_files(*collection, gathered); });
    static constexpr char spinner[] = "-\\|/";
    for (uint32_t i = 0; walk.wait_until(std::chrono::steady_clock::now()) != std::future_status::ready; ++i) {
        end_if_console_stop();
        std::fprintf(stderr, "Scanning... %c\r", spinner[i % 4]);
        std::this_thread::sleep_for(std::chrono::nanoseconds(100000000));
    }
    end_if_console_stop();
    // The blanks cover the spinner line.
    std::fprintf(stderr, "%-30s\n", "Scan Complete");
    // A damaged input ends the command here, before any partial report.
    walk.get();

    for (const auto& desc : catalogue.descs())
        for (const system_variant_t& variant : desc->variants) {
            if (catalogue.replaced(*desc, variant))
                continue;
            // Only the folders that hold an anchor file are compared: each
            // variant costs what its anchors' names find, not the number
            // of folders.
            end_if_console_stop();
            for (const uint32_t folder : anchored_folders(gathered, variant)) {
                end_if_console_stop();
                compare_variant(folder, gathered, variant_ref_t{desc.get(), &variant, 0});
            }
        }
}
