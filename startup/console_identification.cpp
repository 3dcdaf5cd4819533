#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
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

struct path_order_t {
    bool operator()(const string_t& a, const string_t& b) const
    {
        return dospath_t::strnicmp(a.c_str(), b.c_str(), 10000) < 0;
    }
};

struct found_file_t {
    uint32_t size = 0;
    uint32_t crc = 0;
    uint16_t fsid = 0;
};

using file_table_t = std::multimap<string_t, found_file_t, path_order_t>;
using name_index_t = std::multimap<string_t, string_t, path_order_t>;

struct gathered_t {
    std::vector<string_t> directories;
    file_table_t files;
    name_index_t names;
    std::vector<cdda_signature_t> discs;
};

string_t joined(const string_t& directory, const string_t& name)
{
    dospath_t path(directory.c_str());
    path.append(name.c_str());
    return path.text();
}

bool path_less(const string_t& a, const string_t& b)
{
    dospath_t pa(a.c_str()), pb(b.c_str());
    int order = dospath_t::strnicmp(pa.directory().c_str(), pb.directory().c_str(), 10000);
    if (order == 0)
        order = dospath_t::strnicmp(pa.filename().c_str(), pb.filename().c_str(), 10000);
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

void gather_files(filesystem_collection_t& collection, gathered_t& out)
{
    std::set<uint16_t> fsids;
    out.directories.push_back("");
    for (size_t i = 0; i < out.directories.size(); ++i) {
        const string_t directory = out.directories[i];
        std::vector<dirent_t> entries;
        collection.list_all(joined(directory, "*").c_str(), entries, false);
        // Every layer of a directory comes from this one listing, so a
        // folder that several inputs share is walked once by keeping its
        // name here; the walk keeps no second copy of every path it queued.
        std::set<string_t, path_order_t> listed;
        for (const dirent_t& entry : entries) {
            const string_t path = joined(directory, entry.name.text());
            fsids.insert(entry.fsid);
            if (entry.attributes & filesystem_base_t::ATTRIB_DIRECTORY) {
                if (dospath_t::strnicmp(entry.name.c_str(), "DIRECTX", 10000) != 0 &&
                    listed.insert(entry.name.text()).second)
                    out.directories.push_back(path);
                continue;
            }
            const uint32_t crc = game_file_crc(collection, dospath_t(entry.fsid, path.c_str()));
            auto [first, last] = out.files.equal_range(path);
            if (std::any_of(first, last, [crc](const auto& item) { return item.second.crc == crc; }))
                continue;
            out.files.insert(last, {path, {entry.size, crc, entry.fsid}});
            out.names.insert({entry.name.text(), path});
        }
    }
    for (uint16_t fsid : fsids) {
        cdda_signature_t signature;
        if (disc_signature(collection.find_filesystem(fsid), signature))
            out.discs.push_back(signature);
    }
}

// The first entry at `path`, or the last of them with the expected CRC.
void choose(const file_table_t& files, const string_t& path, uint32_t expected, file_table_t::const_iterator& chosen)
{
    auto [first, last] = files.equal_range(path);
    for (auto it = first; it != last; ++it)
        if (chosen == files.end() || it->second.crc == expected)
            chosen = it;
}

void print_file_line(const string_t& relative, const found_file_t& file)
{
    std::printf("    { \"name\": \"%s\", \"size\": %d, \"crc\": \"%08x\" },\n", double_backslashes(relative).c_str(),
                int32_t(file.size), file.crc);
}

void compare_variant(const string_t& dir, const gathered_t& gathered, const variant_ref_t& game)
{
    const file_table_t& files = gathered.files;
    const system_variant_t& variant = *game.variant;
    if (std::none_of(variant.anchorfiles.begin(), variant.anchorfiles.end(),
                     [&](const string_t& anchor) { return files.count(joined(dir, anchor)) > 0; }))
        return;

    std::map<string_t, uint16_t, path_order_t> found;
    std::set<uint32_t> matched_crcs;
    std::vector<string_t> mismatches;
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
        auto chosen = files.end();
        choose(files, joined(dir, record.name), record.crc, chosen);
        if (chosen == files.end()) {
            const string_t name = dospath_t(record.name.c_str()).filename().text();
            auto [first, last] = gathered.names.equal_range(name);
            for (auto it = first; it != last; ++it)
                if (dospath_t(it->second.c_str()).starts_with(dir.c_str()))
                    choose(files, it->second, record.crc, chosen);
        }
        if (chosen == files.end()) {
            (record.optional ? missing_optional : missing).push_back(&record);
            continue;
        }
        found[chosen->first] = chosen->second.fsid;
        matched_crcs.insert(chosen->second.crc);
        if (record.crc != 0 && record.crc != chosen->second.crc)
            mismatches.push_back(chosen->first);
    }

    std::vector<file_table_t::const_iterator> extras;
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (!dospath_t(it->first.c_str()).starts_with(dir.c_str()))
            continue;
        auto was_found = found.find(it->first);
        if ((was_found != found.end() && was_found->second == it->second.fsid) || matched_crcs.count(it->second.crc))
            continue;
        extras.push_back(it);
    }
    std::sort(extras.begin(), extras.end(), [](auto a, auto b) { return path_less(a->first, b->first); });
    std::sort(mismatches.begin(), mismatches.end(), path_less);
    std::sort(missing.begin(), missing.end(), [](const file_desc_t* a, const file_desc_t* b) {
        return path_less(dospath_t(a->name.c_str()).text(), dospath_t(b->name.c_str()).text());
    });

    std::printf("\n\nComparing variant %s....\n", game.display_name("; ").c_str());
    std::printf("  %d mismatches:\n", int(mismatches.size()));
    for (const string_t& path : mismatches)
        print_file_line(path.substr(dir.size()), files.find(path)->second);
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
    for (auto it : extras)
        print_file_line(it->first.substr(dir.size()), it->second);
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
            for (const string_t& directory : gathered.directories) {
                end_if_console_stop();
                string_t dir = directory;
                if (!dir.empty())
                    dir += '\\';
                compare_variant(dir, gathered, variant_ref_t{desc.get(), &variant, 0});
            }
        }
}
