#pragma once

// A host file of a host folder, known to the folder's budget while open, so
// that a file removed under the handle counts until the handle closes. Its
// writes take their growth from the budget: what the budget refuses is not
// written, as on a full disk, and the write's count comes back short.
// Everything else is the host file's own.

#include <filesystem>
#include <memory>
#include <optional>

#include "fs/growth_budget.h"
#include "lib/file.h"

class budgeted_file_t : public zul::file_t {
public:
    budgeted_file_t(const std::filesystem::path& path, mode_t mode, std::shared_ptr<growth_budget_t> budget,
                    std::filesystem::path folder);
    ~budgeted_file_t() override;

    uint32_t write(const uint8_t* buffer, uint32_t count) override;

private:
    std::shared_ptr<growth_budget_t> budget;
    std::filesystem::path folder;
    std::optional<growth_budget_t::file_id_t> id;
};
