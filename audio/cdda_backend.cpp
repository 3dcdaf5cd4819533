#include "audio/cdda_backend.h"

cdda_backend_t::cdda_backend_t(system_t* machine) : system(machine) {}

cdda_backend_t::~cdda_backend_t() = default;
