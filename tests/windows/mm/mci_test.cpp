#include <gtest/gtest.h>

#include <vector>

#include "windows/mm/mci_device.h"

namespace {

using windows::mci_cdaudio_t;
using windows::mci_device_t;
using windows::mci_sequencer_file_t;

TEST(MciRecords, TypeNamesAreExact)
{
    const struct {
        const char16_t* name;
        uint32_t type;
    } cases[] = {{u"sequencer", 523}, {u"cdaudio", 516}, {u"waveaudio", 522},
                 {u"CDAudio", 0},     {u"cdaudio ", 0},  {u"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(windows::mci_device_type_from_name(c.name), c.type);
}

TEST(MciRecords, NamesJoinTypeAndElement)
{
    const mci_sequencer_file_t song(u"C:\\A.MID");
    EXPECT_TRUE(song.name == u"sequencer!C:\\A.MID");
    EXPECT_EQ(song.type, mci_device_t::devtype_sequencer);
    EXPECT_EQ(song.time_format, 0u);
    EXPECT_EQ(song.midi_file, nullptr);
    const mci_cdaudio_t cd(nullptr);
    EXPECT_TRUE(cd.name == u"cdaudio");
    EXPECT_TRUE(cd.element.empty());
    EXPECT_EQ(cd.type, mci_device_t::devtype_cd_audio);
}

TEST(MciRecords, TrackStartsClampToTheTable)
{
    std::vector<cdda_backend_t::track_t> table(4);
    const uint32_t starts[] = {0, 1000, 5000, 9000}; // three tracks and the lead-out
    for (size_t i = 0; i < table.size(); ++i)
        table[i].start = starts[i];
    const struct {
        uint32_t track;
        int32_t start;
    } cases[] = {{0, 0}, {1, 0}, {2, 1000}, {3, 5000}, {4, 9000}, {99, 9000}, {256 + 2, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(mci_cdaudio_t::track_start(table, c.track), c.start) << c.track;
    // An empty table is never read.
    EXPECT_EQ(mci_cdaudio_t::track_start({}, 1), 0);
}

} // namespace
