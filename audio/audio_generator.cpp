#include "audio/audio_generator.h"

void audio_generator_t::queue_event(uint64_t word) { events.push_back(word); }
