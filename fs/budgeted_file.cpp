#include "fs/budgeted_file.h"

budgeted_file_t::budgeted_file_t(const std::filesystem::path& path, mode_t mode,
                                 std::shared_ptr<growth_budget_t> budget, std::filesystem::path folder)
    : file_t(path.c_str(), mode), budget(std::move(budget)), folder(std::move(folder)) {}

// The end is asked of the file at every write, not remembered: another
// handle may have grown or emptied the file meanwhile.
uint32_t budgeted_file_t::write(const uint8_t* buffer, uint32_t count) {
    if (count == 0)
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
