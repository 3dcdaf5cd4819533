// comdlg32's GetFileTitle: the name after the last '\', '/' or ':' of a
// path, which need not exist.

#include "windows/core/windows_process.h"
#include "windows/core/ustring.h"

#include <algorithm>

namespace windows {

template <bool W>
uint32_t windows_process_t::GetFileTitleAW(uint32_t lpszFile, uint32_t lpszTitle, uint32_t cchSize)
{
    const zul::string_t<char16_t> path = get_ustring<W>(lpszFile, -1);
    const int32_t last = std::max({ustring_rfind(path, u'\\', -1), ustring_rfind(path, u'/', -1),
                                   ustring_rfind(path, u':', -1)});
    const zul::string_t<char16_t> title = path.substr(last + 1);
    // The writer answers the size needed when nothing or not all was written.
    return put_ustring<W>(lpszTitle, cchSize, title) == title.size() ? 0 : uint32_t(title.size()) + 1;
}

template uint32_t windows_process_t::GetFileTitleAW<false>(uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::GetFileTitleAW<true>(uint32_t, uint32_t, uint32_t);

} // namespace windows
