/*
 * Rebuilds one file of a variant in memory, using the target's CRC to find its name, size and
 * instructions, and writes it to the host only after the instructions have been applied to the
 * caller's pieces, so that a failed lookup or load throws before anything is written.
 */
#include "game/filesystem_load_file.h"
#include "install/filesystem_copier.h"
#include "install/reconstruction.h"
#include "lib/exception.h"

void filesystem_copier_t::reconstruct_file(const system_variant_t& variant, const zul::safe_buffer_t& pieces,
                                           uint32_t crc)
{
    const auto file = std::find_if(variant.files.begin(), variant.files.end(),
                                   [crc](const file_desc_t& f) { return f.crc == crc; });
    if (file == variant.files.end())
        throw zul::string_exception_t("Missing file for CRC %08x", crc);
    const auto reconstruction =
        std::find_if(variant.reconstructions.begin(), variant.reconstructions.end(),
                     [crc](const reconstruction_desc_t& r) { return r.crc == crc; });
    if (reconstruction == variant.reconstructions.end())
        throw zul::string_exception_t("Missing construction for CRC %08x", crc);
    const dospath_t data_name = reconstruction_data_name(*reconstruction);
    // The load is given a cap of 104,857,600 bytes, and an empty result is treated as a missing
    // instructions file.
    const std::vector<uint8_t> instructions = filesystem_load_file(folders.resources, data_name, max_compressed);
    if (instructions.empty())
        throw zul::string_exception_t("Missing instructions file for reconstruction “%s”",
                                      data_name.filename().c_str());
    const std::filesystem::path path = target_path_of(dospath_t(file->name.c_str()));
    // The length comes from the variant's file entry, not from the instructions, and is fixed
    // before they are applied.
    std::vector<uint8_t> output(file->size, 0);
    apply_reconstruction(output, zul::safe_buffer_t(instructions.data(), instructions.size()), pieces);
    if (!write_file(path, output))
        throw zul::string_exception_t("Error writing reconsititued file “%s”", file->name.c_str());
}
