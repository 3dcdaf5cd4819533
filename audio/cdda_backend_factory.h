#pragma once

// Where the CD audio of a drive comes from, and the CD-audio source of one
// mounted file system made without a machine, so that the installer and the
// console identification can read the audio track lengths of a disc. Both
// live beside the sources rather than in the drive collection, which the
// sources already depend on.

#include <cstdint>
#include <memory>
#include <string>

#include "audio/cdda_backend.h"

class filesystem_collection_t;
class os_interface_t;

struct cdda_source_t {
    std::unique_ptr<cdda_backend_t> backend;  // never null
    std::string name;  // follows "CDDA/" in the generator's name
};

// The first source the drive offers: a "CDDA.SOU" container in its root,
// Ogg Vorbis tracks in its "~OGGMUSIC" folder, the disc image mounted on it,
// a real disc behind a host folder, and silence when nothing else is there.
// A source that fails with zul::string_exception_t is passed over without a
// message; the collection and the host must outlive the source.
cdda_source_t choose_cdda_backend(system_t* machine, filesystem_collection_t& drives, os_interface_t& host,
                                  char drive);

// Null for an unknown id, a file system that is no disc, a disc without an
// audio track after track 1, or any failure while the source is made; never
// throws. The collection is locked only while the id is looked up.
std::unique_ptr<cdda_backend_t> make_cdda_backend(filesystem_collection_t& drives, uint16_t fsid,
                                                  os_interface_t& host);
