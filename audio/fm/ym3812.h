#pragma once

// Yamaha YM3812 (OPL2): nine two-operator channels, four waveforms, rhythm
// mode and a mono output.

#include "audio/fm/opl_mono.h"

namespace vorn {

class ym3812 : public opl_mono_base<2> {
public:
    explicit ym3812(vorn_interface& intf) : opl_mono_base(intf) {}
};

} // namespace vorn
