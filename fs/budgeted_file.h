#pragma once

// A host file of a writable host folder whose writes take their growth from
// the folder's budget: what the budget refuses is not written, as on a full
// disk, and the write's count comes back short.

#include <filesystem>
#include <memory>

#include "fs/growth_budget.h"
#include "lib/file.h"

class budgeted_file_t : public zul::file_interface_t {
public:
    budgeted_file_t(std::unique_ptr<zul::file_t> file, std::shared_ptr<growth_budget_t> budget,
                    std::filesystem::path folder);

    uint64_t size() override { return file->size(); }
    uint32_t read(uint8_t* buffer, uint32_t count) override { return file->read(buffer, count); }
    uint32_t write(const uint8_t* buffer, uint32_t count) override;
    uint64_t seek(uint64_t position) override { return file->seek(position); }
    uint64_t tell() override { return file->tell(); }
    bool sync() override { return file->sync(); }
    bool flush_to_disk() override { return file->flush_to_disk(); }

private:
    std::unique_ptr<zul::file_t> file;
    std::shared_ptr<growth_budget_t> budget;
    std::filesystem::path folder;
};
