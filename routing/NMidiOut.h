#pragma once

#include "routing/MIDIUtil.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>

// MIDI output devices by number, addressed by handles once open.
//
// Devices are numbered 0 to n-1 (MIDIUtil). Opening a device gives a handle, the index of a
// slot in the handle table; several handles may share one open device, which stays open
// until its last handle closes. Results are status codes with the texts of result2string,
// 0 for success.
//
// Threads: Open, Close and Reset come from owners' threads (never the audio thread) and are
// serialised among themselves; ShortMsg and LongMsg may be called from any thread, the audio
// thread included, at the same time as them, and never wait or allocate. A handle must not
// be used for sending once it is being closed.
namespace NMidiOut {

// Slots in the handle table: more handles than this cannot be open at once.
constexpr unsigned kMaxHandles = 256;

// One open device: its destination and how many handles use it.
struct TREF {
    MIDIUtil::MIDIEndpointRef endpoint = nullptr;
    int refCount = 0;
};

// One slot of the handle table. The fields a sender reads are atomic, so that opening
// another handle never disturbs a sender on this one.
struct THNDL {
    std::atomic<MIDIUtil::MIDIEndpointRef> endpoint { nullptr };
    unsigned device = 0;
    std::atomic<bool> free { true };
};

// The table behind the handles. Slots live in one block that never moves; `handleCount`
// slots are in use or free, the rest lie beyond the end of the table.
class TMO {
public:
    TMO();
    virtual ~TMO();
    TMO(const TMO&) = delete;
    TMO& operator=(const TMO&) = delete;

    std::map<unsigned, TREF> refs;
    std::unique_ptr<THNDL[]> handles;
    std::atomic<unsigned> handleCount { 0 };
};

// True before the table has been constructed and after it has been destroyed (at the end of
// the program): every operation then fails or does nothing.
extern std::atomic<bool> tableUnavailable;

// Devices now, as MIDIUtil lists them. Not on the audio thread.
unsigned GetDeviceCount();
std::string DeviceToName(unsigned device);

// The first device whose name is exactly `name`; 0 when none is (the same as the first
// device). Not on the audio thread.
unsigned NameToDevice(const char* name);

std::string result2string(long code);

// Opens device `device` and stores a new handle into `handle`. Owner's thread.
long Open(unsigned& handle, unsigned device);

// Releases `handle`; the device closes with its last handle. Stale handles are ignored.
// Owner's thread.
void Close(unsigned handle);

// Sends Reset All Controllers, then All Notes Off, on all 16 channels. Owner's thread.
void Reset(unsigned handle);

// Sends one message word or a byte string. -10830 for a handle beyond the table (or no
// table), -10834 for a closed one. Any thread; never waits, never allocates.
long ShortMsg(unsigned handle, unsigned long message) noexcept;
long LongMsg(unsigned handle, unsigned char* data, unsigned length) noexcept;

// What the table holds, for diagnostics and tests: the number of slots (used or free), and
// how many handles share device `device` (0 when it is not open). Owner's thread.
unsigned SlotCount();
int DeviceRefCount(unsigned device);

} // namespace NMidiOut
