#pragma once

#include "lib/string.h"
#include "windows/core/handle_base.h"
#include "windows/gdi/dc.h"

#include <cstdint>

namespace windows {

// The published WNDCLASSEX record; WNDCLASS is the 40 bytes from `style`
// to `class_name`.
struct wndclass_record_t {
    uint32_t size = 0;
    uint32_t style = 0;
    uint32_t wndproc = 0;
    int32_t class_extra = 0;
    int32_t window_extra = 0;
    uint32_t instance = 0;
    uint32_t icon = 0;
    uint32_t cursor = 0;
    uint32_t background = 0;
    uint32_t menu_name = 0;
    uint32_t class_name = 0;
    uint32_t small_icon = 0;
};
static_assert(sizeof(wndclass_record_t) == 48);

// A registered window class (handle type 12); its handle value is also the
// class atom. The record fields hold what registration read, with string
// pointers replaced by the class's own guest copies. There is no storage
// for class extra bytes.
class windowclass_t : public handle_base_t, public wndclass_record_t {
public:
    static constexpr uint8_t handle_type = 12;
    // CS_ styles.
    static constexpr uint32_t cs_dblclks = 0x8;
    static constexpr uint32_t cs_owndc = 0x20;
    static constexpr uint32_t cs_classdc = 0x40;

    // A CS_CLASSDC class makes the DC its windows share.
    windowclass_t(handle_table_t& owner, const wndclass_record_t& record, const zul::string_t<char16_t>& class_text,
                  uint32_t class_menu, uint8_t registered_wide);

    zul::string_t<char> describe(uint32_t handle_value) const override;

    // Loaded from `menu_name` at registration; 0 for none.
    uint32_t menu;
    // Lookups fold A-Z; the case registered is kept.
    zul::string_t<char16_t> name;
    live_handle_t<dc_t> class_dc;
    uint8_t unicode;
};

} // namespace windows
