// The JACK side of the MIDI device layer: the process-wide client, one output port per open
// destination, and the process callback that hands the queued messages to JACK.

#include "routing/MIDIUtil.h"
#include "routing/MIDIUtilQueue.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace MIDIUtil {

namespace {

constexpr const char* kClientName = "TAVI";
constexpr const char* kPortName = "TAVI Output port";
// Destinations open at the same time, each holding one port of ours.
constexpr unsigned kMaxRoutes = 16;

} // namespace

struct TJackClient;

struct TRoute {
    TRoute(TJackClient& client, jack_port_t* jackPort, const char* fullName)
        : owner(client), port(jackPort), portName(fullName)
    {
    }

    TJackClient& owner;
    jack_port_t* const port;
    const std::string portName; // "TAVI:TAVI Output port"
    TMidiMessageQueue queue { kQueueCapacity };
    bool inUse = false; // connected to a destination; owner's side, under the system mutex
};

// One JACK client with its ports. Never freed while the process runs: its process callback
// and late senders may still reach it.
struct TJackClient {
    jack_client_t* client = nullptr; // null once let go; owner's side, under the system mutex
    std::array<std::unique_ptr<TRoute>, kMaxRoutes> routes;
    std::atomic<unsigned> routeCount { 0 }; // routes[0, routeCount) exist; set after them
    std::atomic<bool> serverGone { false }; // the server shut us down, or we closed
    std::atomic<std::uint64_t> cycles { 0 }; // process cycles run
};

namespace {

struct TSystem {
    std::mutex mutex; // serialises opening, closing and listing
    TJackClient* current = nullptr;
    // Every client ever made. One replaced after its server went away stays here, so that a
    // sender still holding one of its routes writes into live memory.
    std::vector<std::unique_ptr<TJackClient>> clients;
};

// Set once the system exists, so that unloading a plug-in that never used MIDI does not
// make one just to close it.
std::atomic<TSystem*> createdSystem { nullptr };

// Made on first use and never destroyed, so that it outlives every static destructor and
// every JACK thread.
TSystem& midiSystem()
{
    static TSystem* const system = [] {
        auto* made = new TSystem;
        createdSystem.store(made, std::memory_order_release);
        return made;
    }();
    return *system;
}

// The JACK process callback: empties every port's queue into the port's buffer at the
// start of the cycle. A message that does not fit this cycle waits for the next one.
int processCycle(jack_nframes_t frames, void* argument) noexcept
{
    auto& jack = *static_cast<TJackClient*>(argument);
    const unsigned count = jack.routeCount.load(std::memory_order_acquire);
    for (unsigned i = 0; i < count; ++i) {
        TRoute& route = *jack.routes[i];
        void* buffer = jack_port_get_buffer(route.port, frames);
        jack_midi_clear_buffer(buffer);
        route.queue.drain([buffer](const unsigned char* data, std::size_t length) {
            return jack_midi_event_write(buffer, 0, data, length) == 0;
        });
    }
    jack.cycles.fetch_add(1, std::memory_order_release);
    return 0;
}

void serverShutdown(jack_status_t, const char*, void* argument) noexcept
{
    static_cast<TJackClient*>(argument)->serverGone.store(true, std::memory_order_release);
}

// Lets go of the current client. One whose server went away is not touched again: the next
// client that anything in the process opens makes libjack free it, so any later call on it
// could reach freed memory.
void dropClient(TSystem& system)
{
    TJackClient* jack = system.current;
    if (!jack)
        return;
    if (!jack->serverGone.exchange(true, std::memory_order_acq_rel))
        jack_client_close(jack->client);
    jack->client = nullptr;
    system.current = nullptr;
}

// Closes the client when the program ends or the plug-in is unloaded, so that JACK never
// calls into code that is no longer mapped.
struct TClientCloser {
    ~TClientCloser()
    {
        TSystem* system = createdSystem.load(std::memory_order_acquire);
        if (!system)
            return;
        std::lock_guard lock(system->mutex);
        dropClient(*system);
    }
} clientCloser;

void dropJackMessage(const char*)
{ }

// libjack prints on stderr when it cannot reach a server ("jack server is not running or
// cannot be started", "Cannot connect to server socket ..."); the callers report that in
// their own words, or not at all when only listing. libjack's message functions belong to the
// whole process, and a host may have set its own: ours are in place only while a client is
// being opened, and whatever was there is put back, unless somebody changed it meanwhile.
class TQuietJack {
public:
    TQuietJack()
        : error(jack_error_callback)
        , info(jack_info_callback)
    {
        jack_set_error_function(dropJackMessage);
        jack_set_info_function(dropJackMessage);
    }
    ~TQuietJack()
    {
        if (jack_error_callback == dropJackMessage)
            jack_set_error_function(error);
        if (jack_info_callback == dropJackMessage)
            jack_set_info_function(info);
    }
    TQuietJack(const TQuietJack&) = delete;
    TQuietJack& operator=(const TQuietJack&) = delete;

private:
    void (*const error)(const char*);
    void (*const info)(const char*);
};

// A client of ours on a running server; never starts one.
jack_client_t* openClient()
{
    TQuietJack quiet;
    jack_status_t status {};
    return jack_client_open(kClientName, JackNoStartServer, &status);
}

TRoute* makeRoute(TJackClient& jack, unsigned index)
{
    const std::string name
        = index == 0 ? std::string(kPortName) : kPortName + (" " + std::to_string(index + 1));
    jack_port_t* port
        = jack_port_register(jack.client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!port)
        return nullptr;
    jack.routes[index] = std::make_unique<TRoute>(jack, port, jack_port_name(port));
    jack.routeCount.store(index + 1, std::memory_order_release);
    return jack.routes[index].get();
}

long createClient(TSystem& system)
{
    jack_client_t* client = openClient();
    if (!client)
        return kServerFailed;
    auto jack = std::make_unique<TJackClient>();
    jack->client = client;
    if (!makeRoute(*jack, 0)) {
        jack_client_close(client);
        return kInvalidPort;
    }
    jack_set_process_callback(client, processCycle, jack.get());
    jack_on_info_shutdown(client, serverShutdown, jack.get());
    if (jack_activate(client) != 0) {
        jack_client_close(client);
        return kServerFailed;
    }
    system.current = jack.get();
    system.clients.push_back(std::move(jack));
    return 0;
}

long initLocked(TSystem& system)
{
    if (system.current && !system.current->serverGone.load(std::memory_order_acquire))
        return 0;
    // First use, or the server went away (and may be back by now): a new client. Routes of
    // the old one stay valid memory; sending to them keeps failing until they are closed.
    dropClient(system);
    return createClient(system);
}

// The JACK MIDI input ports of every client but ours, in JACK's order.
std::vector<std::string> destinationsOf(jack_client_t* client)
{
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    if (!ports)
        return names;
    for (const char** name = ports; *name; ++name) {
        jack_port_t* port = jack_port_by_name(client, *name);
        if (port && jack_port_is_mine(client, port))
            continue;
        names.emplace_back(*name);
    }
    jack_free(static_cast<void*>(ports));
    return names;
}

// A port for a new destination: a free one whose last messages have left, else a new one.
TRoute* freeRoute(TJackClient& jack)
{
    const unsigned count = jack.routeCount.load(std::memory_order_relaxed);
    for (unsigned i = 0; i < count; ++i) {
        TRoute& route = *jack.routes[i];
        if (!route.inUse && route.queue.empty())
            return &route;
    }
    return count < kMaxRoutes ? makeRoute(jack, count) : nullptr;
}

// How long the owner's thread waits for JACK at most: a second and a few periods, and never
// without bound, whatever the server does. On a busy machine JACK's cycles can stall for a
// good part of a second; giving up sooner when a device output closes would cut off the
// note-offs still queued and leave notes hanging on the synthesizer.
std::chrono::steady_clock::duration patience(const TJackClient& jack)
{
    using namespace std::chrono;
    const double rate = std::max<double>(1.0, jack_get_sample_rate(jack.client));
    const double period = jack_get_buffer_size(jack.client) / rate;
    return seconds(1) + duration_cast<steady_clock::duration>(duration<double>(4.0 * period));
}

// Polls `done` every millisecond until it holds, the server goes away or `patience` passes.
template <typename Done>
void waitFor(const TJackClient& jack, Done&& done)
{
    const auto deadline = std::chrono::steady_clock::now() + patience(jack);
    while (!jack.serverGone.load(std::memory_order_acquire)
        && std::chrono::steady_clock::now() < deadline && !done())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Waits until the messages queued for `route` have been handed to JACK and the cycle that
// carried them has been followed by another, so that disconnecting cannot cut them off.
void waitUntilSent(const TJackClient& jack, const TRoute& route)
{
    bool drained = false;
    std::uint64_t until = 0;
    waitFor(jack, [&] {
        if (!drained && route.queue.empty()) {
            drained = true;
            until = jack.cycles.load(std::memory_order_acquire) + 2;
        }
        return drained && jack.cycles.load(std::memory_order_acquire) >= until;
    });
}

// A connection change takes effect in the graph that JACK switches to at the start of a
// cycle. Waiting until the port shows it means that every message sent afterwards leaves
// along the new connections: a program change sent right after opening is not lost.
void waitUntilConnected(const TJackClient& jack, const TRoute& route, const std::string& to)
{
    waitFor(jack, [&] { return jack_port_connected_to(route.port, to.c_str()) != 0; });
}

void waitUntilDisconnected(const TJackClient& jack, const TRoute& route)
{
    waitFor(jack, [&] { return jack_port_connected(route.port) == 0; });
}

} // namespace

std::vector<std::string> getDeviceNames()
{
    TSystem& system = midiSystem();
    std::lock_guard lock(system.mutex);
    if (system.current && !system.current->serverGone.load(std::memory_order_acquire))
        return destinationsOf(system.current->client);
    // Before the first open (or after the server went away), ask through a short-lived
    // client: listing leaves nothing of ours behind in the JACK graph.
    dropClient(system);
    jack_client_t* client = openClient();
    if (!client)
        return {};
    std::vector<std::string> names = destinationsOf(client);
    jack_client_close(client);
    return names;
}

long initClientAndPort()
{
    TSystem& system = midiSystem();
    std::lock_guard lock(system.mutex);
    return initLocked(system);
}

long Open(MIDIEndpointRef& endpoint, unsigned long device)
{
    TSystem& system = midiSystem();
    std::lock_guard lock(system.mutex);
    if (const long result = initLocked(system))
        return result;
    TJackClient& jack = *system.current;
    const std::vector<std::string> names = destinationsOf(jack.client);
    if (device >= names.size()) {
        endpoint = nullptr;
        return 0;
    }
    TRoute* route = freeRoute(jack);
    if (!route)
        return kInvalidPort;
    // A port taken over from an earlier destination, or connected elsewhere by somebody
    // else, must reach the new destination only.
    jack_port_disconnect(jack.client, route->port);
    const int connected = jack_connect(jack.client, route->portName.c_str(), names[device].c_str());
    if (connected != 0 && connected != EEXIST)
        return kObjectNotFound;
    waitUntilConnected(jack, *route, names[device]);
    route->inUse = true;
    endpoint = route;
    return 0;
}

void Close(MIDIEndpointRef endpoint)
{
    if (!endpoint)
        return;
    TSystem& system = midiSystem();
    std::lock_guard lock(system.mutex);
    if (!endpoint->inUse)
        return;
    const TJackClient& jack = endpoint->owner;
    if (jack.client && !jack.serverGone.load(std::memory_order_acquire)) {
        waitUntilSent(jack, *endpoint);
        jack_port_disconnect(jack.client, endpoint->port);
        waitUntilDisconnected(jack, *endpoint);
    }
    endpoint->inUse = false;
}

std::size_t queuedMessages()
{
    TSystem* system = createdSystem.load(std::memory_order_acquire);
    if (!system)
        return 0;
    std::lock_guard lock(system->mutex);
    const TJackClient* jack = system->current;
    if (!jack || jack->serverGone.load(std::memory_order_acquire))
        return 0;
    std::size_t fullest = 0;
    const unsigned count = jack->routeCount.load(std::memory_order_acquire);
    for (unsigned i = 0; i < count; ++i) {
        const TRoute& route = *jack->routes[i];
        if (route.inUse)
            fullest = std::max(fullest, route.queue.size());
    }
    return fullest;
}

long LongMsg(MIDIEndpointRef endpoint, const unsigned char* data, unsigned length) noexcept
{
    if (!endpoint)
        return kInvalidEndpoint;
    if (endpoint->owner.serverGone.load(std::memory_order_relaxed))
        return kServerFailed;
    // Too long for one message: dropped unsent, the way an overlong packet was left out of
    // the packet list the callers were written against.
    if (length == 0 || length > TMidiMessageQueue::kMaxMessageLength)
        return 0;
    // A full queue means JACK has stopped running our cycles.
    return endpoint->queue.push(data, length) ? 0 : kServerFailed;
}

} // namespace MIDIUtil
