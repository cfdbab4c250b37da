#include "routing/MIDIUtil.h"

#include <map>

// The parts of the device layer that need no JACK call; the client, its ports and the
// sending path are in MIDIUtilJack.cpp.
namespace MIDIUtil {

unsigned getDeviceCount()
{
    return static_cast<unsigned>(getDeviceNames().size());
}

std::string DeviceToName(unsigned long device)
{
    const std::vector<std::string> names = getDeviceNames();
    return device < names.size() ? names[device] : std::string();
}

void Reset(MIDIEndpointRef) noexcept { }

long ShortMsg(MIDIEndpointRef endpoint, unsigned long message) noexcept
{
    const unsigned char bytes[3] = {
        static_cast<unsigned char>(message & 0xFF),
        static_cast<unsigned char>((message >> 8) & 0xFF),
        static_cast<unsigned char>((message >> 16) & 0xFF),
    };
    const unsigned length = (bytes[0] & 0xF0) == 0xC0 ? 2 : 3;
    return LongMsg(endpoint, bytes, length);
}

std::string result2string(long code)
{
    static const std::map<long, const char*> texts = {
        { -10830, "An invalid MIDIClientRef was passed." },
        { -10831, "An invalid MIDIPortRef was passed." },
        { -10832,
            "A source endpoint was passed to a function expecting a destination, or vice "
            "versa." },
        { -10833, "Attempt to close a non-existant connection." },
        { -10834, "An invalid MIDIEndpointRef was passed." },
        { -10835, "Attempt to query a property not set on the object." },
        { -10836, "Attempt to set a property with a value not of the correct type." },
        { -10837, "Internal error; there is no current MIDI setup object." },
        { -10838, "Communication with MIDIServer failed." },
        { -10839, "Unable to start MIDIServer." },
        { -10840, "Unable to read the saved state." },
        { -10841,
            "A driver is calling a non-I/O function in the server from a thread other than the "
            "server's main thread." },
        { -10842, "The requested object does not exist." },
        { -10843, "Attempt to set a non-unique kMIDIPropertyUniqueID on an object." },
    };
    const auto found = texts.find(code);
    return found == texts.end() ? "Unknown MIDI error" : found->second;
}

} // namespace MIDIUtil
