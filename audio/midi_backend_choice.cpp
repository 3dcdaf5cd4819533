#include "audio/midi_backend_choice.h"

#include <cctype>
#include <string_view>

#include "lib/exception.h"
#include "lib/string.h"

namespace {

// A font's name is stored as its file is named, and files named "*.SF2" are
// common: an upper-case extension must not send the stored font behind the
// host's synthesiser on the next launch.
bool names_soundfont(const std::string& text)
{
    constexpr std::string_view extension = ".sf2";
    if (text.size() < extension.size())
        return false;
    const std::string_view tail = std::string_view(text).substr(text.size() - extension.size());
    for (size_t i = 0; i < extension.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != extension[i])
            return false;
    return true;
}

struct attempt_t {
    const midi_backend_candidates_t::build_t* build;
    std::string error;
    bool tried = false;
};

} // namespace

midi_backend_choice_t choose_midi_backend(bool mt32, const std::string& configured,
                                          const midi_backend_candidates_t& candidates)
{
    attempt_t mt32emu{&candidates.mt32emu, {}}, soundfont{&candidates.soundfont, {}}, osi{&candidates.osi, {}},
        oplmidi{&candidates.oplmidi, {}};
    if (!mt32)
        mt32emu.error = "Can't use munt/mt32emu as a GMIDI backend!";
    midi_backend_choice_t choice;
    std::string detail;

    // True once a back end exists; a failure leaves its text in the attempt.
    auto attempt = [&](attempt_t& candidate) {
        if (choice.backend)
            return true;
        candidate.tried = true;
        try {
            choice.backend = (*candidate.build)();
        } catch (const zul::string_exception_t& error) {
            candidate.error = error.what();
        }
        return choice.backend != nullptr;
    };

    const bool empty = configured.empty();
    const bool soundfont_path = names_soundfont(configured);
    if (mt32 && (empty || configured == "mt32emu") && !attempt(mt32emu) && configured == "mt32emu")
        detail = mt32emu.error;
    if ((empty || soundfont_path) && !attempt(soundfont) && soundfont_path)
        detail = soundfont.error;
    if (configured == "oplmidi" && !attempt(oplmidi))
        detail = oplmidi.error;
    if (!attempt(osi) && !empty)
        detail = osi.error;

    // Without a configuration the requested pass already was the default
    // order, so nothing is built twice; otherwise every default is retried.
    auto fallback = [&](attempt_t& candidate) {
        if (!(empty && candidate.tried))
            attempt(candidate);
    };
    if (mt32)
        fallback(mt32emu);
    fallback(soundfont);
    fallback(osi);
    fallback(oplmidi);

    if (!choice.backend) {
        zul::string_t<char> text;
        text.format("Unable to initialize any MIDI backends:\n\nmt32emu: %s\n\nSoundFont: %s\n\nOSI: %s\n\noplmidi: %s",
                    mt32emu.error.c_str(), soundfont.error.c_str(), osi.error.c_str(), oplmidi.error.c_str());
        choice.fatal = text.c_str();
        return choice;
    }
    if (!empty && configured != choice.backend->name.c_str()) {
        zul::string_t<char> text;
        if (!detail.empty())
            text.format("Error in requested MIDI configuration (%s), falling back to default instead:\n\n%s",
                        configured.c_str(), detail.c_str());
        else
            text.format("Unable to initialize requested MIDI configuration (%s), falling back to default instead.",
                        configured.c_str());
        choice.warning = text.c_str();
    }
    return choice;
}
