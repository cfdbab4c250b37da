#include "routing/MidiMessage.h"

#include <algorithm>
#include <cstdint>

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
    // Volumes are 32-bit in the note model; wider values are clamped, and the arithmetic is
    // 64-bit because 30 * volume overflows 32 bits. Division truncates toward zero, as the
    // volume scale requires.
    const long long clamped = std::clamp<long long>(volume, INT32_MIN, INT32_MAX);
    const long long v = 127 + (30 * clamped - 346) / 693;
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
