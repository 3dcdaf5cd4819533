#pragma once

// The CD-audio source of one mounted file system, made without a machine so
// that the installer and the console identification can read the audio
// track lengths of a disc. It lives beside the sources rather than in the
// drive collection, which the sources already depend on.

#include <cstdint>
#include <memory>

#include "audio/cdda_backend.h"

class filesystem_collection_t;
class os_interface_t;

// Null for an unknown id, a file system that is no disc, a disc without an
// audio track after track 1, or any failure while the source is made; never
// throws. The collection is locked only while the id is looked up.
std::unique_ptr<cdda_backend_t> make_cdda_backend(filesystem_collection_t& drives, uint16_t fsid,
                                                  os_interface_t& host);
