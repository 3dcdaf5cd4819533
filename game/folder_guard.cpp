#include "game/folder_guard.h"

#include <cstdlib>
#include <system_error>

namespace stdfs = std::filesystem;

namespace {

stdfs::path resolved(const stdfs::path& path)
{
    std::error_code error;
    stdfs::path absolute = stdfs::absolute(path, error);
    if (error)
        return {};
    stdfs::path canonical = stdfs::weakly_canonical(absolute, error);
    return error ? stdfs::path() : canonical.lexically_normal();
}

// Whether `path` is `root` or lies below it, by whole, case-sensitive
// components. Both are resolved and absolute.
bool within(const stdfs::path& path, const stdfs::path& root)
{
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty())  // the trailing separator of "a/b/"
            continue;
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}

bool strictly_within(const stdfs::path& path, const stdfs::path& root)
{
    return within(path, root) && !within(root, path);
}

// "/", the home folder and the folders above it hold far too much to be
// emptied by name.
bool usable_root(const stdfs::path& root, const stdfs::path& home)
{
    if (root.empty() || root == root.root_path())
        return false;
    return home.empty() || !within(home, root);
}

// The folder by its resolved parent and its own name, so that a link of
// that name stays the link; empty for "." and ".." or an unresolvable parent.
stdfs::path as_named(const stdfs::path& folder)
{
    const stdfs::path name = folder.has_filename() ? folder : folder.parent_path();
    const stdfs::path last = name.filename();
    if (last.empty() || last == "." || last == "..")
        return {};
    const stdfs::path parent = resolved(name.has_parent_path() ? name.parent_path() : stdfs::path("."));
    return parent.empty() ? parent : parent / last;
}

} // namespace

stdfs::path home_folder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? resolved(home) : stdfs::path();
}

bool folder_removable(const stdfs::path& folder, const removal_roots_t& roots)
{
    const stdfs::path target = as_named(folder);
    if (target.empty())
        return false;
    const stdfs::path user = resolved(roots.user);
    const stdfs::path install = resolved(roots.install);
    const stdfs::path home = roots.home.empty() ? stdfs::path() : resolved(roots.home);
    for (const stdfs::path* root : {&user, &install})
        if (!root->empty() && within(*root, target))
            return false;
    for (const stdfs::path* root : {&user, &install})
        if (usable_root(*root, home) && strictly_within(target, *root))
            return true;
    return false;
}

void remove_guarded_folder(const stdfs::path& folder, const removal_roots_t& roots)
{
    if (!folder_removable(folder, roots))
        return;
    std::error_code ignored;
    stdfs::remove_all(as_named(folder), ignored);
}

bool install_folder_suitable(const stdfs::path& folder, const stdfs::path& user, const stdfs::path& home)
{
    const stdfs::path candidate = resolved(folder);
    if (candidate.empty() || candidate == candidate.root_path())
        return false;
    const stdfs::path resolved_home = home.empty() ? stdfs::path() : resolved(home);
    if (!resolved_home.empty() && within(resolved_home, candidate))
        return false;
    const stdfs::path resolved_user = resolved(user);
    return resolved_user.empty() || !within(resolved_user, candidate);
}
