#include "fs/budgeted_file.h"

// The file is asked for by its path just after the open, which the
// collection's lock keeps from another guest call in between.
budgeted_file_t::budgeted_file_t(const std::filesystem::path& path, mode_t mode,
                                 std::shared_ptr<growth_budget_t> budget, std::filesystem::path folder)
    : file_t(path.c_str(), mode), budget(std::move(budget)), folder(std::move(folder)) {
    if (is_open())
        id = growth_budget_t::id_of(path);
    if (id)
        this->budget->opened(*id);
}

budgeted_file_t::~budgeted_file_t() {
    if (id)
        budget->closed(*id, size());
}

// The end is asked of the file at every write, not remembered: another
// handle may have grown or emptied the file meanwhile. A file opened for
// reading writes nothing, so it takes nothing.
uint32_t budgeted_file_t::write(const uint8_t* buffer, uint32_t count) {
    if (count == 0 || mode() == mode_t::read)
        return 0;
    const uint64_t end = size();
    const uint64_t position = tell();
    const uint32_t allowed = budget->take(folder, end, position, count);
    const uint32_t written = allowed != 0 ? file_t::write(buffer, allowed) : 0;
    if (written < allowed)
        budget->give_back(growth_budget_t::growth_of(end, position, allowed) -
                          growth_budget_t::growth_of(end, position, written));
    return written;
}
