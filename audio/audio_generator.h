#pragma once

#include <cstdint>
#include <vector>

// A sound source of the audio system, as far as the host uses it.
class audio_generator_t {
public:
    // Stamps the word with the host time and queues it. A word whose bits
    // 40-63 are all ones is a control event; control event 1 (bits 0-3) sets
    // the volume to the float whose bit pattern is in bits 8-39.
    void queue_event(uint64_t word);

    std::vector<uint64_t> events;
};
