// kernel32's services on paths, folders and volumes: MoveFile,
// RemoveDirectory, SetCurrentDirectory, SetFileAttributes, SearchPath and
// GetVolumeInformation.

#include "windows/core/handle_table.h"
#include "windows/core/utf16_text.h"
#include "windows/core/windows_process.h"
#include "windows/kernel/file_handles.h"
#include "windows/core/errors.h"

#include "fs/filesystem_collection.h"
#include "board/system.h"

#include <vector>

namespace windows {

namespace {

using text_t = zul::string_t<char16_t>;
using entries_t = std::vector<filesystem_base_t::dirent_t>;

// A RemoveDirectory job's answer when the collection refused without a
// reason the guest is told.
constexpr uint32_t refused = 0xFFFFFFFF;

// The fixed answers for one kind of drive. The label is only a fallback, used when the drive's
// root holds no volume-label entry.
struct volume_t {
    const char16_t* label;
    uint32_t maximum_component_length;
    uint32_t flags;
    const char16_t* file_system;
};

} // namespace

// A host folder's rename would replace an existing target, where Windows
// refuses; a change of letter case alone names the same file and goes
// through. A file a handle holds without sharing delete stays where it is,
// as on Windows NT; a file to be deleted at its close goes then under the
// name it was given.
template <bool W>
uint32_t windows_process_t::MoveFileAW(uint32_t lpExistingFileName, uint32_t lpNewFileName)
{
    dospath_t from, to;
    if (!guest_full_path<W>(lpExistingFileName, from) || !guest_full_path<W>(lpNewFileName, to))
        return 0;
    filesystem_collection_t& drives = drives_of(*this);
    // going, names and follows run in parallel: index k means the same open file in all three. The
    // names are copied out here so that the job compares plain paths and does not touch the handle
    // objects.
    std::vector<live_handle_t<file_t>> going;
    std::vector<dospath_t> names;
    // The walk starts at 0, passes each handle found back in to get the next, and ends when
    // find_next gives 0.
    for (uint32_t at = handles->find_next(file_t::handle_type, 0, true); at;
         at = handles->find_next(file_t::handle_type, at, true)) {
        if (const live_handle_t<file_t> file = find_file(*this, at); file && file->deleted_at_close) {
            going.push_back(file);
            names.push_back(file->deleted_at_close->name);
        }
    }
    uint32_t error = 0;
    std::vector<bool> follows(going.size());
    // The held names are gathered while the lambda is built, before the job runs. The job reports
    // through error and follows by reference, so both are read only once async_run has returned.
    const uint32_t moved = async_run("MoveFile", [&drives, from, to, held = names_denying_delete(*handles), &names,
                                                  &follows, &error]() -> uint32_t {
        // The order decides which error the guest sees: a source held against deletion gives the
        // sharing violation even when the target exists as well.
        if (held_against_delete(drives, held, from))
            error = error_sharing_violation;
        else if (drives.exists(to) && !same_file(drives, from, to))
            error = error_already_exists;
        if (error)
            return 0;
        // This must come before the rename, while the old name still leads to the file that the
        // names are compared with.
        for (size_t k = 0; k < names.size(); ++k)
            follows[k] = same_file(drives, names[k], from);
        // rename takes the new name first, then the old one.
        return drives.rename(to, from);
    });
    if (error)
        return set_last_error(error, 0);
    // The list was gathered before the job ran, so the delete mark is looked at again before its
    // name is changed. Nothing is renamed here when the move failed.
    for (size_t k = 0; k < going.size() && moved; ++k)
        if (follows[k] && going[k]->deleted_at_close)
            going[k]->deleted_at_close->name = to;
    return moved;
}

// The job answers with an error code instead of a success flag: 0 when the folder is gone, a
// Windows error to hand to the guest, or the refused marker, which returns 0 and leaves the last
// error as it was. The guest's 1 or 0 is made from that at the end.
template <bool W>
uint32_t windows_process_t::RemoveDirectoryAW(uint32_t lpPathName)
{
    dospath_t path;
    if (!guest_full_path<W>(lpPathName, path))
        return 0;
    filesystem_collection_t& drives = drives_of(*this);
    const uint32_t error = async_run("RemoveDirectory", [&drives, path]() -> uint32_t {
        if (!drives.is_directory(path))
            return error_file_not_found;
        entries_t entries;
        // append changes a path in place, so the pattern is built on a copy; the path itself is
        // still needed for the removal below.
        drives.list(dospath_t(path).append("*"), entries, false);
        if (!entries.empty())
            return error_dir_not_empty;
        return drives.remove_directory(path) ? 0 : refused;
    });
    if (error == refused)
        return 0;
    return error ? set_last_error(error, 0) : 1;
}

// The name is trimmed, completed against the old current directory and looked up before anything
// is stored, so a call that fails leaves the current directory unchanged.
template <bool W>
uint32_t windows_process_t::SetCurrentDirectoryAW(uint32_t lpPathName)
{
    zul::string_t<char16_t> name;
    if (!get_ustring_within<W>(lpPathName, longest_path, name))
        return set_last_error(error_filename_exced_range, 0);
    dospath_t path(name.c_str());
    // A bare drive keeps the current directory, for there is one per process.
    if (path.length() == 2 && path.text()[1] == ':')
        return 1;
    zul::string_t<char> text = path.text();
    // Trailing backslashes go, however many: "C:\GAME\\" becomes "C:\GAME". A root is cut down to
    // "C:" by the same loop, so the next step gives it its backslash back and "C:\" is stored as
    // "C:\".
    while (!text.empty() && text.back() == '\\')
        text.pop_back();
    if (text.size() == 2 && text[1] == ':')
        text += '\\';
    path = text.c_str();
    path.make_absolute(current_directory);
    filesystem_collection_t& drives = drives_of(*this);
    const uint32_t found = async_run("SetCurrentDirectory", [&drives, path]() -> uint32_t {
        return drives.exists(path);
    });
    if (!found)
        return set_last_error(error_file_not_found, 0);
    current_directory = path;
    return 1;
}

// The attributes are accepted and forgotten. A name ending in '\' is asked
// as a folder, as GetFileAttributes does.
template <bool W>
uint32_t windows_process_t::SetFileAttributesAW(uint32_t lpFileName, uint32_t)
{
    dospath_t path;
    if (!guest_full_path<W>(lpFileName, path))
        return 0;
    filesystem_collection_t& drives = drives_of(*this);
    return async_run("SetFileAttributes", [&drives, path]() -> uint32_t {
        if (path.ends_with("\\"))
            return drives.is_directory(path);
        entries_t entries;
        // The path itself serves as the pattern, so a listing that is not empty means the name
        // exists.
        drives.list(path, entries, false);
        return !entries.empty();
    });
}

// lpPath is one folder, not a list. The candidate is completed once more
// after the name is appended, so that a name with ".." of its own is found.
template <bool W>
uint32_t windows_process_t::SearchPathAW(uint32_t lpPath, uint32_t lpFileName, uint32_t lpExtension,
                                         uint32_t nBufferLength, uint32_t lpBuffer, uint32_t lpFilePart)
{
    // Without a folder the search is made in the current directory.
    dospath_t candidate = full_dospath(lpPath != 0 ? get_ustring<W>(lpPath, -1) : text_t(u".\\"));
    const text_t name = get_ustring<W>(lpFileName, -1);
    candidate.append(dospath_t(name.c_str()));
    // find gives a negative number when there is no dot. The extension is added as it stands, so
    // the caller supplies its dot: "readme" with ".txt" becomes "readme.txt", while "readme.doc"
    // stays as it is.
    if (name.find(u'.') < 0 && lpExtension != 0) {
        const text_t extension = get_ustring<W>(lpExtension, -1);
        candidate = (utf16_of(candidate) + extension).c_str();
    }
    candidate.make_absolute(current_directory);
    filesystem_collection_t& drives = drives_of(*this);
    const uint32_t found = async_run("SearchPath", [&drives, candidate]() -> uint32_t {
        return drives.exists(candidate);
    });
    if (!found)
        return set_last_error(error_file_not_found, 0);
    const text_t text = utf16_of(candidate);
    if (lpFilePart != 0) {
        // The guest gets an address inside its own buffer, not an offset. For "C:\GAME\A.DAT" the
        // last backslash is at 7 and the index is 8, so a buffer at 1000h gives 1008h in the 8-bit
        // form and 1010h in the UTF-16 form, where a unit takes two bytes.
        const size_t slash = text.rfind(u'\\');
        const uint32_t index = slash == text_t::npos ? 0 : uint32_t(slash + 1);
        const uint32_t part = lpBuffer + index * (W ? 2 : 1);
        write_guest(lpFilePart, &part, 4);
    }
    return put_result_text<W>(lpBuffer, nBufferLength, text);
}

// C: is the system drive, D: and E: CD-ROM drives; the label is that of a
// volume-label entry in the drive's root when there is one.
template <bool W>
uint32_t windows_process_t::GetVolumeInformationAW(uint32_t lpRootPathName, uint32_t lpVolumeNameBuffer,
                                                   uint32_t nVolumeNameSize, uint32_t lpVolumeSerialNumber,
                                                   uint32_t lpMaximumComponentLength, uint32_t lpFileSystemFlags,
                                                   uint32_t lpFileSystemNameBuffer, uint32_t nFileSystemNameSize)
{
    const text_t root = get_ustring<W>(lpRootPathName, -1);
    // Only the first character of the root counts. An empty name gives 0, which is refused below
    // like any other unsupported letter.
    char16_t letter = root.empty() ? 0 : root[0];
    if (letter >= u'a' && letter <= u'z')
        letter = char16_t(letter - 0x20);
    static constexpr volume_t system_volume{u"System", 255, 0x03E70EFF, u"NTFS"};
    static constexpr volume_t cdrom_volume{u"CDROM", 110, 0x01080005, u"CDFS"};
    // This comes before any write to the guest, and from here on the letter is an upper-case C, D
    // or E.
    if (letter != u'C' && letter != u'D' && letter != u'E')
        machine->fatal_error("GetVolumeInformationA called for unsupported drive");
    const volume_t& volume = letter == u'C' ? system_volume : cdrom_volume;
    if (lpVolumeNameBuffer != 0) {
        text_t label = volume.label;
        filesystem_collection_t& drives = drives_of(*this);
        // For drive C this spells "C:\*", the entries of the root.
        const char pattern[] = {char(letter), ':', '\\', '*', 0};
        async_run("GetVolumeInformation", [&drives, pattern = dospath_t(pattern), &label]() -> uint32_t {
            entries_t entries;
            drives.list(pattern, entries, false);
            for (const filesystem_base_t::dirent_t& entry : entries) {
                // The first label entry wins. With none in the root, label keeps the text from the
                // table.
                if (entry.attributes & filesystem_base_t::ATTRIB_VOLUME) {
                    label = utf16_of(entry.name);
                    break;
                }
            }
            return 0;
        });
        if (nVolumeNameSize != 0)
            put_result_text<W>(lpVolumeNameBuffer, nVolumeNameSize, label);
    }
    // Each drive gets a serial of its own that stays the same between calls: C (43h) gives
    // A143F575h and D gives A143F576h. The letter is already in upper case, so "c:\" and "C:\"
    // agree.
    const uint32_t serial = 0xA143F532u + letter;
    // Each output is optional, and a null pointer skips it.
    if (lpVolumeSerialNumber != 0)
        write_guest(lpVolumeSerialNumber, &serial, 4);
    if (lpMaximumComponentLength != 0)
        write_guest(lpMaximumComponentLength, &volume.maximum_component_length, 4);
    if (lpFileSystemFlags != 0)
        write_guest(lpFileSystemFlags, &volume.flags, 4);
    if (lpFileSystemNameBuffer != 0 && nFileSystemNameSize != 0)
        put_result_text<W>(lpFileSystemNameBuffer, nFileSystemNameSize, volume.file_system);
    return 1;
}

// The template bodies live in this file, so both forms are instantiated here for callers elsewhere
// to link against. A new AW method defined here needs its line in this list.
#define VELMOX_BOTH_FORMS(W)                                                                                      \
    template uint32_t windows_process_t::MoveFileAW<W>(uint32_t, uint32_t);                                      \
    template uint32_t windows_process_t::RemoveDirectoryAW<W>(uint32_t);                                         \
    template uint32_t windows_process_t::SetCurrentDirectoryAW<W>(uint32_t);                                     \
    template uint32_t windows_process_t::SetFileAttributesAW<W>(uint32_t, uint32_t);                             \
    template uint32_t windows_process_t::SearchPathAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,       \
                                                         uint32_t);                                              \
    template uint32_t windows_process_t::GetVolumeInformationAW<W>(uint32_t, uint32_t, uint32_t, uint32_t,       \
                                                                   uint32_t, uint32_t, uint32_t, uint32_t);
// false is the 8-bit form, true the UTF-16 one.
VELMOX_BOTH_FORMS(false)
VELMOX_BOTH_FORMS(true)
#undef VELMOX_BOTH_FORMS

} // namespace windows
