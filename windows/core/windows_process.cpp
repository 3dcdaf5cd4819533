#include "windows/core/windows_process.h"

#include "windows/core/windows.h"

namespace windows {

windows_process_t::windows_process_t(windows_t& environment, i386::i386_t& processor, bool sixteen_bit)
    : owner(&environment),
      machine(environment.system),
      cpu(&processor),
      is_16bit(sixteen_bit ? 1 : 0),
      handles(environment.handle_table.get())
{
}

} // namespace windows
