#pragma once

// The read-only record of one game definition (one JSON file of the
// catalogue). Texts are kept as written: $(NAME) references, conditions and
// the machine word are interpreted per launch, not here.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "game/cdda_signature.h"
#include "lib/string.h"
#include "lib/variables.h"

// What the emulated drives show.
struct mount_desc_t {
    zul::string_t<char> vpath;
    zul::string_t<char> hostpath;
    zul::string_t<char> subpath;
    bool writable = false;
    bool optional = false; // a missing host path is skipped at launch
    int32_t disc = 0;      // 0: always present
    zul::string_t<char> condition;
    zul::variables_t vars;
};

// Bits of the "videohw" and "audiohw" word lists; `fixed` belongs to both.
namespace hardware_mask {
inline constexpr uint16_t hercules = 0x0001;
inline constexpr uint16_t cga = 0x0002;
inline constexpr uint16_t ega = 0x0004;
inline constexpr uint16_t vga = 0x0008;
inline constexpr uint16_t mcga = 0x0010;
inline constexpr uint16_t svga = 0x0020;

inline constexpr uint16_t speaker = 0x0001;
inline constexpr uint16_t cms = 0x0002;
inline constexpr uint16_t adlib = 0x0004;
inline constexpr uint16_t sb16 = 0x0008;
inline constexpr uint16_t mt32 = 0x0010;
inline constexpr uint16_t gmidi = 0x0020;

inline constexpr uint16_t fixed = 0x8000;
} // namespace hardware_mask

struct option_desc_t {
    int32_t priority = 0; // picks the default option
    uint16_t videohw = 0;
    uint16_t audiohw = 0;
    zul::string_t<char> name;
    zul::string_t<char> id;
    zul::string_t<char> condition;
    zul::variables_t vars;
};

// One choice offered to the user, saved under `id`.
struct config_desc_t {
    zul::string_t<char> title;
    zul::string_t<char> id;
    zul::string_t<char> condition;
    std::vector<option_desc_t> options;
};

// A configuration program of the game.
struct configutil_desc_t {
    zul::string_t<char> name;
    zul::string_t<char> condition;
    zul::string_t<char> launch;
    zul::string_t<char> message;
};

enum class registry_kind_t : uint32_t { none = 0, key = 1, string = 2, value = 3 };

// A seed of the emulated Windows registry: a key entry selects the key for
// the string and value entries after it.
struct registry_desc_t {
    zul::string_t<char> path; // key path, or value name
    zul::string_t<char> data;
    registry_kind_t kind = registry_kind_t::none;
    bool overwrite = true;
};

// A small file made at launch from the definition's texts.
struct dynamic_file_desc_t {
    zul::string_t<char> path;
    uint8_t attributes = 0;
    uint8_t disc = 0;
    std::vector<zul::string_t<char>> contents;
};

// An idle loop's byte pattern and where to patch it.
struct idle_desc_t {
    static constexpr int32_t no_patch_offset = -10000;

    zul::string_t<char> match;
    int32_t patchoffs = no_patch_offset;
    bool minimal = false;
};

struct file_desc_t {
    static constexpr uint32_t no_size = 0xFFFFFFFF;

    zul::string_t<char> name;
    uint32_t size = no_size;
    uint32_t crc = 0; // of the first 2 MiB
    bool optional = false;
    bool remove = false; // cancels a group's file of the same name
    cdda_signature_t cdda;
};

// A file rebuilt from pieces.
struct reconstruction_desc_t {
    uint32_t crc = 0;
    std::vector<file_desc_t> files;
};

struct filegroup_desc_t {
    zul::string_t<char> name;
    std::vector<file_desc_t> files;
};

// One release of the game that can be recognised and installed.
struct system_variant_t {
    zul::string_t<char> name;
    zul::string_t<char> id;
    zul::string_t<char> installid;
    std::vector<zul::string_t<char>> upgradeids;
    zul::string_t<char> message;
    zul::variables_t vars;
    std::vector<file_desc_t> files;
    std::vector<reconstruction_desc_t> reconstructions;
    std::vector<zul::string_t<char>> filegroups; // group names or other variants' ids
    std::vector<zul::string_t<char>> anchorfiles;
};

enum class osenv_t : uint32_t { none = 0, bios = 1, dos = 2, fmtowns = 3, win32 = 4 };

// Built once by a constructor; a failed definition leaves through
// `zul::parse_error_t` (or `zul::file_error_t` for an unreadable file).
class system_desc_t {
public:
    explicit system_desc_t(const std::filesystem::path& path);
    system_desc_t(const void* data, size_t length);

    uint32_t ramkb = 8192;
    uint32_t mips = 1000;
    bool fixdiv0 = false; // an overflowing division does not fault
    bool timedjoystick = false;
    bool floppymenu = false;
    bool cdrommenu = false;
    osenv_t osenv = osenv_t::none;
    zul::string_t<char> configid = "generic";
    zul::string_t<char> icon;
    zul::string_t<char> installid;
    zul::string_t<char> upgradeid;
    zul::string_t<char> name;
    zul::string_t<char> machine;
    zul::string_t<char> rootpath;
    zul::string_t<char> launch;
    zul::string_t<char> relmouse = "capture";
    zul::string_t<char> win32crop = "false";
    std::vector<mount_desc_t> mounts;
    std::vector<config_desc_t> configs;
    std::vector<configutil_desc_t> configutils;
    std::vector<registry_desc_t> registry;
    std::vector<dynamic_file_desc_t> dynamicfiles;
    std::vector<idle_desc_t> idle;
    std::vector<system_variant_t> variants;
    std::vector<filegroup_desc_t> filegroups;
    std::vector<std::pair<zul::string_t<char>, zul::string_t<char>>> environment;
    zul::variables_t vars;

private:
    void parse(const char* data, size_t length);
};

// Whether `id` can name a folder and a settings section: one path component
// that is not empty, "." or "..", without '/', '\', NUL or control characters.
bool is_safe_id(const zul::string_t<char>& id);
