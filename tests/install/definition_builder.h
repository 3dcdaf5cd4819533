#pragma once

// Game definitions for the scanner's tests, written as JSON with sizes and
// CRCs taken from the bytes the test puts on its sources.

#include <cstdio>
#include <string>
#include <vector>

#include "lib/crc32.h"

namespace install_test {

inline uint32_t crc_of(const std::string& bytes) { return zul::crc32(bytes.data(), bytes.size()); }

inline std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", value);
    return text;
}

// The JSON string body of a DOS name.
inline std::string json_name(const std::string& name)
{
    std::string text;
    for (char c : name)
        text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return text;
}

// One "files" entry for `contents` under `name`; `extra` adds members.
inline std::string file_json(const std::string& name, const std::string& contents, const std::string& extra = "")
{
    return "{ \"name\": \"" + json_name(name) + "\", \"size\": " + std::to_string(contents.size()) + ", \"crc\": \"" +
           hex(crc_of(contents)) + "\"" + (extra.empty() ? "" : ", " + extra) + " }";
}

inline std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

struct variant_json_t {
    std::string id = "v";
    std::vector<std::string> anchors;
    std::vector<std::string> files;            // file_json entries
    std::vector<std::string> reconstructions;  // whole JSON objects
    std::string extra;                         // further members
};

inline std::string quoted_list(const std::vector<std::string>& names)
{
    std::vector<std::string> items;
    for (const std::string& name : names)
        items.push_back("\"" + json_name(name) + "\"");
    return joined(items);
}

inline std::string variant_json(const variant_json_t& v)
{
    return "{ \"name\": \"" + v.id + " variant\", \"id\": \"" + v.id + "\", \"anchorfiles\": [" +
           quoted_list(v.anchors) + "], \"files\": [" + joined(v.files) + "]" +
           (v.reconstructions.empty() ? "" : ", \"reconstructions\": [" + joined(v.reconstructions) + "]") +
           (v.extra.empty() ? "" : ", " + v.extra) + " }";
}

// A BIOS game named after its configid; `extra` adds top-level members.
inline std::string definition_json(const std::string& configid, const std::vector<variant_json_t>& variants,
                                   const std::string& extra = "")
{
    std::vector<std::string> items;
    for (const variant_json_t& v : variants)
        items.push_back(variant_json(v));
    return "{ \"name\": \"Game " + configid + "\", \"configid\": \"" + configid + "\", \"osenv\": \"bios\", " +
           (extra.empty() ? "" : extra + ", ") + "\"variants\": [" + joined(items) + "] }";
}

// The game "save" (variant "disk", its one file GAME.EXE holding `game_exe`),
// which mounts the copy it runs from writable on C:\GAME, as games that keep
// their saves beside their files are defined.
inline std::string saving_game_json(const std::string& game_exe)
{
    return definition_json("save", {{.id = "disk", .anchors = {"GAME.EXE"}, .files = {file_json("GAME.EXE", game_exe)}}},
                           R"json("rootpath": "C:\\GAME", "launch": "GAME.EXE", "mount": [ { "vpath": "C:\\GAME", )json"
                           R"json("hostpath": "$(INSTALLPATH)", "writable": true } ])json");
}

inline std::string reconstruction_json(uint32_t crc, const std::vector<std::string>& sources)
{
    return "{ \"crc\": \"" + hex(crc) + "\", \"files\": [" + joined(sources) + "] }";
}

} // namespace install_test
