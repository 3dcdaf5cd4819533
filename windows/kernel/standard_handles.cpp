// The console streams of a process: a game has no console, so input reads
// nothing and output goes nowhere.

#include "windows/core/file.h"
#include "windows/core/handle_table.h"
#include "windows/core/standard_handle.h"
#include "windows/core/windows_process.h"

#include "board/system.h"

namespace windows {

void windows_process_t::create_standard_handles()
{
    std_input = handles->create<file_t>(std::make_unique<standard_in_handle_t>(log_api));
    std_output = handles->create<file_t>(
        std::make_unique<standard_out_handle_t>(machine->logger("stdout"), standard_handle_t::output_number));
    std_error = handles->create<file_t>(
        std::make_unique<standard_out_handle_t>(machine->logger("stderr"), standard_handle_t::standard_error_number));
}

} // namespace windows
