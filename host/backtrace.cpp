/*
 * Captures the current call stack and formats it as text, asking the dynamic linker which image
 * and symbol each address belongs to.
 */
#include "host/backtrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

zul::string_t<char> backtrace_line(int index, const void* address)
{
    Dl_info info{};
    link_map* image = nullptr;
    const bool found = dladdr1(address, &info, reinterpret_cast<void**>(&image), RTLD_DL_LINKMAP) != 0;
    // An image loaded at 7F0000000000h turns the address 7F0000001234h into 1234h. When no image
    // is found the bias is 0 and the address is printed as it is.
    const uintptr_t bias = found && image ? image->l_addr : 0;
    zul::string_t<char> line;
    line.format("%2d: %016llx ", index, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address) - bias));
    if (!found || !info.dli_fname) {
        line += "?\n";
        return line;
    }
    const char* slash = std::strrchr(info.dli_fname, '/');
    line += slash ? slash + 1 : info.dli_fname;
    if (!info.dli_sname) {
        line += " ?\n";
        return line;
    }
    int status = 0;
    // Demangling yields null for a name that is not mangled, such as a C function's, and the raw
    // name is printed then. The buffer belongs to the caller, and freeing null is harmless.
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    line.append_format(" %s+0x%llx\n", demangled ? demangled : info.dli_sname,
                       static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address) -
                                                       reinterpret_cast<uintptr_t>(info.dli_saddr)));
    std::free(demangled);
    return line;
}

zul::string_t<char> backtrace_text_of(void* const* frames, int count)
{
    zul::string_t<char> text;
    for (int i = 0; i < count; ++i)
        text += backtrace_line(i, frames[i]);
    return text;
}

zul::string_t<char> backtrace_text()
{
    void* frames[backtrace_frame_limit];
    int count = ::backtrace(frames, backtrace_frame_limit);
    return backtrace_text_of(frames, count);
}
