/*
 * Checks the order in which choose_midi_backend tries its candidates and the texts it returns when
 * the requested one, or all of them, fail. A configured name puts a matching candidate and the OSI
 * one in front, and then the whole default order runs, so a candidate can be tried twice. mt32emu
 * is tried only when the MT-32 argument is true. Fake candidates log each attempt and then return
 * a silent backend or throw.
 */
#include "audio/midi_backend_choice.h"

#include <gtest/gtest.h>

#include <set>

#include "lib/exception.h"

namespace {

// Makes no sound and only carries a name, which decides whether the caller gets a warning.
struct named_backend_t : midi_backend_t {
    explicit named_backend_t(const char* text) : midi_backend_t(nullptr, 0) { name = text; }
    void generate(float*, uint32_t, float) override {}
    void message(uint32_t, std::vector<uint8_t>&) override {}
};

// Candidates that record their attempts; those in `working` succeed under
// the given names, the others throw "<name> failed".
struct fake_candidates_t {
    std::set<std::string> working;
    std::string osi_name = "Port A";
    std::vector<std::string> attempts;

    midi_backend_candidates_t make()
    {
        // Builds a factory that does nothing until called. The name is copied when make() runs, so
        // osi_name must be set before that, while `working` is looked up at the attempt. The
        // factory holds `this`, so the fake must outlive it.
        auto candidate = [this](const char* label, std::string name) {
            return [this, label, name] () -> std::unique_ptr<midi_backend_t> {
                // Logged before the outcome is known, so failed attempts count too.
                attempts.push_back(label);
                if (!working.count(label))
                    throw zul::string_exception_t("%s failed", label);
                return std::make_unique<named_backend_t>(name.c_str());
            };
        };
        return {candidate("mt32emu", "mt32emu"), candidate("SoundFont", "C:\\GM.sf2"), candidate("OSI", osi_name),
                candidate("oplmidi", "oplmidi")};
    }
};

TEST(midi_backend_choice, attempt_order)
{
    struct case_t {
        const char* configured;
        bool mt32;
        std::vector<std::string> order;
    } cases[] = {
        {"", true, {"mt32emu", "SoundFont", "OSI", "oplmidi"}},
        {"", false, {"SoundFont", "OSI", "oplmidi"}},
        {"mt32emu", true, {"mt32emu", "OSI", "mt32emu", "SoundFont", "OSI", "oplmidi"}},
        {"mt32emu", false, {"OSI", "SoundFont", "OSI", "oplmidi"}},
        {"C:\\X.sf2", true, {"SoundFont", "OSI", "mt32emu", "SoundFont", "OSI", "oplmidi"}},
        {"C:\\X.sf2", false, {"SoundFont", "OSI", "SoundFont", "OSI", "oplmidi"}},
        {"C:\\X.SF2", false, {"SoundFont", "OSI", "SoundFont", "OSI", "oplmidi"}},
        {".SF", false, {"OSI", "SoundFont", "OSI", "oplmidi"}},
        {"oplmidi", true, {"oplmidi", "OSI", "mt32emu", "SoundFont", "OSI", "oplmidi"}},
        {"oplmidi", false, {"oplmidi", "OSI", "SoundFont", "OSI", "oplmidi"}},
        {"Port A", false, {"OSI", "SoundFont", "OSI", "oplmidi"}},
    };
    // Nothing works in these cases, so each runs through its full order. The .sf2 ending counts in
    // either letter case, but \".SF\" is treated as a host port name and goes to OSI, as does
    // mt32emu when MT-32 is off.
    for (const case_t& c : cases) {
        fake_candidates_t fakes;
        choose_midi_backend(c.mt32, c.configured, fakes.make());
        EXPECT_EQ(fakes.attempts, c.order) << c.configured << " " << c.mt32;
    }
}

TEST(midi_backend_choice, first_success_wins_and_warnings)
{
    fake_candidates_t fakes;
    fakes.working = {"SoundFont"};
    midi_backend_choice_t empty = choose_midi_backend(false, "", fakes.make());
    ASSERT_NE(empty.backend, nullptr);
    EXPECT_STREQ(empty.backend->name.c_str(), "C:\\GM.sf2");
    // Nothing was requested, so falling to the second default is no cause for a warning.
    EXPECT_EQ(empty.warning, "");

    fakes = {};
    fakes.working = {"oplmidi"};
    // OSI is tried for Port B and throws; its text ends up in the warning. The default run then
    // fails at SoundFont and OSI before oplmidi succeeds.
    midi_backend_choice_t gone = choose_midi_backend(false, "Port B", fakes.make());
    EXPECT_STREQ(gone.backend->name.c_str(), "oplmidi");
    EXPECT_EQ(gone.warning,
              "Error in requested MIDI configuration (Port B), falling back to default instead:\n\nOSI failed");

    // A working host port named differently: no detail text.
    fakes = {};
    fakes.working = {"OSI"};
    midi_backend_choice_t renamed = choose_midi_backend(false, "Port B", fakes.make());
    EXPECT_EQ(renamed.warning,
              "Unable to initialize requested MIDI configuration (Port B), falling back to default instead.");

    fakes = {};
    fakes.working = {"OSI"};
    // The opened port now has exactly the requested name, which makes the warning empty.
    fakes.osi_name = "Port B";
    EXPECT_EQ(choose_midi_backend(false, "Port B", fakes.make()).warning, "");
}

TEST(midi_backend_choice, fatal_text)
{
    fake_candidates_t fakes;
    midi_backend_choice_t gm = choose_midi_backend(false, "", fakes.make());
    EXPECT_EQ(gm.backend, nullptr);
    // mt32emu is never attempted here, yet it is listed with a fixed reason. With MT-32 on, below,
    // its own error stands there instead.
    EXPECT_EQ(gm.fatal, "Unable to initialize any MIDI backends:\n\nmt32emu: Can't use munt/mt32emu as a GMIDI "
                        "backend!\n\nSoundFont: SoundFont failed\n\nOSI: OSI failed\n\noplmidi: oplmidi failed");
    EXPECT_EQ(choose_midi_backend(true, "", fakes.make()).fatal,
              "Unable to initialize any MIDI backends:\n\nmt32emu: mt32emu failed\n\nSoundFont: SoundFont "
              "failed\n\nOSI: OSI failed\n\noplmidi: oplmidi failed");
}

} // namespace
