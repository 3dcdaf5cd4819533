#pragma once

// A file written beside what the user has and renamed into its place leaves
// the old or the new file whole at a power cut only when the new file's
// bytes reach the disk before the rename and the folder's new entry after
// it: the system writes both back in its own time, the entry often first.
// Every writer that replaces a user's file or folder calls these at those
// two steps; each returns false when the system reports the flush failed.

#include <cstdio>
#include <filesystem>

namespace zul {

// What the stream holds, then the file's data and size.
bool flush_stream_to_disk(std::FILE* stream);
// A file's data and size, or a folder's entries (after a rename into it).
bool flush_to_disk(const std::filesystem::path& path);
// Every folder below `folder`, then `folder` itself, links not followed:
// for a tree whose writer flushed each file as it closed it.
bool flush_folders_to_disk(const std::filesystem::path& folder);

// The outermost of `folder` and the folders above it that is not there (as
// an absolute path), or empty when `folder` is there: the first folder that
// making `folder` adds.
std::filesystem::path outermost_missing_folder(const std::filesystem::path& folder);
// Once the folders from `outermost` down to `folder` were made: the folder
// that holds each of them, so that their entries reach the disk. Nothing for
// an empty `outermost`.
bool flush_made_folders_to_disk(const std::filesystem::path& folder, const std::filesystem::path& outermost);
// Makes `folder` and the folders above it that are missing, and brings the
// entries of those it made to the disk. False when a step failed.
bool create_folders_on_disk(const std::filesystem::path& folder);
// Renames `from` to `to`, making the missing folders above `to` first, and
// brings the move to the disk: the folder that now holds `to` and the
// entries of the folders made. False when a step failed; a move made stays.
bool move_onto_disk(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace zul
