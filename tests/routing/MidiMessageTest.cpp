/*
 * Checks how MIDI words pack a status byte and two data bytes, how MIDI_MSG_PRIORITY ranks status
 * bytes, and that midvel clamps volumes to velocities and velocityToVolume inverts it.
 */
#include "routing/MidiMessage.h"

#include <gtest/gtest.h>

TEST(MidiMessage, WordPacksStatusAndDataBytes)
{
    // The status is the low byte, data1 the next and data2 the third: 0x90 | 69 << 8 | 100 << 16 =
    // 0x644590.
    EXPECT_EQ(midiWord(0x90, 69, 100), 0x644590UL);
    EXPECT_EQ(midiStatus(0x644590), 0x90);
    EXPECT_EQ(midiData1(0x644590), 69);
    EXPECT_EQ(midiData2(0x644590), 100);
}

TEST(MidiMessage, PriorityComparesTheWholeStatusByte)
{
    // Only the exact bytes 0x90, 0xC0 and 0x80 rank above zero; the same messages on other
    // channels rank 0.
    const struct {
        unsigned char status;
        int priority;
    } cases[] = {
        { 0x90, 2 },
        { 0xC0, 1 },
        { 0x80, 3 }, // channel 1
        { 0x91, 0 },
        { 0xC1, 0 },
        { 0x8F, 0 }, // other channels rank with everything else
        { 0xB0, 0 },
        { 0x00, 0 },
        { 0xFF, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MIDI_MSG_PRIORITY(c.status), c.priority) << std::hex << int(c.status);
}

TEST(MidiMessage, MidvelMapsVolumeToClampedVelocity)
{
    // Large positive volumes, up to the largest 32-bit long, clamp to 127, and large negative ones
    // clamp to 0.
    const struct {
        long volume;
        int velocity;
    } cases[] = {
        { 0, 127 },
        { 11, 127 },
        { 12, 127 },
        { -624, 100 },
        { -2933, 0 },
        { 100000, 127 },
        { -100000, 0 },
        { 2147483647L, 127 },
        { -2147483647L - 1, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(midvel(c.volume), c.velocity) << c.volume;
}

TEST(MidiMessage, VelocityToVolumeIsTheInverseOfMidvel)
{
    EXPECT_EQ(velocityToVolume(127), 0);
    EXPECT_EQ(velocityToVolume(100), -624);
    // The round trip holds for every velocity from 0 to 127.
    for (int v = 0; v <= 127; ++v)
        EXPECT_EQ(midvel(velocityToVolume(static_cast<unsigned char>(v))), v) << v;
}
