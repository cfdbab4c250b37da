// The LV2 plug-in's Polyphony port as jalv and other hosts set it (`-c polyphony=0.3`): a lone
// tone sends its note at every setting.

#include "tests/support/Tone.h"
#include "tests/lv2/LilvHostFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace tavi::test;

// The keys of the note-ons on the MIDI output.
std::vector<int> noteOnKeys(const std::vector<Lv2MidiEvent>& events)
{
    std::vector<int> keys;
    for (const Lv2MidiEvent& event : events)
        if (event.bytes.size() == 3 && (event.bytes[0] & 0xF0) == 0x90 && event.bytes[2] > 0)
            keys.push_back(event.bytes[1]);
    return keys;
}

TEST(Lv2Polyphony, ALoneSineSendsItsNoteAtEverySetting)
{
    const std::vector<float> a440 = tavi::test::sineTone(440.0, 1.0, 44100);
    for (float polyphony : { 0.0f, 0.3f, 0.5f, 0.87f, 1.0f }) {
        LilvHost host(44100.0, 512);
        host.setControl("polyphony", polyphony);
        host.activate();
        host.stream(a440, 44100);
        host.deactivate();
        EXPECT_EQ(noteOnKeys(host.midiEvents()), std::vector<int> { 69 }) << polyphony;
        EXPECT_EQ(host.runAllocations(), 0u) << polyphony;
    }
}

} // namespace
