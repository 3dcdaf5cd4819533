#include "dos/cdrom.h"

void cdrom_t::set_cdda_volume(float gain) { cdda_volume = gain; }
