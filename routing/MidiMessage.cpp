#include "routing/MidiMessage.h"

int MIDI_MSG_PRIORITY(unsigned char status) noexcept
{
    switch (status) {
    case 0x90:
        return 2;
    case 0xC0:
        return 1;
    case 0x80:
        return 3;
    default:
        return 0;
    }
}

unsigned char midvel(long volume) noexcept
{
    // 64-bit intermediate: a volume of a few million would overflow 30 * volume in 32 bits.
    // C++ division truncates toward zero, as the volume scale requires.
    const long long v = 127 + (30LL * volume - 346) / 693;
    if (v > 126)
        return 127;
    if (v <= 0)
        return 0;
    return static_cast<unsigned char>(v);
}

long velocityToVolume(unsigned char velocity) noexcept
{
    return (693L * velocity - 88026) / 30;
}
