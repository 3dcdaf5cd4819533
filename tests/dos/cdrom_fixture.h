#pragma once

// A DOS machine whose drive D: is a read-only RAM disc: files of 5,000 and
// 4,096 bytes, names of three, four and five characters, a directory, and
// CD audio from a CDDA.SOU of eleven entries (tracks 1 to 10, track k + 1
// at 4,500 k, and the lead-out at 45,000).

#include "tests/audio/cdda_sou_writer.h"
#include "tests/dos/dos_fixture.h"

#include "audio/cdda_generator.h"
#include "dos/cdrom.h"
#include "fs/filesystem_ramfiles.h"

#include <vector>

namespace dos_test {

class cdrom_fixture_t : public dos_fixture_t {
protected:
    static constexpr uint32_t lead_out = 45000;

    cdrom_fixture_t()
    {
        auto tree = std::make_unique<filesystem_ramfiles_t>("disc");
        tree->add_file("GAME.DAT", 0x20, 0, std::vector<uint8_t>(5000, 1));
        tree->add_file("FOUR.DAT", 0x20, 0, std::vector<uint8_t>(4096, 2));
        tree->add_file("NEXT.DAT", 0x20, 0, std::vector<uint8_t>(10, 3));
        tree->add_file("A.B", 0x20, 0, std::vector<uint8_t>(1, 4));
        tree->add_file("AB.C", 0x20, 0, std::vector<uint8_t>(1, 5));
        tree->add_file("AB.CD", 0x20, 0, std::vector<uint8_t>(1, 6));
        tree->add_file("MOVIES", 0x10, 0, {});
        std::vector<uint32_t> starts;
        for (uint32_t k = 1; k <= 10; ++k)
            starts.push_back(4500 * k);
        tree->add_file("CDDA.SOU", 0x20, 0, cdda_test::sou_container(cdda_sou_backend_t::magic, 1, starts));
        drives.add_mount("D:\\", std::move(tree), filesystem_collection_t::MOUNT_READ_ONLY, true);
    }

    cdrom_t& boot_cdrom()
    {
        boot_dos();
        return *machine->cdrom;
    }
    // One INT 2Fh call through its hook; the carry of its frame.
    bool call2f(uint16_t ax)
    {
        zul::set_low_word(reg(EAX), ax);
        machine->custom_op(0x2F);
        return carry();
    }
    cdda_generator_t& generator() { return *machine->cdrom->get_cdda_generator(true); }
    // The last event queued on the generator that is not a control event.
    uint64_t last_event()
    {
        cdda_generator_t& cdda = generator();
        std::lock_guard guard(cdda.lock);
        for (auto event = cdda.events.rbegin(); event != cdda.events.rend(); ++event)
            if (!audio_event_t::is_control(event->word))
                return event->word;
        return 0;
    }
};

} // namespace dos_test
