#pragma once

// Yamaha YM3526 (OPL): the OPL2 without waveform select (sine only).

#include "audio/fm/opl_mono.h"

namespace vorn {

class ym3526 : public opl_mono_base<1> {
public:
    explicit ym3526(vorn_interface& intf) : opl_mono_base(intf) {}
};

} // namespace vorn
