// kernel32's drive answers. Which letters exist follows the enabled mounts;
// kind and room are fixed by the letter alone, so a game sees the same
// plausible floppies, hard disk and CD-ROM drives whatever lies behind them.

#include "windows/core/utf16_text.h"
#include "windows/core/windows_process.h"
#include "windows/kernel/file_handles.h"
#include "windows/core/errors.h"

#include "fs/filesystem_collection.h"

#include <bit>

namespace windows {

namespace {

// Two of these calls report which drives exist, taken from the mount mask, as raw bits or as a
// list of root strings. The other two reduce a path to its first letter in upper case and look
// that up in a fixed table, without asking the mask. Text goes through helpers chosen by W, so one
// body serves both the ANSI and the wide form.
constexpr char16_t upper_ascii(char16_t unit) { return unit >= u'a' && unit <= u'z' ? char16_t(unit - 0x20) : unit; }

// Only the first character counts, so "c:\games" gives 'C'. An empty path gives 0, which matches
// no drive and takes the default case.
char16_t drive_letter(const zul::string_t<char16_t>& root) { return root.empty() ? 0 : upper_ascii(root[0]); }

struct disk_figures_t {
    uint32_t sectors_per_cluster, bytes_per_sector, free_clusters, total_clusters;
};

} // namespace

uint32_t windows_process_t::GetLogicalDrives() { return drives_of(*this).drive_mask(); }

template <bool W>
uint32_t windows_process_t::GetLogicalDriveStringsAW(uint32_t nBufferLength, uint32_t lpBuffer)
{
    // Bits 0 to 25 stand for A to Z. Dropping the rest keeps the popcount in step with the loop
    // below.
    const uint32_t mask = drives_of(*this).drive_mask() & 0x3FFFFFF;
    // Each drive takes four characters, such as "C:\" and its NUL, and one more NUL ends the list.
    // Two drives need 9 characters, and success returns 8.
    const uint32_t needed = 4 * uint32_t(std::popcount(mask)) + 1;
    if (needed > nBufferLength)
        return set_last_error(error_insufficient_buffer, needed);
    uint32_t at = lpBuffer;
    for (uint32_t drive = 0; drive < 26; ++drive) {
        if (!(mask >> drive & 1))
            continue;
        for (uint32_t character : {uint32_t('A' + drive), uint32_t(':'), uint32_t('\\'), 0u})
            put_char<W>(at, character);
    }
    put_char<W>(at, 0);
    return needed - 1;
}

template <bool W>
uint32_t windows_process_t::GetDriveTypeAW(uint32_t lpRootPathName)
{
    switch (drive_letter(get_ustring<W>(lpRootPathName, -1))) {
    case u'A':
    case u'B': return 2;
    case u'C': return 3;
    case u'D':
    case u'E': return 5;
    default: return 0;
    }
}

// E: is a CD-ROM drive too, but has no figures: the call fails for it.
template <bool W>
uint32_t windows_process_t::GetDiskFreeSpaceAW(uint32_t lpRootPathName, uint32_t lpSectorsPerCluster,
                                               uint32_t lpBytesPerSector, uint32_t lpNumberOfFreeClusters,
                                               uint32_t lpTotalNumberOfClusters)
{
    zul::string_t<char16_t> root;
    if (lpRootPathName != 0)
        root = get_ustring<W>(lpRootPathName, -1);
    else
        append_utf8_as_utf16(root, current_directory.text());
    disk_figures_t figures{};
    // Total room is the product of sectors, bytes and total clusters: 2 * 512 * 720 is 720 KB for
    // a floppy, 500 MB for C: and 600 MB for D:, each half free.
    switch (drive_letter(root)) {
    case u'A':
    case u'B': figures = {2, 512, 360, 720}; break;
    case u'C': figures = {16, 512, 32000, 64000}; break;
    case u'D': figures = {1, 2048, 153600, 307200}; break;
    default: return set_last_error(error_file_not_found, 0);
    }
    // Results are written only after the letter is accepted, so a failed call leaves the guest's
    // variables untouched.
    write_guest(lpSectorsPerCluster, &figures.sectors_per_cluster, 4);
    write_guest(lpBytesPerSector, &figures.bytes_per_sector, 4);
    write_guest(lpNumberOfFreeClusters, &figures.free_clusters, 4);
    write_guest(lpTotalNumberOfClusters, &figures.total_clusters, 4);
    return 1;
}

// The template bodies live in this source file, so both forms must be instantiated here for other
// files to link to them.
#define VELMOX_BOTH_FORMS(W)                                                                                      \
    template uint32_t windows_process_t::GetLogicalDriveStringsAW<W>(uint32_t, uint32_t);                        \
    template uint32_t windows_process_t::GetDriveTypeAW<W>(uint32_t);                                            \
    template uint32_t windows_process_t::GetDiskFreeSpaceAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
VELMOX_BOTH_FORMS(false)
VELMOX_BOTH_FORMS(true)
#undef VELMOX_BOTH_FORMS

} // namespace windows
