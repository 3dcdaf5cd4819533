// A stand-in for the MT-32 library: its service table's first entry answers
// STAND_IN_VERSION; STAND_IN_NO_QUERY leaves the entry null and
// STAND_IN_NO_SERVICE leaves the library without the service entry point.

struct mt32emu_service_t {
    int (*get_version_id)(const mt32emu_service_t*);
};

#ifndef STAND_IN_NO_SERVICE
namespace {
#ifdef STAND_IN_NO_QUERY
const mt32emu_service_t service{nullptr};
#else
int version(const mt32emu_service_t*) { return STAND_IN_VERSION; }
const mt32emu_service_t service{version};
#endif
}

extern "C" __attribute__((visibility("default"))) const mt32emu_service_t* mt32emu_get_service_i()
{
    return &service;
}
#endif

extern "C" __attribute__((visibility("default"))) int stand_in_marker() { return STAND_IN_VERSION; }
