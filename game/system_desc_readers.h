#pragma once

// The section readers of a game definition. Each is called with the reader
// just inside the section's array and leaves it past the array's end, having
// appended one entry per element.

#include <cstdint>
#include <vector>

#include "game/system_desc.h"
#include "lib/json_reader.h"

void read_mounts(system_desc_t& desc, json_reader_t& reader);
void read_configs(system_desc_t& desc, json_reader_t& reader);
void read_options(json_reader_t& reader, std::vector<option_desc_t>& options);
void read_configutils(system_desc_t& desc, json_reader_t& reader);

void read_registry(system_desc_t& desc, json_reader_t& reader);
void read_dynamic_files(system_desc_t& desc, json_reader_t& reader);
void read_idle(system_desc_t& desc, json_reader_t& reader);

void read_filegroups(system_desc_t& desc, json_reader_t& reader);
void read_variants(system_desc_t& desc, json_reader_t& reader);
void read_files(json_reader_t& reader, std::vector<file_desc_t>& files);
void read_reconstructions(json_reader_t& reader, std::vector<reconstruction_desc_t>& reconstructions);

// Merges file groups and named variants into each variant, drops removed
// files and requires anchor files. Errors carry the reader's position.
void complete_variants(system_desc_t& desc, json_reader_t& reader);

// Word lists joined by '+': each known word that stands whole sets its bit.
uint16_t parse_videohw(const zul::string_t<char>& list);
uint16_t parse_audiohw(const zul::string_t<char>& list);
