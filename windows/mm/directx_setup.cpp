// dsetup.dll: an installer that runs the DirectX setup is told that there is
// nothing to install and goes on as if it had installed it.

#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_string.h"

namespace windows {

uint32_t windows_process_t::DirectXSetup(uint32_t, uint32_t, uint32_t)
{
    constexpr uint32_t mb_iconinformation = 0x40;
    constexpr uint32_t dsetuperr_success = 0;
    // Every installer gets the same answer: the box has no owner and no
    // argument is read.
    const guest_stack_string_t text(*this, u"DirectX is already built into VELMOX. No need to run an installer!", false);
    const guest_stack_string_t caption(*this, u"Already Installed", false);
    MessageBoxAW<false>(0, text.address(), caption.address(), mb_iconinformation);
    return dsetuperr_success;
}

} // namespace windows
