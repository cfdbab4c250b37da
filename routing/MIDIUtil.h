#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The MIDI device layer over JACK.
//
// One JACK client per process, "TAVI", created (without ever starting a server) on the
// first successful Open and kept until the process ends. Devices are the JACK MIDI input
// ports of other clients, numbered 0 to n-1 in the order JACK lists them; a device's name
// is the port's full name ("fluidsynth:midi_00").
//
// Each open destination gets an output port of its own, connected to that destination
// only, so that messages for one destination never reach another: the first is "TAVI Output
// port", further destinations open at the same time get "TAVI Output port 2", "... 3" and
// so on. Ports are kept when their destination closes and are reused for the next one.
//
// Sending is immediate: the bytes go into a lock-free queue of the destination's port that
// the client's process callback empties at the start of its next cycle. The sending thread
// never waits and never allocates.
//
// Results are status codes, 0 for success, with the texts of result2string.
namespace MIDIUtil {

// A destination opened for sending. Null stands for a device number for which the system has
// no destination: it opens without error and every message sent to it fails.
struct TRoute;
using MIDIEndpointRef = TRoute*;

// Messages that can wait for one destination; a message sent to a full queue is lost.
constexpr std::size_t kQueueCapacity = 1024;

constexpr long kInvalidClient = -10830;     // also: stale or unknown handle
constexpr long kInvalidPort = -10831;       // our output port could not be created
constexpr long kInvalidEndpoint = -10834;   // sending to no destination, or a freed handle
constexpr long kServerFailed = -10838;      // no JACK server, the server went away, or it
                                            // has stopped reading our messages
constexpr long kObjectNotFound = -10842;    // the destination vanished before we connected

// Number of devices now: 0 without a JACK server. Not on the audio thread (talks to the
// server, allocates). Any other thread.
unsigned getDeviceCount();

// Name of device `device`, empty when there is none. Same threads as getDeviceCount.
std::string DeviceToName(unsigned long device);

// Names of all devices, in device-number order; one listing of the server for callers that
// need them all. Same threads as getDeviceCount.
std::vector<std::string> getDeviceNames();

// Creates the process-wide client and its first port unless they exist. 0 when they exist.
// Owner's thread (not the audio thread).
long initClientAndPort();

// Opens device `device`: connects a free port of ours to it. A device number beyond the
// destinations gives a null endpoint and 0. Owner's thread.
long Open(MIDIEndpointRef& endpoint, unsigned long device);

// Lets the messages already queued for `endpoint` leave (waiting a few JACK periods at
// most), then disconnects its port and frees it for reuse. Nobody may send to the endpoint
// any more. Null does nothing. Owner's thread.
void Close(MIDIEndpointRef endpoint);

// Messages still waiting to leave in the fullest queue of this process's open destinations;
// 0 when none is open or the server has gone away (nothing drains them then). Lets a thread
// that sends faster than JACK runs wait until its next burst fits. Any thread but the audio
// thread (takes the lock that opening and closing take).
std::size_t queuedMessages();

// Nothing to do for a JACK destination. Any thread.
void Reset(MIDIEndpointRef endpoint) noexcept;

// Sends one message word (status in bits 0-7, data bytes in 8-15 and 16-23): two bytes for
// a program change, three for every other status. Any thread, the audio thread included:
// never blocks, never allocates.
long ShortMsg(MIDIEndpointRef endpoint, unsigned long message) noexcept;

// Sends `length` bytes as one message. A message longer than
// TMidiMessageQueue::kMaxMessageLength is not sent (and not reported). Any thread; never
// blocks, never allocates.
long LongMsg(MIDIEndpointRef endpoint, const unsigned char* data, unsigned length) noexcept;

// The text of a status code; "Unknown MIDI error" for codes of no known meaning, 0 included.
// Any thread but the audio thread (allocates).
std::string result2string(long code);

} // namespace MIDIUtil
