#pragma once

// The last resort: one data track and a lead-out at 70:00, all silence, so
// that track queries are answered and a "play" lasts as long as asked.
#include "audio/cdda_backend.h"

class cdda_fake_backend_t : public cdda_backend_t {
public:
    static constexpr uint32_t lead_out = 314850;  // + 150 = 70:00 MSF

    explicit cdda_fake_backend_t(system_t* machine);
    ~cdda_fake_backend_t() override;

    bool read_sector(uint8_t*, const track_t&, uint32_t) override { return false; }

protected:
    void load_track_list() override;
};
