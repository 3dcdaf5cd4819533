#pragma once

// Turns one game definition and variant into what a launch runs on: the
// variables, the game's drives and disc sets, and the expanded texts of the
// definition. The launch configuration is built on it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "app/variant_ref.h"
#include "fs/filesystem_collection.h"
#include "lib/dospath.h"
#include "lib/string.h"
#include "lib/variables.h"

class os_interface_t;

struct game_preparation_t {
    using string_t = zul::string_t<char>;

    // Variables of the definition, then of the variant over them.
    game_preparation_t(os_interface_t& os, const variant_ref_t& ref, string_t install_path, string_t data_path);

    // Built-in variables, mounts, texts, machine word, starting folder and
    // the first disc; throws `zul::string_exception_t` on a bad definition
    // or a missing host path. Runs once.
    void prepare();
    // Only "exists(path)" on the game's drives, after expansion; empty is true.
    bool evaluate_condition(const string_t& condition);
    // Enables the mounts of disc `disc` (from 1) and disables the other
    // discs'; 0 or a disc beyond the last changes nothing.
    void select_disc(uint32_t disc);

    string_t expand(const string_t& text) const { return zul::expand_variables(text, vars); }

    variant_ref_t ref;
    os_interface_t* os;
    zul::variables_t vars;
    filesystem_collection_t drives;
    std::vector<std::vector<uint16_t>> disc_sets;  // set n - 1 holds disc n's file systems
    uint32_t current_disc = 0;
    bool tandy = false;
    string_t title;
    dospath_t root_path;
    string_t launch;
    string_t relmouse;
    bool win32crop = false;
    string_t install_path;
    string_t data_path;
    string_t target_path;
    std::map<string_t, string_t> environment;

private:
    void make_mounts();
};
