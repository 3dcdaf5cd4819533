#include "windows/core/code_patch.h"

namespace windows {

// The video library's two routines and the one game routine join the table
// with their native replacements.
const code_patch_t code_patch_table[] = {
    {nullptr, 0, nullptr, {}},
};

} // namespace windows
