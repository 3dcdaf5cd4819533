/*
 * Hands file operations to a collection after below_base has put the base in front of each path.
 * The calls run inside forward, which holds `busy` for their duration and so breaks the loop when
 * the target comes back to this object; name alone goes straight through.
 */
#include "fs/filesystem_remap.h"

filesystem_remap_t::filesystem_remap_t(filesystem_collection_t& target, dospath_t base)
    : target(target), base(std::move(base)) {}

dospath_t filesystem_remap_t::below_base(const dospath_t& path) const {
    dospath_t joined = base;
    joined.append(path);
    return joined;
}

template <typename result_t, typename call_t>
result_t filesystem_remap_t::forward(call_t&& call) {
    // The empty value is false, a null file or a default place, so a nested call looks like a path
    // that was not found. Returning before the mark is made leaves the outer call's flag set.
    if (busy)
        return result_t();
    // Clears the flag in its destructor, so an exception from the target cannot leave the remap
    // answering empty for good.
    struct busy_mark_t {
        bool& busy;
        explicit busy_mark_t(bool& busy) : busy(busy) { busy = true; }
        ~busy_mark_t() { busy = false; }
    } mark(busy);
    return call();
}

zul::string_t<char> filesystem_remap_t::name() { return target.name(); }

bool filesystem_remap_t::exists(const dospath_t& path) {
    return forward<bool>([&] { return target.exists(below_base(path)); });
}

std::unique_ptr<zul::file_interface_t> filesystem_remap_t::open_once(const dospath_t& path) {
    return forward<std::unique_ptr<zul::file_interface_t>>([&] { return target.open_once(below_base(path)); });
}

std::unique_ptr<zul::file_interface_t> filesystem_remap_t::open(const dospath_t& path, int mode) {
    return forward<std::unique_ptr<zul::file_interface_t>>([&] { return target.open(below_base(path), mode); });
}

bool filesystem_remap_t::remove(const dospath_t& path) {
    return forward<bool>([&] { return target.remove(below_base(path)); });
}

bool filesystem_remap_t::rename(const dospath_t& new_path, const dospath_t& existing_path) {
    return forward<bool>([&] { return target.rename(below_base(new_path), below_base(existing_path)); });
}

bool filesystem_remap_t::rename_without_replacing(const dospath_t& new_path, const dospath_t& existing_path) {
    // Both paths get the base, so a rename cannot be given one name inside the remapped folder and
    // one relative to the target's root.
    return forward<bool>(
        [&] { return target.rename_without_replacing(below_base(new_path), below_base(existing_path)); });
}

void filesystem_remap_t::list(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style) {
    // With a void result a nested listing returns without adding entries, leaving those already
    // gathered as they are.
    forward<void>([&] { target.list(below_base(pattern), entries, fcb_style); });
}

bool filesystem_remap_t::is_directory(const dospath_t& path) {
    return forward<bool>([&] { return target.is_directory(below_base(path)); });
}

bool filesystem_remap_t::make_directory(const dospath_t& path) {
    return forward<bool>([&] { return target.make_directory(below_base(path)); });
}

filesystem_collection_t::place_t filesystem_remap_t::place_of(const dospath_t& path) {
    return forward<filesystem_collection_t::place_t>([&] { return target.place_of(below_base(path)); });
}

bool filesystem_remap_t::remove_directory(const dospath_t& path) {
    return forward<bool>([&] { return target.remove_directory(below_base(path)); });
}
