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
// Every file and folder below `folder`, then `folder` itself. Links are not
// followed.
bool flush_tree_to_disk(const std::filesystem::path& folder);

} // namespace zul
